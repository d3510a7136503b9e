#pragma once

// Helpers shared by the picture-reader tests: a big-endian byte writer for making fixtures, a
// PackBits encoder, picture comparison and a corpus of damaged variants.

#include "platform/PictureBudget.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fixtures {

// A budget of the defaults for one reader call, passed as it is made:
// read(bytes, fixtures::FreshBudget()).
class FreshBudget {
public:
    operator platform::PictureBudget&() { return m_budget; }

private:
    platform::PictureBudget m_budget;
};

class BEWriter {
public:
    BEWriter& u8(int v) { m_bytes.append(char(v & 0xFF)); return *this; }
    BEWriter& u16(int v) { return u8(v >> 8).u8(v); }
    BEWriter& u32(uint32_t v) { return u16(int(v >> 16)).u16(int(v & 0xFFFF)); }
    BEWriter& u16le(int v) { return u8(v).u8(v >> 8); }
    BEWriter& u32le(uint32_t v) { return u16le(int(v & 0xFFFF)).u16le(int(v >> 16)); }
    BEWriter& bytes(const QByteArray& b) { m_bytes.append(b); return *this; }
    BEWriter& tag(const char* fourCC) { m_bytes.append(fourCC, 4); return *this; }
    BEWriter& zeros(int n) { m_bytes.append(QByteArray(n, '\0')); return *this; }
    BEWriter& rect(int top, int left, int bottom, int right) { return u16(top).u16(left).u16(bottom).u16(right); }
    void alignTo2() { if (m_bytes.size() % 2) u8(0); }
    qsizetype size() const { return m_bytes.size(); }
    const QByteArray& data() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// PackBits with runs of `unit` bytes (1, or 2 for 16-bit pixels).
inline QByteArray packBits(const QByteArray& in, int unit = 1)
{
    QByteArray out;
    const qsizetype items = in.size() / unit;
    auto item = [&](qsizetype i) { return in.mid(i * unit, unit); };
    qsizetype i = 0;
    while (i < items) {
        qsizetype run = 1;
        while (i + run < items && run < 128 && item(i + run) == item(i))
            ++run;
        if (run >= 2) {
            out.append(char(1 - run));
            out.append(item(i));
            i += run;
            continue;
        }
        qsizetype lit = 1;
        while (i + lit < items && lit < 128 && !(i + lit + 1 < items && item(i + lit) == item(i + lit + 1)))
            ++lit;
        out.append(char(lit - 1));
        out.append(in.mid(i * unit, lit * unit));
        i += lit;
    }
    return out;
}

// A picture composed on white, as 32-bit RGB.
inline QImage composedOnWhite(const QImage& image)
{
    QImage white(image.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < src.height(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* d = reinterpret_cast<QRgb*>(white.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const int al = qAlpha(s[x]);
            auto c = [al](int v) { return (v * al + 255 * (255 - al) + 127) / 255; };
            d[x] = qRgb(c(qRed(s[x])), c(qGreen(s[x])), c(qBlue(s[x])));
        }
    }
    return white;
}

// Mean absolute difference per channel (0-255) of two pictures composed on white, `b` moved by
// (dx, dy) with its edge pixels repeated; the pictures have the same size.
inline double composedDifference(const QImage& wa, const QImage& wb, int dx, int dy)
{
    const int w = wa.width(), h = wa.height();
    double sum = 0;
    for (int y = 0; y < h; ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(wa.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(wb.constScanLine(qBound(0, y - dy, h - 1)));
        for (int x = 0; x < w; ++x) {
            const QRgb o = q[qBound(0, x - dx, w - 1)];
            sum += std::abs(qRed(p[x]) - qRed(o)) + std::abs(qGreen(p[x]) - qGreen(o)) + std::abs(qBlue(p[x]) - qBlue(o));
        }
    }
    return sum / (3.0 * w * h);
}

// Mean absolute difference per channel (0-255) of two pictures composed on white, or -1 when
// the sizes differ.
inline double meanDifferenceOnWhite(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return -1;
    return composedDifference(composedOnWhite(a), composedOnWhite(b), 0, 0);
}

// The smallest of meanDifferenceOnWhite with `b` moved by up to `maxShift` pixels each way:
// renderers disagree by a pixel or two on where QuickDraw's edges fall.
inline double shiftedDifferenceOnWhite(const QImage& a, const QImage& b, int maxShift)
{
    if (a.size() != b.size() || a.isNull())
        return -1;
    const QImage wa = composedOnWhite(a), wb = composedOnWhite(b);
    double best = composedDifference(wa, wb, 0, 0);
    for (int dy = -maxShift; dy <= maxShift; ++dy)
        for (int dx = -maxShift; dx <= maxShift; ++dx)
            best = std::min(best, composedDifference(wa, wb, dx, dy));
    return best;
}

// Truncations at many lengths and copies with random bits flipped (fixed seed).
inline QList<QByteArray> damagedVariants(const QByteArray& good, int flips = 200)
{
    QList<QByteArray> out;
    const qsizetype n = good.size();
    if (n == 0)
        return out;
    for (qsizetype cut : { qsizetype(0), qsizetype(1), qsizetype(4), qsizetype(10), qsizetype(13), qsizetype(40),
                           n / 4, n / 2, n - n / 8, n - 2, n - 1 })
        if (cut >= 0 && cut < n)
            out.append(good.left(cut));
    for (int step = 1; step < 24; ++step)
        out.append(good.left(n * step / 24));
    QRandomGenerator rng(1234);
    for (int i = 0; i < flips; ++i) {
        QByteArray b = good;
        const int count = 1 + int(rng.bounded(4));
        for (int k = 0; k < count; ++k) {
            const qsizetype at = qsizetype(rng.bounded(quint32(n)));
            b[at] = char(b[at] ^ (1 << rng.bounded(8)));
        }
        out.append(b);
    }
    return out;
}

// Icon-family RLE of one channel: literal blocks, with a run where values repeat.
inline QByteArray icnsRle(const QByteArray& channel)
{
    QByteArray out;
    qsizetype i = 0;
    while (i < channel.size()) {
        qsizetype run = 1;
        while (i + run < channel.size() && run < 130 && channel[i + run] == channel[i])
            ++run;
        if (run >= 3) {
            out.append(char(0x80 + run - 3)).append(channel[i]);
            i += run;
            continue;
        }
        const qsizetype lit = std::min<qsizetype>(128, channel.size() - i);
        qsizetype take = 1;
        while (take < lit && !(i + take + 2 < channel.size() && channel[i + take] == channel[i + take + 1]
                               && channel[i + take] == channel[i + take + 2]))
            ++take;
        out.append(char(take - 1)).append(channel.mid(i, take));
        i += take;
    }
    return out;
}

// A classic 32-bit member of one colour ('is32', 'il32', 'ih32', or 'it32' with its four zero
// bytes), RLE coded.
inline QByteArray classic32(const char* type, int side, QRgb colour)
{
    QByteArray out = qstrcmp(type, "it32") == 0 ? QByteArray(4, '\0') : QByteArray();
    for (int c = 0; c < 3; ++c) {
        const int v = c == 0 ? qRed(colour) : c == 1 ? qGreen(colour) : qBlue(colour);
        out.append(icnsRle(QByteArray(side * side, char(v))));
    }
    return out;
}

// An 8-bit mask whose left quarter is clear.
inline QByteArray mask8(int side)
{
    QByteArray out;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            out.append(char(x < side / 4 ? 0 : 255));
    return out;
}

// A 1-bit member: black everywhere, then its mask with the left quarter clear.
inline QByteArray oneBit(int side)
{
    const int stride = side / 8;
    QByteArray out(side * stride, char(0xFF));
    for (int y = 0; y < side; ++y)
        for (int b = 0; b < stride; ++b) {
            int bits = 0;
            for (int i = 0; i < 8; ++i)
                if (b * 8 + i >= side / 4)
                    bits |= 0x80 >> i;
            out.append(char(bits));
        }
    return out;
}

// An icon family file holding the given blocks (type, payload) in that order.
inline QByteArray icnsOf(const QList<QPair<QByteArray, QByteArray>>& blocks)
{
    BEWriter body;
    for (const auto& [type, payload] : blocks)
        body.tag(type.constData()).u32(uint32_t(8 + payload.size())).bytes(payload);
    BEWriter w;
    w.tag("icns").u32(uint32_t(8 + body.size())).bytes(body.data());
    return w.data();
}

// The real-world pictures beside the project; the environment variable of the same name
// points elsewhere (a worktree does not sit beside them).
inline QString sharedPictures()
{
    QString root = qEnvironmentVariable("QUORVELLE_SHARED_FIXTURES");
#ifdef QUORVELLE_SHARED_FIXTURES
    if (root.isEmpty())
        root = QStringLiteral(QUORVELLE_SHARED_FIXTURES);
#endif
    return root.isEmpty() ? QString() : root + QStringLiteral("/pictures");
}

// With QUORVELLE_FUZZ_SEEDS set, keeps a generated fixture as a seed for the reader's fuzz target.
inline void keepAsSeed(const char* reader, const QByteArray& bytes)
{
    const QString root = qEnvironmentVariable("QUORVELLE_FUZZ_SEEDS");
    if (root.isEmpty())
        return;
    QDir dir(root + QLatin1Char('/') + QLatin1String(reader));
    dir.mkpath(QStringLiteral("."));
    QFile f(dir.filePath(QString::number(qHash(bytes), 16)));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

} // namespace fixtures
