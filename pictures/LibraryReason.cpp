#include "pictures/LibraryReason.h"

#include <QRegularExpression>

QString libraryReason(QString message)
{
    static const QRegularExpression kind(QStringLiteral("^[A-Za-z ]*[Ee]rror( \\(-?\\d+\\))?: "));
    message = message.simplified().remove(kind);
    while (message.endsWith(QLatin1Char('.')))
        message.chop(1);
    if (message.isEmpty())
        return QStringLiteral("cannot decode");
    message[0] = message[0].toLower();
    return message;
}
