#pragma once

#include <QImage>

#include <functional>

namespace platform {

// Pictures made straight in the file a child hands back (ChildWire::AnswerFd), so that handing
// them back copies no pixel: each lies page-aligned in the file, in a shared mapping of its own.
// Behind the first `reserved` bytes (left for what goes in front of the pictures) pictures take
// the file's room as they are made and give back what they free, never past the file's size (a
// picture that would go past it comes from the heap instead). Decoders make
// pictures on several threads: every call may come from any of them.
class ResultPixels {
public:
    // From now on allocate() makes pictures in fd (kept open by a duplicate of its own). False,
    // and nothing changed, when fd is no file that can be mapped.
    static bool install(int fd, qint64 reserved);
    // New pictures come from the heap again; the file is left as it is.
    static void uninstall();

    // Readies room for a picture of up to `bytes` while the child waits for its file: memory met
    // for the first time costs more than decoding into it, so the first picture of 1 MiB or more
    // that fits lies in these pages, touched once already. Stops early when `stop` says so. What
    // no picture takes stays in the file (the game gives back what lies behind the pictures).
    static void warm(qint64 bytes, const std::function<bool()>& stop);

    // A w x h picture of a 32-bit format in the file; a null picture when none is installed, the
    // size is beyond PictureLimits, the format is not 32-bit, the file would grow past its limit
    // or the mapping fails.
    static QImage allocate(qint64 w, qint64 h, QImage::Format format);
    // As allocate, but only in the room warm() readied; a null picture otherwise.
    static QImage allocateWarm(qint64 w, qint64 h, QImage::Format format);
    // A picture a reader keeps among others, laid in the file when it was made elsewhere (its
    // heap copy goes with the caller's), so that a file of many pictures never holds them all
    // twice. The picture as it is when no file is installed, it lies there already, it is not
    // 32-bit or the file has no room for it.
    static QImage keep(QImage picture);

    // The picture in another 32-bit format, as QImage::convertTo makes it. Qt converts in place
    // only memory of its own: a picture alone in the result file is converted here where it
    // lies, line by line, instead of into a copy on the heap.
    static void convert(QImage& picture, QImage::Format format);

    // Before the pictures in fd are handed back: from now on the file changes no more (a picture
    // freed leaves its bytes, new ones come from the heap). Returns the end of the pictures in
    // it, or -1 when fd is not the file pictures are made in.
    static qint64 finish(int fd);
    // Where the picture's pixels lie in the file: the offset of its first line, when the whole
    // picture lies in a block allocate() made; -1 otherwise.
    static qint64 offsetOf(const QImage& picture);

private:
    static QImage make(qint64 w, qint64 h, QImage::Format format, bool onlyWarm);
};

} // namespace platform
