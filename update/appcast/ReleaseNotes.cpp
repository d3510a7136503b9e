#include "update/appcast/ReleaseNotes.h"

#include <QList>

namespace {

constexpr int MaxDepth = 16;
constexpr qsizetype MaxEntity = 12;

bool isKept(QStringView tag)
{
    static const char* const kept[] = {"p", "br", "b", "strong", "i", "em", "u", "code", "pre",
                                       "ul", "ol", "li", "h1", "h2", "h3", "h4", "h5", "h6"};
    for (const char* k : kept) {
        if (tag == QLatin1String(k))
            return true;
    }
    return false;
}

// Elements whose content is not text to show.
bool isDropped(QStringView tag)
{
    return tag == QLatin1String("script") || tag == QLatin1String("style") || tag == QLatin1String("head")
        || tag == QLatin1String("title") || tag == QLatin1String("textarea");
}

bool isNameChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// "&name;", "&#123;" or "&#x1F;" at pos: kept as it is; anything else is an ampersand.
qsizetype entityLength(QStringView s, qsizetype pos)
{
    qsizetype i = pos + 1;
    const bool numeric = i < s.size() && s[i] == QLatin1Char('#');
    if (numeric)
        ++i;
    const bool hex = numeric && i < s.size() && (s[i] == QLatin1Char('x') || s[i] == QLatin1Char('X'));
    if (hex)
        ++i;
    const qsizetype start = i;
    while (i < s.size() && i - pos <= MaxEntity) {
        const QChar c = s[i];
        const bool ok = numeric ? (c.isDigit() || (hex && QStringLiteral("abcdefABCDEF").contains(c))) : c.isLetterOrNumber();
        if (!ok || c.unicode() > 0x7f)
            break;
        ++i;
    }
    if (i == start || i >= s.size() || s[i] != QLatin1Char(';') || i - pos > MaxEntity)
        return 0;
    return i - pos + 1;
}

constexpr qsizetype MaxRun = 64;
constexpr QChar ZeroWidthSpace(0x200b);

// Text without a place to break a line costs the rich-text engine time by the square of its
// length: after MaxRun characters (an entity counts as one) without a blank, a zero-width space
// gives it one. run counts them.
void allowBreak(QString& out, qsizetype& run, QChar next)
{
    if (next.isSpace() || next == ZeroWidthSpace) {
        run = 0;
        return;
    }
    if (run >= MaxRun) {
        out += ZeroWidthSpace;
        run = 0;
    }
    ++run;
}

void appendText(QString& out, QChar c)
{
    if (c == QLatin1Char('<'))
        out += QStringLiteral("&lt;");
    else if (c == QLatin1Char('>'))
        out += QStringLiteral("&gt;");
    else
        out += c;
}

} // namespace

namespace ReleaseNotes {

QString sanitise(const QString& input)
{
    // Past the cap the notes are cut: no one reads that far, and the rich-text engine that shows
    // them takes time by the character.
    QStringView html(input);
    if (html.size() > MaxChars) {
        html = html.first(MaxChars);
        if (html.back().isHighSurrogate())
            html.chop(1);
    }
    QString out;
    out.reserve(html.size());
    qsizetype run = 0;
    // Where the next '>' is, searched once per stretch, so a run of "<a" without one stays linear.
    qsizetype nextGt = -2;
    const auto findGt = [&](qsizetype from) {
        if (nextGt != -1 && nextGt < from)
            nextGt = html.indexOf(QLatin1Char('>'), from);
        return nextGt;
    };
    QList<QString> open;
    QString droppingUntil; // inside a dropped element: the tag that ends it
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html[i];
        // As in HTML, "<" starts a tag only before a letter, "/" or "!".
        const QChar next = i + 1 < html.size() ? html[i + 1] : QChar();
        const bool startsTag = next.isLetter() || next == QLatin1Char('/') || next == QLatin1Char('!');
        if (c == QLatin1Char('<') && startsTag) {
            if (html.mid(i, 4) == QLatin1String("<!--")) {
                const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
                i = end < 0 ? html.size() : end + 3;
                continue;
            }
            const qsizetype end = findGt(i + 1);
            if (end < 0) {
                if (droppingUntil.isEmpty()) {
                    allowBreak(out, run, c);
                    out += QStringLiteral("&lt;");
                }
                ++i;
                continue;
            }
            qsizetype p = i + 1;
            const bool closing = p < end && html[p] == QLatin1Char('/');
            if (closing)
                ++p;
            const qsizetype nameStart = p;
            while (p < end && isNameChar(html[p].toLower()))
                ++p;
            const QString tag = html.mid(nameStart, p - nameStart).toString().toLower();
            i = end + 1;
            if (!droppingUntil.isEmpty()) {
                if (closing && tag == droppingUntil)
                    droppingUntil.clear();
                continue;
            }
            if (!closing && isDropped(tag)) {
                droppingUntil = tag;
                continue;
            }
            if (!isKept(tag))
                continue;
            if (tag == QLatin1String("br")) {
                if (!closing)
                    out += QStringLiteral("<br>");
                continue;
            }
            if (!closing) {
                if (open.size() < MaxDepth) {
                    open.append(tag);
                    out += QLatin1Char('<') + tag + QLatin1Char('>');
                }
                continue;
            }
            const qsizetype at = open.lastIndexOf(tag);
            if (at < 0)
                continue;
            while (open.size() > at)
                out += QStringLiteral("</") + open.takeLast() + QLatin1Char('>');
            continue;
        }
        if (!droppingUntil.isEmpty()) {
            ++i;
            continue;
        }
        allowBreak(out, run, c);
        if (c == QLatin1Char('&')) {
            const qsizetype n = entityLength(html, i);
            if (n > 0)
                out += html.mid(i, n);
            else
                out += QStringLiteral("&amp;");
            i += n > 0 ? n : 1;
            continue;
        }
        appendText(out, c);
        ++i;
    }
    while (!open.isEmpty())
        out += QStringLiteral("</") + open.takeLast() + QLatin1Char('>');
    return out;
}

} // namespace ReleaseNotes
