#pragma once

#include <QIdentityProxyModel>

// The file dialog's columns as the game's language writes them. Qt's file model writes sizes and
// dates in the system's locale and names a folder's type in English where its French translation
// lacks the word; this writes them in the default locale, which follows the UI language, and
// the word in the UI language.
class LocalizedFileColumns final : public QIdentityProxyModel {
    Q_OBJECT

public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // After a change of language: the views write every column again.
    void localeChanged();

    // A folder's type in the UI language.
    static QString folderType();
    // Takes the texts of the UI language, on its change.
    static void SetLanguageTexts();

    enum Column { Name = 0, Size = 1, Type = 2, Modified = 3 };
};
