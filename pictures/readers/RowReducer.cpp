#include "pictures/readers/RowReducer.h"

#include "platform/PictureLimits.h"

#include <algorithm>
#include <cmath>

namespace readers {

RowReducer::RowReducer(QSize source, QSize target, QImage::Format format)
{
    if (source.isEmpty() || target.isEmpty() || target.width() > source.width() || target.height() > source.height())
        return;
    m_image = PictureLimits::allocateImage(target.width(), target.height(), format);
    if (m_image.isNull())
        return;
    m_image.fill(0);
    m_columns = shares(source.width(), target.width());
    m_rows = shares(source.height(), target.height());
    const auto line = size_t(target.width()) * 4 + 4; // a spill past the last pixel lands in the pad
    m_line.assign(line, 0.0f);
    m_sums.assign(line, 0.0f);
    m_spill.assign(line, 0.0f);
    m_scale = float(double(target.width()) * target.height() / (double(source.width()) * source.height()));
}

std::vector<RowReducer::Share> RowReducer::shares(int source, int target)
{
    // In target units a source pixel is `step` wide (at most 1), so it covers one target pixel
    // or the end of one and the start of the next.
    const double step = double(target) / source;
    std::vector<Share> out(static_cast<size_t>(source));
    for (int i = 0; i < source; ++i) {
        const double start = i * step;
        const int first = std::min(target - 1, int(start));
        const double end = std::min(double(first + 1), start + step);
        out[size_t(i)] = {first, float(std::clamp((end - start) / step, 0.0, 1.0))};
    }
    return out;
}

void RowReducer::add(const QRgb* row)
{
    if (m_image.isNull() || m_next >= int(m_rows.size()))
        return;
    std::fill(m_line.begin(), m_line.end(), 0.0f);
    float* line = m_line.data();
    const int width = int(m_columns.size());
    for (int x = 0; x < width; ++x) {
        const QRgb p = row[x];
        const float c[4] = {float(p & 0xFF), float((p >> 8) & 0xFF), float((p >> 16) & 0xFF), float(p >> 24)};
        const Share s = m_columns[size_t(x)];
        float* at = line + size_t(s.first) * 4;
        if (s.weight >= 1.0f) {
            for (int k = 0; k < 4; ++k)
                at[k] += c[k];
        } else {
            for (int k = 0; k < 4; ++k) {
                at[k] += c[k] * s.weight;
                at[k + 4] += c[k] * (1.0f - s.weight);
            }
        }
    }
    const Share s = m_rows[size_t(m_next++)];
    if (s.first > m_current) {
        flush();
        m_current = s.first;
    }
    const size_t n = size_t(m_image.width()) * 4;
    for (size_t i = 0; i < n; ++i)
        m_sums[i] += line[i] * s.weight;
    if (s.weight < 1.0f)
        for (size_t i = 0; i < n; ++i)
            m_spill[i] += line[i] * (1.0f - s.weight);
}

void RowReducer::flush()
{
    if (m_current >= m_image.height())
        return;
    auto* out = reinterpret_cast<QRgb*>(m_image.scanLine(m_current));
    const bool alpha = m_image.hasAlphaChannel();
    for (int x = 0; x < m_image.width(); ++x) {
        int c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = std::clamp(int(std::lround(m_sums[size_t(x) * 4 + size_t(k)] * m_scale)), 0, 255);
        // Rounding must not leave a premultiplied colour above its alpha.
        const int a = alpha ? c[3] : 255;
        out[x] = qRgba(std::min(c[2], a), std::min(c[1], a), std::min(c[0], a), a);
    }
    std::swap(m_sums, m_spill);
    std::fill(m_spill.begin(), m_spill.end(), 0.0f);
}

QImage RowReducer::take()
{
    if (!m_image.isNull() && m_next > 0) {
        flush();
        ++m_current;
        flush();
    }
    return std::move(m_image);
}

} // namespace readers
