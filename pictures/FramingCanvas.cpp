#include "pictures/FramingCanvas.h"

#include "pictures/CropSelection.h"
#include "pictures/WSelectPicture.h"

#include <QMouseEvent>
#include <QPainter>

FramingCanvas::FramingCanvas(WSelectPicture* owner)
    : QWidget(owner)
    , m_owner(owner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FramingCanvas::setBackdrop(const QImage& backdrop)
{
    m_backdrop = backdrop;
    damage();
}

void FramingCanvas::damage()
{
    ++m_damages;
    update();
}

void FramingCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The frame belongs to this canvas until it is applied or dropped, so it survives any repaint.
    if (CropSelection::CropActive && CropSelection::CanvasGraphics == this) {
        CropSelection::PaintCropSelection(p, size(), m_backdrop, m_owner->BordureColor);
        return;
    }
    if (m_backdrop.isNull())
        p.fillRect(rect(), m_owner->BordureColor);
    else
        p.drawImage(0, 0, m_backdrop);
}

void FramingCanvas::mousePressEvent(QMouseEvent* event)
{
    // Another button pressed during a drag belongs to that drag.
    if (m_grabbed && (event->buttons() & ~event->button()) != Qt::NoButton)
        return;
    const QPoint pt = event->position().toPoint();
    m_grabbed = m_owner->Cnvs_MouseDown(pt.x(), pt.y());
}

void FramingCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_grabbed || event->buttons() == Qt::NoButton)
        return;
    const QPoint pt = event->position().toPoint();
    m_owner->Cnvs_MouseDrag(pt.x(), pt.y(), event->modifiers().testFlag(Qt::ShiftModifier));
}

void FramingCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_grabbed || event->buttons() != Qt::NoButton)
        return;
    m_grabbed = false;
    const QPoint pt = event->position().toPoint();
    m_owner->Cnvs_MouseUp(pt.x(), pt.y());
}

void FramingCanvas::enterEvent(QEnterEvent*)
{
    m_owner->Cnvs_MouseEnter();
}
