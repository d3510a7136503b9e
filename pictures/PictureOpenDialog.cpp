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
    // Once the player has moved the splitter, the places keep the width they were given.
    if (auto* splitter = findChild<QSplitter*>(QStringLiteral("splitter")))
        connect(splitter, &QSplitter::splitterMoved, this, [this] { m_sidebarSet = true; });
    // The names take what the other columns leave of the list, whatever its width.
    if (QTreeView* list = fileList())
        list->viewport()->installEventFilter(this);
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
    m_nameWidth = header->sectionSize(LocalizedFileColumns::Name);
    fillWithNames();
}

void PictureOpenDialog::fillWithNames()
{
    QTreeView* list = fileList();
    if (!list || m_nameWidth <= 0)
        return;
    QHeaderView* header = list->header();
    int others = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (c != LocalizedFileColumns::Name && !header->isSectionHidden(c))
            others += header->sectionSize(c);
    }
    // Never narrower than the longest name: the list then scrolls sideways.
    const int name = std::max(m_nameWidth, list->viewport()->width() - others);
    if (header->sectionSize(LocalizedFileColumns::Name) != name)
        header->resizeSection(LocalizedFileColumns::Name, name);
}

void PictureOpenDialog::fitSidebar()
{
    QListView* places = sidebar();
    auto* splitter = findChild<QSplitter*>(QStringLiteral("splitter"));
    if (m_sidebarSet || !places || !splitter || splitter->count() < 2 || splitter->widget(0) != places)
        return;
    // Qt sizes it to its first entry at most, and keeps the width it had in another language:
    // as wide as its widest entry, but never more than a third of the dialog, for a folder with
    // a long name. Nothing holds it there: the splitter still moves either way.
    const int entries = places->sizeHintForColumn(0);
    if (entries <= 0)
        return;
    const int scrollBar = places->verticalScrollBar()->isVisible() ? places->verticalScrollBar()->width() : 0;
    const int wanted = std::min(entries + 2 * places->frameWidth() + scrollBar, width() / 3);
    QList<int> sizes = splitter->sizes();
    if (sizes.at(0) < wanted) {
        sizes[1] = std::max(0, sizes.at(1) - (wanted - sizes.at(0)));
        sizes[0] = wanted;
        splitter->setSizes(sizes);
    }
}

bool PictureOpenDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (QTreeView* list = fileList(); list && watched == list->viewport())
            fillWithNames();
    }
    return QFileDialog::eventFilter(watched, event);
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
        // The entries have new words: they are fitted again, whatever width they were given.
        m_sidebarSet = false;
        fitSidebar();
    }
}

void PictureOpenDialog::done(int result)
{
    state.size = size();
    QFileDialog::done(result);
}
