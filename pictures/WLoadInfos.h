#pragma once

#include "platform/SingleInstance.h"

#include <QWidget>

class PGWheel;
class QLabel;
class QTimer;

// The small floating window that says which file is being read while a picture is loaded, with a
// busy wheel and a second line while the picture is searched for transparency. One instance,
// created hidden on first use.
class WLoadInfos : public QWidget, public SingleInstance<WLoadInfos> {
    Q_OBJECT

public:
    QLabel* LabelInfos = nullptr;
    ::PGWheel* PGWheel = nullptr;
    // Steps the wheel while the window is shown, and only then.
    QTimer* TimerInfos = nullptr;
    QLabel* LabelLookForMask = nullptr;

    // Centres the window on the main screen, shows it and paints it at once: the reading that
    // follows holds the event loop.
    void Show();
    void Hide();
    // Paints the window now, after a label changed.
    void RefreshNow();

    void TimerInfos_Action();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class SingleInstance<WLoadInfos>;
    WLoadInfos();
    // The set-up of each showing.
    void Event_Activate();
};
