#include "TestSigningKey.h"
#include "update/appcast/AppcastFeed.h"
#include "update/appcast/DownloadName.h"
#include "update/appcast/Ed25519.h"
#include "update/appcast/ReleaseNotes.h"
#include "update/appcast/VersionOrder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray feed(const QByteArray& items, const QByteArray& prolog = {})
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + prolog
        + "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\" "
          "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel><title>Quorvelle updates</title>"
        + items + "</channel></rss>\n";
}

const QByteArray sig64 = QByteArray(64, '\x5a').toBase64();

} // namespace

class TestAppcastFeed : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsEveryField()
    {
        const QByteArray xml = feed(
            "<item><title>Quorvelle 1.2 &amp; more</title>"
            "<description><![CDATA[<p>New <b>pictures</b></p>]]></description>"
            "<sparkle:releaseNotesLink>https://www.brandolfen.example/notes.html</sparkle:releaseNotesLink>"
            "<sparkle:version>1.2.0</sparkle:version>"
            "<sparkle:shortVersionString>1.2</sparkle:shortVersionString>"
            "<pubDate>Mon, 01 Jan 2024 10:00:00 +0000</pubDate><dc:creator>x</dc:creator>"
            "<enclosure url=\"https://www.brandolfen.example/Quorvelle-1.2.0.tar.gz\" length=\"70001\" "
            "type=\"application/gzip\" sparkle:dsaSignature=\"MC0CFQC=\" sparkle:edSignature=\""
            + sig64 + "\"/></item>");
        QString error;
        const auto appcast = parseAppcast(xml, 1 << 20, &error);
        QVERIFY2(appcast, qPrintable(error));
        QCOMPARE(appcast->title, QStringLiteral("Quorvelle updates"));
        QCOMPARE(appcast->items.size(), 1);
        const AppcastItem& item = appcast->items.first();
        QCOMPARE(item.Title, QStringLiteral("Quorvelle 1.2 & more"));
        QCOMPARE(item.version, QStringLiteral("1.2.0"));
        QCOMPARE(item.DisplayVersionString, QStringLiteral("1.2"));
        QCOMPARE(item.DSASignature, QStringLiteral("MC0CFQC="));
        QCOMPARE(item.edSignature, QByteArray(64, '\x5a'));
        QCOMPARE(item.releaseNotes, QStringLiteral("<p>New <b>pictures</b></p>"));
        QCOMPARE(item.releaseNotesLink, QUrl(QStringLiteral("https://www.brandolfen.example/notes.html")));
        QCOMPARE(item.enclosureUrl, QUrl(QStringLiteral("https://www.brandolfen.example/Quorvelle-1.2.0.tar.gz")));
        QCOMPARE(item.enclosureLength, 70001);
        QCOMPARE(item.enclosureType, QStringLiteral("application/gzip"));
    }

    void versionsOnTheEnclosure()
    {
        // The older way: versions as attributes of the enclosure; the display version falls back.
        const QByteArray xml = feed("<item><enclosure url=\"https://a.example/x.zip\" sparkle:version=\"2.0.10\" "
                                    "length=\"-5\"/></item>"
                                    "<item><enclosure url=\"https://a.example/y.zip\" sparkle:version=\"3\" "
                                    "sparkle:shortVersionString=\"3.0 beta\" length=\"abc\"/></item>");
        const auto appcast = parseAppcast(xml, 1 << 20, nullptr);
        QVERIFY(appcast);
        QCOMPARE(appcast->items.size(), 2);
        QCOMPARE(appcast->items[0].version, QStringLiteral("2.0.10"));
        QCOMPARE(appcast->items[0].DisplayVersionString, QStringLiteral("2.0.10"));
        QCOMPARE(appcast->items[0].enclosureLength, 0);
        QCOMPARE(appcast->items[1].DisplayVersionString, QStringLiteral("3.0 beta"));
        QCOMPARE(appcast->items[1].enclosureLength, 0);
    }

    void enclosureForThisPlatform()
    {
        const QByteArray xml = feed("<item><sparkle:version>2</sparkle:version>"
                                    "<enclosure url=\"https://a.example/mac.dmg\" sparkle:os=\"macos\"/>"
                                    "<enclosure url=\"https://a.example/linux.tar.gz\" sparkle:os=\"linux\"/></item>"
                                    "<item><sparkle:version>3</sparkle:version>"
                                    "<enclosure url=\"https://a.example/win.exe\" sparkle:os=\"windows\"/></item>");
        const auto appcast = parseAppcast(xml, 1 << 20, nullptr);
        QVERIFY(appcast);
        QCOMPARE(appcast->items[0].enclosureUrl.fileName(), QStringLiteral("linux.tar.gz"));
        QCOMPARE(appcast->items[0].os, QStringLiteral("linux"));
        QCOMPARE(appcast->items[1].os, QStringLiteral("windows"));
    }

    void elementsOutsideTheNamespaceAreNotTheFrameworks()
    {
        // A "version" element in another namespace must not set the version.
        const QByteArray xml = feed("<item xmlns:x=\"urn:other\"><x:version>9.9</x:version>"
                                    "<sparkle:version>1.1</sparkle:version></item>");
        const auto appcast = parseAppcast(xml, 1 << 20, nullptr);
        QVERIFY(appcast);
        QCOMPARE(appcast->items[0].version, QStringLiteral("1.1"));
    }

    void badSignatures_data()
    {
        QTest::addColumn<QByteArray>("attribute");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("63 bytes") << (" sparkle:edSignature=\"" + QByteArray(63, 'a').toBase64() + "\"");
        QTest::newRow("65 bytes") << (" sparkle:edSignature=\"" + QByteArray(65, 'a').toBase64() + "\"");
        QTest::newRow("not base64") << QByteArray(" sparkle:edSignature=\"!!!!\"");
        QTest::newRow("empty") << QByteArray(" sparkle:edSignature=\"\"");
        QTest::newRow("no namespace") << (" edSignature=\"" + sig64 + "\"");
    }
    void badSignatures()
    {
        QFETCH(QByteArray, attribute);
        const QByteArray xml = feed("<item><sparkle:version>2</sparkle:version><enclosure url=\"https://a.example/x\""
                                    + attribute + " sparkle:dsaSignature=\"MC0=\"/></item>");
        const auto appcast = parseAppcast(xml, 1 << 20, nullptr);
        QVERIFY(appcast);
        QVERIFY(appcast->items[0].edSignature.isEmpty());
        QCOMPARE(appcast->items[0].DSASignature, QStringLiteral("MC0="));
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<QString>("reason");
        QTest::newRow("doctype") << feed("", "<!DOCTYPE rss [<!ENTITY a \"aaaa\">]>") << qint64(1 << 20)
                                 << QStringLiteral("document type");
        QTest::newRow("entity bomb")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                          "<rss><channel><title>&b;&b;&b;</title></channel></rss>")
            << qint64(1 << 20) << QStringLiteral("document type");
        QTest::newRow("undeclared entity") << feed("<item><title>&nope;</title></item>") << qint64(1 << 20)
                                           << QStringLiteral("malformed");
        QTest::newRow("malformed") << QByteArray("<rss><channel><item><title>x</item></channel></rss>")
                                   << qint64(1 << 20) << QStringLiteral("malformed");
        QTest::newRow("cut short") << feed("<item><title>x</title></item>").left(120) << qint64(1 << 20)
                                   << QStringLiteral("malformed");
        QTest::newRow("not xml") << QByteArray("\x89PNG\r\n\x1a\n") << qint64(1 << 20) << QStringLiteral("malformed");
        QTest::newRow("empty") << QByteArray() << qint64(1 << 20) << QStringLiteral("malformed");
        QTest::newRow("other root") << QByteArray("<feed><channel/></feed>") << qint64(1 << 20)
                                    << QStringLiteral("not an RSS");
        QTest::newRow("no channel") << QByteArray("<rss version=\"2.0\"/>") << qint64(1 << 20)
                                    << QStringLiteral("no channel");
        QTest::newRow("over the cap") << feed("<item><title>x</title></item>") << qint64(100)
                                      << QStringLiteral("more than 100");
        QTest::newRow("overlong title") << feed("<item><title>" + QByteArray(2000, 't') + "</title></item>")
                                        << qint64(1 << 20) << QStringLiteral("longer than");
        QTest::newRow("overlong url") << feed("<item><enclosure url=\"https://a.example/" + QByteArray(5000, 'u')
                                              + "\"/></item>")
                                      << qint64(1 << 20) << QStringLiteral("longer than");
    }
    void refused()
    {
        QFETCH(QByteArray, xml);
        QFETCH(qint64, cap);
        QFETCH(QString, reason);
        QString error;
        QVERIFY(!parseAppcast(xml, cap, &error));
        QVERIFY2(error.contains(reason, Qt::CaseInsensitive), qPrintable(error));
    }

    void versionOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("1.9 < 1.10") << "1.9" << "1.10" << -1;
        QTest::newRow("1.10 < 2.0.10") << "1.10" << "2.0.10" << -1;
        QTest::newRow("2.0.10 < 2.1.0") << "2.0.10" << "2.1.0" << -1;
        QTest::newRow("2.0.9 < 2.0.10") << "2.0.9" << "2.0.10" << -1;
        QTest::newRow("equal") << "1.2.3" << "1.2.3" << 0;
        QTest::newRow("trailing zero field") << "1.0" << "1.0.0" << 0;
        QTest::newRow("leading zeros") << "1.02" << "1.2" << 0;
        QTest::newRow("longer is newer") << "1.0" << "1.0.1" << -1;
        QTest::newRow("pre-release is older") << "1.0b1" << "1.0" << -1;
        QTest::newRow("beta 2 after beta 1") << "1.0b1" << "1.0b2" << -1;
        QTest::newRow("pre-release before the next field") << "1.0b1" << "1.0.1" << -1;
        QTest::newRow("huge fields") << "1.99999999999999999999999" << "1.100000000000000000000000" << -1;
        QTest::newRow("blanks around") << " 2.0 " << "2.0" << 0;
        QTest::newRow("empty is oldest") << "" << "0.1" << -1;
    }
    void versionOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(compareVersions(a, b), order);
        QCOMPARE(compareVersions(b, a), -order);
    }

    void names_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "https://a.example/files/Quorvelle-1.2.tar.gz" << "Quorvelle-1.2.tar.gz";
        QTest::newRow("encoded blank") << "https://a.example/My%20Game.zip" << "My Game.zip";
        QTest::newRow("encoded separators") << "https://a.example/..%2F..%2Fx" << "_.._x";
        QTest::newRow("backslashes") << "https://a.example/..%5C..%5Cevil.bat" << "_.._evil.bat";
        QTest::newRow("hidden file") << "https://a.example/.bashrc" << "bashrc";
        QTest::newRow("dots only") << "https://a.example/.." << "update";
        QTest::newRow("empty last segment") << "https://a.example/dir/" << "update";
        QTest::newRow("no path") << "https://a.example" << "update";
        QTest::newRow("control characters") << "https://a.example/a%0Ab%00c%1B.zip" << "a_b_c_.zip";
        QTest::newRow("right-to-left override") << "https://a.example/gpj.%E2%80%AEexe" << "gpj._exe";
        QTest::newRow("query not in the name") << "https://a.example/x.zip?name=../../y" << "x.zip";
    }
    void names()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(DownloadName::fromUrl(QUrl(url)), name);
    }

    void longNamesKeepTheirEnding()
    {
        const QString name = DownloadName::sanitise(QString(300, QChar(0xe9)) + QStringLiteral(".tar.gz"));
        QVERIFY(name.toUtf8().size() <= 200);
        QVERIFY(name.endsWith(QLatin1String(".tar.gz")));
    }

    void numberedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("numbered");
        QTest::newRow("first") << "Q.tar.gz" << 0 << "Q.tar.gz";
        QTest::newRow("double extension") << "Q.tar.gz" << 2 << "Q (2).tar.gz";
        QTest::newRow("no extension") << "noext" << 1 << "noext (1)";
        // Placeholders in a name are text, not arguments.
        QTest::newRow("placeholders") << "%1%2.zip" << 1 << "%1%2 (1).zip";
    }
    void numberedNames()
    {
        QFETCH(QString, name);
        QFETCH(int, n);
        QFETCH(QString, numbered);
        QCOMPARE(DownloadName::numbered(name, n), numbered);
    }

    void releaseNotes_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("kept");
        QTest::newRow("simple markup") << "<p>New <b>pictures</b><br/>and <EM>sounds</EM></p>"
                                       << "<p>New <b>pictures</b><br>and <em>sounds</em></p>";
        QTest::newRow("attributes go") << "<p class=\"x\" onclick=\"evil()\">a</p>" << "<p>a</p>";
        // A line may break after 64 characters without a blank; an entity counts as one.
        QTest::newRow("long run") << QString(64, QLatin1Char('x')) + QStringLiteral("<<y z")
                                  << QString(64, QLatin1Char('x')) + QChar(0x200b) + QStringLiteral("&lt;&lt;y z");
        QTest::newRow("run broken by a blank") << QString(63, QLatin1Char('x')) + QStringLiteral(" ") + QString(64, QLatin1Char('y'))
                                               << QString(63, QLatin1Char('x')) + QStringLiteral(" ") + QString(64, QLatin1Char('y'));
        // Past the cap nothing is read.
        QTest::newRow("cut at the cap") << QStringLiteral("<b>") + QString(ReleaseNotes::MaxChars, QLatin1Char(' ')) + QStringLiteral("late")
                                        << QStringLiteral("<b>") + QString(ReleaseNotes::MaxChars - 3, QLatin1Char(' ')) + QStringLiteral("</b>");
        QTest::newRow("links keep their text") << "<a href=\"https://x.example/\">more</a>" << "more";
        QTest::newRow("pictures go") << "a<img src=\"file:///etc/passwd\" width=99999>b" << "ab";
        QTest::newRow("tables keep their text") << "<table><tr><td>1</td><td>2</td></tr></table>" << "12";
        QTest::newRow("scripts and styles go whole") << "a<script>alert(1)</script><style>p{}</style>b" << "ab";
        QTest::newRow("comments go") << "a<!-- <b> -->b" << "ab";
        QTest::newRow("unclosed tags are closed") << "<ul><li>one<li>two" << "<ul><li>one<li>two</li></li></ul>";
        QTest::newRow("stray closing tags go") << "a</b></p>b" << "ab";
        QTest::newRow("closing an outer tag closes the inner ones") << "<b><i>x</b>y" << "<b><i>x</i></b>y";
        QTest::newRow("lone brackets become text") << "1 < 2 and 3 > 2" << "1 &lt; 2 and 3 &gt; 2";
        QTest::newRow("entities stay, bare ampersands are escaped") << "&amp; &#233; &#xE9; & &bogus" << "&amp; &#233; &#xE9; &amp; &amp;bogus";
        QTest::newRow("depth is capped") << QString(20, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("<ul>"))
                                       << QString(16, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("<ul>"))
                + QString(16, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("</ul>"));
    }
    void releaseNotes()
    {
        QFETCH(QString, html);
        QFETCH(QString, kept);
        QCOMPARE(ReleaseNotes::sanitise(html), kept);
    }

    void signatures()
    {
        TestSigningKey key;
        TestSigningKey other;
        const QByteArray message = QByteArray(70000, '\0') + "update";
        const QByteArray signature = key.sign(message);
        QVERIFY(Ed25519::verify(message, signature, key.publicKey()));
        QVERIFY(!Ed25519::verify(message, signature, other.publicKey()));
        QByteArray tampered = message;
        tampered[12345] = '\1';
        QVERIFY(!Ed25519::verify(tampered, signature, key.publicKey()));
        QVERIFY(!Ed25519::verify(message + "x", signature, key.publicKey()));
        QVERIFY(!Ed25519::verify(message, signature.left(63), key.publicKey()));
        QVERIFY(!Ed25519::verify(message, signature, key.publicKey().left(31)));
        QVERIFY(Ed25519::verify({}, key.sign({}), key.publicKey()));

        // A file is read from its descriptor: what the name comes to hold afterwards does not count.
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("f"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(message), message.size());
        QVERIFY(f.flush());
        QVERIFY(QFile::remove(path));
        QFile replacement(path);
        QVERIFY(replacement.open(QIODevice::WriteOnly));
        QCOMPARE(replacement.write(tampered), tampered.size());
        replacement.close();
        QVERIFY(Ed25519::verifyDescriptor(f.handle(), signature, key.publicKey()));
        QVERIFY(!Ed25519::verifyDescriptor(f.handle(), key.sign(tampered), key.publicKey()));
        QVERIFY(!Ed25519::verifyDescriptor(-1, signature, key.publicKey()));
        // Not a plain file.
        const int folderFd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(folderFd >= 0);
        QVERIFY(!Ed25519::verifyDescriptor(folderFd, signature, key.publicKey()));
        ::close(folderFd);
        // An empty file is the empty message.
        QFile empty(QDir(dir.path()).filePath(QStringLiteral("empty")));
        QVERIFY(empty.open(QIODevice::ReadWrite));
        QVERIFY(Ed25519::verifyDescriptor(empty.handle(), key.sign({}), key.publicKey()));
        QVERIFY(!Ed25519::verifyDescriptor(empty.handle(), signature, key.publicKey()));
    }

    void keysFromText()
    {
        TestSigningKey key;
        const QString text = QString::fromLatin1(key.publicKey().toBase64());
        QCOMPARE(Ed25519::decodePublicKey(text), key.publicKey());
        QCOMPARE(Ed25519::decodePublicKey(QStringLiteral("  ") + text + QStringLiteral("\n")), key.publicKey());
        QVERIFY(Ed25519::decodePublicKey(QString()).isEmpty());
        QVERIFY(Ed25519::decodePublicKey(QString::fromLatin1(QByteArray(31, 'k').toBase64())).isEmpty());
        QVERIFY(Ed25519::decodePublicKey(text.left(20) + QChar(0xe9) + text.mid(21)).isEmpty());
    }
};

QTEST_MAIN(TestAppcastFeed)
#include "tst_appcastfeed.moc"
