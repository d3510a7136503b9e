#include "update/appcast/VersionOrder.h"

namespace {

enum class RunKind { Number, Period, Text };

struct Run {
    RunKind kind;
    QStringView text;
};

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

RunKind kindOf(QChar c)
{
    if (isDigit(c))
        return RunKind::Number;
    return c == QLatin1Char('.') ? RunKind::Period : RunKind::Text;
}

// The run that starts at pos; pos moves past it.
Run nextRun(QStringView s, qsizetype& pos)
{
    const qsizetype start = pos;
    const RunKind kind = kindOf(s[pos]);
    while (pos < s.size() && kindOf(s[pos]) == kind)
        ++pos;
    return {kind, s.mid(start, pos - start)};
}

// Digit runs of any length, compared without converting: no overflow.
int compareNumbers(QStringView a, QStringView b)
{
    while (a.size() > 1 && a.front() == QLatin1Char('0'))
        a = a.mid(1);
    while (b.size() > 1 && b.front() == QLatin1Char('0'))
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

int rank(RunKind kind)
{
    switch (kind) {
    case RunKind::Number:
        return 2;
    case RunKind::Period:
        return 1;
    case RunKind::Text:
        break;
    }
    return 0;
}

// What is left of the longer version decides: only periods and zeros change nothing, a letter
// run makes it a pre-release (older), anything else makes it newer.
int compareRest(QStringView rest)
{
    bool onlyZeros = true;
    for (QChar c : rest) {
        if (c != QLatin1Char('.') && c != QLatin1Char('0'))
            onlyZeros = false;
    }
    if (onlyZeros)
        return 0;
    return kindOf(rest.front()) == RunKind::Text ? -1 : 1;
}

int sign(int v)
{
    return (v > 0) - (v < 0);
}

} // namespace

int compareVersions(QStringView a, QStringView b)
{
    a = a.trimmed();
    b = b.trimmed();
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const Run x = nextRun(a, i);
        const Run y = nextRun(b, j);
        if (x.kind != y.kind)
            return rank(x.kind) < rank(y.kind) ? -1 : 1;
        int c = 0;
        if (x.kind == RunKind::Number)
            c = compareNumbers(x.text, y.text);
        else if (x.kind == RunKind::Text)
            c = x.text.compare(y.text, Qt::CaseInsensitive);
        else
            c = x.text.size() == y.text.size() ? 0 : (x.text.size() < y.text.size() ? -1 : 1);
        if (c != 0)
            return sign(c);
    }
    if (i < a.size())
        return compareRest(a.mid(i));
    if (j < b.size())
        return -compareRest(b.mid(j));
    return 0;
}
