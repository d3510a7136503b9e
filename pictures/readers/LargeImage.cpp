#include "pictures/readers/LargeImage.h"

#include "platform/PictureLimits.h"
#include "platform/ResultPixels.h"

#include <algorithm>

#include <sys/mman.h>

namespace readers {

namespace {

constexpr qint64 HugePage = qint64(2) << 20;
// Below this the ordinary allocation is as fast.
constexpr qint64 SmallestMapped = qint64(4) << 20;

struct Mapping {
    void* start;
    size_t length;
};

void unmap(void* info)
{
    auto* m = static_cast<Mapping*>(info);
    munmap(m->start, m->length);
    delete m;
}

// Faults the pages in, a huge page at a time from the top, until done or stopped. The kernel
// does the writing, so the decoder's own writes never race with it.
void warm(const std::stop_token& stop, uchar* start, qint64 length)
{
    for (qint64 at = 0; at < length && !stop.stop_requested(); at += HugePage) {
        if (madvise(start + at, size_t(std::min(HugePage, length - at)), MADV_POPULATE_WRITE) != 0)
            return; // an older kernel: the decoder takes the faults itself
    }
}

} // namespace

LargeImage::LargeImage(qint64 w, qint64 h, QImage::Format format)
{
    if (!PictureLimits::fits(w, h))
        return;
    // In the decoding process, room readied while it waited is faster still.
    m_image = platform::ResultPixels::allocateWarm(w, h, format);
    if (!m_image.isNull())
        return;
    const qint64 bytes = w * h * 4;
    if (bytes < SmallestMapped || QImage::toPixelFormat(format).bitsPerPixel() != 32) {
        m_image = PictureLimits::allocateImage(w, h, format);
        return;
    }
    // One huge page more, so that the picture can start on a huge-page boundary.
    const auto length = size_t(bytes + HugePage);
    void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        return;
    auto* aligned = reinterpret_cast<uchar*>((reinterpret_cast<quintptr>(start) + quintptr(HugePage) - 1)
                                             & ~quintptr(HugePage - 1));
    madvise(aligned, size_t(bytes), MADV_HUGEPAGE); // only advice: without it the pages are small
    auto* mapping = new Mapping {start, length};
    m_image = QImage(aligned, int(w), int(h), qsizetype(w) * 4, format, unmap, mapping);
    if (m_image.isNull()) {
        unmap(mapping);
        return;
    }
    m_warmer = std::jthread(warm, aligned, bytes);
}

} // namespace readers
