#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// A file type as the open dialog knows it: a name, ".ext" endings separated by ";", and the
// Mac type and creator codes the file formats record.
struct FileType {
    QString Name;
    QString Extensions;
    QString MacType;
    QString MacCreator;

    // The string form of a type is its name.
    QString toString() const { return Name; }
    // The endings as glob patterns that match in any letter case ("*.[jJ][pP][gG]"), so that
    // every dialog, native or not, offers "PHOTO.JPG" as well as "photo.jpg".
    QStringList patterns() const;
    // A QFileDialog name filter: "Pictures (<patterns>)". Set QFileDialog::HideNameFilterDetails
    // to show only the name.
    QString nameFilter() const;
    // Whether the file name ends in one of the extensions, in any letter case.
    bool matches(const QString& fileName) const;
};

} // namespace platform
