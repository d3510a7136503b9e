// Reads arbitrary bytes as release notes, as the update window and the web update-check dialog
// show them, and checks what the cleaner gives: only kept tags, without attributes, balanced, at
// most 16 deep, from at most the first MaxChars of the input, and never more than a bounded
// multiple of what it read (each character becomes at most one entity or tag pair).
// Seeds: QUORVELLE_FUZZ_SEEDS=<dir> fuzz_releasenotes -runs=0 writes a few notes there.
// Dictionary: -dict=fuzz/releasenotes.dict.

#include "FuzzSupport.h"
#include "NotesCheck.h"
#include "update/appcast/ReleaseNotes.h"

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
    const QString out = ReleaseNotes::sanitise(input);
    const qsizetype read = qMin(input.size(), ReleaseNotes::MaxChars);
    // "&amp;" for "&", or a tag of at most 8 characters opened and closed for "<x>".
    fuzz::check(out.size() <= read * 5 + 16 * 10);
    fuzz::checkCleanMarkup(out);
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
