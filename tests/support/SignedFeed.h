#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// A feed of one signed release for Linux at url.
inline QByteArray signedFeed(const QUrl& url, qint64 length, const QString& signature,
                             const QByteArray& version = "2.0")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
           "<channel><title>Quorvelle</title><item><title>Quorvelle " + version + "</title>"
           "<sparkle:version>" + version + "</sparkle:version><enclosure url=\""
        + url.toEncoded() + "\" type=\"application/octet-stream\" length=\"" + QByteArray::number(length)
        + "\" sparkle:edSignature=\"" + signature.toLatin1() + "\"/></item></channel></rss>\n";
}
