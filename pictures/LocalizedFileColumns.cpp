#include "pictures/LocalizedFileColumns.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QLocale>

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
    switch (QLocale().language()) {
    case QLocale::French:
        return QStringLiteral("Dossier");
    case QLocale::German:
        return QStringLiteral("Ordner");
    default:
        return QStringLiteral("Folder");
    }
}
