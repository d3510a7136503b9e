#include "pictures/PictureOpenDialog.h"

#include "pictures/LocalizedFileColumns.h"
#include "pictures/PictureChooser.h"
#include "platform/Environment.h"
#include "platform/ModuleState.h"

#include <QEvent>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeView>
#include <algorithm>
#include <optional>

namespace {

struct State {
    // The size the player left the dialog at, for its next opening.
    std::optional<QSize> size;
};

platform::ModuleState<State> state;

} // namespace

PictureOpenDialog::PictureOpenDialog(const PictureOpenRequest& request)
    : QFileDialog(nullptr, request.title, request.folder, request.nameFilter)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::HideNameFilterDetails);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setLabelText(QFileDialog::FileName, request.prompt);

    m_columns = new LocalizedFileColumns(this);
    setProxyModel(m_columns);
    if (auto* files = qobject_cast<QFileSystemModel*>(m_columns->sourceModel()))
        connect(files, &QFileSystemModel::directoryLoaded, this, &PictureOpenDialog::fitColumns);
    if (QListView* places = sidebar(); places && places->model()) {
        connect(places->model(), &QAbstractItemModel::rowsInserted, this, &PictureOpenDialog::fitSidebar);
        connect(places->model(), &QAbstractItemModel::dataChanged, this, &PictureOpenDialog::fitSidebar);
    }
    resize(state.size ? *state.size
                      : firstSize(platform::Environment::instance().availableGeometry().size(), sizeHint()));
}

QTreeView* PictureOpenDialog::fileList() const
{
    return findChild<QTreeView*>(QStringLiteral("treeView"));
}

QListView* PictureOpenDialog::sidebar() const
{
    return findChild<QListView*>(QStringLiteral("sidebar"));
}

QSize PictureOpenDialog::firstSize(const QSize& available, const QSize& hint)
{
    const QSize part(available.width() * 3 / 5, available.height() * 3 / 5);
    return part.expandedTo(hint).boundedTo(available);
}

void PictureOpenDialog::fitColumns()
{
    QTreeView* list = fileList();
    if (!list)
        return;
    QHeaderView* header = list->header();
    header->resizeSections(QHeaderView::ResizeToContents);
    // What the columns leave of the list goes to the names.
    int used = 0;
    for (int c = 0; c < header->count(); ++c)
        used += header->isSectionHidden(c) ? 0 : header->sectionSize(c);
    const int spare = list->viewport()->width() - used;
    if (spare > 0)
        header->resizeSection(LocalizedFileColumns::Name, header->sectionSize(LocalizedFileColumns::Name) + spare);
}

void PictureOpenDialog::fitSidebar()
{
    QListView* places = sidebar();
    auto* splitter = findChild<QSplitter*>(QStringLiteral("splitter"));
    if (!places || !splitter || splitter->count() < 2 || splitter->widget(0) != places)
        return;
    // Qt sizes it to its first entry at most, and keeps the width it had in another language:
    // as wide as its widest entry, but never more than a third of the dialog, for a folder with
    // a long name.
    const int entries = places->sizeHintForColumn(0);
    if (entries <= 0)
        return;
    const int scrollBar = places->verticalScrollBar()->isVisible() ? places->verticalScrollBar()->width() : 0;
    const int wanted = std::min(entries + 2 * places->frameWidth() + scrollBar, width() / 3);
    places->setMinimumWidth(wanted);
    QList<int> sizes = splitter->sizes();
    if (sizes.at(0) < wanted) {
        sizes[1] = std::max(0, sizes.at(1) - (wanted - sizes.at(0)));
        sizes[0] = wanted;
        splitter->setSizes(sizes);
    }
}

void PictureOpenDialog::showEvent(QShowEvent* event)
{
    QFileDialog::showEvent(event);
    fitSidebar();
}

void PictureOpenDialog::changeEvent(QEvent* event)
{
    QFileDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_columns) {
        m_columns->localeChanged();
        fitColumns();
        fitSidebar();
    }
}

void PictureOpenDialog::done(int result)
{
    state.size = size();
    QFileDialog::done(result);
}
