// Reads arbitrary bytes as release notes, as the update window and the web update-check dialog
// show them, and checks what the cleaner gives: only kept tags, without attributes, balanced, at
// most 16 deep, from at most the first MaxChars of the input, and never more than a bounded
// multiple of what it read (each character becomes at most one entity or tag pair).
// Seeds: QUORVELLE_FUZZ_SEEDS=<dir> fuzz_releasenotes -runs=0 writes a few notes there.
// Dictionary: -dict=fuzz/releasenotes.dict.

#include "FuzzSupport.h"
#include "update/appcast/ReleaseNotes.h"

#include <QStringList>

namespace {

void writeSeeds(const QString& dir)
{
    fuzz::writeSeed(dir, QStringLiteral("plain"), "<p><b>New</b> pictures &amp; sounds</p><ul><li>one<li>two</ul>");
    fuzz::writeSeed(dir, QStringLiteral("dropped"),
                    "<script>alert(1)</script><style>p{}</style><!-- note --><table><tr><td>x</td></tr></table>");
    fuzz::writeSeed(dir, QStringLiteral("unclosed"), "<a<a<a href=x>&#x41;&#65;&bogus <b><i><u>deep");
}

void checkNotes(const QString& input)
{
    static const QStringList kept = {QStringLiteral("p"),  QStringLiteral("br"), QStringLiteral("b"),
                                     QStringLiteral("strong"), QStringLiteral("i"), QStringLiteral("em"),
                                     QStringLiteral("u"),  QStringLiteral("code"), QStringLiteral("pre"),
                                     QStringLiteral("ul"), QStringLiteral("ol"), QStringLiteral("li"),
                                     QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"),
                                     QStringLiteral("h4"), QStringLiteral("h5"), QStringLiteral("h6")};
    const QString out = ReleaseNotes::sanitise(input);
    const qsizetype read = qMin(input.size(), ReleaseNotes::MaxChars);
    // "&amp;" for "&", or a tag of at most 8 characters opened and closed for "<x>".
    fuzz::check(out.size() <= read * 5 + 16 * 10);
    QStringList open;
    qsizetype i = 0;
    while ((i = out.indexOf(QLatin1Char('<'), i)) >= 0) {
        const qsizetype end = out.indexOf(QLatin1Char('>'), i);
        fuzz::check(end > i);
        QString tag = out.mid(i + 1, end - i - 1);
        const bool closing = tag.startsWith(QLatin1Char('/'));
        if (closing)
            tag.remove(0, 1);
        fuzz::check(kept.contains(tag));
        if (tag != QLatin1String("br")) {
            if (closing) {
                fuzz::check(!open.isEmpty() && open.takeLast() == tag);
            } else {
                open.append(tag);
                fuzz::check(open.size() <= 16);
            }
        }
        i = end + 1;
    }
    fuzz::check(open.isEmpty());
    // Cleaning clean notes changes nothing.
    fuzz::check(ReleaseNotes::sanitise(out) == out || out.size() > ReleaseNotes::MaxChars);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startUp(writeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    checkNotes(QString::fromUtf8(fuzz::bytesOf(data, size)));
    return 0;
}
