#pragma once

#include <QByteArrayView>

// Structure checks for the formats whose Qt readers turn a truncated file into a half-grey
// picture instead of an error. Each walks the file's blocks and says whether every byte that
// the first picture needs is there; none decodes pixels.
namespace PictureIntegrity {

// SOI, then marker segments and entropy-coded scans up to the EOI marker.
bool jpegIsComplete(QByteArrayView data);
// Header, screen descriptor, colour table and blocks up to the end of the first image's data.
bool gifFirstImageIsComplete(QByteArrayView data);
// For uncompressed bitmaps, whether the file holds every pixel row; compressed ones pass.
bool bmpPixelsArePresent(QByteArrayView data);

} // namespace PictureIntegrity
