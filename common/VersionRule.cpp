/*
 * Turns dotted three-field version texts into comparable numbers, and warns through a message box
 * when a component's own version falls below the expected one.
 */
#include "common/VersionRule.h"

#include "common/TextValue.h"
#include "platform/Conversions.h"
#include "platform/MessageService.h"

#include <QStringList>

int VersionToNumber(const QString& version)
{
    const QStringList fields = version.split(QLatin1Char('.'));
    if (fields.size() != 3) {
        platform::MsgBox(QStringLiteral("This version string: ") + version + QStringLiteral(" is not correctly formated"),
                         platform::MessageService::StyleInformation);
        return 0;
    }
    // In double: a field such as "99999999999" overflows 32 bits; toInt saturates (and gives 0
    // when fields of opposite infinite sign cancel out).
    const double sum = TextValue::Val(fields.at(0)) * 100.0 + TextValue::Val(fields.at(1)) * 10.0
                       + TextValue::Val(fields.at(2));
    return platform::toInt(sum);
}

void CheckComponentVersion(const ComponentVersion& version)
{
    const QString own = QString::fromLatin1(version.own);
    const QString expected = QString::fromLatin1(version.expected);
    // A malformed text shows the format message and counts as 0. A malformed own version therefore
    // also brings the warning when the expected version is valid.
    if (VersionToNumber(own) < VersionToNumber(expected))
        platform::MsgBox(QStringLiteral("Warning !\n") + QString::fromLatin1(version.className)
                             + QStringLiteral(" version: (") + own + QStringLiteral(") is not current version: (")
                             + expected + QStringLiteral(")."),
                         platform::MessageService::StyleInformation);
}
