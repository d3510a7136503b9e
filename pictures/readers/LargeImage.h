#pragma once

#include <QImage>

#include <thread>

namespace readers {

// A 32-bit picture for a decoder to write into, top to bottom. A fresh 48 MB picture costs
// twelve thousand page faults, which take longer than decoding a photograph into it; a large one
// therefore lies in memory of its own, advised for transparent huge pages, whose pages another
// thread faults in ahead of the decoder. Destroy this object (which stops that thread) before the
// picture taken from it.
class LargeImage {
public:
    LargeImage(qint64 w, qint64 h, QImage::Format format);
    LargeImage(const LargeImage&) = delete;
    LargeImage& operator=(const LargeImage&) = delete;

    // The picture, not shared, so that writing to it copies nothing; null when the size does not
    // fit PictureLimits or memory runs out.
    QImage take() { return std::move(m_image); }

private:
    QImage m_image;
    std::jthread m_warmer; // stopped and joined first on destruction
};

} // namespace readers
