#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

// Pictures to bytes and back, for the added-pictures data file. The byte form is PNG. Bytes
// from a file are decoded only as PNG and only up to PictureLimits::MaxStoredBytes, whatever
// they claim to be.
namespace platform {

// The picture's byte form; empty bytes when the picture cannot be converted (a null picture or
// an encoder failure). Pixels come back the same from BinaryStringtoPictureMBS; an alpha channel
// is kept but callers store masks as pictures of their own.
QByteArray PicturetoBinaryStringMBS(const QImage& picture);

// The picture in these bytes, or a null picture when they are not a PNG within the limits or
// do not decode. Opaque pictures come back as RGB32, others as ARGB32_Premultiplied, grayscale
// ones as Grayscale8.
QImage BinaryStringtoPictureMBS(QByteArrayView bytes);

// What decoding these bytes with BinaryStringtoPictureMBS may hold at once, in bytes, from the
// PNG header alone: the decoder's picture (8 bytes a pixel at 16 bits a sample, else 4 at most)
// and its 32-bit conversion. -1 when the bytes are not a PNG within the limits: they would not
// decode.
qint64 StoredPictureDecodeBytes(QByteArrayView bytes);

// The mask of a picture as a picture of its own: gray 255 − alpha (black opaque, white
// transparent), Grayscale8.
QImage MaskOfPicture(const QImage& picture);

// The picture through a mask (black opaque, white transparent): ARGB32_Premultiplied with
// alpha 255 − gray. A null picture when the sizes differ.
QImage PictureWithMask(const QImage& picture, const QImage& mask);

} // namespace platform
