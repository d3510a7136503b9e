#include "LocalHttpServer.h"
#include "TestBytes.h"
#include "platform/ModuleState.h"
#include "update/DownloadCURL.h"
#include "update/ModUpdate.h"
#include "update/appcast/AppcastUpdater.h"

#include <QBuffer>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTest>

namespace {

class FakeView : public DownloadProgressView {
public:
    void setProgress(int percent) override { bar.append(percent); }
    void setResultText(const QString& text) override { results.append(text); }
    QList<int> bar;
    QStringList results;
};

QByteArray binaryBody()
{
    return binaryBytes(80 * 1024 + 11);
}

} // namespace

class TestDownloadCURL : public QObject {
    Q_OBJECT

    FakeView view_;
    int accessorCalls_ = 0;

    int perform(DownloadCURL& d, const QUrl& url, QIODevice* sink)
    {
        QSignalSpy finished(&d, &HttpFetch::finished);
        d.BinaryDownLoad = sink;
        d.OptionURL = url.toString(QUrl::FullyEncoded);
        d.Perform();
        if (!finished.wait(20000))
            return -1;
        return finished.first().first().toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        UpdaterConfig c = ModUpdate::CurrentUpdaterConfig();
        c.allowLoopbackHttp = true;
        c.timeoutMs = 300;
        ModUpdate::SetUpdaterConfig(c);
        DownloadCURL::setProgressViewAccessor([this] {
            ++accessorCalls_;
            return &view_;
        });
    }

    void cleanupTestCase()
    {
        DownloadCURL::setProgressViewAccessor({});
        platform::ResetModuleStates();
    }

    void init()
    {
        view_ = FakeView();
        accessorCalls_ = 0;
    }

    // Serves body under route and fetches it; returns the code.
    int fetch(DownloadCURL& d, LocalHttpServer::Route route, QByteArray* written)
    {
        LocalHttpServer server;
        server.setRoute(QStringLiteral("/u.zip"), route);
        QBuffer sink(written);
        sink.open(QIODevice::WriteOnly);
        const int code = perform(d, server.url(QStringLiteral("/u.zip")), &sink);
        [&] { QVERIFY(sink.isOpen()); }(); // the caller closes it
        return code;
    }

    void announcedSize()
    {
        const QByteArray body = binaryBody();
        LocalHttpServer::Route r{200, {}, body};
        r.chunkSize = 20000;
        r.delayMs = 5;
        DownloadCURL d;
        QByteArray written;
        QCOMPARE(fetch(d, r, &written), 0);
        QVERIFY(written == body);
        QCOMPARE(d.Size, double(body.size()));
        QVERIFY(!view_.bar.isEmpty());
        QCOMPARE(view_.bar.last(), 100);
        QVERIFY(std::is_sorted(view_.bar.begin(), view_.bar.end()));
        QCOMPARE(view_.results.size(), view_.bar.size());
        QCOMPARE(view_.results.last(), QStringLiteral("100 %"));
        QCOMPARE(accessorCalls_, view_.results.size());
    }

    void noAnnouncedSize()
    {
        const QByteArray body = binaryBody();
        LocalHttpServer::Route r{200, {}, body};
        r.omitContentLength = true;
        DownloadCURL d;
        QByteArray written;
        QCOMPARE(fetch(d, r, &written), 0);
        QVERIFY(written == body);
        QCOMPARE(d.Size, 0.0);
        QVERIFY(view_.bar.isEmpty());
        QVERIFY(!view_.results.isEmpty());
        for (const QString& t : std::as_const(view_.results))
            QCOMPARE(t, QStringLiteral("0 %"));
    }

    void errors_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("code");
        QTest::newRow("refused") << "refused" << 7;
        QTest::newRow("404") << "/missing" << 22;
        QTest::newRow("truncated") << "/truncated" << 18;
        QTest::newRow("redirect to file") << "/tofile" << 1;
        QTest::newRow("time-out") << "/hang" << 28;
        QTest::newRow("short write") << "/ok" << 23;
        QTest::newRow("no stream") << "/ok" << 23;
        QTest::newRow("plain http to a host") << "http://192.0.2.7/u.zip" << 1;
    }
    void errors()
    {
        QFETCH(QString, path);
        QFETCH(int, code);
        LocalHttpServer server;
        server.setBody(QStringLiteral("/ok"), binaryBody());
        LocalHttpServer::Route r{200, {}, binaryBody()};
        r.truncateAfter = 1000;
        server.setRoute(QStringLiteral("/truncated"), r);
        server.setRedirect(QStringLiteral("/tofile"), QStringLiteral("file:///etc/passwd"));
        r = {};
        r.hang = true;
        server.setRoute(QStringLiteral("/hang"), r);
        QUrl url = path == QLatin1String("refused") ? LocalHttpServer::refusingUrl()
            : path.startsWith(QLatin1Char('/'))    ? server.url(path)
                                                   : QUrl(path);
        QByteArray small;
        QBuffer sink(&small);
        sink.open(QIODevice::WriteOnly);
        QIODevice* device = &sink;
        // A full disk: the stream is a read-only device, which takes nothing.
        QBuffer full;
        full.open(QIODevice::ReadOnly);
        if (QByteArray(QTest::currentDataTag()) == "short write")
            device = &full;
        if (QByteArray(QTest::currentDataTag()) == "no stream")
            device = nullptr;
        DownloadCURL d;
        QCOMPARE(perform(d, url, device), code);
    }
};

QTEST_MAIN(TestDownloadCURL)
#include "tst_downloadcurl.moc"
