// Reads arbitrary bytes as an update feed, as the update check does, and checks what comes back:
// fields within their limits, signatures either absent or 64 bytes, a version order that is
// consistent, download names that stay plain names, and release notes (the input itself and each
// item's) that the sanitiser reduces to balanced, shallow, kept markup.
// Seeds: QUORVELLE_FUZZ_SEEDS=<dir> fuzz_appcast -runs=0 writes a few valid feeds there.
// Dictionary: -dict=fuzz/appcast.dict.

#include "FuzzSupport.h"
#include "NotesCheck.h"
#include "update/appcast/AppcastFeed.h"
#include "update/appcast/DownloadName.h"
#include "update/appcast/ReleaseNotes.h"
#include "update/appcast/VersionOrder.h"

namespace {

// The byte cap handed to parseAppcast: 1 << 20, that is 1,048,576.
constexpr qint64 FeedCap = 1 << 20;

// Wraps item markup in one RSS channel with the sparkle namespace, so the seeds differ only in
// their items.
QByteArray feed(const QByteArray& items)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                             "<channel><title>Quorvelle</title>")
        + items + QByteArrayLiteral("</channel></rss>\n");
}

void writeSeeds(const QString& dir)
{
    const QByteArray item = QByteArrayLiteral(
        "<item><title>Quorvelle 1.2</title><description><![CDATA[<b>New</b> pictures]]></description>"
        "<sparkle:version>1.2.0</sparkle:version><sparkle:shortVersionString>1.2</sparkle:shortVersionString>"
        "<enclosure url=\"https://www.brandolfen.example/Quorvelle-1.2.0.tar.gz\" length=\"70000\" "
        "type=\"application/gzip\" sparkle:os=\"linux\" sparkle:dsaSignature=\"MCwCFH==\" "
        "sparkle:edSignature=\"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==\"/>"
        "</item>");
    // An older item with encoded separators in its URL, a version with letters and no notes, so
    // seeds reach the name and version code with awkward input.
    const QByteArray old = QByteArrayLiteral(
        "<item><title>Old</title><enclosure url=\"https://x.example/a%2F..%2Fb.zip\" sparkle:version=\"1.10b2\" "
        "sparkle:os=\"macos\" length=\"12\"/></item>");
    fuzz::writeSeed(dir, QStringLiteral("one"), feed(item));
    fuzz::writeSeed(dir, QStringLiteral("two"), feed(old + item));
    fuzz::writeSeed(dir, QStringLiteral("empty"), feed({}));
}

// Reduces a comparison to -1, 0 or 1, so only its direction is compared.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

void checkNotes(const QString& notes)
{
    fuzz::checkCleanMarkup(ReleaseNotes::sanitise(notes));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startUp(writeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size).toByteArray();
    // The raw input is cleaned as notes whatever parseAppcast makes of it.
    checkNotes(QString::fromUtf8(bytes));
    QString error;
    const std::optional<Appcast> appcast = parseAppcast(bytes, FeedCap, &error);
    // A failed parse must give a reason.
    fuzz::check(appcast.has_value() || !error.isEmpty());
    if (!appcast)
        return 0;
    fuzz::check(appcast->title.size() <= 1024);
    const AppcastItem* previous = nullptr;
    for (const AppcastItem& item : appcast->items) {
        fuzz::check(item.Title.size() <= 1024 && item.version.size() <= 1024);
        fuzz::check(item.releaseNotes.size() <= 256 * 1024);
        checkNotes(item.releaseNotes);
        fuzz::check(item.edSignature.isEmpty() || item.edSignature.size() == 64);
        fuzz::check(item.enclosureLength >= 0);
        // Each version equals itself, and each pair of neighbours compares in opposite directions:
        // if one is after the other, the other is before it.
        fuzz::check(compareVersions(item.version, item.version) == 0);
        if (previous) {
            fuzz::check(sign(compareVersions(item.version, previous->version))
                        == -sign(compareVersions(previous->version, item.version)));
        }
        previous = &item;
        const QString name = DownloadName::fromUrl(item.enclosureUrl);
        // Every item, even one with an empty URL, must give a plain name: not empty, not starting
        // with a dot, and with no separator of either kind.
        fuzz::check(!name.isEmpty() && !name.startsWith(QLatin1Char('.')));
        fuzz::check(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
        // At most 200 bytes in UTF-8, and no character below U+0020 nor DEL.
        fuzz::check(name.toUtf8().size() <= 200);
        for (QChar c : name)
            fuzz::check(c.unicode() >= 0x20 && c.unicode() != 0x7f);
    }
    return 0;
}
