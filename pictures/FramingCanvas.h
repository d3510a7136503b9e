#pragma once

#include <QImage>
#include <QWidget>

class WSelectPicture;

// The framing window's canvas: shows its backdrop (the picture fitted on the background colour)
// and, while framing, the crop frame over it. Mouse events go to the window's Cnvs_ handlers; the
// drags and the release only follow a press that the window took.
class FramingCanvas : public QWidget {
    Q_OBJECT

public:
    explicit FramingCanvas(WSelectPicture* owner);

    // The picture as shown, without the frame.
    const QImage& backdrop() const { return m_backdrop; }
    void setBackdrop(const QImage& backdrop);

    // Asks for a repaint of the whole canvas.
    void damage();
    // How many repaints were asked for since the last reset, for tests and measurements.
    int damageCount() const { return m_damages; }
    void resetDamageCount() { m_damages = 0; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    WSelectPicture* m_owner;
    QImage m_backdrop;
    bool m_grabbed = false;
    int m_damages = 0;
};
