#pragma once

#include "platform/PictureLimits.h"
#include "platform/ReadDeadline.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

namespace platform {

class HandedFile;

// What one file may make us hold and how long it may take, shared by everything that reads it:
// its bytes, every picture, page, frame or member it yields, and a deadline. Readers ask before
// they decode (from the sizes a file declares) and take what they keep. A refusal carries a short
// reason. The deadline counts the reading's own time (ReadDeadline), within a backstop of time
// passed.
class PictureBudget {
public:
    explicit PictureBudget(qint64 totalBytes = PictureLimits::MaxTotalBytes,
                           int maxPictures = PictureLimits::MaxPictures,
                           qint64 milliseconds = PictureLimits::MaxReadMilliseconds,
                           qint64 backstopMilliseconds = PictureLimits::MaxReadWallMilliseconds);

    // Whether one more picture of w x h (4 bytes a pixel) fits in one picture's limits, in the
    // bytes left and in the count; nothing is taken.
    bool admits(qint64 w, qint64 h) const;
    // Takes one picture of w x h; false (with a reason) when it does not fit.
    bool take(qint64 w, qint64 h);
    // Whether a decoder may work with this many bytes for a moment (given back when it ends).
    bool allowsWorkingBytes(qint64 bytes) const;
    // Takes bytes that stay held, not a picture (the file's own bytes).
    bool takeBytes(qint64 bytes);

    qint64 bytesLeft() const { return m_bytesLeft; }
    int picturesLeft() const { return m_picturesLeft; }

    // The whole file, read into memory (never mapped: a file cut short while it is read is a read
    // error, not a signal), within PictureLimits::MaxFileBytes and the bytes left; a path the
    // process was handed a descriptor for is read from it (HandedFile). Empty on any failure,
    // with the reason.
    QByteArray readFile(const QString& path);
    // The size of an open file that a reader reads a piece at a time, within
    // PictureLimits::MaxFileBytes (nothing is taken: the reader holds a piece, not the file); -1
    // when it is refused, with the reason.
    qint64 fileSize(const HandedFile& file);

    const ReadDeadline& readingDeadline() const { return m_deadline; }
    // The deadline for a library or reader that counts only time passed: what is left of the
    // reading's own time, from now.
    QDeadlineTimer deadline() const { return m_deadline.wallDeadline(); }
    // True once the deadline has passed; then the reason says so.
    bool expired();

    // Records why the file was refused; the first reason stays.
    bool refuse(const QString& reason);
    QString reason() const { return m_reason; }

private:
    qint64 m_bytesLeft;
    int m_picturesLeft;
    ReadDeadline m_deadline;
    QString m_reason;
};

} // namespace platform
