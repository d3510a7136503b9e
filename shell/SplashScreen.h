#pragma once

#include "platform/SingleInstance.h"

#include <QImage>
#include <QLabel>
#include <QRect>
#include <QTimer>
#include <QWidget>

// The greeting shown while the game starts: a 500 × 162 box without a title bar, centred on
// the screen. It ends itself after 3000 ms or at the first click, and shows the main window.
class SplashScreen : public QWidget, public SingleInstance<SplashScreen> {
    Q_OBJECT

public:

    QLabel* STSplash() const { return m_splash; }
    QLabel* STInfos() const { return m_infos; }
    QLabel* ImageWell1() const { return m_imageWell; }
    QTimer* TimerSplash() { return &m_timer; }

    // The picture drawn behind the controls.
    void setBackdrop(const QImage& backdrop);
    const QImage& backdrop() const { return m_backdrop; }

    void TimerSplash_Action();
    bool Event_MouseDown(int x, int y);
    void CacheSplashScreen();

    // The part of a picture that, scaled, covers a window of the given size: a centred crop.
    static QRect coverSource(QSize picture, QSize window);
    // Centres the window on the first screen's available area.
    void centreOnScreen();
    // Shows it above the board; the windows that open after it come in front of it.
    void showOver(QWidget* board);

    // Sets the text colour of a label.
    static void setTextColor(QLabel* label, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    friend class SingleInstance<SplashScreen>;
    SplashScreen();

    QImage m_backdrop;
    QLabel* m_splash = nullptr;
    QLabel* m_infos = nullptr;
    QLabel* m_imageWell = nullptr;
    QTimer m_timer;
};
