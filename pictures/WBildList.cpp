#include "pictures/WBildList.h"

#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/TPersonnage.h"
#include "common/BuiltInResources.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {
constexpr int kRowHeight = 50;

QList<std::shared_ptr<TPersonnage>>* characters()
{
    MW* window = MW::instanceIfExists();
    return window ? &window->myPersonnage : nullptr;
}

TPersonnage* characterAt(int row)
{
    const auto* list = characters();
    if (!list || row < 0 || row >= list->size())
        return nullptr;
    return list->at(row).get();
}

QLabel* helpLabel(QWidget* parent, const char* name, int top)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setGeometry(119, top, 124, 87);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, int top)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(123, top, 120, 21);
    return b;
}
} // namespace

WBildList::WBildList()
{
    setObjectName(QStringLiteral("WBildList"));
    setFixedSize(263, 351);
    LBPict = new QTableWidget(0, 2, this);
    LBPict->setObjectName(QStringLiteral("LBPict"));
    LBPict->setGeometry(22, 16, 87, 315);
    LBPict->setHorizontalHeaderLabels({QStringLiteral("V"), QStringLiteral("   I")});
    LBPict->verticalHeader()->hide();
    LBPict->verticalHeader()->setDefaultSectionSize(kRowHeight);
    LBPict->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    LBPict->setColumnWidth(0, 25);
    LBPict->setColumnWidth(1, 50);
    LBPict->setSelectionMode(QAbstractItemView::SingleSelection);
    LBPict->setSelectionBehavior(QAbstractItemView::SelectRows);
    LBPict->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LBPict->setIconSize(QSize(kRowHeight, kRowHeight));
    LBPict->setShowGrid(true);
    // The two columns fill the list; only the rows scroll.
    LBPict->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LabelHelp = helpLabel(this, "LabelHelp", 16);
    makeOkCancel(QPoint(123, 115), QPoint(123, 164));
    PBDelete = button(this, "PBDelete", 212);
    PBDelete->hide();
    LabelHelpErase = helpLabel(this, "LabelHelpErase", 244);
    LabelHelpErase->hide();
    connect(LBPict, &QTableWidget::cellClicked, this, [this](int r, int c) { LBPict_CellClick(r, c); });
    connect(PBDelete, &QPushButton::clicked, this, [this] { PBDelete_Action(); });
    if (const GameGlobals::GameTexts* t = GameGlobals::gameTextsFor(Langage))
        applyTexts(*t);
}

void WBildList::applyTexts(const GameGlobals::GameTexts& texts)
{
    LabelHelpErase->setText(texts.LabelHelpEraseText);
}

void WBildList::Init()
{
    IsOk = false;
    ChoosenPersonnage = -1;
    setWindowTitle(GameGlobals::StrListOfImages);
    LabelHelp->setText(GameGlobals::StrClickColumnV);
    PBOk->setText(UITexts::OkCaption);
    PBCancel->setText(UITexts::CancelCaption);
    PBDelete->hide();
    LabelHelpErase->hide();

    const auto* list = characters();
    const int n = list ? int(list->size()) : 0;
    LBPict->clearContents();
    LBPict->setRowCount(n);
    IsNotDeleted.clear();
    for (int row = 0; row < n; ++row) {
        const TPersonnage* p = list->at(row).get();
        IsNotDeleted.append(p ? p->IsNotDeleted : true);
        auto* check = new QTableWidgetItem();
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        check->setCheckState(p && p->IsVisible ? Qt::Checked : Qt::Unchecked);
        LBPict->setItem(row, 0, check);
        auto* picture = new QTableWidgetItem();
        picture->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        picture->setData(Qt::UserRole, row);
        LBPict->setItem(row, 1, picture);
        showRowPicture(row);
    }
}

void WBildList::ShowModal()
{
    Init();
    runModal();
}

void WBildList::showRowPicture(int row)
{
    QTableWidgetItem* item = LBPict->item(row, 1);
    const TPersonnage* p = characterAt(row);
    if (!item || !p)
        return;
    QImage shown = p->SmallPict;
    if (!IsNotDeleted.value(row, true)) {
        if (const BuiltInPicture deleted = ImageDeleted(); deleted && !deleted->isNull())
            shown = *deleted;
    }
    item->setIcon(shown.isNull() ? QIcon() : QIcon(QPixmap::fromImage(shown)));
}

void WBildList::showDeleteCaption()
{
    PBDelete->setText(IsNotDeleted.value(ChoosenPersonnage, true) ? GameGlobals::StrDelete
                                                                  : GameGlobals::StrRestore);
}

bool WBildList::rowVisible(int row) const
{
    const QTableWidgetItem* item = LBPict->item(row, 0);
    return item && item->checkState() == Qt::Checked;
}

void WBildList::setRowVisible(int row, bool visible)
{
    if (QTableWidgetItem* item = LBPict->item(row, 0))
        item->setCheckState(visible ? Qt::Checked : Qt::Unchecked);
}

void WBildList::LBPict_CellClick(int row, int column)
{
    // Column V only toggles its check box, which the list does itself.
    if (column != 1)
        return;
    const TPersonnage* p = characterAt(row);
    if (!p)
        return;
    LBPict->selectRow(row);
    if (p->IsBuildIn) {
        ChoosenPersonnage = -1;
        PBDelete->hide();
        LabelHelpErase->hide();
        return;
    }
    ChoosenPersonnage = row;
    showDeleteCaption();
    PBDelete->show();
    LabelHelpErase->show();
}

void WBildList::PBDelete_Action()
{
    const TPersonnage* p = characterAt(ChoosenPersonnage);
    // Built-in pictures are never deleted.
    if (!p || p->IsBuildIn || ChoosenPersonnage >= IsNotDeleted.size())
        return;
    IsNotDeleted[ChoosenPersonnage] = !IsNotDeleted[ChoosenPersonnage];
    showDeleteCaption();
    showRowPicture(ChoosenPersonnage);
}

void WBildList::PBOk_Action()
{
    auto* list = characters();
    bool changed = false;
    if (list) {
        const int rows = std::min<int>(LBPict->rowCount(), int(list->size()));
        for (int row = 0; row < rows; ++row) {
            TPersonnage* p = list->at(row).get();
            if (!p)
                continue;
            const bool visible = rowVisible(row);
            const bool kept = p->IsBuildIn || IsNotDeleted.value(row, true);
            changed = changed || p->IsVisible != visible || p->IsNotDeleted != kept;
            p->IsVisible = visible;
            p->IsNotDeleted = kept;
        }
        SomePictAreDelete = false;
        for (qsizetype i = list->size() - 1; i >= 0; --i) {
            if (!list->at(i) || !list->at(i)->IsNotDeleted) {
                list->removeAt(i);
                SomePictAreDelete = true;
                // Also one that came in already marked: the files must lose it too.
                changed = true;
            }
        }
    }
    // What the list changed is saved by whoever saves next.
    if (changed)
        GameGlobals::PictDataChanged = true;
    IsOk = true;
    done(QDialog::Accepted);
}
