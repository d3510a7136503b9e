#pragma once

#include "platform/SingleInstance.h"

#include <QWidget>

class QLabel;
class QProgressBar;

// The small floating window that says which file is being read while a picture is loaded.
// One instance, created hidden on first use.
class WLoadInfos : public QWidget, public SingleInstance<WLoadInfos> {
    Q_OBJECT

public:
    QLabel* LabelInfos = nullptr;
    QLabel* LabelLookForMask = nullptr;
    QProgressBar* PGWheel = nullptr;

    // Shows the window and paints it at once: the reading that follows holds the event loop.
    void Show();
    void Hide();
    // Paints the window now, after a label changed.
    void RefreshNow();

private:
    friend class SingleInstance<WLoadInfos>;
    WLoadInfos();
};
