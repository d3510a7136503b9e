#pragma once

#include "platform/FileItem.h"

#include <QString>
#include <QStringList>

// The picture file types offered by the open dialog, and the detection that picks a reader.
namespace PictureTypes {

// A file type as the open dialog knows it: a name and ".ext" endings separated by ";".
struct FileType {
    QString Name;
    QString Extensions;
    QString MacType;
    QString MacCreator;

    // The string form of a type is its name.
    QString toString() const { return Name; }
    // The endings as glob patterns that match in any letter case ("*.[jJ][pP][gG]"), so that
    // every dialog, native or not, offers "PHOTO.JPG" as well as "photo.jpg".
    QStringList patterns() const;
    // A QFileDialog name filter: "Pictures (<patterns>)". Set QFileDialog::HideNameFilterDetails
    // to show only the name.
    QString nameFilter() const;
    // Whether the file name ends in one of the extensions, in any letter case.
    bool matches(const QString& fileName) const;
};

// Whether the stand-in for the system's picture importer (our PSD, PICT, JPEG 2000 and icon
// readers) may be used. Always on in the program; tests switch it off.
inline bool QuickTimePresent = true;

// Type tags returned by GetPictureFileType.
inline const QString TagNothing = QStringLiteral("NOTHING");
inline const QString TagPDF = QStringLiteral("PDF");
inline const QString TagJPEG = QStringLiteral("JPEG");
inline const QString TagPNG = QStringLiteral("PNG");
inline const QString TagTIFF = QStringLiteral("TIFF");
inline const QString TagBMP = QStringLiteral("BMP");
inline const QString TagGIF = QStringLiteral("GIF");
inline const QString TagFileQT = QStringLiteral("FileQT");

// Puts the module back in its start state (for tests).
void reset();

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
