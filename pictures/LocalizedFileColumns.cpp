#include "pictures/LocalizedFileColumns.h"

#include "common/UILanguage.h"
#include "platform/ModuleState.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QLocale>

namespace {

struct ColumnTexts {
    // A folder's type, where Qt's French translation lacks the word.
    QString folder;
};

struct State {
    ColumnTexts Texts{QStringLiteral("Folder")};
};

platform::ModuleState<State> state;

const UILanguage::Table<ColumnTexts>& columnTexts()
{
    static const UILanguage::Table<ColumnTexts> table{{
        {QStringLiteral("Folder")},
        {QStringLiteral("Dossier")},
        {QStringLiteral("Ordner")},
    }};
    return table;
}

} // namespace

QVariant LocalizedFileColumns::data(const QModelIndex& index, int role) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files || role != Qt::DisplayRole || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
    case Size:
        return files->isDir(source) ? QString() : QLocale().formattedDataSize(files->size(source));
    case Type:
        return files->isDir(source) ? folderType() : QIdentityProxyModel::data(index, role);
    case Modified:
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

void LocalizedFileColumns::localeChanged()
{
    Q_EMIT layoutAboutToBeChanged();
    Q_EMIT layoutChanged();
}

QString LocalizedFileColumns::folderType()
{
    return state.Texts.folder;
}

void LocalizedFileColumns::SetLanguageTexts()
{
    UILanguage::applyTexts(state.Texts, columnTexts());
}
