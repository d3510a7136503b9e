#pragma once

#include <QWidget>

// The main window: the board picture fitted to the screen, where the game is played.
class MW : public QWidget {
    Q_OBJECT

public:
    // The single main window, created hidden on first use.
    static MW* instance();
    static void destroyInstance();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    MW();
};
