#pragma once

#include <QString>

// Release notes come from the feed as HTML. Only a small set of text markup is kept (paragraphs,
// line breaks, emphasis, headings, lists, code), without attributes and at most 16 levels deep;
// everything else (tables, pictures, links, scripts, styles) goes, its text kept where it has any.
// The rich-text engine then never sees what could make it recurse deeply or fetch anything.
// Cleaning takes time in proportion to the length, and reads at most MaxChars of the notes; a long
// run without a blank gets zero-width spaces, where a line may break.
namespace ReleaseNotes {

inline constexpr qsizetype MaxChars = 32 * 1024;

QString sanitise(const QString& html);

} // namespace ReleaseNotes
