#pragma once

#include "pictures/ModalWindow.h"

#include <QList>

class QLabel;
class QTableWidget;

namespace GameGlobals {
struct GameTexts;
}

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

    QTableWidget* LBPict = nullptr;
    QLabel* LabelHelp = nullptr;
    QLabel* LabelHelpErase = nullptr;
    QPushButton* PBDelete = nullptr;

    // Fills the list from the characters and shows it modally.
    void ShowModal();
    void LBPict_CellClick(int row, int column);
    // Whether a row's visibility box is checked.
    bool rowVisible(int row) const;
    void setRowVisible(int row, bool visible);
    void PBDelete_Action();
    void PBOk_Action();
    // The help text of the delete button in a language.
    void applyTexts(const GameGlobals::GameTexts& texts);

private:
    friend class SingleInstance<WBildList>;
    WBildList();
    void Init();
    void showRowPicture(int row);
    void showDeleteCaption();
};
