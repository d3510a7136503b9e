#pragma once

// Tiny picture files made on the fly for the picture-library tests: Qt writes JPEG, PNG and
// BMP; GIF, TIFF (both byte orders) and PDF are written by hand so that every field is ours.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QtEndian>

namespace fixtures {

inline QByteArray encode(const QImage& image, const char* format, int quality = -1, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        return {};
    return bytes;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A picture of one colour.
inline QImage flat(int w, int h, const QColor& c)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

// A picture of four flat quarters: red, green / blue, white (opaque unless `alpha`, which makes
// the bottom-right quarter fully transparent).
inline QImage quarters(int w, int h, bool alpha)
{
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2;
            const bool bottom = y >= h / 2;
            QRgb c = !bottom ? (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0)) : (right ? qRgb(255, 255, 255) : qRgb(0, 0, 255));
            if (alpha && right && bottom)
                c = qRgba(0, 0, 0, 0);
            image.setPixel(x, y, c);
        }
    }
    return image;
}

// --- JPEG -----------------------------------------------------------------------------------

// The same JPEG with its JFIF segment replaced by a small Exif one (as cameras write them).
inline QByteArray exifJpeg(const QByteArray& jfifJpeg)
{
    if (jfifJpeg.size() < 6 || quint8(jfifJpeg[3]) != 0xE0)
        return {};
    const int app0Length = (quint8(jfifJpeg[4]) << 8) | quint8(jfifJpeg[5]);
    const QByteArray rest = jfifJpeg.mid(4 + app0Length);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + QByteArray("II*\0\x08\0\0\0\0\0", 10);
    QByteArray app1("\xFF\xE1", 2);
    app1 += char((payload.size() + 2) >> 8);
    app1 += char((payload.size() + 2) & 0xFF);
    app1 += payload;
    return QByteArray("\xFF\xD8", 2) + app1 + rest;
}

// --- GIF ------------------------------------------------------------------------------------

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    QList<quint8> indexes; // width * height palette indexes
    int transparentIndex = -1;
};

// Writes a GIF with a 256-entry global palette. The LZW stream only holds literal codes and a
// clear code every 250 pixels, so the code width stays at 9 bits: valid and simple.
inline QByteArray gif(int screenW, int screenH, const QList<QRgb>& palette, const QList<GifFrame>& frames)
{
    QByteArray out("GIF89a");
    auto u16 = [&](int v) {
        out += char(v & 0xFF);
        out += char((v >> 8) & 0xFF);
    };
    u16(screenW);
    u16(screenH);
    out += char(0xF7); // global table, 8 bits, 256 entries
    out += char(0);
    out += char(0);
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < palette.size() ? palette[i] : qRgb(0, 0, 0);
        out += char(qRed(c));
        out += char(qGreen(c));
        out += char(qBlue(c));
    }
    for (const GifFrame& f : frames) {
        out += "\x21\xF9\x04";
        out += char(f.transparentIndex >= 0 ? 0x01 : 0x00);
        u16(0);
        out += char(f.transparentIndex >= 0 ? f.transparentIndex : 0);
        out += char(0);
        out += char(0x2C);
        u16(f.left);
        u16(f.top);
        u16(f.width);
        u16(f.height);
        out += char(0);
        out += char(8);
        QByteArray data;
        quint32 bits = 0;
        int bitCount = 0;
        auto putCode = [&](int code) {
            bits |= quint32(code) << bitCount;
            bitCount += 9;
            while (bitCount >= 8) {
                data += char(bits & 0xFF);
                bits >>= 8;
                bitCount -= 8;
            }
        };
        for (int i = 0; i < f.indexes.size(); ++i) {
            if (i % 250 == 0)
                putCode(256);
            putCode(f.indexes[i]);
        }
        putCode(257);
        if (bitCount > 0)
            data += char(bits & 0xFF);
        for (int pos = 0; pos < data.size(); pos += 255) {
            const QByteArray chunk = data.mid(pos, 255);
            out += char(chunk.size());
            out += chunk;
        }
        out += char(0);
    }
    out += char(0x3B);
    return out;
}

// --- PDF ------------------------------------------------------------------------------------

// A PDF with a page of `size` points for each colour, filled with it.
inline bool writePdf(const QString& path, const QList<QColor>& pages, const QSizeF& size = QSizeF(100, 80))
{
    QPdfWriter pdf(path);
    pdf.setResolution(72);
    pdf.setPageSize(QPageSize(size, QPageSize::Point));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&pdf);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            pdf.newPage();
        p.fillRect(QRectF(QPointF(0, 0), size), pages.at(i));
    }
    return p.end();
}

// --- TIFF -----------------------------------------------------------------------------------

// An uncompressed RGB or RGBA (unassociated alpha) TIFF in either byte order, one directory a
// page, chained in order.
inline QByteArray tiffPages(const QList<QImage>& pages, bool bigEndian, bool alpha = false)
{
    const int spp = alpha ? 4 : 3;
    const int entries = alpha ? 10 : 9;
    const quint32 ifdSize = 2 + 12 * quint32(entries) + 4;
    QByteArray out;
    auto put16 = [&](quint16 v) {
        char b[2];
        bigEndian ? qToBigEndian(v, b) : qToLittleEndian(v, b);
        out.append(b, 2);
    };
    auto put32 = [&](quint32 v) {
        char b[4];
        bigEndian ? qToBigEndian(v, b) : qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        put16(tag);
        put16(type);
        put32(count);
        if (type == 3 && count == 1) {
            put16(quint16(value));
            put16(0);
        } else {
            put32(value);
        }
    };
    out += bigEndian ? QByteArray("MM", 2) : QByteArray("II", 2);
    put16(42);
    put32(8);
    for (qsizetype n = 0; n < pages.size(); ++n) {
        const QImage image = pages.at(n).convertToFormat(QImage::Format_ARGB32);
        QByteArray pixels;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                pixels += char(qRed(c));
                pixels += char(qGreen(c));
                pixels += char(qBlue(c));
                if (alpha)
                    pixels += char(qAlpha(c));
            }
        }
        const quint32 bitsOffset = quint32(out.size()) + ifdSize;
        const quint32 pixelOffset = bitsOffset + 2 * quint32(spp);
        const quint32 next = n + 1 < pages.size() ? pixelOffset + quint32(pixels.size()) : 0;
        put16(quint16(entries));
        entry(256, 4, 1, quint32(image.width()));
        entry(257, 4, 1, quint32(image.height()));
        entry(258, 3, quint32(spp), bitsOffset);
        entry(259, 3, 1, 1);
        entry(262, 3, 1, 2);
        entry(273, 4, 1, pixelOffset);
        entry(277, 3, 1, quint32(spp));
        entry(278, 4, 1, quint32(image.height()));
        entry(279, 4, 1, quint32(pixels.size()));
        if (alpha)
            entry(338, 3, 1, 2);
        put32(next);
        for (int i = 0; i < spp; ++i)
            put16(8);
        out += pixels;
    }
    return out;
}

inline QByteArray tiff(const QImage& source, bool bigEndian, bool alpha)
{
    return tiffPages({source}, bigEndian, alpha);
}

// --- PNG with a forged header ----------------------------------------------------------------

inline quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A valid PNG whose header announces another size (with a correct checksum).
inline QByteArray pngClaimingSize(const QByteArray& png, quint32 w, quint32 h)
{
    QByteArray out = png;
    if (out.size() < 33 || out.mid(12, 4) != "IHDR")
        return {};
    qToBigEndian(w, out.data() + 16);
    qToBigEndian(h, out.data() + 20);
    qToBigEndian(crc32(out.mid(12, 17)), out.data() + 29);
    return out;
}

// --- PDF ------------------------------------------------------------------------------------

struct PdfPage {
    QByteArray boxes;   // e.g. "/MediaBox [0 0 200 100] /CropBox [...] /Rotate 90"
    QByteArray content; // page drawing operators
};

// A classic PDF of the objects, numbered from 1 (the first is the catalog), with a correct
// cross-reference table.
inline QByteArray pdfOf(const QList<QByteArray>& objects)
{
    QByteArray out("%PDF-1.4\n");
    QList<qsizetype> offsets;
    for (const QByteArray& body : objects) {
        offsets << out.size();
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// A stream object's body.
inline QByteArray pdfStream(const QByteArray& dictionary, const QByteArray& data)
{
    return "<< " + (dictionary.isEmpty() ? QByteArray() : dictionary + ' ') + "/Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A PDF of the pages, each with its boxes and content and no resources.
inline QByteArray pdf(const QList<PdfPage>& pages)
{
    QList<QByteArray> objects;
    QByteArray kids;
    for (int i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(3 + 2 * i) + " 0 R ";
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>";
    for (int i = 0; i < pages.size(); ++i) {
        objects << "<< /Type /Page /Parent 2 0 R " + pages[i].boxes + " /Resources << >> /Contents "
                       + QByteArray::number(4 + 2 * i) + " 0 R >>";
        objects << pdfStream("", pages[i].content);
    }
    return pdfOf(objects);
}

// A PDF page that shows one JBIG2 image of w x h pixels whose stream declares a page and an
// immediate generic region of that size: the library allocates the bitmaps (w * h / 8 bytes
// each) and decodes every pixel before anything can be checked.
inline QByteArray jbig2BombPdf(quint32 w, quint32 h)
{
    QByteArray jb;
    auto u32 = [&](quint32 v) {
        char b[4];
        qToBigEndian(v, b);
        jb.append(b, 4);
    };
    auto segmentHeader = [&](quint32 number, char type, quint32 length) {
        u32(number);
        jb.append(type);    // page association in one byte
        jb.append('\0');    // no referred-to segments
        jb.append('\1');    // page 1
        u32(length);
    };
    segmentHeader(0, 48, 19); // page information
    u32(w);
    u32(h);
    u32(0);
    u32(0);
    jb.append('\0');          // flags
    jb.append("\0\0", 2);     // no striping
    const QByteArray coded(64, '\x5A');
    segmentHeader(1, 38, quint32(17 + 1 + 8 + coded.size())); // immediate generic region
    u32(w);
    u32(h);
    u32(0);
    u32(0);
    jb.append('\0');          // combination operator OR
    jb.append('\0');          // arithmetic coding, template 0
    jb.append("\x03\xff\xfd\xff\x02\xfe\xfe\xfe", 8); // the usual adaptive pixels
    jb.append(coded);

    return pdfOf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Im1 5 0 R >> >> "
         "/Contents 4 0 R >>",
         pdfStream("", "q 200 0 0 200 0 0 cm /Im1 Do Q"),
         pdfStream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(w) + " /Height "
                                 + QByteArray::number(h) + " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode",
                             jb)});
}

} // namespace fixtures
