#include "LocalHttpServer.h"
#include "PostedEvents.h"
#include "TestBytes.h"
#include "update/appcast/HttpFetch.h"

#include <QBuffer>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTest>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

QByteArray binaryBody()
{
    return binaryBytes(100 * 1024 + 7);
}

// A sink that takes at most limit bytes in all.
class ShortDevice : public QIODevice {
public:
    explicit ShortDevice(qint64 limit)
        : limit_(limit)
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override
    {
        const qint64 n = qMin(len, limit_ - taken_);
        taken_ += n;
        return n;
    }

private:
    qint64 limit_;
    qint64 taken_ = 0;
};

struct Result {
    int code = -1;
    int finishedSignals = 0;
    QByteArray body;
    QList<QPair<qint64, qint64>> progress; // total, received
    qint64 announced = 0;
    int status = 0;
};

Result run(const QUrl& url, const HttpFetch::Options& options, QIODevice* sink = nullptr,
           const std::function<void(HttpFetch&)>& onProgress = {})
{
    Result r;
    HttpFetch fetch;
    fetch.setOptions(options);
    QBuffer buffer(&r.body);
    buffer.open(QIODevice::WriteOnly);
    QSignalSpy finished(&fetch, &HttpFetch::finished);
    QObject::connect(&fetch, &HttpFetch::progress, [&](qint64 total, qint64 received) {
        r.progress.append({total, received});
        if (onProgress)
            onProgress(fetch);
    });
    fetch.start(url, sink ? sink : &buffer);
    if (!finished.wait(20000))
        return r;
    // A second finished could only come from the reply, or from what is already queued.
    if (!QTest::qWaitFor([&] { return fetch.findChildren<QNetworkReply*>().isEmpty(); }, 20000)
        || !fixtures::runPostedEvents())
        return r;
    r.finishedSignals = int(finished.count());
    r.code = finished.first().first().toInt();
    r.announced = fetch.announcedLength();
    r.status = fetch.httpStatus();
    return r;
}

HttpFetch::Options loopback()
{
    HttpFetch::Options o;
    o.allowLoopbackHttp = true;
    o.idleTimeoutMs = 10000;
    return o;
}

// A certificate for 127.0.0.1 that no trust store knows, with its key, both as PEM.
bool selfSignedCertificate(QByteArray* certPem, QByteArray* keyPem)
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* cert = X509_new();
    bool ok = key && cert;
    if (ok) {
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                                   -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "IP:127.0.0.1");
        ok = san && X509_add_ext(cert, san, -1) == 1 && X509_sign(cert, key, EVP_sha256()) > 0;
        X509_EXTENSION_free(san);
    }
    if (ok) {
        BIO* c = BIO_new(BIO_s_mem());
        BIO* k = BIO_new(BIO_s_mem());
        ok = PEM_write_bio_X509(c, cert) == 1 && PEM_write_bio_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        char* data = nullptr;
        long n = BIO_get_mem_data(c, &data);
        *certPem = QByteArray(data, qsizetype(n));
        n = BIO_get_mem_data(k, &data);
        *keyPem = QByteArray(data, qsizetype(n));
        BIO_free(c);
        BIO_free(k);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

} // namespace

class TestHttpFetch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    void addressRule_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loopbackHttp");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://www.brandolfen.example/appcast.xml" << false << true;
        QTest::newRow("https, upper case scheme") << "HTTPS://www.brandolfen.example/a" << false << true;
        QTest::newRow("http to a host") << "http://www.brandolfen.example/a" << true << false;
        QTest::newRow("http to loopback, not enabled") << "http://127.0.0.1:8080/a" << false << false;
        QTest::newRow("http to loopback, enabled") << "http://127.0.0.1:8080/a" << true << true;
        QTest::newRow("http to ::1, enabled") << "http://[::1]:8080/a" << true << true;
        QTest::newRow("http to localhost by name") << "http://localhost:8080/a" << true << false;
        QTest::newRow("http to a private address") << "http://192.168.1.2/a" << true << false;
        QTest::newRow("file") << "file:///etc/passwd" << true << false;
        QTest::newRow("ftp") << "ftp://www.brandolfen.example/a" << true << false;
        QTest::newRow("credentials") << "https://user:secret@www.brandolfen.example/a" << false << false;
        QTest::newRow("no host") << "https:///a" << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("relative") << "appcast.xml" << false << false;
    }
    void addressRule()
    {
        QFETCH(QString, url);
        QFETCH(bool, loopbackHttp);
        QFETCH(bool, allowed);
        QCOMPARE(HttpFetch::isAllowedUrl(QUrl(url), loopbackHttp), allowed);
    }

    void transfers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("wholeBody");
        QTest::newRow("body with length") << "/ok" << int(HttpFetch::Ok) << true;
        QTest::newRow("body without length") << "/nolength" << int(HttpFetch::Ok) << true;
        QTest::newRow("slow chunks") << "/slow" << int(HttpFetch::Ok) << true;
        QTest::newRow("one redirect") << "/r1" << int(HttpFetch::Ok) << true;
        QTest::newRow("five redirects") << "/chain5" << int(HttpFetch::Ok) << true;
        QTest::newRow("six redirects") << "/chain6" << int(HttpFetch::TooManyRedirects) << false;
        QTest::newRow("404") << "/missing" << int(HttpFetch::HttpError) << false;
        QTest::newRow("500") << "/broken" << int(HttpFetch::HttpError) << false;
        QTest::newRow("final 3xx without a target") << "/nolocation" << int(HttpFetch::HttpError) << false;
        QTest::newRow("truncated body") << "/truncated" << int(HttpFetch::PartialFile) << false;
        QTest::newRow("redirect to file") << "/tofile" << int(HttpFetch::NotAllowed) << false;
        QTest::newRow("redirect to plain http") << "/tohttp" << int(HttpFetch::NotAllowed) << false;
        QTest::newRow("announced over the cap") << "/big" << int(HttpFetch::TooLarge) << false;
        QTest::newRow("over the cap, no length") << "/bignolength" << int(HttpFetch::TooLarge) << false;
    }
    void transfers()
    {
        QFETCH(QString, path);
        QFETCH(int, code);
        QFETCH(bool, wholeBody);
        const QByteArray body = binaryBody();
        LocalHttpServer server;
        server.setBody(QStringLiteral("/ok"), body);
        LocalHttpServer::Route r{200, {}, body};
        r.omitContentLength = true;
        server.setRoute(QStringLiteral("/nolength"), r);
        r = {200, {}, body};
        r.chunkSize = 16 * 1024;
        r.delayMs = 5;
        server.setRoute(QStringLiteral("/slow"), r);
        server.setRedirect(QStringLiteral("/r1"), QStringLiteral("/ok"));
        for (int i = 1; i <= 6; ++i) {
            const QString next = i == 1 ? QStringLiteral("/ok") : QStringLiteral("/hop%1").arg(i - 1);
            server.setRedirect(QStringLiteral("/hop%1").arg(i), next, i % 2 ? 302 : 307);
        }
        server.setRedirect(QStringLiteral("/chain5"), QStringLiteral("/hop4"));
        server.setRedirect(QStringLiteral("/chain6"), QStringLiteral("/hop5"));
        server.setRoute(QStringLiteral("/broken"), {500, {}, QByteArray(2000, 'e')});
        server.setRoute(QStringLiteral("/nolocation"), {302, {}, "moved"});
        r = {200, {}, body};
        r.truncateAfter = 40000;
        server.setRoute(QStringLiteral("/truncated"), r);
        server.setRedirect(QStringLiteral("/tofile"), QStringLiteral("file:///etc/passwd"));
        server.setRedirect(QStringLiteral("/tohttp"), QStringLiteral("http://192.0.2.7/update.zip"));
        server.setBody(QStringLiteral("/big"), QByteArray(5000, 'b'));
        r = {200, {}, QByteArray(5000, 'b')};
        r.omitContentLength = true;
        server.setRoute(QStringLiteral("/bignolength"), r);

        HttpFetch::Options options = loopback();
        options.maxBytes = path.startsWith(QLatin1String("/big")) ? 4096 : body.size();
        const Result result = run(server.url(path), options);
        QCOMPARE(result.code, code);
        QCOMPARE(result.finishedSignals, 1);
        if (wholeBody) {
            QVERIFY(result.body == body);
            QVERIFY(!result.progress.isEmpty());
            QCOMPARE(result.progress.last().second, body.size());
        }
        if (path == QLatin1String("/ok")) {
            QCOMPARE(result.announced, body.size());
            QCOMPARE(result.progress.last().first, body.size());
        }
        if (path == QLatin1String("/nolength")) {
            QCOMPARE(result.announced, -1);
            QCOMPARE(result.progress.last().first, 0);
        }
        // An error page is never handed to the sink.
        if (code == HttpFetch::HttpError)
            QVERIFY(result.body.isEmpty());
        // Nothing beyond the cap reaches the sink.
        QVERIFY(result.body.size() <= options.maxBytes);
        // Only the first hop of a refused redirect was asked for.
        if (path == QLatin1String("/tohttp") || path == QLatin1String("/tofile"))
            QCOMPARE(server.requests(), QStringList{path});
    }

    void untrustedCertificateIsRefused()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS back-end");
        QByteArray certPem;
        QByteArray keyPem;
        QVERIFY(selfSignedCertificate(&certPem, &keyPem));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(certPem));
        tls.setPrivateKey(QSslKey(keyPem, QSsl::Ec));
        QSslServer server;
        server.setSslConfiguration(tls);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        int handshakes = 0;
        connect(&server, &QSslServer::startedEncryptionHandshake, this, [&] { ++handshakes; });
        HttpFetch::Options options = loopback();
        options.idleTimeoutMs = 10000;
        const Result result = run(QUrl(QStringLiteral("https://127.0.0.1:%1/appcast.xml").arg(server.serverPort())), options);
        QCOMPARE(result.code, int(HttpFetch::TlsError));
        QVERIFY(handshakes > 0); // it was the certificate, not the connection
        QVERIFY(result.body.isEmpty());
    }

    void refusedConnection()
    {
        const Result result = run(LocalHttpServer::refusingUrl(), loopback());
        QCOMPARE(result.code, int(HttpFetch::CouldNotConnect));
    }

    void plainHttpToAHostIsNeverTried()
    {
        const Result result = run(QUrl(QStringLiteral("http://192.0.2.7/appcast.xml")), loopback());
        QCOMPARE(result.code, int(HttpFetch::NotAllowed));
    }

    void silentServerTimesOut()
    {
        LocalHttpServer server;
        LocalHttpServer::Route r;
        r.hang = true;
        server.setRoute(QStringLiteral("/hang"), r);
        HttpFetch::Options options = loopback();
        options.idleTimeoutMs = 200;
        QCOMPARE(run(server.url(QStringLiteral("/hang")), options).code, int(HttpFetch::TimedOut));
    }

    void wholeTransferTimeOut()
    {
        LocalHttpServer server;
        LocalHttpServer::Route r{200, {}, binaryBody()};
        r.holdAfter = 1000;
        server.setRoute(QStringLiteral("/stall"), r);
        HttpFetch::Options options = loopback();
        options.totalTimeoutMs = 200;
        const Result result = run(server.url(QStringLiteral("/stall")), options);
        QCOMPARE(result.code, int(HttpFetch::TimedOut));
        QCOMPARE(result.body.size(), 1000);
    }

    void shortWriteIsAnError()
    {
        LocalHttpServer server;
        server.setBody(QStringLiteral("/ok"), binaryBody());
        ShortDevice sink(1000);
        QCOMPARE(run(server.url(QStringLiteral("/ok")), loopback(), &sink).code, int(HttpFetch::WriteError));
    }

    void abortStopsTheTransferOnce()
    {
        LocalHttpServer server;
        LocalHttpServer::Route r{200, {}, binaryBody()};
        r.holdAfter = 3000;
        server.setRoute(QStringLiteral("/hold"), r);
        bool reportedInsideAbort = false;
        const Result result = run(server.url(QStringLiteral("/hold")), loopback(), nullptr, [&](HttpFetch& f) {
            QSignalSpy finished(&f, &HttpFetch::finished);
            f.abort();
            reportedInsideAbort = !finished.isEmpty();
            f.abort(); // a second Cancel changes nothing
        });
        QCOMPARE(result.code, int(HttpFetch::Aborted));
        QCOMPARE(result.finishedSignals, 1);
        QVERIFY(!reportedInsideAbort);
        QCOMPARE(result.body.size(), 3000);
    }

    void refusedAddressIsReportedLater()
    {
        HttpFetch fetch;
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        QSignalSpy finished(&fetch, &HttpFetch::finished);
        fetch.start(QUrl(QStringLiteral("file:///etc/passwd")), &sink);
        QVERIFY(finished.isEmpty());
        QVERIFY(fetch.isRunning());
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().first().toInt(), int(HttpFetch::NotAllowed));
        QVERIFY(!fetch.isRunning());
    }
};

QTEST_MAIN(TestHttpFetch)
#include "tst_httpfetch.moc"
