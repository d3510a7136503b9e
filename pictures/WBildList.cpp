#include "pictures/WBildList.h"

#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/TPersonnage.h"
#include "common/BuiltInResources.h"
#include "common/UITexts.h"
#include "platform/Environment.h"
#include "platform/MouseCursor.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace {
constexpr int kRowHeight = 50;
constexpr int kCheckColumnWidth = 25;
constexpr int kPictureColumnWidth = 50;
constexpr int kListWidth = 87;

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

QLabel* helpLabel(QWidget* parent, const char* name, int top, int width)
{
    auto* l = new QLabel(QStringLiteral("Cliquez dans la colonne V pour fixer la visibilité de l'image"), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setGeometry(119, top, width, 87);
    return l;
}

// The picture column is painted by the window; the check-box column by the list itself.
class PictureCells : public QStyledItemDelegate {
public:
    PictureCells(const WBildList& window, QObject* parent) : QStyledItemDelegate(parent), m_window(window) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setClipRect(option.rect);
        const bool painted = m_window.LBPict_CellBackgroundPaint(*painter, option.rect, index.row(), index.column());
        if (painted && (option.state & QStyle::State_Selected)) {
            // The thumbnail fills its cell: the selection shows as a frame over it.
            const QPalette::ColorGroup group =
                (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
            painter->setPen(QPen(option.palette.color(group, QPalette::Highlight), 3));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(option.rect).adjusted(1.5, 1.5, -1.5, -1.5));
        }
        painter->restore();
        if (!painted)
            QStyledItemDelegate::paint(painter, option, index);
    }

private:
    const WBildList& m_window;
};
} // namespace

WBildList::WBildList()
{
    setObjectName(QStringLiteral("WBildList"));
    // A movable modal window without close, minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Liste des images"));
    setFixedSize(263, 351);

    LabelHelp = helpLabel(this, "LabelHelp", 16, 124);
    makeOkCancel(QPoint(123, 115), QPoint(123, 164));
    PBOk->setText(QStringLiteral("Ok"));
    PBOk->resize(120, 20);
    PBCancel->setText(QStringLiteral("Annuler"));
    PBCancel->resize(120, 20);

    LBPict = new QTableWidget(0, 2, this);
    LBPict->setObjectName(QStringLiteral("LBPict"));
    LBPict->setFrameShape(QFrame::NoFrame);
    LBPict->setHorizontalHeaderLabels({QStringLiteral("V"), QStringLiteral("   I")});
    LBPict->verticalHeader()->hide();
    LBPict->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    LBPict->verticalHeader()->setDefaultSectionSize(kRowHeight);
    LBPict->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    LBPict->horizontalHeader()->setSectionsMovable(false);
    LBPict->horizontalHeader()->setHighlightSections(false);
    LBPict->horizontalHeader()->setMinimumSectionSize(1);
    LBPict->setColumnWidth(0, kCheckColumnWidth);
    LBPict->setColumnWidth(1, kPictureColumnWidth);
    LBPict->setSelectionMode(QAbstractItemView::SingleSelection);
    LBPict->setSelectionBehavior(QAbstractItemView::SelectRows);
    LBPict->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LBPict->setDragEnabled(false);
    LBPict->setShowGrid(true);
    LBPict->setWordWrap(false);
    LBPict->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    LBPict->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    LBPict->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LBPict->setItemDelegate(new PictureCells(*this, LBPict));
    // Both columns beside the scroll bar, whatever its width in the style in use.
    const int scrollBar = LBPict->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, LBPict->verticalScrollBar());
    LBPict->setGeometry(22, 16, std::max(kListWidth, kCheckColumnWidth + kPictureColumnWidth + scrollBar), 315);

    PBDelete = new QPushButton(QStringLiteral("Effacer"), this);
    PBDelete->setObjectName(QStringLiteral("PBDelete"));
    PBDelete->setAutoDefault(false);
    PBDelete->setGeometry(123, 212, 120, 20);
    PBDelete->hide();
    LabelHelpErase = helpLabel(this, "LabelHelpErase", 244, 121);
    LabelHelpErase->hide();

    setTabOrder(LabelHelp, PBCancel);
    setTabOrder(PBCancel, PBOk);
    setTabOrder(PBOk, LBPict);
    setTabOrder(LBPict, PBDelete);

    connect(LBPict, &QTableWidget::cellClicked, this, [this](int r, int c) { LBPict_CellClick(r, c); });
    connect(PBDelete, &QPushButton::clicked, this, [this] { PBDelete_Action(); });
    setLanguageTexts();
}

void WBildList::setLanguageTexts()
{
    LabelHelpErase->setText(GameGlobals::Texts.LabelHelpEraseText);
}

void WBildList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        setLanguageTexts();
    QDialog::changeEvent(event);
}

void WBildList::ShowModal()
{
    Event_Activate();
    runModal();
}

void WBildList::Event_Activate()
{
    IsOk = false;
    PBOk->setText(UITexts::OkCaption);
    PBCancel->setText(UITexts::CancelCaption);
    PBOk->resize(PBOk->width(), UITexts::ButtonHeight);
    PBCancel->resize(PBCancel->width(), UITexts::ButtonHeight);
    setWindowTitle(GameGlobals::StrListOfImages);
    LabelHelp->setText(GameGlobals::StrClickColumnV);
    CreatePictList();
    // Return is OK again and the keys go to the list, whatever had the focus when it was last
    // closed.
    PBOk->setDefault(true);
    LBPict->setFocus();
    // Centred on the main screen.
    const QRect area = platform::Environment::instance().availableGeometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void WBildList::CreatePictList()
{
    LBPict->clearContents();
    LBPict->setRowCount(0);
    IsNotDeleted.clear();
    ChoosenPersonnage = -1;
    PBDelete->hide();
    LabelHelpErase->hide();

    // One row per character, so that row r is character r; one that came marked deleted shows
    // marked, and OK removes it.
    const auto* list = characters();
    const int n = list ? int(list->size()) : 0;
    LBPict->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        const TPersonnage* p = list->at(i).get();
        auto* check = new QTableWidgetItem();
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        check->setCheckState(p && p->IsVisible ? Qt::Checked : Qt::Unchecked);
        LBPict->setItem(i, 0, check);
        auto* picture = new QTableWidgetItem();
        picture->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        picture->setData(Qt::UserRole, QString::number(i));
        LBPict->setItem(i, 1, picture);
        IsNotDeleted.append(p ? p->IsNotDeleted : true);
    }
    LBPict->clearSelection();
    LBPict->scrollToTop();
}

bool WBildList::LBPict_CellBackgroundPaint(QPainter& g, const QRect& cell, int row, int column) const
{
    // The check-box column keeps the list's own background, so that the selected row shows.
    if (column != 1)
        return false;
    if (row < 0 || row >= LBPict->rowCount())
        return false;
    const QTableWidgetItem* tag = LBPict->item(row, 1);
    bool ok = false;
    const int idx = tag ? tag->data(Qt::UserRole).toString().toInt(&ok) : -1;
    const TPersonnage* p = ok ? characterAt(idx) : nullptr;
    if (!p)
        return false;
    QImage shown;
    if (IsNotDeleted.value(idx, true)) {
        shown = p->SmallPict;
    } else if (const BuiltInPicture deleted = ImageDeleted()) {
        shown = *deleted;
    }
    if (shown.isNull())
        return false;
    g.drawImage(cell.topLeft(), shown);
    return true;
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

bool WBildList::LBPict_CellClick(int row, int column)
{
    // Column V only toggles its check box, which the list does itself.
    if (column != 1)
        return false;
    const TPersonnage* p = characterAt(row);
    if (!p)
        return false;
    LBPict->selectRow(row);
    if (p->IsBuildIn) {
        ChoosenPersonnage = -1;
        PBDelete->hide();
        LabelHelpErase->hide();
    } else {
        ChoosenPersonnage = row;
        showDeleteCaption();
        PBDelete->show();
        LabelHelpErase->show();
    }
    update();
    return true;
}

void WBildList::PBDelete_Action()
{
    const TPersonnage* p = characterAt(ChoosenPersonnage);
    // Built-in pictures are never deleted.
    if (!p || p->IsBuildIn || ChoosenPersonnage >= IsNotDeleted.size())
        return;
    IsNotDeleted[ChoosenPersonnage] = !IsNotDeleted[ChoosenPersonnage];
    showDeleteCaption();
    LBPict->viewport()->update();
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

void WBildList::enterEvent(QEnterEvent* event)
{
    ModalWindow<WBildList>::enterEvent(event);
    platform::MouseCursor::set(QCursor(Qt::ArrowCursor));
}
