#pragma once

#include <QStandardItemModel>
#include <QWidget>

// The main window: the board picture fitted to the screen, where the game is played.
class MW : public QWidget {
    Q_OBJECT

public:
    // The single main window, created hidden on first use.
    static MW* instance();
    static void destroyInstance();

    // The recent-files store: column 0 the key (parent folder name, ":", file name), column 1
    // the path. Never shown.
    QStandardItemModel LBRecents{0, 2};

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    MW();
};
