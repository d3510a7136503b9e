#include "pictures/CropSelection.h"

#include "common/Utils.h"
#include "pictures/FramingCanvas.h"
#include "platform/Conversions.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

namespace CropSelection {

namespace {

constexpr QRgb kFrameRed = 0xFFFF0000;
constexpr QRgb kDraggedYellow = 0xFFFFFF00;
// The read-out's height is measured as if wrapped at this width.
constexpr int kReadoutWrap = 512;

QFont readoutFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    return font;
}

void constrainTopLeft(Frame& f, bool shift)
{
    f.CropLeft = std::max(f.CropLeft, f.CropMinX);
    f.CropTop = std::max(f.CropTop, f.CropMinY);
    // A handle dropped on the opposite edge, or past it, leaves one pixel: a side of 0 would
    // make an empty picture.
    if (f.CropRight <= f.CropLeft)
        f.CropLeft = f.CropRight - 1;
    if (f.CropBottom <= f.CropTop)
        f.CropTop = f.CropBottom - 1;
    f.CropWidth = f.CropRight - f.CropLeft;
    f.CropHeight = f.CropBottom - f.CropTop;
    if (shift) {
        int s = f.CropWidth;
        if (f.CropLeft + s > f.CropMaxX)
            s = f.CropMaxX - f.CropLeft;
        if (f.CropTop + s > f.CropMaxY)
            s = f.CropMaxY - f.CropTop;
        f.CropRight = f.CropLeft + s;
        f.CropBottom = f.CropTop + s;
        f.CropWidth = f.CropHeight = s;
    }
}

void constrainBottomRight(Frame& f, bool shift)
{
    f.CropRight = std::min(f.CropRight, f.CropMaxX);
    f.CropBottom = std::min(f.CropBottom, f.CropMaxY);
    if (f.CropRight <= f.CropLeft)
        f.CropRight = f.CropLeft + 1;
    if (f.CropBottom <= f.CropTop)
        f.CropBottom = f.CropTop + 1;
    f.CropWidth = f.CropRight - f.CropLeft;
    f.CropHeight = f.CropBottom - f.CropTop;
    if (shift) {
        int s = f.CropWidth;
        if (f.CropRight - s < f.CropMinX)
            s = f.CropRight - f.CropMinX;
        if (f.CropBottom - s < f.CropMinY)
            s = f.CropBottom - f.CropMinY;
        f.CropLeft = f.CropRight - s;
        f.CropTop = f.CropBottom - s;
        f.CropWidth = f.CropHeight = s;
    }
}

// A frame moved against a bound is cut there: its edge stays on the bound and it narrows, and
// it keeps the narrower size when moved back. Shift squares it on the way.
void constrainWholeFrame(Frame& f, ShiftKeys shift)
{
    // Carried past a bound by more than its size, a cut would leave a side of 0 or below: it
    // keeps one pixel (the final clamp of Constrain then brings it inside).
    constexpr int kFloor = 1;
    // The grab follows a cut at the left or top edge, so that the far edge stays where the
    // pointer holds it. Else every later drag event would cut the whole overshoot since the grab
    // once more, and a frame pushed a little past one of these two edges would collapse at a rate
    // set by how many events the mouse sends (past the right or bottom edge it does not).
    if (f.CropLeft < f.CropMinX) {
        const int before = f.CropWidth;
        f.CropLeft = f.CropMinX;
        f.CropWidth = std::max(kFloor, f.CropRight - f.CropMinX);
        f.CropGrabDX += before - f.CropWidth;
    }
    if (shift.event) {
        f.CropHeight = f.CropWidth;
        f.CropBottom = f.CropTop + f.CropHeight;
    }
    if (f.CropTop < f.CropMinY) {
        const int before = f.CropHeight;
        f.CropTop = f.CropMinY;
        f.CropHeight = std::max(kFloor, f.CropBottom - f.CropMinY);
        f.CropGrabDY += before - f.CropHeight;
    }
    if (shift.event) {
        f.CropWidth = f.CropHeight;
        f.CropRight = f.CropLeft + f.CropWidth;
    }
    if (f.CropRight > f.CropMaxX) {
        f.CropRight = f.CropMaxX;
        f.CropWidth = std::max(kFloor, f.CropMaxX - f.CropLeft);
    }
    if (shift.async) {
        f.CropHeight = f.CropWidth;
        f.CropTop = f.CropBottom - f.CropHeight;
    }
    if (f.CropBottom > f.CropMaxY) {
        f.CropBottom = f.CropMaxY;
        f.CropHeight = std::max(kFloor, f.CropMaxY - f.CropTop);
    }
    if (shift.async) {
        f.CropWidth = f.CropHeight;
        f.CropLeft = f.CropRight - f.CropWidth;
    }
}

// Has the canvas redraw the frame when it differs from the frame last drawn.
void redrawIfChanged()
{
    if (CropLeft == state.LastDrawnLeft && CropTop == state.LastDrawnTop && CropWidth == state.LastDrawnWidth &&
        CropHeight == state.LastDrawnHeight)
        return;
    state.LastDrawnLeft = CropLeft;
    state.LastDrawnTop = CropTop;
    state.LastDrawnWidth = CropWidth;
    state.LastDrawnHeight = CropHeight;
    if (CanvasGraphics)
        CanvasGraphics->damage();
}

} // namespace

QRect FitInCanvas(QSize picture, QSize canvas)
{
    if (picture.isEmpty() || canvas.isEmpty())
        return {};
    const double r = double(picture.width()) / double(picture.height());
    if (double(canvas.width()) / double(canvas.height()) < r) {
        const int w = canvas.width();
        const int h = std::max(1, platform::toInt(w / r));
        return {0, platform::toInt((canvas.height() - h) / 2.0), w, h};
    }
    const int h = canvas.height();
    const int w = std::max(1, platform::toInt(r * h));
    return {platform::toInt((canvas.width() - w) / 2.0), 0, w, h};
}

Frame FrameOn(const QRect& shown, int dragMode)
{
    Frame f;
    f.CropLeft = shown.left();
    f.CropTop = shown.top();
    f.CropWidth = shown.width();
    f.CropHeight = shown.height();
    f.CropMinX = shown.left();
    f.CropMinY = shown.top();
    f.CropMaxX = shown.left() + shown.width();
    f.CropMaxY = shown.top() + shown.height();
    f.CropRight = f.CropMaxX;
    f.CropBottom = f.CropMaxY;
    f.CropHandle = kCropHandle;
    f.CropDragMode = dragMode;
    return f;
}

bool Grab(Frame& f, int x, int y)
{
    const int h = f.CropHandle;
    if (std::abs(f.CropLeft - x) < h && std::abs(f.CropTop - y) < h) {
        f.CropDragMode = TopLeftHandle;
        f.CropGrabDX = f.CropLeft - x;
        f.CropGrabDY = f.CropTop - y;
        return true;
    }
    if (std::abs(f.CropRight - x) < h && std::abs(f.CropBottom - y) < h) {
        f.CropDragMode = BottomRightHandle;
        f.CropGrabDX = f.CropRight - x;
        f.CropGrabDY = f.CropBottom - y;
        return true;
    }
    if (f.CropLeft + h < x && x < f.CropRight - h && f.CropTop + h < y && y < f.CropBottom - h) {
        f.CropDragMode = WholeFrame;
        f.CropGrabDX = f.CropLeft - x;
        f.CropGrabDY = f.CropTop - y;
        return true;
    }
    return false;
}

void Drag(Frame& f, int x, int y, ShiftKeys shift)
{
    switch (f.CropDragMode) {
    case TopLeftHandle:
        f.CropLeft = x + f.CropGrabDX;
        f.CropTop = y + f.CropGrabDY;
        break;
    case BottomRightHandle:
        f.CropRight = x + f.CropGrabDX;
        f.CropBottom = y + f.CropGrabDY;
        break;
    default:
        f.CropLeft = x + f.CropGrabDX;
        f.CropTop = y + f.CropGrabDY;
        f.CropRight = f.CropLeft + f.CropWidth;
        f.CropBottom = f.CropTop + f.CropHeight;
        break;
    }
    Constrain(f, shift);
}

void Constrain(Frame& f, ShiftKeys shift)
{
    switch (f.CropDragMode) {
    case TopLeftHandle:
        constrainTopLeft(f, shift.event);
        break;
    case BottomRightHandle:
        constrainBottomRight(f, shift.event);
        break;
    default:
        constrainWholeFrame(f, shift);
        break;
    }
    // The steps above can leave the frame outside its bounds when a move squares it beyond the
    // picture's room, when the Shift key changed between the event and now and the square steps
    // pull an edge back out, or when a cut kept its one pixel beyond the far bound. It keeps at
    // least one pixel, inside.
    f.CropWidth = std::clamp(f.CropWidth, 1, std::max(1, f.CropMaxX - f.CropMinX));
    f.CropHeight = std::clamp(f.CropHeight, 1, std::max(1, f.CropMaxY - f.CropMinY));
    f.CropLeft = std::clamp(f.CropLeft, f.CropMinX, std::max(f.CropMinX, f.CropMaxX - f.CropWidth));
    f.CropTop = std::clamp(f.CropTop, f.CropMinY, std::max(f.CropMinY, f.CropMaxY - f.CropHeight));
    f.CropRight = f.CropLeft + f.CropWidth;
    f.CropBottom = f.CropTop + f.CropHeight;
}

QString ReadoutText(const Frame& f, double scale)
{
    return QStringLiteral("X = %1, Y = %2\n%3x%4")
        .arg(f.CropLeft)
        .arg(f.CropTop)
        .arg(platform::toInt(f.CropWidth * scale))
        .arg(platform::toInt(f.CropHeight * scale));
}

QRect MapToPicture(const Frame& f, const QRect& shown, QSize picture)
{
    if (shown.width() <= 0 || shown.height() <= 0 || picture.isEmpty())
        return {};
    // The product comes before the division, so that the frame's far edge on the shown
    // picture's far edge gives exactly the picture's own edge.
    const auto edge = [](int pos, int origin, int shownSide, int side) {
        return std::clamp(platform::toInt(double(side) * (pos - origin) / shownSide), 0, side);
    };
    const int x0 = std::min(edge(f.CropLeft, shown.left(), shown.width(), picture.width()), picture.width() - 1);
    const int y0 = std::min(edge(f.CropTop, shown.top(), shown.height(), picture.height()), picture.height() - 1);
    const int x1 = std::max(edge(f.CropLeft + f.CropWidth, shown.left(), shown.width(), picture.width()), x0 + 1);
    const int y1 = std::max(edge(f.CropTop + f.CropHeight, shown.top(), shown.height(), picture.height()), y0 + 1);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool AsyncShiftKey()
{
    if (state.AsyncShiftKey)
        return state.AsyncShiftKey();
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

void StartCrop(FramingCanvas& canvas, const QImage& picture, bool keepMask, ShiftKeys shift)
{
    const QRect shown(ShownLeft, ShownTop, ShownWidth, ShownHeight);
    if (picture.isNull() || shown.isEmpty())
        return;
    state.LastDrawnWidth = state.LastDrawnHeight = -1;
    CanvasGraphics = &canvas;
    // Drawn once at the shown size, so that a drag only copies it.
    QImage source(shown.size(), keepMask ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    source.fill(keepMask ? Qt::transparent : Qt::white);
    QPainter p(&source);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(source.rect(), picture);
    p.end();
    CropSourcePict = source;
    CropScale = 1.0;
    state.frame = FrameOn(shown, CropDragMode);
    CropActive = true;
    DrawCropSelection(shift);
}

bool GrabCropSelection(int x, int y)
{
    return Grab(state.frame, x, y);
}

void DragCropSelection(int x, int y, ShiftKeys shift)
{
    if (!CropActive)
        return;
    Drag(state.frame, x, y, shift);
    redrawIfChanged();
}

void DrawCropSelection(ShiftKeys shift)
{
    Constrain(state.frame, shift);
    redrawIfChanged();
}

void PaintCropSelection(QPainter& painter, QSize canvas, const QImage& backdrop, const QColor& bordureColor)
{
    painter.fillRect(QRect(QPoint(0, 0), canvas), bordureColor);
    painter.drawImage(QRect(ShownLeft, ShownTop, ShownWidth, ShownHeight), CropSourcePict);

    const QString text = ReadoutText(state.frame, CropScale);
    const QFont font = readoutFont();
    const QRectF box = QFontMetricsF(font).boundingRect(QRectF(0, 0, kReadoutWrap, 1e6), Qt::TextWordWrap, text);
    const int n = platform::toInt(box.width());
    const int o = platform::toInt(box.height());

    // A one-pixel outline on the frame's own pixels.
    const QColor red = QColor::fromRgb(kFrameRed);
    const QColor yellow = QColor::fromRgb(kDraggedYellow);
    const QRect r(CropLeft, CropTop, CropWidth, CropHeight);
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), red);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), red);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), red);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), red);
    painter.fillRect(QRect(CropLeft, CropTop, CropHandle, CropHandle), CropDragMode == TopLeftHandle ? yellow : red);
    painter.fillRect(QRect(CropRight - CropHandle, CropBottom - CropHandle, CropHandle, CropHandle),
                     CropDragMode == BottomRightHandle ? yellow : red);

    const int tx = platform::toInt(CropLeft + (CropWidth - n) / 2.0);
    const int ty = platform::toInt(CropTop + (CropHeight - o) / 2.0);
    // A read-out wider or higher than the frame starts outside it, possibly off the backdrop.
    const QColor under = backdrop.isNull()
                             ? bordureColor
                             : backdrop.pixelColor(std::clamp(tx, 0, backdrop.width() - 1),
                                                   std::clamp(ty, 0, backdrop.height() - 1));
    painter.setPen(Utils::ContrastColor(under));
    painter.setFont(font);
    painter.drawText(QRect(tx, ty, n + 1, o + 1), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

} // namespace CropSelection
