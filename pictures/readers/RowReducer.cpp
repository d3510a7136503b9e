#include "pictures/readers/RowReducer.h"

#include "platform/PictureLimits.h"

#include <algorithm>
#include <cstring>

namespace readers {

// Across, source pixel i covers [i·T, (i+1)·T) and target pixel j covers [j·S, (j+1)·S) for S
// source and T target pixels: whole source pixels weigh T, a target pixel's weights sum to S.
// Down likewise. A target pixel's sum is then at most 255·S·S', well within 64 bits, and one
// across at most 255·S, within 32.

RowReducer::RowReducer(QSize source, QSize target, QImage::Format format)
{
    if (source.isEmpty() || target.isEmpty() || target.width() > source.width() || target.height() > source.height())
        return;
    m_image = PictureLimits::allocateImage(target.width(), target.height(), format);
    if (m_image.isNull())
        return;
    m_alpha = m_image.hasAlphaChannel();
    m_sourceWidth = source.width();
    m_sourceHeight = source.height();
    m_targetHeight = target.height();
    const qint64 s = source.width(), t = target.width();
    m_targetWidth = t;
    // A target pixel covers S/T source pixels, so it touches at most ceil(S/T) + 1 of them.
    m_slots = int(std::min(s, (s + t - 1) / t + 1));
    m_firsts.resize(size_t(t));
    m_weights.assign(size_t(t) * size_t(m_slots), 0);
    for (qint64 j = 0; j < t; ++j) {
        const qint64 start = j * s, end = (j + 1) * s;
        const qint64 first = start / t, last = (end - 1) / t;
        // The last columns read from as far left as keeps all their slots within the row.
        const qint64 from = std::min(first, s - m_slots);
        m_firsts[size_t(j)] = int(from);
        for (qint64 i = first; i <= last; ++i) {
            const qint64 covered = std::min(end, (i + 1) * t) - std::max(start, i * t);
            if (i - from < m_slots)
                m_weights[size_t(j) * size_t(m_slots) + size_t(i - from)] = uint32_t(covered);
        }
    }
    m_line.assign(size_t(t) * 4, 0);
    m_sums.assign(size_t(t) * 4, 0);
    m_row.resize(size_t(t));
    m_scale = 1.0 / (double(s) * double(source.height()));
}

void RowReducer::add(const QRgb* row)
{
    if (m_image.isNull() || m_next >= m_sourceHeight)
        return;
    uint32_t* line = m_line.data();
    const int count = m_slots;
    const uint32_t* weights = m_weights.data();
    for (qint64 j = 0; j < m_targetWidth; ++j, weights += count) {
        const QRgb* p = row + m_firsts[size_t(j)];
        // Two channels a 64-bit word, 32 bits each: blue and red, green and alpha. A channel's
        // sum is at most 255 × the source's width.
        uint64_t blueRed = 0, greenAlpha = 0;
        for (int i = 0; i < count; ++i) {
            const uint64_t v = p[i], w = weights[i];
            blueRed += ((v & 0xFF) | (v & 0xFF0000) << 16) * w;
            greenAlpha += ((v >> 8 & 0xFF) | (v & 0xFF000000) << 8) * w;
        }
        uint32_t* out = line + j * 4;
        out[0] = uint32_t(blueRed);
        out[1] = uint32_t(greenAlpha);
        out[2] = uint32_t(blueRed >> 32);
        out[3] = uint32_t(greenAlpha >> 32);
    }
    // Down: this row covers [n·T', (n+1)·T'), which lies in one target row or two.
    const qint64 start = m_next * m_targetHeight, end = start + m_targetHeight;
    const qint64 target = start / m_sourceHeight, boundary = (target + 1) * m_sourceHeight;
    accumulate(target, uint64_t(std::min(end, boundary) - start), line, 0);
    if (end > boundary)
        accumulate(target + 1, uint64_t(end - boundary), line, 0);
    ++m_next;
}

void RowReducer::addUniform(QRgb colour, qint64 count)
{
    if (m_image.isNull() || count <= 0 || m_next >= m_sourceHeight)
        return;
    count = std::min(count, m_sourceHeight - m_next);
    const qint64 start = m_next * m_targetHeight, end = (m_next + count) * m_targetHeight;
    for (qint64 target = start / m_sourceHeight; target * m_sourceHeight < end; ++target) {
        const qint64 from = std::max(start, target * m_sourceHeight);
        const qint64 to = std::min(end, (target + 1) * m_sourceHeight);
        if (to - from == m_sourceHeight && target < m_targetHeight) {
            // A target row of that colour alone.
            while (m_current < target)
                finishRow();
            auto* out = reinterpret_cast<QRgb*>(m_image.scanLine(int(target)));
            std::fill(out, out + m_targetWidth, m_alpha ? colour : colour | 0xFF000000u);
            ++m_current;
            continue;
        }
        accumulate(target, uint64_t(to - from), nullptr, colour);
    }
    m_next += count;
}

void RowReducer::accumulate(qint64 target, uint64_t weight, const uint32_t* line, QRgb colour)
{
    if (target >= m_targetHeight)
        return;
    while (m_current < target)
        finishRow();
    uint64_t* sums = m_sums.data();
    const size_t n = m_sums.size();
    if (line) {
        for (size_t i = 0; i < n; ++i)
            sums[i] += uint64_t(line[i]) * weight;
    } else {
        // A colour's sum across a target pixel is the colour times the source's width.
        uint64_t c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = uint64_t((colour >> (8 * k)) & 0xFF) * uint64_t(m_sourceWidth) * weight;
        for (size_t i = 0; i < n; i += 4)
            for (size_t k = 0; k < 4; ++k)
                sums[i + k] += c[k];
    }
    m_touched = true;
}

void RowReducer::finishRow()
{
    if (m_current >= m_targetHeight)
        return;
    // Made beside the picture and copied in whole: the copy writes the picture's fresh memory
    // without reading it first, as stores a pixel at a time would.
    QRgb* out = m_row.data();
    const uint64_t* sums = m_sums.data();
    const double scale = m_scale;
    const auto channel = [scale](uint64_t sum) { return std::min(255, int(double(int64_t(sum)) * scale + 0.5)); };
    for (qint64 x = 0; x < m_targetWidth; ++x, sums += 4) {
        const int b = channel(sums[0]), g = channel(sums[1]), r = channel(sums[2]);
        // Rounding must not leave a premultiplied colour above its alpha.
        const int a = m_alpha ? channel(sums[3]) : 255;
        out[x] = qRgba(std::min(r, a), std::min(g, a), std::min(b, a), a);
    }
    std::memcpy(m_image.scanLine(int(m_current)), out, size_t(m_targetWidth) * sizeof(QRgb));
    if (m_touched)
        std::fill(m_sums.begin(), m_sums.end(), 0);
    m_touched = false;
    ++m_current;
}

QImage RowReducer::take()
{
    if (m_image.isNull())
        return {};
    // The rows reached are finished; those never reached stay black.
    const qint64 reached = m_next == 0 ? 0 : std::min(m_targetHeight, ((m_next * m_targetHeight) - 1) / m_sourceHeight + 1);
    while (m_current < reached)
        finishRow();
    for (qint64 y = m_current; y < m_targetHeight; ++y)
        std::memset(m_image.scanLine(int(y)), 0, size_t(m_image.bytesPerLine()));
    return std::move(m_image);
}

} // namespace readers
