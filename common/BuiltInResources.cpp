/*
 * Loads the bundled pictures and sounds from the resources folder on demand and caches them by
 * index in a module state. Each accessor passes its enumerator to picture or sound, which map it
 * through kPictureFiles or kSoundFiles to a file name, build the path with resourcePath and read
 * the file. A picture that fails to load stays uncached, so a later call tries again; a sound
 * records that it was tried and is not looked for again. The BuiltInResources functions list the
 * bundle, read one picture file, look a picture up by name and report missing or empty files.
 */
#include "common/BuiltInResources.h"

#include "platform/Environment.h"
#include "platform/ModuleState.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <array>
#include <cstddef>

namespace {

// The order of the accessors; the file names are the bundle's, extensions included.
enum PictureIndex : std::size_t {
    // Each enumerator indexes kPictureFiles at the same position, so a new picture needs an entry
    // in both lists at the same place.
    kADog,
    kCursorRingCroix,
    kAurorePortrait,
    kDeuxNains,
    kBlacheNeige,
    kFee10,
    kFee9,
    kCendrillon,
    kCursorRingCouronne,
    kClochette0,
    kClochette1,
    kDragon,
    kCrop,
    kIcon128,
    kOneRing,
    kMonstre,
    kLaReine,
    kToolsPicker,
    kTrotro,
    kMiravontelPersonnages,
    kSorciereAlOeuil,
    kSorciereBalais,
    kPhacochere,
    kReponse,
    kSorciereEtPomme,
    kImageDeleted,
    kSuperGuy,
    kCastleNeuschwanstein,
    // Counts the enumerators and sizes both kPictureFiles and the picture cache.
    kPictureCount
};

// Indexed by PictureIndex: entry i is the file of enumerator i, so the two lists must keep the
// same order.
constexpr std::array<const char*, kPictureCount> kPictureFiles = {
    "A Dog.jpg",
    "CursorRingCroix.tif",
    "aurore_portrait.jpg",
    "DeuxNains.jpg",
    "BlacheNeige.jpg",
    "Fee10.jpg",
    "Fee9.jpg",
    "Cendrillon.jpg",
    "CursorRingCouronne.tif",
    "Clochette0.jpg",
    "Clochette1.jpg",
    "Dragon.jpg",
    "Crop.jpg",
    "Icon128.jpg",
    "One_Ring_128x128.png",
    "Monstre.jpg",
    "LaReine.jpeg",
    "Tools_Picker.tiff",
    "Trotro.jpg",
    "MiravontelPersonnages.jpg",
    "SorciereAlOeuil.jpg",
    "SorciereBalais.jpg",
    "Phacochere.jpg",
    "Reponse.jpg",
    "SorciereEtPomme.jpg",
    "ImageDeleted.jpg",
    "SuperGuy.jpg",
    "Castle Neuschwanstein.jpg",
};

// kTick and kApplause index kSoundFiles the same way; kSoundCount sizes it and the sound cache.
enum SoundIndex : std::size_t { kTick, kApplause, kSoundCount };

constexpr std::array<const char*, kSoundCount> kSoundFiles = {
    "tictacshutup__light.wav",
    "applause_smallcrowd.wav",
};

// tried tells a sound never looked for from one looked for and not found, since both hold a null
// sound.
struct SoundCache {
    bool tried = false;
    BuiltInSound sound;
};

// What the accessors have read; platform::ResetModuleStates() assigns a fresh one.
struct Caches {
    // A null pointer means not loaded yet or failed to load; picture tries again in both cases.
    std::array<BuiltInPicture, kPictureCount> pictures;
    std::array<SoundCache, kSoundCount> sounds;
};

platform::ModuleState<Caches> caches;

// The resources folder is looked up again at every attempt; "" when there is none.
QString resourcePath(const char* fileName)
{
    const QString folder = platform::Environment::instance().resourcesFolder();
    if (folder.isEmpty())
        return {};
    // QDir::filePath joins folder and name with a separator: folder /res and "Dragon.jpg" give
    // /res/Dragon.jpg.
    return QDir(folder).filePath(QString::fromUtf8(fileName));
}

BuiltInPicture picture(PictureIndex index)
{
    // A reference into the cache, so storing into cached below fills the slot for later calls.
    BuiltInPicture& cached = caches.pictures[index];
    // A non-null slot means an earlier call read the file; the same shared object goes to every
    // caller.
    if (cached)
        return cached;
    const QString path = resourcePath(kPictureFiles[index]);
    // No resources folder: nothing is cached, so a later call looks again.
    if (path.isEmpty())
        return nullptr;
    QImage image = BuiltInResources::readPicture(path);
    // A failed read leaves the slot null, so the next call reads the file again.
    if (!image.isNull())
        cached = std::make_shared<QImage>(std::move(image));
    return cached;
}

BuiltInSound sound(SoundIndex index)
{
    SoundCache& cache = caches.sounds[index];
    // tried is set before the lookup, so a missing folder or an unplayable file leaves the sound
    // null for every later call until the caches are reset.
    if (!cache.tried) {
        cache.tried = true;
        const QString path = resourcePath(kSoundFiles[index]);
        // Only a file the sound service says it can load gets a Sound object.
        if (!path.isEmpty() && platform::SoundService::instance().canLoad(path))
            cache.sound = std::make_shared<platform::Sound>(path);
    }
    return cache.sound;
}

} // namespace

// Each accessor is a lookup by its enumerator; the pointer it returns is the cached object itself.
BuiltInPicture ADog() { return picture(kADog); }
BuiltInPicture CursorRingCroix() { return picture(kCursorRingCroix); }
BuiltInPicture aurore_portrait() { return picture(kAurorePortrait); }
BuiltInPicture DeuxNains() { return picture(kDeuxNains); }
BuiltInPicture BlacheNeige() { return picture(kBlacheNeige); }
BuiltInPicture Fee10() { return picture(kFee10); }
BuiltInPicture Fee9() { return picture(kFee9); }
BuiltInPicture Cendrillon() { return picture(kCendrillon); }
BuiltInPicture CursorRingCouronne() { return picture(kCursorRingCouronne); }
BuiltInPicture Clochette0() { return picture(kClochette0); }
BuiltInPicture Clochette1() { return picture(kClochette1); }
BuiltInPicture Dragon() { return picture(kDragon); }
BuiltInPicture Crop() { return picture(kCrop); }
BuiltInPicture Icon128() { return picture(kIcon128); }
BuiltInPicture One_Ring_128x128() { return picture(kOneRing); }
BuiltInPicture Monstre() { return picture(kMonstre); }
BuiltInPicture LaReine() { return picture(kLaReine); }
BuiltInPicture Tools_Picker() { return picture(kToolsPicker); }
BuiltInPicture Trotro() { return picture(kTrotro); }
BuiltInPicture MiravontelPersonnages() { return picture(kMiravontelPersonnages); }
BuiltInPicture SorciereAlOeuil() { return picture(kSorciereAlOeuil); }
BuiltInPicture SorciereBalais() { return picture(kSorciereBalais); }
BuiltInPicture Phacochere() { return picture(kPhacochere); }
BuiltInPicture Reponse() { return picture(kReponse); }
BuiltInPicture SorciereEtPomme() { return picture(kSorciereEtPomme); }
BuiltInPicture ImageDeleted() { return picture(kImageDeleted); }
BuiltInPicture SuperGuy() { return picture(kSuperGuy); }
BuiltInPicture CastleNeuschwanstein() { return picture(kCastleNeuschwanstein); }

// The first call to each sound accessor decides once whether the sound exists.
BuiltInSound tictacshutup__light() { return sound(kTick); }
BuiltInSound applause_smallcrowd() { return sound(kApplause); }

namespace BuiltInResources {

QStringList fileNames()
{
    // Pictures first, then sounds, each in enumerator order: 28 picture names followed by 2 sound
    // names.
    QStringList names;
    for (const char* name : kPictureFiles)
        names.append(QString::fromUtf8(name));
    for (const char* name : kSoundFiles)
        names.append(QString::fromUtf8(name));
    return names;
}

QImage readPicture(const QString& path)
{
    // A folder or a missing path gives a null image before any reader is opened.
    if (!QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    // Trust the bytes, not the extension: a renamed file still reads, a text file never does.
    reader.setDecideFormatFromContent(true);
    // Applies the orientation stored in the file, such as a photo's EXIF rotation, so the image
    // comes out upright.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Only two formats come out: a PNG with transparency ends as ARGB32_Premultiplied, a JPEG as
    // RGB32.
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // convertTo changes the image in place and is skipped when the format already matches.
    if (image.format() != format)
        image.convertTo(format);
    return image;
}

BuiltInPicture pictureNamed(const QString& fileName)
{
    // Linear search over the 28 picture names; the match is exact and case-sensitive, so
    // "dragon.jpg" finds nothing, and sound names never match.
    for (std::size_t i = 0; i < kPictureCount; ++i) {
        if (fileName == QLatin1String(kPictureFiles[i]))
            return picture(static_cast<PictureIndex>(i));
    }
    return nullptr;
}

QStringList missingFiles()
{
    QStringList missing;
    for (const QString& name : fileNames()) {
        // The name goes back to UTF-8 because resourcePath takes a C string.
        const QString path = resourcePath(name.toUtf8().constData());
        const QFileInfo info(path);
        // An empty path means no resources folder, so every file is reported; a zero-byte file
        // counts as missing too.
        if (path.isEmpty() || !info.isFile() || info.size() == 0)
            missing.append(name);
    }
    return missing;
}

} // namespace BuiltInResources
