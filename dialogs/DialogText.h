#pragma once

class QWidget;

// Text sizes of the dialogs' controls. The design sizes are those of the original layout, where 11
// is the ordinary size of the system font: each control takes the application font scaled by its
// size over 11, so the dialogs follow the desktop's font setting.
namespace DialogText {

// The size's font on w; 0 is the application font as it is.
void setTextSize(QWidget* w, int size);
// As setTextSize, then smaller steps until the one-line text fits w's width (no further than
// two thirds of the size), so that a long translation is never cut at the edge.
void fitToWidth(QWidget* w, int size);

} // namespace DialogText
