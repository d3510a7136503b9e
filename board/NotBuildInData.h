#pragma once

#include "platform/FileType.h"
#include "platform/PictureLimits.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QSysInfo>
#include <memory>

class TPersonnage;

namespace platform {
class ByteCursor;
class ByteWriter;
} // namespace platform

// The added-pictures data file "NotBuildInData", little-endian:
//   UInt32 format (1; 0 is read too), Int32 count, then count character records (TPersonnage::Write).
// Pictures are stored as Int32 n followed by n bytes of PNG.

// The file type the data file is created with. Linux keeps no such type; it is kept for the
// record and for the file dialogs that may want it.
const platform::FileType& SnapFileType();

// What one data file may make us hold, whatever it declares. Records beyond these are left out
// as a damaged one is, with the one read message, and the file is kept aside at the next save.
namespace DataFileLimits {
// Each added character is a 50-pixel thumbnail on the board and a row of the image list: a
// thousand already cover a full-HD board without overlapping.
inline constexpr int MaxCharacters = 1000;
// Bytes read from the file; they stay held as what a later save writes. A picture from the
// framing window is at most 400 x 400, a few hundred KB as PNG.
inline constexpr qint64 MaxFileBytes = qint64(256) * 1024 * 1024;
// What decoding the records kept may hold (TPersonnage::DecodeBytes, from the pictures' headers,
// before anything is decoded): three of the largest pictures a record may store, or some six
// hundred opaque framed pictures at their largest. With the bytes above, a read stays within
// about 1 GB.
inline constexpr qint64 MaxDecodeBytes = 6 * PictureLimits::MaxStoredBytes;
} // namespace DataFileLimits

inline constexpr quint32 kNotBuildInDataFormat = 1;
inline constexpr QSysInfo::Endian kNotBuildInDataOrder = QSysInfo::LittleEndian;

// Writes the non-deleted added characters (those after the NbBuildInPict built-in ones) to
// path, atomically, and sets NbAddedPict. A record whose picture cannot be encoded is left out
// (StrPictDataFailed shown) and the count says what was written. A file that exists but was not
// loaded by this run is copied to path + ".bak" first. A failure is reported through
// App::AfficheFileError and leaves the old file; the result is false then.
bool WriteNotBuildInData(const QList<std::shared_ptr<TPersonnage>>& myPersonnage, const QString& path);
// The same for the board's characters and App.NotBuildInDataFile.
bool WriteNotBuildInData(const QList<std::shared_ptr<TPersonnage>>& myPersonnage);

// Reads path when NbAddedPict is at least 1 and appends the characters it holds to myPersonnage,
// then sets NbAddedPict to the number of added characters. Never trusts the file: a truncated
// file, a bad count or byte count or an undecodable picture loads what can be loaded and shows
// StrPictReadError once; the preferences are then rewritten. A missing file is silent. A format
// number other than 0 is read as format 1.
void ReadNotBuildInData(QList<std::shared_ptr<TPersonnage>>& myPersonnage, const QString& path);
// The same for the board's characters and App.NotBuildInDataFile.
void ReadNotBuildInData(QList<std::shared_ptr<TPersonnage>>& myPersonnage);

// Appends the characters that a data file's bytes hold, within DataFileLimits; false when
// anything in them was unreadable (bad count, truncation, lost framing, undecodable picture) or
// left out for the limits.
bool ParseNotBuildInData(QList<std::shared_ptr<TPersonnage>>& myPersonnage, QByteArrayView data);

// The count in a data file's header, or -1 when the file cannot be read or its count is below 0. For a
// start-up whose preferences were lost: the file's own count then says whether to read it.
int NotBuildInDataCount(const QString& path);

// Forgets what this run loaded, as at start (for tests).
void ResetNotBuildInDataState();

// The pictures are decoded on read and encoded on save on all cores; false keeps it all on the
// calling thread (for comparisons). The file is the same either way.
void SetNotBuildInDataOnAllCores(bool onAll);

// Field helpers of the record.
void WriteBinColor(platform::ByteWriter& PictStream, const QColor& c);
QColor ReadBinColor(platform::ByteCursor& PictStream);
// Writes the picture's byte count and bytes; on failure shows StrPictDataFailed, writes nothing
// and sets success false.
void WritePictData(platform::ByteWriter& PictStream, const QImage& picture, bool& success);
// Writes already encoded picture bytes; an empty array fails as WritePictData does.
void WritePictBytes(platform::ByteWriter& PictStream, const QByteArray& bytes, bool& success);
// Reads one picture field's bytes. A byte count below 1 or beyond what is left loses the
// framing: the result is empty and PictStream.ok() false from then on.
QByteArray ReadPictBytes(platform::ByteCursor& PictStream);
// Reads and decodes one picture field; a null picture and success false when it fails.
QImage ReadPictData(platform::ByteCursor& PictStream, bool& success);
