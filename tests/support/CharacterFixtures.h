#pragma once

#include "board/GameGlobals.h"
#include "board/NotBuildInData.h"
#include "board/TPersonnage.h"
#include "platform/ByteWriter.h"
#include "platform/ModuleState.h"

#include <QImage>
#include <QPainter>
#include <memory>
#include <optional>

// Small generated pictures and characters for the character and data-file tests.
namespace fixtures {

// A picture whose every pixel depends on its place and the seed, so a swapped or shifted
// picture is seen.
inline QImage pattern(int w, int h, int seed = 0)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 7 + seed * 31) & 255, (y * 5 + seed * 17) & 255, (x + y + seed) & 255));
    return img;
}

// The pattern with transparency: a clear left quarter, a half-clear band and an opaque rest.
inline QImage maskedPattern(int w, int h, int seed = 0)
{
    QImage img = pattern(w, h, seed).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = img.pixel(x, y);
            const int alpha = x < w / 4 ? 0 : (y < h / 4 ? 128 : 255);
            img.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), alpha));
        }
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The board's usual state for characters: Delta 30 and a 4000 × 2700 board fully visible.
inline void setUpBoard()
{
    platform::ResetModuleStates();
    GameGlobals::DefaultDelta = 30;
    GameGlobals::VisibleXmin = 0;
    GameGlobals::VisibleYmin = 0;
    GameGlobals::VisibleWidth = 4000;
    GameGlobals::VisibleHeight = 2700;
    GameGlobals::StrPictDataFailed = QStringLiteral("Failed to make binary data of the picture.");
    GameGlobals::StrPictReadError = QStringLiteral("Read error of the binary image.");
}

inline std::shared_ptr<TPersonnage> added(int seed, bool withMask, int w = 40, int h = 30)
{
    const QImage pict = withMask ? maskedPattern(w, h, seed) : pattern(w, h, seed);
    auto p = std::make_shared<TPersonnage>(pict, 500 + 40 * seed, 400 + 30 * seed,
                                           QColor(10 * seed, 200, 255 - seed), false, withMask);
    p->ImageIndex = seed;
    p->OldSmallPictX = 7 * seed;
    p->OldSmallPictY = -3 * seed;
    return p;
}

// The bytes of one record as the writer makes it, for tests that damage them.
inline QByteArray recordBytes(const TPersonnage& p)
{
    platform::ByteWriter w(QSysInfo::LittleEndian);
    p.Write(w);
    return w.take();
}

inline QByteArray fileBytes(const QList<QByteArray>& records, int32_t format = 1,
                            std::optional<int32_t> count = std::nullopt)
{
    platform::ByteWriter w(QSysInfo::LittleEndian);
    w.i32(format);
    w.i32(count.value_or(int32_t(records.size())));
    for (const QByteArray& r : records)
        w.bytes(r);
    return w.take();
}

} // namespace fixtures
