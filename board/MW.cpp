#include "board/MW.h"

#include "board/BoardCanvas.h"
#include "board/BoardFit.h"
#include "board/FullScreenModule.h"
#include "board/GameGlobals.h"
#include "board/TLoupe.h"
#include "board/TVignette.h"
#include "common/AppLink.h"
#include "platform/Conversions.h"
#include "platform/MouseCursor.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

MW::MW()
{
    setWindowTitle(QStringLiteral("MyScreen"));
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(650, 473);

    // Created in this order, so the canvas lies over the hidden button.
    PBOpenRecents = new QPushButton(QStringLiteral("Sans_titre"), this);
    PBOpenRecents->setObjectName(QStringLiteral("PBOpenRecents"));
    PBOpenRecents->setGeometry(243, 34, 204, 20);
    PBOpenRecents->hide();
    connect(PBOpenRecents, &QPushButton::clicked, this, [this] { PBOpenRecents_Action(); });

    Cnvs = new BoardCanvas(this);
    Cnvs->setObjectName(QStringLiteral("Cnvs"));
    Cnvs->setGeometry(37, 7, 100, 100);
    // The play cursors belong to the board, not to its menus or to other windows.
    platform::MouseCursor::setSurface(Cnvs);
}

MW::~MW() = default;




void MW::setBoardPicture(const QImage& board)
{
    m_board = board.convertToFormat(QImage::Format_RGB32);
}

void MW::setSounds(const platform::Sound& tick, const platform::Sound& applause)
{
    m_tick = tick;
    m_applause = applause;
}

void MW::setMenuBar(QMenuBar* bar)
{
    if (m_menuBar && m_menuBar != bar)
        m_menuBar->deleteLater();
    m_menuBar = bar;
    m_items.clear();
    if (bar) {
        bar->setParent(this);
        bar->show();
    }
    layoutControls();
}

QAction* MW::menuItem(const QString& name) const
{
    if (menuItemResolver)
        return menuItemResolver(name);
    if (!m_menuBar)
        return nullptr;
    // The recount asks for the new-game item on every move, so found items are kept.
    if (auto it = m_items.constFind(name); it != m_items.cend() && *it)
        return *it;
    QAction* found = nullptr;
    for (QAction* a : m_menuBar->findChildren<QAction*>()) {
        if (a->objectName() == name) {
            found = a;
            break;
        }
    }
    if (!found) {
        if (auto* menu = m_menuBar->findChild<QMenu*>(name))
            found = menu->menuAction();
    }
    if (found)
        m_items.insert(name, found);
    return found;
}

void MW::PBOpenRecents_Action()
{
    if (showRecentsHook)
        showRecentsHook();
}

bool MW::Event_CancelClose(bool appQuitting)
{
    Q_UNUSED(appQuitting);
    return AppLink::instance().closeProgram();
}

void MW::Event_Open()
{
    FullScreenModule::SetFullScreenCapable(this, true);
}

void MW::Event_MouseEnter()
{
    platform::MouseCursor::set(GameGlobals::RingCursor);
}

void MW::Event_Resized()
{
    DoResize();
}

void MW::Event_Resizing()
{
    DoResize();
}

void MW::closeEvent(QCloseEvent* event)
{
    if (Event_CancelClose(false)) {
        event->ignore();
        return;
    }
    event->accept();
}

void MW::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize event can arrive late for a size already fitted (a hidden window gets it when
    // first shown); fitting again would only wipe what is drawn over the board.
    if (size() == m_fittedWindowSize)
        return;
    Event_Resizing();
}

void MW::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        Event_Open();
    }
}

void MW::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    Event_MouseEnter();
}

void MW::layoutControls()
{
    // The menu bar sits in the window on this platform: the board is the rest of the window,
    // and the board's "window pixels" are canvas pixels.
    int top = 0;
    if (m_menuBar) {
        top = m_menuBar->sizeHint().height();
        m_menuBar->setGeometry(0, 0, width(), top);
    }
    Cnvs->setGeometry(0, top, width(), std::max(0, height() - top));
}

void MW::DoResize()
{
    layoutControls();
    m_fittedWindowSize = QSize();
    const int w = Cnvs->width();
    const int h = Cnvs->height();
    const BoardFit fit = BoardFit::compute(w, h, m_board.width(), m_board.height());
    // An empty window (an early resize) or no board yet: keep the last mapping.
    if (!fit.valid)
        return;
    Cnvs->fitBoard(m_board, fit, w, h);
    m_fittedWindowSize = size();
    BgkW = fit.cw;
    BgkH = fit.ch;
    Bgkx = fit.cx;
    Bgky = fit.cy;
    Scale = fit.scale;
    GameGlobals::VisibleXmin = fit.cx;
    GameGlobals::VisibleYmin = fit.cy;
    GameGlobals::VisibleWidth = fit.cw;
    GameGlobals::VisibleHeight = fit.ch;

    // A new board covers whatever was drawn over the old one.
    if (myLoupe)
        myLoupe->clearFromBoard();
    Cnvs->clearThumbnails();
    SelectedImage = -1;

    TVignette* v = GameGlobals::MyVignette.get();
    if (GameGlobals::ShowResults && v) {
        v->VignettePosY = h - v->Height - 20;
        v->placeChanged();
    }
    clampPlacesIntoCanvas();
    if (GameGlobals::ShowResults && v)
        v->putOnBoard();
}

// The drag's clamp: left and top edges first, then right and bottom. In 64 bits: a place read
// from the preferences can be any int.
void MW::clampInto(int& x, int& y, int w, int h, int width, int height)
{
    if (x < 0)
        x = 0;
    if (qint64(width) < qint64(x) + w)
        x = width - w;
    if (y < 0)
        y = 0;
    if (qint64(height) < qint64(y) + h)
        y = height - h;
}

void MW::clampPlacesIntoCanvas()
{
    // Places read from preferences saved on a bigger screen would leave the loupe or the score
    // thumbnail out of reach.
    const int w = Cnvs->width();
    const int h = Cnvs->height();
    if (myLoupe) {
        clampInto(myLoupe->XPos, myLoupe->YPos, myLoupe->ActualWidth, myLoupe->ActualHeight, w, h);
        Xpos = myLoupe->XPos;
        YPos = myLoupe->YPos;
    }
    if (TVignette* v = GameGlobals::MyVignette.get()) {
        const int x = v->VignettePosX;
        const int y = v->VignettePosY;
        clampInto(v->VignettePosX, v->VignettePosY, v->Width, v->Height, w, h);
        if (x != v->VignettePosX || y != v->VignettePosY) {
            GameGlobals::VignetteX = v->VignettePosX;
            GameGlobals::VignetteY = v->VignettePosY;
            v->placeChanged();
        }
    }
}


void MW::writePreferences()
{
    if (writePreferencesHook) {
        writePreferencesHook();
        return;
    }
    AppLink::instance().writePreferences();
}
