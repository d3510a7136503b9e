#pragma once

#include "platform/SingleInstance.h"

#include <QDialog>

class QComboBox;
class QMenu;
class QPushButton;

// The recent-files window: a popup of the recent files, which reopens the one chosen, and a
// button that erases the list. Placed over the main window at each showing. One instance,
// created hidden on first use.
class WRecents : public QDialog, public SingleInstance<WRecents> {
    Q_OBJECT

public:
    // The popup's changes count only while this is true (not while Init fills it).
    bool CanChange = false;

    QPushButton* PBErase = nullptr;
    QComboBox* PPRecents = nullptr;

    void ShowModal();
    // Placement over the main window, then Init.
    void Event_Activate();
    // Fills the button's caption and the popup (the heading row, then one row per entry).
    void Init();
    void PBErase_Action();
    // The player chose row: an entry is reopened; the window hides in any case.
    void PPRecents_Change(int row);
    // The popup's context menu: for a chosen entry, one item that erases it; true when there is one.
    bool PPRecents_ConstructContextualMenu(QMenu* base, int x, int y);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class SingleInstance<WRecents>;
    WRecents();
};
