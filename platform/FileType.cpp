#include "platform/FileType.h"

namespace platform {

namespace {

QStringList extensionList(const QString& extensions)
{
    QStringList result;
    for (const QString& e : extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString ext = e.trimmed();
        if (ext.size() > 1 && ext.startsWith(QLatin1Char('.')))
            result << ext;
    }
    return result;
}

} // namespace

QStringList FileType::patterns() const
{
    QStringList result;
    for (const QString& ext : extensionList(Extensions)) {
        QString pattern = QStringLiteral("*");
        for (const QChar c : ext) {
            if (c.isLetter() && c.toLower() != c.toUpper())
                pattern += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
            else
                pattern += c;
        }
        result << pattern;
    }
    return result;
}

QString FileType::nameFilter() const
{
    return Name + QStringLiteral(" (") + patterns().join(QLatin1Char(' ')) + QLatin1Char(')');
}

bool FileType::matches(const QString& fileName) const
{
    for (const QString& ext : extensionList(Extensions)) {
        if (fileName.endsWith(ext, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace platform
