/*
 * Scans a cleaned string tag by tag and traps unless every tag is a kept name with nothing else
 * inside the brackets, each closing tag matches the innermost open one, at most 16 are open at
 * once, and none is left open at the end.
 */
#pragma once

#include "FuzzSupport.h"
#include "update/appcast/ReleaseNotes.h"

#include <QStringList>

namespace fuzz {

// What the notes cleaner gives: only the kept tags, without attributes, balanced, at most 16 deep.
inline void checkCleanMarkup(const QString& out)
{
    static const QStringList kept = {QStringLiteral("p"),  QStringLiteral("br"), QStringLiteral("b"),
                                     QStringLiteral("strong"), QStringLiteral("i"), QStringLiteral("em"),
                                     QStringLiteral("u"),  QStringLiteral("code"), QStringLiteral("pre"),
                                     QStringLiteral("ul"), QStringLiteral("ol"), QStringLiteral("li"),
                                     QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"),
                                     QStringLiteral("h4"), QStringLiteral("h5"), QStringLiteral("h6")};
    QStringList open;
    qsizetype i = 0;
    // Only '<' starts a tag, so text must carry any '<' as an entity; a '<' with no later '>'
    // fails the next check.
    while ((i = out.indexOf(QLatin1Char('<'), i)) >= 0) {
        const qsizetype end = out.indexOf(QLatin1Char('>'), i);
        check(end > i);
        QString tag = out.mid(i + 1, end - i - 1);
        const bool closing = tag.startsWith(QLatin1Char('/'));
        if (closing)
            tag.remove(0, 1);
        check(kept.contains(tag));
        // br is never pushed, and a closing br is accepted without popping anything.
        if (tag != QLatin1String("br")) {
            if (closing) {
                check(!open.isEmpty() && open.takeLast() == tag);
            } else {
                open.append(tag);
                check(open.size() <= 16);
            }
        }
        i = end + 1;
    }
    check(open.isEmpty());
}

} // namespace fuzz
