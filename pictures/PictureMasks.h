#pragma once

#include <QImage>
#include <QSize>

// How a reader's picture becomes the game's: with or without a mask, over white paper.
namespace PictureMasks {

enum class MaskRule {
    None,      // the picture is opaque whatever the file holds
    FromAlpha, // the alpha channel, when the file has one, is the mask
    Always,    // the picture always carries a mask (opaque where the file has none)
};

// The picture without its alpha, its colours kept, as RGB32.
QImage opaqueCopy(const QImage& image);
// The picture drawn at 0,0 into a new white one of the given size, which has no mask.
QImage onWhite(const QImage& image, QSize size);
// What shows of a picture over white, without a mask.
QImage overWhite(const QImage& image);
// The picture as the rule says; one handed over is converted where it lies.
QImage withMaskRule(QImage image, MaskRule rule);

} // namespace PictureMasks

// The first picture when it is not null, else the second.
QImage FirstNonNil(const QImage& first, const QImage& second);
