#pragma once

#include "platform/Sound.h"

#include <QImage>
#include <QStringList>
#include <memory>

// The built-in pictures and sounds, one accessor per file of the resources folder. A picture is
// loaded at the first call that finds it and then shared: every caller gets the very same object,
// so a change one caller makes is seen by all. A picture that could not be loaded is looked for
// again at the next call; a sound is looked for once only. nullptr means the file is missing or
// unreadable; no accessor shows a message.
using BuiltInPicture = std::shared_ptr<QImage>;
using BuiltInSound = std::shared_ptr<platform::Sound>;

BuiltInPicture ADog();
BuiltInPicture CursorRingCroix();
BuiltInPicture aurore_portrait();
BuiltInPicture DeuxNains();
BuiltInPicture BlacheNeige();
BuiltInPicture Fee10();
BuiltInPicture Fee9();
BuiltInPicture Cendrillon();
BuiltInPicture CursorRingCouronne();
BuiltInPicture Clochette0();
BuiltInPicture Clochette1();
BuiltInPicture Dragon();
BuiltInPicture Crop();
BuiltInPicture Icon128();
BuiltInPicture One_Ring_128x128();
BuiltInPicture Monstre();
BuiltInPicture LaReine();
BuiltInPicture Tools_Picker();
BuiltInPicture Trotro();
BuiltInPicture MiravontelPersonnages();
BuiltInPicture SorciereAlOeuil();
BuiltInPicture SorciereBalais();
BuiltInPicture Phacochere();
BuiltInPicture Reponse();
BuiltInPicture SorciereEtPomme();
BuiltInPicture ImageDeleted();
BuiltInPicture SuperGuy();
BuiltInPicture CastleNeuschwanstein();

BuiltInSound tictacshutup__light();
BuiltInSound applause_smallcrowd();

namespace BuiltInResources {

// Every file the accessors read, in the accessors' order, so start-up can check the bundle
// before it needs any of them.
QStringList fileNames();

// Reads a picture file as the accessors do: RGB32 when opaque, ARGB32_Premultiplied when it
// carries transparency; a null image when the file is missing or no picture.
QImage readPicture(const QString& path);

// The accessor's picture for a bundle file name ("Dragon.jpg"); nullptr for another name or when
// the file cannot be read.
BuiltInPicture pictureNamed(const QString& fileName);

// The bundle files that are missing or empty, in the accessors' order.
QStringList missingFiles();

} // namespace BuiltInResources
