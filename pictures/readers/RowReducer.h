#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

namespace readers {

// Makes a picture smaller as its rows come, top to bottom: each pixel of the result is the
// average of the source area it covers. A picture too large to hold is so read into one that
// fits, with only a few lines of sums beside it. The sums are exact integers: a source pixel's
// share of a target pixel is counted in units of 1/(source × target) of a side, so the average
// is rounded once, at the end.
class RowReducer {
public:
    // From `source` pixels to `target` (neither side larger than the source's) in `format`,
    // RGB32 or ARGB32_Premultiplied, the format the rows come in. Null when the picture cannot
    // be allocated within PictureLimits.
    RowReducer(QSize source, QSize target, QImage::Format format);

    bool isNull() const { return m_image.isNull(); }
    // The next source row, of the source's width.
    void add(const QRgb* row);
    // The next `count` source rows, each of one colour throughout (a background, skipped rows):
    // they cost the target's width a target row they touch, whatever the source's width.
    void addUniform(QRgb colour, qint64 count = 1);
    // The picture, once the source's rows have come (lines never reached stay black).
    QImage take();

private:
    // Adds `weight` of a row whose across-sums are `line` (or, when null, of one colour) to
    // target row `target`, finishing the rows above it first.
    void accumulate(qint64 target, uint64_t weight, const uint32_t* line, QRgb colour);
    void finishRow();

    QImage m_image;
    // Each target column sums m_slots source pixels from m_firsts[column] on, each with its
    // weight (0 past the pixels it covers, which are within the row all the same): as many
    // pixels for every column, so that no branch depends on where a column's edges fall.
    std::vector<int> m_firsts;
    std::vector<uint32_t> m_weights;
    int m_slots = 0;
    qint64 m_sourceWidth = 0;
    qint64 m_targetWidth = 0;
    qint64 m_sourceHeight = 0;
    qint64 m_targetHeight = 0;
    std::vector<uint32_t> m_line; // the row being added, reduced across
    std::vector<uint64_t> m_sums; // the target row being made
    std::vector<QRgb> m_row;      // and its pixels
    double m_scale = 0;           // one over the units a target pixel covers
    qint64 m_next = 0;            // source rows added
    qint64 m_current = 0;         // the target row of m_sums
    bool m_touched = false;       // whether m_sums holds anything
    bool m_alpha = false;
};

} // namespace readers
