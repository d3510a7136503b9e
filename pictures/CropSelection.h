#pragma once

#include "platform/ModuleState.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

class FramingCanvas;
class QPainter;

// The crop frame of the framing window: a red rectangle over the picture as the window shows it,
// dragged by its top-left or bottom-right handle or moved whole, kept inside the shown picture.
// The geometry is plain functions over a Frame; the module holds the one frame of the program.
namespace CropSelection {

// Side of the handle squares, and how near a corner a press must be to grab its handle.
constexpr int kCropHandle = 10;

// What a drag moves.
enum DragMode : int { TopLeftHandle = 0, BottomRightHandle = 1, WholeFrame = 2 };

// The frame, its bounds (the shown picture) and the current grab, in canvas pixels.
struct Frame {
    int CropLeft = 0;
    int CropTop = 0;
    int CropRight = 0;
    int CropBottom = 0;
    int CropWidth = 0;
    int CropHeight = 0;
    int CropHandle = 0;
    int CropDragMode = TopLeftHandle;
    int CropGrabDX = 0;
    int CropGrabDY = 0;
    int CropMinX = 0;
    int CropMinY = 0;
    int CropMaxX = 0;
    int CropMaxY = 0;

    QRect rect() const { return {CropLeft, CropTop, CropWidth, CropHeight}; }
};

// The Shift key as reported with the mouse event being handled, and as it is at this moment;
// a whole-frame move reads the first for its first two square steps and the second for the last two.
struct ShiftKeys {
    bool event = false;
    bool async = false;
};

// Where a picture of this size shows in a canvas: fitted keeping its ratio, centred, never
// thinner than one pixel.
QRect FitInCanvas(QSize picture, QSize canvas);

// A frame over the whole shown rectangle, bounded by it; the drag mode is kept from the last grab.
Frame FrameOn(const QRect& shown, int dragMode);

// Whether a press at (x, y) grabs the top-left handle, the bottom-right handle or the inside of
// the frame, tried in that order; a grab records its mode and the pointer's offset to the corner.
bool Grab(Frame& f, int x, int y);

// Puts the grabbed corner (or the whole frame) under the pointer, then constrains the frame.
void Drag(Frame& f, int x, int y, ShiftKeys shift);

// Brings the frame back inside its bounds for the current drag mode, squaring it with Shift.
// Neither side ever goes below one pixel.
void Constrain(Frame& f, ShiftKeys shift);

// The read-out shown in the frame: its place, then its size at the given scale.
QString ReadoutText(const Frame& f, double scale);

// The part of a picture under the frame, for a picture shown in `shown`: each edge is mapped on
// its own axis, and the result lies inside the picture with sides of at least one pixel.
QRect MapToPicture(const Frame& f, const QRect& shown, QSize picture);

// Every variable of the module with its initial value; platform::ResetModuleStates() assigns a
// fresh one.
struct State {
    // Framing is on, from the first press of the crop button until the frame is applied or dropped.
    bool CropActive = false;
    Frame frame;
    // Factor of the size read-out.
    double CropScale = 0.0;
    // The framed picture at its shown size, drawn under the frame at every change.
    QImage CropSourcePict;
    // Where the framing window last showed its picture on the canvas.
    int ShownLeft = 0;
    int ShownTop = 0;
    int ShownWidth = 0;
    int ShownHeight = 0;
    // The frame as last drawn.
    int LastDrawnLeft = 0;
    int LastDrawnTop = 0;
    int LastDrawnWidth = 0;
    int LastDrawnHeight = 0;
    // The canvas the frame is drawn on; its backdrop (the picture as shown, without the frame)
    // gives the read-out's colour.
    QPointer<FramingCanvas> CanvasGraphics;
    // The Shift key at this moment; the keyboard's own state when empty (tests answer here).
    std::function<bool()> AsyncShiftKey;
};

inline platform::ModuleState<State> state;

inline bool& CropActive = state.CropActive;
inline int& CropLeft = state.frame.CropLeft;
inline int& CropTop = state.frame.CropTop;
inline int& CropRight = state.frame.CropRight;
inline int& CropBottom = state.frame.CropBottom;
inline int& CropWidth = state.frame.CropWidth;
inline int& CropHeight = state.frame.CropHeight;
inline int& CropHandle = state.frame.CropHandle;
inline int& CropDragMode = state.frame.CropDragMode;
inline double& CropScale = state.CropScale;
inline QImage& CropSourcePict = state.CropSourcePict;
inline int& ShownLeft = state.ShownLeft;
inline int& ShownTop = state.ShownTop;
inline int& ShownWidth = state.ShownWidth;
inline int& ShownHeight = state.ShownHeight;
inline QPointer<FramingCanvas>& CanvasGraphics = state.CanvasGraphics;

// The Shift key at this moment.
bool AsyncShiftKey();

// Starts framing `picture` as the framing window shows it on `canvas` (ShowPicture has recorded
// the shown rectangle): the frame covers the whole shown picture. `keepMask` carries the
// picture's transparency into the framed copy.
void StartCrop(FramingCanvas& canvas, const QImage& picture, bool keepMask, ShiftKeys shift);

// The grab test of a press on the canvas while framing.
bool GrabCropSelection(int x, int y);

// A drag to (x, y) while framing; nothing otherwise.
void DragCropSelection(int x, int y, ShiftKeys shift);

// Constrains the frame and, when it differs from the frame last drawn, has the canvas redraw it.
void DrawCropSelection(ShiftKeys shift);

// Draws the canvas while framing: the background colour, the framed picture, the red frame, its
// handles (the dragged one yellow) and the read-out in the colour that stands out against the
// backdrop under it.
void PaintCropSelection(QPainter& painter, QSize canvas, const QImage& backdrop, const QColor& bordureColor);

} // namespace CropSelection
