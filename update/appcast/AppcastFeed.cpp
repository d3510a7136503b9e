/*
 * Parses an RSS update feed into an Appcast. parseAppcast refuses oversize input, then FeedReader
 * walks the XML once: readRoot refuses a document type declaration or entity reference and
 * requires an rss root with no namespace, readChannel reads the first channel's title and items,
 * and readItem builds one item from its fields and enclosures. Every value read through text or
 * attribute is length-capped. refuse keeps the first reason and raises an XML error that ends
 * every loop, and read turns any error into nullopt.
 */
#include "update/appcast/AppcastFeed.h"

#include "update/appcast/Ed25519.h"

#include <QXmlStreamReader>

namespace {

// Limits per field; the whole feed is capped too, these keep one item from taking it all.
constexpr qsizetype MaxShortField = 1024;
constexpr qsizetype MaxUrl = 4096;
constexpr qsizetype MaxNotes = 256 * 1024;
// Past 10000 items the whole feed is refused, not cut short.
constexpr qsizetype MaxItems = 10000;

// Raw attribute strings of one enclosure element; only the chosen one is converted into the item.
struct Enclosure {
    QString url;
    QString length;
    QString type;
    QString version;
    QString shortVersion;
    QString dsaSignature;
    QString edSignature;
    QString os;
};

class FeedReader {
public:
    FeedReader(const QByteArray& xml)
        : xml_(xml)
    {
    }

    std::optional<Appcast> read(QString* error);

private:
    bool readRoot();
    void readChannel();
    void readItem();
    QString text(qsizetype limit);
    QString attribute(const QXmlStreamAttributes& attrs, bool sparkle, const char* name);
    bool isSparkle() const { return xml_.namespaceUri() == QLatin1String(SparkleNamespace); }
    bool isPlain() const { return xml_.namespaceUri().isEmpty(); }
    // The first reason wins; later errors, including those the XML reader raises after a refusal,
    // never replace it.
    void refuse(const QString& why)
    {
        if (why_.isEmpty())
            why_ = why;
        xml_.raiseError(why);
    }

    QXmlStreamReader xml_;
    Appcast feed_;
    QString why_;
};

std::optional<Appcast> FeedReader::read(QString* error)
{
    // Reading goes on to the end after the root, so trailing content such as a second root element
    // still produces an error.
    if (readRoot()) {
        while (!xml_.atEnd() && !xml_.hasError())
            xml_.readNext();
    }
    if (xml_.hasError()) {
        if (error)
            *error = why_.isEmpty() ? QStringLiteral("malformed XML at line %1, column %2: %3")
                                          .arg(xml_.lineNumber())
                                          .arg(xml_.columnNumber())
                                          .arg(xml_.errorString())
                                    : why_;
        return std::nullopt;
    }
    return feed_;
}

bool FeedReader::readRoot()
{
    // Before the root: a document type declaration could declare entities; none is accepted.
    while (!xml_.atEnd()) {
        const auto token = xml_.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            refuse(QStringLiteral("a document type declaration is not accepted"));
            return false;
        }
        if (token == QXmlStreamReader::StartElement)
            break;
    }
    if (xml_.hasError())
        return false;
    if (xml_.tokenType() != QXmlStreamReader::StartElement || !isPlain()
        || xml_.name() != QLatin1String("rss")) {
        refuse(QStringLiteral("not an RSS feed"));
        return false;
    }
    bool sawChannel = false;
    // Only the first channel without a namespace is read; any later channel and every other
    // element are skipped whole.
    while (xml_.readNextStartElement()) {
        if (!sawChannel && isPlain() && xml_.name() == QLatin1String("channel")) {
            sawChannel = true;
            readChannel();
        } else {
            xml_.skipCurrentElement();
        }
    }
    if (!xml_.hasError() && !sawChannel)
        refuse(QStringLiteral("the feed has no channel"));
    return !xml_.hasError();
}

void FeedReader::readChannel()
{
    while (xml_.readNextStartElement()) {
        if (isPlain() && xml_.name() == QLatin1String("title"))
            feed_.title = text(MaxShortField);
        else if (isPlain() && xml_.name() == QLatin1String("item"))
            readItem();
        else
            xml_.skipCurrentElement();
    }
}

void FeedReader::readItem()
{
    // The count is checked before reading, so the 10001st item refuses the feed.
    if (feed_.items.size() >= MaxItems) {
        refuse(QStringLiteral("more than %1 items").arg(MaxItems));
        return;
    }
    AppcastItem item;
    QString version;
    QString shortVersion;
    QList<Enclosure> enclosures;
    while (xml_.readNextStartElement()) {
        const QStringView name = xml_.name();
        if (isPlain() && name == QLatin1String("title")) {
            item.Title = text(MaxShortField);
        } else if (isPlain() && name == QLatin1String("description")) {
            item.releaseNotes = text(MaxNotes);
        } else if (isPlain() && name == QLatin1String("enclosure")) {
            // url, length and type are read without a namespace and the rest from the update
            // framework's namespace; the enclosure's content is skipped.
            const QXmlStreamAttributes attrs = xml_.attributes();
            Enclosure e;
            e.url = attribute(attrs, false, "url");
            e.length = attribute(attrs, false, "length");
            e.type = attribute(attrs, false, "type");
            e.version = attribute(attrs, true, "version");
            e.shortVersion = attribute(attrs, true, "shortVersionString");
            e.dsaSignature = attribute(attrs, true, "dsaSignature");
            e.edSignature = attribute(attrs, true, "edSignature");
            e.os = attribute(attrs, true, "os");
            enclosures.append(e);
            xml_.skipCurrentElement();
        } else if (isSparkle() && name == QLatin1String("version")) {
            version = text(MaxShortField);
        } else if (isSparkle() && name == QLatin1String("shortVersionString")) {
            shortVersion = text(MaxShortField);
        } else if (isSparkle() && name == QLatin1String("releaseNotesLink")) {
            // Strict mode makes a malformed address an invalid QUrl instead of a tolerant guess.
            item.releaseNotesLink = QUrl(text(MaxUrl).trimmed(), QUrl::StrictMode);
        } else {
            xml_.skipCurrentElement();
        }
    }
    // A refusal inside any field leaves the item out of the feed.
    if (xml_.hasError())
        return;

    // The first enclosure for this platform, else the first one (whose platform then shows).
    const Enclosure* chosen = nullptr;
    for (const Enclosure& e : enclosures) {
        // With enclosures for "windows" then "macos", none matches, so the first is taken and its
        // os "windows" is kept in the item.
        if (e.os.isEmpty() || e.os.compare(QLatin1String("linux"), Qt::CaseInsensitive) == 0) {
            chosen = &e;
            break;
        }
    }
    if (!chosen && !enclosures.isEmpty())
        chosen = &enclosures.front();
    if (chosen) {
        item.enclosureUrl = QUrl(chosen->url.trimmed(), QUrl::StrictMode);
        bool ok = false;
        // A length of " 2048 " gives 2048; "abc", "0" or "-5" give 0.
        const qint64 length = chosen->length.trimmed().toLongLong(&ok);
        item.enclosureLength = ok && length > 0 ? length : 0;
        item.enclosureType = chosen->type;
        item.DSASignature = chosen->dsaSignature;
        item.edSignature = Ed25519::decodeSignature(chosen->edSignature);
        item.os = chosen->os;
        if (version.isEmpty())
            version = chosen->version;
        if (shortVersion.isEmpty())
            shortVersion = chosen->shortVersion;
    }
    item.version = version.trimmed();
    // With version "1234" and no short version, the display string is "1234".
    item.DisplayVersionString = shortVersion.trimmed().isEmpty() ? item.version : shortVersion.trimmed();
    feed_.items.append(item);
}

QString FeedReader::text(qsizetype limit)
{
    // Child elements add their text to the field. The limit is checked only after the whole
    // element is read, so it bounds what is kept, while the feed cap bounds what is read.
    QString s = xml_.readElementText(QXmlStreamReader::IncludeChildElements);
    if (s.size() > limit) {
        refuse(QStringLiteral("a field is longer than %1 characters").arg(limit));
        return {};
    }
    return s;
}

QString FeedReader::attribute(const QXmlStreamAttributes& attrs, bool sparkle, const char* name)
{
    const QString value = sparkle ? attrs.value(QLatin1String(SparkleNamespace), QLatin1String(name)).toString()
                                  : attrs.value(QString(), QLatin1String(name)).toString();
    // Only the url attribute gets the longer limit; every other attribute gets MaxShortField.
    const qsizetype limit = qstrcmp(name, "url") == 0 ? MaxUrl : MaxShortField;
    if (value.size() > limit) {
        refuse(QStringLiteral("an attribute is longer than %1 characters").arg(limit));
        return {};
    }
    return value;
}

} // namespace

std::optional<Appcast> parseAppcast(const QByteArray& xml, qint64 maxBytes, QString* error)
{
    // The size is checked before any parsing starts.
    if (xml.size() > maxBytes) {
        if (error)
            *error = QStringLiteral("the feed has %1 bytes, more than %2").arg(xml.size()).arg(maxBytes);
        return std::nullopt;
    }
    return FeedReader(xml).read(error);
}
