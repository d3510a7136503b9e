/*
 * Small stateless helpers: a path separator, a contrasting colour taken channel by channel, and
 * digit grouping by threes.
 */
#include "common/Utils.h"

namespace Utils {

QString PathSeparator()
{
    return QStringLiteral(":");
}

int ContrastChannel(int c)
{
    if (c < 64 || c > 192)
        return 255 - c;
    // Middle channels jump the other way: 100 gives 192 and 150 gives 64. Extreme channels mirror,
    // so 10 gives 245.
    return c < 128 ? 192 : 64;
}

QColor ContrastColor(const QColor& color)
{
    return QColor(ContrastChannel(color.red()), ContrastChannel(color.green()), ContrastChannel(color.blue()));
}

QString GroupDigits(const QString& s)
{
    QString result;
    int counter = 1;
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        // A space goes before every third digit from the right: "1234567" gives "1 234 567".
        if (counter % 3 == 1 && i != s.size() - 1)
            result.prepend(QLatin1Char(' '));
        result.prepend(s.at(i));
        ++counter;
    }
    return result;
}

} // namespace Utils
