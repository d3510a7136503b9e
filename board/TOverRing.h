#pragma once

#include <QImage>
#include <QRect>

// The overlay form of the ring. The game never shows it, so it only holds the ring picture, its
// frame and its hidden mark; no window is opened.
class TOverRing {
public:
    TOverRing(int left, int top, int width, int height, bool windowsNoActivate, bool windowsTopMost);

    // The ring picture; its alpha is the ring picture's mask.
    QImage Pict;
    bool Hiden = false;

    // Takes the overlay off the screen; it is never on it, so this changes nothing.
    void Hide() {}
    bool isVisible() const { return false; }

    QRect frame() const { return m_frame; }
    bool windowsNoActivate() const { return m_noActivate; }
    bool windowsTopMost() const { return m_topMost; }

private:
    QRect m_frame;
    bool m_noActivate;
    bool m_topMost;
};
