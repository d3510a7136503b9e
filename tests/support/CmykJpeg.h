#pragma once

// A 4-channel JPEG as Adobe's encoders write one: written by libjpeg with Adobe's marker, its
// samples stored inverted (0 is full ink), YCCK when asked, with an ICC profile when given.

#include <QByteArray>

#include <array>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

namespace fixtures {

// inksAt(x, y) gives cyan, magenta, yellow and black, 0 to 255 ink.
inline QByteArray adobeCmykJpeg(int width, int height, const std::function<std::array<int, 4>(int, int)>& inksAt,
                                int quality, bool ycck = false, const QByteArray& icc = QByteArray())
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, ycck ? JCS_YCCK : JCS_CMYK);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.write_Adobe_marker = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    if (!icc.isEmpty())
        jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET*>(icc.constData()), unsigned(icc.size()));
    std::vector<JSAMPLE> row(size_t(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::array<int, 4> inks = inksAt(x, y);
            for (size_t c = 0; c < 4; ++c)
                row[size_t(x) * 4 + c] = JSAMPLE(255 - inks[c]);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

} // namespace fixtures
