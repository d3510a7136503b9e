#include "board/NotBuildInData.h"

#include "board/GameGlobals.h"
#include "board/TPersonnage.h"
#include "common/AppLink.h"
#include "platform/ByteCursor.h"
#include "platform/ByteWriter.h"
#include "platform/FileBytes.h"
#include "platform/FileItem.h"
#include "platform/MessageService.h"
#include "platform/ModuleState.h"
#include "platform/PictureBytes.h"
#include "platform/PictureLimits.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <numeric>
#include <utility>

Q_LOGGING_CATEGORY(lcDataFile, "quorvelle.board.datafile", QtWarningMsg)

namespace {

struct State {
    // The data file that this run loaded whole or wrote: only that one may be overwritten
    // without keeping a copy of it first.
    QString ownedPath;
    bool allCores = true;
};

platform::ModuleState<State> state;

// Runs work(0) ... work(n - 1), on every core unless one thread was asked for. Each index is one
// character's pictures, which no other index touches.
void onAllCores(qsizetype n, const std::function<void(qsizetype)>& work)
{
    if (!state.allCores || n < 2 || QThread::idealThreadCount() < 2) {
        for (qsizetype i = 0; i < n; ++i)
            work(i);
        return;
    }
    QList<qsizetype> indexes(n);
    std::iota(indexes.begin(), indexes.end(), qsizetype(0));
    QtConcurrent::blockingMap(indexes, [&work](qsizetype i) { work(i); });
}

int addedCount(const QList<std::shared_ptr<TPersonnage>>& myPersonnage)
{
    return int(std::max<qsizetype>(0, myPersonnage.size() - std::max(0, GameGlobals::NbBuildInPict)));
}

// Reports a failed file operation on path through the shell's file-error report.
void reportFileError(const QString& path, int errnoValue, int fallbackCode)
{
    platform::FileItem item(path);
    errno = errnoValue;
    item.captureErrno();
    if (item.lastErrorCode() == platform::FileItem::NoError)
        item.setLastErrorCode(fallbackCode);
    qCWarning(lcDataFile).noquote() << "file error" << item.lastErrorCode() << "on" << path;
    AppLink::instance().reportFileError(item);
}

// Keeps a copy of a data file that this run did not load before it is replaced.
bool keepAside(const QString& path)
{
    const QString bak = path + QStringLiteral(".bak");
    if (QFileInfo::exists(bak) && !QFile::remove(bak)) {
        reportFileError(bak, errno, platform::FileItem::AccessDenied);
        return false;
    }
    if (!QFile::copy(path, bak)) {
        reportFileError(bak, errno, platform::FileItem::AccessDenied);
        return false;
    }
    qCInfo(lcDataFile) << "kept a copy of the data file as" << bak;
    return true;
}

// The records of a data file's bytes, within the limits, their pictures not decoded yet; false
// when anything was unreadable or left out.
bool takeRecords(QList<std::shared_ptr<TPersonnage>>& records, QByteArrayView data)
{
    platform::ByteCursor in(data, kNotBuildInDataOrder);
    const int32_t version = in.i32();
    const int32_t count = in.i32();
    if (!in.ok() || count < 0) {
        qCWarning(lcDataFile) << "not a data file we can read: count" << count;
        return false;
    }
    // Only format 0 differs (its thumbnails get their red surround again); any other number is
    // read as format 1.
    GameGlobals::PictDataVersion = version;
    if (version != 0 && version != int32_t(kNotBuildInDataFormat))
        qCInfo(lcDataFile) << "data file of format" << version << "read as format" << kNotBuildInDataFormat;
    bool whole = true;
    // The records are taken in order, and their pictures weighed from their headers.
    qint64 decodeBytes = 0;
    bool overBudget = false;
    for (int32_t i = 0; i < count; ++i) {
        if (i == DataFileLimits::MaxCharacters) {
            whole = false;
            qCWarning(lcDataFile) << "data file holds" << count << "records; the first" << i << "are read";
            break;
        }
        auto character = std::make_shared<TPersonnage>();
        if (!character->ReadRecord(in)) {
            // Records carry no length: once a byte count is wrong nothing after it can be found.
            whole = false;
            qCWarning(lcDataFile) << "data file ends or loses its framing at record" << i << "of" << count;
            break;
        }
        const qint64 need = character->DecodeBytes();
        if (need < 0) {
            whole = false;
            qCWarning(lcDataFile) << "record" << i << "has a picture that does not decode; skipped";
            continue;
        }
        if (need > DataFileLimits::MaxDecodeBytes - decodeBytes) {
            whole = false;
            if (!std::exchange(overBudget, true))
                qCWarning(lcDataFile) << "record" << i << "and others are left out: their pictures would take"
                                      << "more memory than a data file may";
            continue;
        }
        decodeBytes += need;
        records.append(std::move(character));
    }
    return whole;
}

// Decodes the records' pictures on all cores and appends those that decode, in order; false
// when one did not.
bool decodeRecords(QList<std::shared_ptr<TPersonnage>>& myPersonnage, const QList<std::shared_ptr<TPersonnage>>& records)
{
    bool whole = true;
    QList<bool> decoded(records.size(), false);
    onAllCores(records.size(), [&](qsizetype i) { decoded[i] = records[i]->DecodePictures(); });
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (decoded[i]) {
            myPersonnage.append(records[i]);
            continue;
        }
        whole = false;
        qCWarning(lcDataFile) << "record" << i << "has a picture that does not decode; skipped";
    }
    return whole;
}

} // namespace

bool ParseNotBuildInData(QList<std::shared_ptr<TPersonnage>>& myPersonnage, QByteArrayView data)
{
    QList<std::shared_ptr<TPersonnage>> records;
    const bool taken = takeRecords(records, data);
    return decodeRecords(myPersonnage, records) && taken;
}

const platform::FileType& SnapFileType()
{
    static const platform::FileType type{QStringLiteral("Snap"), QString(), QStringLiteral("KWLM"), QStringLiteral("KWLM")};
    return type;
}

void WriteBinColor(platform::ByteWriter& PictStream, const QColor& c)
{
    const QRgb rgb = c.rgb();
    PictStream.i32((rgb >> 16) & 255);
    PictStream.i32((rgb >> 8) & 255);
    PictStream.i32(rgb & 255);
}

QColor ReadBinColor(platform::ByteCursor& PictStream)
{
    // The writer stores each component as 0-255. Another value is held to that range: an
    // out-of-range component would give an invalid colour, drawn as black.
    const int r = std::clamp<int32_t>(PictStream.i32(), 0, 255);
    const int g = std::clamp<int32_t>(PictStream.i32(), 0, 255);
    const int b = std::clamp<int32_t>(PictStream.i32(), 0, 255);
    return QColor(r, g, b);
}

void WritePictBytes(platform::ByteWriter& PictStream, const QByteArray& bytes, bool& success)
{
    if (bytes.isEmpty()) {
        platform::MsgBox(GameGlobals::StrPictDataFailed);
        success = false;
        return;
    }
    PictStream.i32(int32_t(bytes.size()));
    PictStream.bytes(bytes);
    success = true;
}

void WritePictData(platform::ByteWriter& PictStream, const QImage& picture, bool& success)
{
    WritePictBytes(PictStream, platform::PicturetoBinaryStringMBS(picture), success);
}

QByteArray ReadPictBytes(platform::ByteCursor& PictStream)
{
    const int32_t n = PictStream.i32();
    if (n < 1) {
        // A picture is never empty: the framing is lost. A negative read fails the reader for good.
        PictStream.skip(-1);
        return {};
    }
    return PictStream.bytes(n);
}

QImage ReadPictData(platform::ByteCursor& PictStream, bool& success)
{
    const QByteArray bytes = ReadPictBytes(PictStream);
    QImage picture = PictStream.ok() ? platform::BinaryStringtoPictureMBS(bytes) : QImage();
    success = !picture.isNull();
    return picture;
}

bool WriteNotBuildInData(const QList<std::shared_ptr<TPersonnage>>& myPersonnage, const QString& path)
{
    GameGlobals::NbAddedPict = addedCount(myPersonnage);
    if (path.isEmpty())
        return false;

    const qsizetype first = myPersonnage.size() - GameGlobals::NbAddedPict;
    // Pictures not encoded yet (a first save) are encoded on all cores; the records then take
    // the bytes in order.
    onAllCores(GameGlobals::NbAddedPict, [&](qsizetype i) {
        if (const auto& character = myPersonnage.at(first + i); character && character->IsNotDeleted)
            character->EncodePictures();
    });

    if (state.ownedPath != path && QFileInfo::exists(path) && !keepAside(path))
        return false;

    QSaveFile file(path);
    // Unbuffered: a buffered tail is written by commit(), which does not notice when that fails.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        reportFileError(path, errno, platform::FileItem::AccessDenied);
        return false;
    }
    // The records go to the file one by one, each made in the same buffer rather than the whole
    // file in memory. A record that cannot be made is left out; the count, written last, says
    // what follows.
    platform::ByteWriter out(kNotBuildInDataOrder);
    out.u32(kNotBuildInDataFormat);
    out.i32(0);
    bool written = file.write(out.data()) == out.size();
    int32_t count = 0;
    for (qsizetype i = first; written && i < myPersonnage.size(); ++i) {
        const auto& character = myPersonnage.at(i);
        if (!character || !character->IsNotDeleted)
            continue;
        out.truncate(0);
        if (!character->Write(out)) {
            qCWarning(lcDataFile) << "character" << i << "left out: a picture could not be encoded";
            continue;
        }
        written = file.write(out.data()) == out.size();
        ++count;
    }
    out.truncate(0);
    out.i32(count);
    written = written && file.seek(4) && file.write(out.data()) == out.size();
    if (!written || !file.flush() || file.error() != QFileDevice::NoError) {
        const int err = errno;
        file.cancelWriting();
        reportFileError(path, err, platform::FileItem::OtherErrorBase + EIO);
        return false;
    }
    if (!file.commit()) {
        reportFileError(path, errno, platform::FileItem::OtherErrorBase + EIO);
        return false;
    }
    state.ownedPath = path;
    return true;
}

void ReadNotBuildInData(QList<std::shared_ptr<TPersonnage>>& myPersonnage, const QString& path)
{
    // Until this run has read the file whole, it is not ours to overwrite without a copy.
    if (state.ownedPath == path)
        state.ownedPath.clear();
    bool failed = false;
    if (GameGlobals::NbAddedPict >= 1 && !path.isEmpty() && QFileInfo::exists(path)) {
        QFile file(path);
        if (!QFileInfo(path).isDir() && !QFileInfo(path).isFile()) {
            // A pipe or a device: opening it may wait for ever, reading it never end.
            qCWarning(lcDataFile) << "data file is not a plain file:" << path;
            failed = true;
        } else if (!file.open(QIODevice::ReadOnly)) {
            reportFileError(path, errno, platform::FileItem::AccessDenied);
        } else {
            // What lies beyond the limit is left out as a truncated file's end is. The buffer is
            // the file's size: read(qint64) rounds it up to a power of two, and malloc maps a
            // block over 32 MiB afresh on every read, never raising its threshold, so the file's
            // pages and the decoded pictures' all fault again each time.
            const qint64 size = std::min(file.size(), DataFileLimits::MaxFileBytes);
            QByteArray data = platform::readFileBytes(file, size);
            if (file.error() != QFileDevice::NoError)
                reportFileError(path, errno, platform::FileItem::OtherErrorBase + EIO);
            else {
                // The records keep their own bytes: the file's are let go before the decoding.
                QList<std::shared_ptr<TPersonnage>> records;
                const bool taken = takeRecords(records, data);
                data = QByteArray();
                failed = !(decodeRecords(myPersonnage, records) && taken);
                if (!failed)
                    state.ownedPath = path;
            }
        }
    }
    GameGlobals::NbAddedPict = addedCount(myPersonnage);
    if (failed) {
        platform::MsgBox(GameGlobals::StrPictReadError);
        AppLink::instance().writePreferences();
    }
}

bool WriteNotBuildInData(const QList<std::shared_ptr<TPersonnage>>& myPersonnage)
{
    const std::optional<QString> path = AppLink::instance().notBuildInDataFile();
    if (!path)
        return false;
    return WriteNotBuildInData(myPersonnage, *path);
}

void ReadNotBuildInData(QList<std::shared_ptr<TPersonnage>>& myPersonnage)
{
    ReadNotBuildInData(myPersonnage, AppLink::instance().notBuildInDataFile().value_or(QString()));
}

int NotBuildInDataCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray header = file.read(8);
    platform::ByteCursor in(header, kNotBuildInDataOrder);
    in.i32(); // the format: any is read
    const int32_t count = in.i32();
    if (!in.ok() || count < 0)
        return -1;
    return count;
}

void ResetNotBuildInDataState()
{
    state.reset();
}

void SetNotBuildInDataOnAllCores(bool onAll)
{
    state.allCores = onAll;
}
