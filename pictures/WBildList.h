#pragma once

#include "pictures/ModalWindow.h"

#include <QList>

class QLabel;
class QPainter;
class QTableWidget;

// The image list: one row per character of the main window, with its visibility check box in
// column V and its thumbnail; added pictures can be marked for deletion and restored. OK applies
// the rows to the characters. One instance, created hidden on first use.
class WBildList : public ModalWindow<WBildList> {
    Q_OBJECT

public:
    // The row of the added picture last clicked, -1 when none.
    int ChoosenPersonnage = -1;
    // Per row: kept (true) or marked for deletion (false).
    QList<bool> IsNotDeleted;
    // Set by OK when a character was removed.
    bool SomePictAreDelete = false;

    QLabel* LabelHelp = nullptr;
    QTableWidget* LBPict = nullptr;
    QPushButton* PBDelete = nullptr;
    QLabel* LabelHelpErase = nullptr;

    // Fills the list from the characters and shows it modally.
    void ShowModal();
    // Paints the background of a cell of the list, and in the picture column the row's thumbnail
    // (or the deleted mark); false leaves the cell to the list's own painting.
    bool LBPict_CellBackgroundPaint(QPainter& g, const QRect& cell, int row, int column) const;
    // A click on a cell; false when the list handles it itself (the check boxes).
    bool LBPict_CellClick(int row, int column);
    // Whether a row's visibility box is checked.
    bool rowVisible(int row) const;
    void setRowVisible(int row, bool visible);
    void PBDelete_Action();
    void PBOk_Action();

protected:
    // The board's ring cursor never shows over the list.
    void enterEvent(QEnterEvent* event) override;
    // A change of UI language sets the delete button's help text again.
    void changeEvent(QEvent* event) override;

private:
    friend class SingleInstance<WBildList>;
    WBildList();
    // The set-up of each showing; never run again while the list is up, so changes not yet
    // confirmed survive whatever comes in front of it.
    void Event_Activate();
    void CreatePictList();
    void showDeleteCaption();
    // The delete button's help text, from the game texts of the language last applied.
    void setLanguageTexts();
};
