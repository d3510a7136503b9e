/*
 * A frameless 500 × 162 start-up box holds a heading label, an info line and a 128 × 128 picture
 * well, all over a backdrop image. The single-shot timer's timeout and any mouse press both end in
 * CacheSplashScreen. CacheSplashScreen stops the timer, hides the box and shows the main window.
 * coverSource gives the centred crop of a picture that has a window's shape. showOver ties the box
 * to the board window before showing it.
 */
#include "shell/SplashScreen.h"

#include "board/MW.h"
#include "platform/Conversions.h"
#include "platform/Environment.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QWindow>

SplashScreen::SplashScreen()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setFixedSize(500, 162);
    setWindowTitle(QString());

    m_splash = new QLabel(this);
    m_splash->setGeometry(160, 14, 320, 126);
    QFont splashFont(QStringLiteral("Arial"), 18);
    splashFont.setBold(true);
    splashFont.setItalic(true);
    m_splash->setFont(splashFont);
    m_splash->setAlignment(Qt::AlignCenter);
    m_splash->setWordWrap(true);
    m_splash->setTextFormat(Qt::PlainText);
    // Each label lets clicks pass through, so a press anywhere on the box reaches mousePressEvent
    // and closes the splash.
    m_splash->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_infos = new QLabel(this);
    m_infos->setGeometry(160, 120, 320, 20);
    m_infos->setAlignment(Qt::AlignCenter);
    m_infos->setTextFormat(Qt::PlainText);
    m_infos->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_imageWell = new QLabel(this);
    m_imageWell->setGeometry(20, 14, 128, 128);
    m_imageWell->setAlignment(Qt::AlignCenter);
    m_imageWell->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Single-shot, so the timeout closes the splash once; CacheSplashScreen also stops it, so a
    // click before the 3000 ms leaves no pending timeout.
    m_timer.setSingleShot(true);
    m_timer.setInterval(3000);
    connect(&m_timer, &QTimer::timeout, this, &SplashScreen::TimerSplash_Action);
}



void SplashScreen::setBackdrop(const QImage& backdrop)
{
    m_backdrop = backdrop;
    update();
}

void SplashScreen::setTextColor(QLabel* label, const QColor& color)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

// A picture wider than the window's shape keeps its height and is cut at the sides; otherwise it
// keeps its width. Picture 4000 × 2700, window 1024 × 768: 1.333 < 1.481, so the width is 1.333 ×
// 2700 = 3600 at x = 200. Window 1600 × 1000: height 4000 / 1.6 = 2500 at y = 100. Any size of
// zero or less gives an empty rectangle.
QRect SplashScreen::coverSource(QSize picture, QSize window)
{
    const int pw = picture.width();
    const int ph = picture.height();
    const int ww = window.width();
    const int wh = window.height();
    if (pw <= 0 || ph <= 0 || ww <= 0 || wh <= 0)
        return {};
    const double rw = double(ww) / double(wh);
    const double rp = double(pw) / double(ph);
    if (rw < rp) {
        const int sw = platform::toInt(rw * ph);
        return QRect(platform::toInt((pw - sw) / 2.0), 0, sw, ph);
    }
    const int sh = platform::toInt(pw / rw);
    return QRect(0, platform::toInt((ph - sh) / 2.0), pw, sh);
}

void SplashScreen::centreOnScreen()
{
    const QRect area = platform::Environment::instance().availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void SplashScreen::showOver(QWidget* board)
{
    // Kept above the board, but not above the game's other windows: a message box or the update
    // window that start-up opens comes in front of it. The board stays its own window (it is no
    // parent of the splash): only the window manager is told.
    if (board) {
        // winId() makes both widgets native, so windowHandle() gives a QWindow for each; without
        // it either handle may still be null and no transient parent is set.
        board->winId();
        winId();
        if (QWindow* above = windowHandle(); above && board->windowHandle())
            above->setTransientParent(board->windowHandle());
    }
    show();
    raise();
}

void SplashScreen::TimerSplash_Action()
{
    CacheSplashScreen();
}

bool SplashScreen::Event_MouseDown(int x, int y)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    CacheSplashScreen();
    return false;
}

void SplashScreen::CacheSplashScreen()
{
    m_timer.stop();
    hide();
    MW::instance()->show();
}

void SplashScreen::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter p(this);
    // With no backdrop set the box is black; a backdrop is drawn unscaled from the top-left
    // corner.
    if (m_backdrop.isNull())
        p.fillRect(rect(), Qt::black);
    else
        p.drawImage(0, 0, m_backdrop);
}

void SplashScreen::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    Event_MouseDown(pos.x(), pos.y());
}
