#pragma once

#include <QString>
#include <QUrl>

// Names of downloaded updates. The address comes from the feed, so its last path segment is
// made into a plain name that cannot leave the download folder.
namespace DownloadName {

// No path separators, no control or invisible format characters, no leading dot or blank,
// at most 200 bytes of UTF-8; "update" when nothing is left.
QString sanitise(const QString& name);
// The sanitised last segment of the address's path.
QString fromUrl(const QUrl& url);
// Name n of a series: name itself for 0, else "base (n).ext".
QString numbered(const QString& name, int n);

} // namespace DownloadName
