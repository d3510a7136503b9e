#pragma once

#include <QString>

// Release notes come from the feed as HTML. Only a small set of text markup is kept (paragraphs,
// line breaks, emphasis, headings, lists, code), without attributes and at most 16 levels deep;
// everything else (tables, pictures, links, scripts, styles) goes, its text kept where it has any.
// The rich-text engine then never sees what could make it recurse deeply or fetch anything.
namespace ReleaseNotes {

QString sanitise(const QString& html);

} // namespace ReleaseNotes
