#pragma once

#include <QImage>
#include <QSize>

#include <vector>

namespace readers {

// Makes a picture smaller as its rows come, top to bottom: each pixel of the result is the
// average of the source area it covers. A picture too large to hold is so read into one that
// fits, with only a few lines of sums beside it.
class RowReducer {
public:
    // From `source` pixels to `target` (neither side larger than the source's) in `format`,
    // RGB32 or ARGB32_Premultiplied, the format the rows come in. Null when the picture cannot
    // be allocated within PictureLimits.
    RowReducer(QSize source, QSize target, QImage::Format format);

    bool isNull() const { return m_image.isNull(); }
    // The next source row, of the source's width.
    void add(const QRgb* row);
    // The picture, once the source's rows have come (lines never reached stay black).
    QImage take();

private:
    // Where a source pixel (column or row) falls among the target's: the first target pixel it
    // covers and its share there; the rest of it goes to the next.
    struct Share {
        int first;
        float weight;
    };
    static std::vector<Share> shares(int source, int target);
    void flush();

    QImage m_image;
    std::vector<Share> m_columns;
    std::vector<Share> m_rows;
    std::vector<float> m_line;  // the row being added, reduced across
    std::vector<float> m_sums;  // the target row being made
    std::vector<float> m_spill; // and the one after it
    float m_scale = 0;          // one over the source pixels a target pixel covers
    int m_next = 0;             // source rows added
    int m_current = 0;          // the target row of m_sums
};

} // namespace readers
