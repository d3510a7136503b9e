#pragma once

#include "platform/FileItem.h"
#include "platform/FileType.h"
#include "platform/ModuleState.h"

#include <QString>
#include <QStringList>

// The picture file types offered by the open dialog, and the detection that picks a reader.
namespace PictureTypes {

using FileType = platform::FileType;

// Every variable of the module with its initial value; platform::ResetModuleStates() assigns a
// fresh one.
struct State {
    // Whether the stand-in for the system's picture importer (our PSD, PICT, JPEG 2000 and icon
    // readers) may be used. Always on in the program; tests switch it off.
    bool QuickTimePresent = true;
    // The two "Pictures" types, empty until registered.
    FileType PicturesType;
    FileType PicturesType2;
};

inline platform::ModuleState<State> state;

inline bool& QuickTimePresent = state.QuickTimePresent;

// Type tags returned by GetPictureFileType.
inline const QString TagNothing = QStringLiteral("NOTHING");
inline const QString TagPDF = QStringLiteral("PDF");
inline const QString TagJPEG = QStringLiteral("JPEG");
inline const QString TagPNG = QStringLiteral("PNG");
inline const QString TagTIFF = QStringLiteral("TIFF");
inline const QString TagBMP = QStringLiteral("BMP");
inline const QString TagGIF = QStringLiteral("GIF");
inline const QString TagFileQT = QStringLiteral("FileQT");

} // namespace PictureTypes

// Builds the file type offered by the picture chooser, kept as PicturesFileType.
void RegisterPictureTypes();
// Builds the second "Pictures" type, without PDF and icon files; nothing uses it.
void RegisterPictureTypes2();
const PictureTypes::FileType& PicturesFileType();
const PictureTypes::FileType& PicturesFileType2();

// The type tag of a chosen file, from its first 10 bytes and the end of its name: one of the
// PictureTypes tags, or "" when nothing matched or the file could not be read. Never throws.
QString GetPictureFileType(const platform::FileItem& f);
