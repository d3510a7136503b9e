#include "pictures/DocumentPages.h"
#include "pictures/PGWheel.h"
#include "pictures/PicList.h"
#include "pictures/PictureDecoder.h"
#include "pictures/PictureDecoderProcess.h"
#include "pictures/PictureReaders.h"
#include "pictures/PictureTypes.h"
#include "pictures/WLoadInfos.h"
#include "platform/PictureLimits.h"
#include "platform/ResultPixels.h"

#include "Jp2Encoder.h"
#include "PictureFixtures.h"
#include "PastDeadline.h"
#include "PixelCheck.h"
#include "ProcessStatus.h"
#include "ReaderFixtures.h"
#include "ReferenceTools.h"
#include "ScratchDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The block a write makes, as the parent would map it.
QByteArray blockOf(const std::function<bool(int)>& write)
{
    const int fd = ::memfd_create("test", MFD_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray out;
    if (write(fd)) {
        const off_t size = ::lseek(fd, 0, SEEK_END);
        out.resize(qsizetype(size));
        if (::pread(fd, out.data(), size_t(size), 0) != size)
            out.clear();
    }
    ::close(fd);
    return out;
}

QByteArray written(const PicList& list, const QString& reason = QString())
{
    return blockOf([&](int fd) { return PictureDecoderProcess::Write(fd, list, reason); });
}

std::shared_ptr<PicList> parsed(const QByteArray& block, QString* reason = nullptr)
{
    // The pictures point into the block, as into the child's mapping (page-aligned): a copy
    // keeps it alive.
    const std::shared_ptr<uchar> keep(static_cast<uchar*>(std::aligned_alloc(64, size_t(block.size() + 63) / 64 * 64)),
                                      std::free);
    if (!keep)
        return nullptr;
    std::memcpy(keep.get(), block.constData(), size_t(block.size()));
    return PictureDecoderProcess::Parse(keep.get(), block.size(), keep, reason);
}

QImage gradient(int w, int h, QImage::Format format)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 255 / w, y * 255 / h, (x + y) & 0xFF, x % 2 ? 255 : 128));
    return image.convertToFormat(format);
}

// Two pictures and the "PNG" tag; the first picture's table entry starts at 32 + 3.
PicList sampleList()
{
    PicList list(QStringLiteral("PNG"));
    list.Add(gradient(7, 5, QImage::Format_RGB32));
    list.Add(gradient(3, 9, QImage::Format_ARGB32_Premultiplied));
    return list;
}
constexpr int FirstEntry = 32 + 3;
// Where the header keeps a document's page count and the page held.
constexpr int DocumentPagesAt = 24;
constexpr int HeldPageAt = 28;

// Page 150 of a document of 300.
PicList documentPage()
{
    PicList list(QStringLiteral("PDF"));
    list.SetPageCount(300);
    list.Hold(150, gradient(9, 7, QImage::Format_RGB32));
    return list;
}

template <typename T>
QByteArray patched(QByteArray block, int at, T value)
{
    std::memcpy(block.data() + at, &value, sizeof value);
    return block;
}

// A sample of a JPEG 2000 channel; alpha (channel 3) partly clear.
int jp2SampleAt(int x, int y, int c)
{
    return c == 3 ? qBound(0, (x - 4) * 40, 255) : (x * 23 + y * 41 + c * 70) & 0xFF;
}

// A result file that pictures are made in, as in the child, from its making to its end: of a size
// the game gives it and sealed so.
int resultFile(qint64 size)
{
    const int fd = ::memfd_create("result", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd >= 0 && (::ftruncate(fd, off_t(size)) != 0 || ::fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK) != 0))
        return -1;
    return fd;
}

struct ResultFile {
    int fd;
    bool installed;
    explicit ResultFile(qint64 size = qint64(64) << 20)
        : fd(resultFile(size)), installed(platform::ResultPixels::install(fd, 8192))
    {
    }
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;
    ~ResultFile()
    {
        platform::ResultPixels::uninstall();
        ::close(fd);
    }
    qint64 size() const
    {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
    }
    // The bytes the file holds pages for.
    qint64 held() const
    {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
    }
    // The file mapped as the game maps it: pictures over it keep it mapped.
    std::shared_ptr<const uchar> mapping() const
    {
        const qint64 n = size();
        void* p = n > 0 ? ::mmap(nullptr, size_t(n), PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
        if (p == MAP_FAILED)
            return nullptr;
        return std::shared_ptr<const uchar>(static_cast<const uchar*>(p), [n](const uchar* q) { ::munmap(const_cast<uchar*>(q), size_t(n)); });
    }
    // The block at its start, as far as its head declares.
    QByteArray bytes() const
    {
        QByteArray head(qsizetype(PictureDecoderProcess::HeadBytes()), Qt::Uninitialized);
        if (::pread(fd, head.data(), size_t(head.size()), 0) != head.size())
            return {};
        const qint64 end = PictureDecoderProcess::Measure(reinterpret_cast<const uchar*>(head.constData()), head.size()).end;
        QByteArray out(qsizetype(std::max<qint64>(0, end)), Qt::Uninitialized);
        return end > 0 && ::pread(fd, out.data(), size_t(out.size()), 0) == out.size() ? out : QByteArray();
    }
};

// Two pictures made in a result file and written there: a block laid out as the child's.
QByteArray writtenInPlace()
{
    const ResultFile result;
    if (!result.installed)
        return {};
    PicList list(QStringLiteral("PNG"));
    for (const QImage& source : {gradient(7, 5, QImage::Format_RGB32), gradient(3, 9, QImage::Format_ARGB32_Premultiplied)}) {
        QImage picture = PictureLimits::allocateImage(source.width(), source.height(), source.format());
        for (int y = 0; y < source.height(); ++y)
            std::memcpy(picture.scanLine(y), source.constScanLine(y), size_t(source.width()) * 4);
        list.Add(picture);
    }
    if (platform::ResultPixels::offsetOf(list.Get(1)) < 0 || !PictureDecoderProcess::Write(result.fd, list))
        return {};
    return result.bytes();
}

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

qint64 peakResidentBytes()
{
    return fixtures::residentKiB("VmHWM:") * 1024;
}

} // namespace

class TestDecoderProcess : public QObject {
    Q_OBJECT

    fixtures::ScratchDir m_dir;

    QString file(const QString& name, const QByteArray& bytes) { return m_dir.write(name, bytes); }

    // The document read as the game reads it: its first page by the helper that opens it, any
    // other page by that same helper afterwards. nullptr when either failed.
    std::shared_ptr<PicList> readByPage(const platform::FileItem& item, int page)
    {
        const QString helper = PictureDecoderProcess::helperPath();
        const platform::ChildLimits limits = PictureDecoderProcess::limits();
        PictureDecoder decoder(helper, limits);
        std::shared_ptr<PicList> list;
        bool answered = false;
        decoder.load(item, [&](std::shared_ptr<PicList> got) {
            list = std::move(got);
            answered = true;
        });
        if (!QTest::qWaitFor([&] { return answered; }, limits.wallMilliseconds) || !list || page == 0
            || !list->IsDocument())
            return list;
        DocumentPages pages(list, item, helper, limits, decoder.takeServer());
        QSignalSpy ready(&pages, &DocumentPages::pageReady);
        QSignalSpy failed(&pages, &DocumentPages::pageFailed);
        pages.request(page);
        if (!QTest::qWaitFor([&] { return ready.size() + failed.size() > 0; }, limits.wallMilliseconds))
            return nullptr;
        return ready.isEmpty() ? nullptr : list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // As the game does at start-up.
        RegisterPictureTypes();
        RegisterPictureTypes2();
    }

    void aListSurvivesTheBlock()
    {
        PicList list(QStringLiteral("TIFF"));
        list.Add(gradient(5, 4, QImage::Format_RGB32));
        list.Add(gradient(6, 3, QImage::Format_ARGB32_Premultiplied));
        list.Add(gradient(2, 2, QImage::Format_ARGB32));
        // Other formats travel as 32-bit pictures.
        list.Add(gradient(4, 4, QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8));
        const std::shared_ptr<PicList> back = parsed(written(list));
        QVERIFY(back);
        QCOMPARE(back->type, QStringLiteral("TIFF"));
        QCOMPARE(back->Count(), 4);
        for (int i = 0; i < 4; ++i) {
            QUORVELLE_COMPARE_PIXELS(back->Get(i), list.Get(i));
            QCOMPARE(quintptr(back->Get(i).constBits()) % 64, quintptr(0));
        }
        QCOMPARE(back->Get(3).format(), QImage::Format_RGB32);
        QCOMPARE(back->Get(1).format(), QImage::Format_ARGB32_Premultiplied);
    }

    void anEmptyListSurvivesTheBlock()
    {
        const std::shared_ptr<PicList> back = parsed(written(PicList(QStringLiteral("PDF"))));
        QVERIFY(back);
        QCOMPARE(back->Count(), 0);
        QCOMPARE(back->type, QStringLiteral("PDF"));
    }

    // A document read by the page travels as its page count and the one page held.
    void aDocumentPageSurvivesTheBlock()
    {
        const PicList list = documentPage();
        const std::shared_ptr<PicList> back = parsed(written(list));
        QVERIFY(back);
        QVERIFY(back->IsDocument());
        QCOMPARE(back->type, QStringLiteral("PDF"));
        QCOMPARE(back->Count(), 300);
        QCOMPARE(back->HeldPage(), 150);
        QUORVELLE_COMPARE_PIXELS(back->Get(150), list.Get(150));
        QVERIFY(back->Get(0).isNull());
        QVERIFY(back->Get(151).isNull());
    }

    // The child ran on a hostile file: whatever it hands back is checked before it is used.
    void aMalformedBlockIsRefused_data()
    {
        const QByteArray good = written(sampleList());
        QVERIFY(parsed(good));
        const int e = FirstEntry;
        QTest::addColumn<QByteArray>("block");
        QTest::newRow("magic") << patched(good, 0, 'X');
        QTest::newRow("version") << patched(good, 4, quint32(1));
        QTest::newRow("more pictures than the table") << patched(good, 8, quint32(3));
        QTest::newRow("count beyond any document") << patched(good, 8, quint32(0x7FFFFFFF));
        QTest::newRow("type longer than the block") << patched(good, 12, quint32(0xFFFFFFF0));
        QTest::newRow("reason longer than any") << patched(good, 16, quint32(1025));
        QTest::newRow("reason longer than the block") << patched(good, 16, quint32(1000));
        QTest::newRow("refused, with pictures") << patched(good, 20, quint32(1));
        QTest::newRow("refused, neither yes nor no") << patched(good, 20, quint32(2));
        QTest::newRow("indexed format") << patched(good, e, quint32(QImage::Format_Indexed8));
        QTest::newRow("invalid format") << patched(good, e, quint32(0));
        QTest::newRow("format beyond the enum") << patched(good, e, quint32(0xFFFF));
        QTest::newRow("zero width") << patched(good, e + 4, qint32(0));
        QTest::newRow("negative height") << patched(good, e + 8, qint32(-5));
        QTest::newRow("side beyond the limit") << patched(good, e + 4, qint32(PictureLimits::MaxSide + 1));
        QTest::newRow("height beyond the block") << patched(good, e + 8, qint32(1000));
        QTest::newRow("line shorter than the width") << patched(good, e + 12, quint32(24));
        QTest::newRow("line not in words") << patched(good, e + 12, quint32(30));
        QTest::newRow("huge line") << patched(good, e + 12, quint32(0xFFFFFFFC));
        QTest::newRow("unaligned offset") << patched(good, e + 16, quint64(65));
        QTest::newRow("offset into the table") << patched(good, e + 16, quint64(0));
        QTest::newRow("offset beyond the block") << patched(good, e + 16, quint64(1) << 40);
        QTest::newRow("offset wrapping around") << patched(good, e + 16, ~quint64(63));
        // The second picture over the first: a list larger than its block.
        QTest::newRow("pictures overlapping") << patched(good, e + 24 + 16, quint64(64));
        for (qsizetype n : {qsizetype(0), qsizetype(3), qsizetype(15), qsizetype(e + 10), good.size() - 1})
            QTest::addRow("cut to %d bytes", int(n)) << good.left(n);
        // Pictures made in the result lie a page or more behind the table, the gap unused.
        const QByteArray inPlace = writtenInPlace();
        QVERIFY(parsed(inPlace));
        const quint64 first = qFromLittleEndian<quint64>(inPlace.constData() + e + 16);
        const quint64 second = qFromLittleEndian<quint64>(inPlace.constData() + e + 24 + 16);
        QVERIFY(first >= 4096 && second > first);
        QTest::newRow("in place: offset into the header") << patched(inPlace, e + 16, quint64(0));
        QTest::newRow("in place: offset into the table") << patched(inPlace, e + 16, quint64(64));
        QTest::newRow("in place: second over the first") << patched(inPlace, e + 24 + 16, first);
        QTest::newRow("in place: first over the second") << patched(inPlace, e + 16, second);
        QTest::newRow("in place: second running past the end") << patched(inPlace, e + 24 + 8, qint32(2000));
        QTest::newRow("in place: offset at the end") << patched(inPlace, e + 24 + 16, quint64(inPlace.size()));
        QTest::newRow("in place: cut in the last picture") << inPlace.left(qsizetype(second) + 100);
        const QByteArray page = written(documentPage());
        QVERIFY(parsed(page));
        QTest::newRow("a page of a whole list") << patched(good, HeldPageAt, quint32(1));
        QTest::newRow("a document of two pictures") << patched(good, DocumentPagesAt, quint32(300));
        QTest::newRow("a document of one page") << patched(page, DocumentPagesAt, quint32(1));
        QTest::newRow("more pages than a reader keeps")
            << patched(page, DocumentPagesAt, quint32(PictureLimits::MaxPictures + 1));
        QTest::newRow("the page beyond the document") << patched(page, HeldPageAt, quint32(300));
        QTest::newRow("the page far beyond") << patched(page, HeldPageAt, quint32(0xFFFFFFFF));
        QTest::newRow("a document without its page") << patched(page, 8, quint32(0));
        QTest::newRow("a document refused") << patched(patched(page, 8, quint32(0)), 20, quint32(1));
    }
    void aMalformedBlockIsRefused()
    {
        QFETCH(QByteArray, block);
        QString reason = QStringLiteral("left over");
        QVERIFY(!parsed(block, &reason));
        QCOMPARE(reason, QString());
    }

    // The reader's reason comes back with its list, or with the refusal.
    void theReasonTravelsWithTheBlock()
    {
        QString reason;
        const std::shared_ptr<PicList> empty = parsed(written(PicList(QStringLiteral("Icon")), QStringLiteral("cannot decode member 1")), &reason);
        QVERIFY(empty);
        QCOMPARE(empty->Count(), 0);
        QCOMPARE(reason, QStringLiteral("cannot decode member 1"));
        const QByteArray refusal
            = blockOf([](int fd) { return PictureDecoderProcess::WriteRefusal(fd, QStringLiteral("truncated at byte 300")); });
        QVERIFY(!parsed(refusal, &reason));
        QCOMPARE(reason, QStringLiteral("truncated at byte 300"));
    }

    // What the game gets from the child is what it would have read itself.
    void theHelperReadsAsTheGame_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("importer");
        QTest::newRow("PNG with alpha") << "a.png" << fixtures::encode(gradient(33, 17, QImage::Format_ARGB32), "png") << true;
        QTest::newRow("JPEG") << "b.jpg" << fixtures::encode(gradient(40, 30, QImage::Format_RGB32), "jpeg") << true;
        QTest::newRow("PDF of two pages")
            << "c.pdf"
            << fixtures::pdf({{"/MediaBox [0 0 60 40]", "0 0 1 rg 0 0 60 40 re f"},
                              {"/MediaBox [0 0 20 30]", "1 0 0 rg 0 0 20 30 re f"}})
            << true;
        // Typed by the game's own list of picture types.
        QTest::newRow("icon family") << "e.icns"
                                     << fixtures::icnsOf({{"is32", fixtures::classic32("is32", 16, qRgb(0, 0, 200))},
                                                          {"s8mk", fixtures::mask8(16)}})
                                     << true;
        // Channels shorter than the icon: the file is read, and holds no picture.
        const QByteArray bare = fixtures::icnsOf({{"is32", QByteArray("\xFD\x40", 2).repeated(6)}});
        QTest::newRow("icon family without a complete member") << "f.icns" << bare << true;
        // The game's switch for the importer's stand-in holds in the child too.
        QTest::newRow("the same without the importer") << "g.icns" << bare << false;
    }
    void theHelperReadsAsTheGame()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, importer);
        PictureTypes::QuickTimePresent = importer;
        const struct Restore {
            ~Restore() { PictureTypes::QuickTimePresent = true; }
        } restore;
        const platform::FileItem item(file(name, bytes));
        const QString helper = PictureDecoderProcess::helperPath();
        QVERIFY2(!helper.isEmpty(), "quorvelle-decode is built beside the tests");
        const std::shared_ptr<PicList> here = LoadPicList(item, fixtures::FreshBudget());
        const std::shared_ptr<PicList> there = PictureDecoderProcess::Load(item, helper, PictureDecoderProcess::limits());
        QVERIFY(here);
        QVERIFY(there);
        QCOMPARE(there->type, here->type);
        QCOMPARE(there->Count(), here->Count());
        for (int i = 0; i < here->Count(); ++i) {
            QCOMPARE(there->Get(i).format(), here->Get(i).format());
            QUORVELLE_COMPARE_PIXELS(there->Get(i), here->Get(i));
        }
    }

    // A reader's pictures are made in the result file itself: writing the block adds no pixel to
    // it, and the game's pictures lie in its mapping where the reader made them. The helper's do
    // too: a page and more behind its table, where no copy is ever written.
    void theReadersMakeTheirPicturesInTheResult_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("PNG") << "a.png" << fixtures::encode(gradient(33, 17, QImage::Format_RGB32), "png");
        QTest::newRow("JPEG") << "b.jpg" << fixtures::encode(gradient(40, 30, QImage::Format_RGB32), "jpeg");
        // Converted where they lie.
        QTest::newRow("PNG with alpha") << "c.png" << fixtures::encode(gradient(33, 17, QImage::Format_ARGB32), "png");
        QTest::newRow("TIFF of two pages")
            << "d.tif"
            << fixtures::tiffPages({gradient(20, 10, QImage::Format_RGB32), gradient(8, 12, QImage::Format_RGB32)}, false);
        QTest::newRow("TIFF with alpha") << "e.tif" << fixtures::tiff(gradient(20, 10, QImage::Format_ARGB32), true, true);
        // Through the importer's stand-in; with alpha, drawn over white into the result.
        QTest::newRow("JPEG 2000") << "f.jp2" << fixtures::encodeJpeg2000(fixtures::componentsOf(13, 7, 3, jp2SampleAt), false);
        QTest::newRow("JPEG 2000 with alpha")
            << "g.jp2" << fixtures::encodeJpeg2000(fixtures::componentsOf(13, 7, 4, jp2SampleAt), false);
    }
    void theReadersMakeTheirPicturesInTheResult()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const platform::FileItem item(file(name, bytes));
        const std::shared_ptr<PicList> here = LoadPicList(item, fixtures::FreshBudget());
        QVERIFY(here && here->Count() > 0);
        {
            const ResultFile result;
            QVERIFY(result.installed);
            const std::shared_ptr<PicList> list = LoadPicList(item, fixtures::FreshBudget());
            QVERIFY(list);
            QCOMPARE(list->Count(), here->Count());
            QList<qint64> offsets;
            for (int i = 0; i < list->Count(); ++i) {
                offsets.append(platform::ResultPixels::offsetOf(list->Get(i)));
                QVERIFY2(offsets.last() > 0, qPrintable(QStringLiteral("picture %1 not in the result").arg(i)));
            }
            // The file may grow no more, and the block is written all the same.
            const qint64 before = result.size();
            QCOMPARE(::fcntl(result.fd, F_ADD_SEALS, F_SEAL_GROW), 0);
            QVERIFY(PictureDecoderProcess::Write(result.fd, *list));
            QCOMPARE(result.size(), before);
            const std::shared_ptr<const uchar> mapping = result.mapping();
            QVERIFY(mapping);
            const std::shared_ptr<PicList> back = PictureDecoderProcess::Parse(mapping.get(), before, mapping);
            QVERIFY(back);
            QCOMPARE(back->Count(), here->Count());
            for (int i = 0; i < back->Count(); ++i) {
                QCOMPARE(back->Get(i).constBits(), mapping.get() + offsets.at(i));
                QCOMPARE(back->Get(i).format(), here->Get(i).format());
                QUORVELLE_COMPARE_PIXELS(back->Get(i), here->Get(i));
            }
        }
        const QString helper = PictureDecoderProcess::helperPath();
        QVERIFY2(!helper.isEmpty(), "quorvelle-decode is built beside the tests");
        QString reason;
        const std::shared_ptr<PicList> there = PictureDecoderProcess::Load(item, helper, PictureDecoderProcess::limits(), &reason);
        QVERIFY2(there, qPrintable(reason));
        QCOMPARE(there->Count(), here->Count());
        for (int i = 0; i < there->Count(); ++i)
            QUORVELLE_COMPARE_PIXELS(there->Get(i), here->Get(i));
    }

    // Pictures lie within the file the game made: a picture that would not fit comes from the heap
    // (and is written, or ends the child, as before).
    void aPictureBeyondTheFileComesFromTheHeap()
    {
        const ResultFile result(64 * 1024);
        QVERIFY(result.installed);
        const QImage small = PictureLimits::allocateImage(40, 40, QImage::Format_RGB32);
        const QImage large = PictureLimits::allocateImage(120, 120, QImage::Format_RGB32);
        QVERIFY(!small.isNull());
        QVERIFY(!large.isNull());
        QVERIFY(platform::ResultPixels::offsetOf(small) > 0);
        QCOMPARE(platform::ResultPixels::offsetOf(large), qint64(-1));
        QCOMPARE(result.size(), 64 * 1024);
    }

    // Room readied while the child waits takes the first large picture where it lies; small
    // pictures and later ones go elsewhere; once the block is written, what of the room no
    // picture took and lies before a picture goes back, without touching the picture.
    void theReadiedRoomTakesTheFirstLargePicture()
    {
        constexpr qint64 Room = qint64(4) << 20;
        const ResultFile result;
        QVERIFY(result.installed);
        platform::ResultPixels::warm(Room, nullptr);
        QVERIFY(result.held() >= Room);
        const QImage small = PictureLimits::allocateImage(10, 10, QImage::Format_RGB32);
        QImage large = PictureLimits::allocateImage(1000, 500, QImage::Format_RGB32);
        const QImage second = PictureLimits::allocateImage(1000, 500, QImage::Format_RGB32);
        QVERIFY(platform::ResultPixels::offsetOf(small) >= 8192 + Room);
        QCOMPARE(platform::ResultPixels::offsetOf(large), qint64(8192));
        QVERIFY(platform::ResultPixels::offsetOf(second) >= 8192 + Room);
        large.fill(qRgb(10, 200, 30));
        const qint64 before = result.held();
        const qint64 end = platform::ResultPixels::finish(result.fd);
        QCOMPARE(end, platform::ResultPixels::offsetOf(second) + qint64(2000000 + 4095) / 4096 * 4096);
        QCOMPARE(result.size(), qint64(64) << 20);
        // The untaken half of the room is no longer held.
        QVERIFY2(before - result.held() >= Room - 2000 * 1024,
                 qPrintable(QStringLiteral("%1 -> %2 bytes").arg(before).arg(result.held())));
        const std::shared_ptr<const uchar> mapping = result.mapping();
        QVERIFY(mapping);
        const QImage back(mapping.get() + 8192, 1000, 500, 4000, QImage::Format_RGB32);
        QCOMPARE(back.pixel(0, 0), qRgb(10, 200, 30));
        QCOMPARE(back.pixel(999, 499), qRgb(10, 200, 30));
    }

    // What the helper reads while it waits is read (a warm-up that fails warms nothing).
    void theWarmUpReadsEachOfItsPictures()
    {
        QVERIFY(WarmUpReaders());
    }

    // A wait cut short keeps no room: the file is as it was.
    void aRoomCutShortIsGivenBack()
    {
        const ResultFile result;
        QVERIFY(result.installed);
        platform::ResultPixels::warm(qint64(4) << 20, [] { return true; });
        QVERIFY(result.held() <= 8192);
        const QImage large = PictureLimits::allocateImage(1000, 500, QImage::Format_RGB32);
        QCOMPARE(platform::ResultPixels::offsetOf(large), qint64(8192));
    }

    // Through the helper started ahead, as the game reads a chosen file: a photograph libjpeg's
    // own encoder wrote, made in the room, comes back as libjpeg's own decoder reads it, also
    // after the helper has given the rest of the room back and ended.
    void aLargePictureThroughTheHelperStartedAhead()
    {
        const QString helper = PictureDecoderProcess::helperPath();
        QVERIFY2(!helper.isEmpty(), "quorvelle-decode is built beside the tests");
        REQUIRE_REFERENCE_TOOL(cjpeg, "cjpeg");
        REQUIRE_REFERENCE_TOOL(djpeg, "djpeg");
        const QString source = file(QStringLiteral("large.ppm"), fixtures::encode(gradient(900, 600, QImage::Format_RGB32), "ppm"));
        const QString jpeg = m_dir.path() + QStringLiteral("/large.jpg");
        const QString decoded = m_dir.path() + QStringLiteral("/large-djpeg.ppm");
        QCOMPARE(fixtures::runTool(cjpeg, {QStringLiteral("-quality"), QStringLiteral("90"), QStringLiteral("-outfile"), jpeg, source}),
                 QString());
        QCOMPARE(fixtures::runTool(djpeg, {QStringLiteral("-ppm"), QStringLiteral("-outfile"), decoded, jpeg}), QString());
        const QImage reference = QImage(decoded).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(reference.size(), QSize(900, 600));
        const platform::FileItem item(jpeg);
        std::shared_ptr<PicList> there;
        {
            PictureDecoder decoder(helper, PictureDecoderProcess::limits());
            // As a player does, the file comes after the helper had time to ready its room.
            QTest::qWait(500);
            bool answered = false;
            decoder.load(item, [&](std::shared_ptr<PicList> list) {
                there = std::move(list);
                answered = true;
            });
            QTRY_VERIFY_WITH_TIMEOUT(answered, PictureDecoderProcess::limits().wallMilliseconds);
        }
        QVERIFY(there && there->Count() == 1);
        QUORVELLE_COMPARE_PIXELS(there->Get(0), reference);
    }

    // A page asked for of a document comes alone, as the game would render it, with the page
    // count; any other file comes whole.
    void theHelperReadsADocumentByThePage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pages");
        const QByteArray pdf = fixtures::pdf({{"/MediaBox [0 0 60 40]", "0 0 1 rg 0 0 60 40 re f"},
                                              {"/MediaBox [0 0 20 30]", "1 0 0 rg 0 0 20 30 re f"},
                                              {"/MediaBox [0 0 30 30]", "0 1 0 rg 0 0 30 30 re f"}});
        QTest::newRow("PDF, first page") << "p.pdf" << pdf << 0 << 3;
        QTest::newRow("PDF, last page") << "p.pdf" << pdf << 2 << 3;
        const QByteArray tiff = fixtures::tiffPages({gradient(12, 9, QImage::Format_RGB32),
                                                     gradient(5, 11, QImage::Format_RGB32)}, true);
        QTest::newRow("TIFF, second page") << "t.tif" << tiff << 1 << 2;
        QTest::newRow("TIFF of one page: whole")
            << "one.tif" << fixtures::tiffPages({gradient(12, 9, QImage::Format_RGB32)}, true) << 0 << 0;
        QTest::newRow("PDF of one page: whole")
            << "one.pdf" << fixtures::pdf({{"/MediaBox [0 0 60 40]", "0 0 1 rg 0 0 60 40 re f"}}) << 0 << 0;
        QTest::newRow("PNG: whole") << "p.png" << fixtures::encode(gradient(8, 8, QImage::Format_RGB32), "png") << 0
                                    << 0;
    }
    void theHelperReadsADocumentByThePage()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, page);
        QFETCH(int, pages);
        const platform::FileItem item(file(name, bytes));
        const std::shared_ptr<PicList> there = readByPage(item, page);
        const std::shared_ptr<PicList> here = LoadPicList(item, fixtures::FreshBudget());
        QVERIFY(there);
        QVERIFY(here);
        QCOMPARE(there->type, here->type);
        QCOMPARE(there->IsDocument(), pages > 0);
        QCOMPARE(there->Count(), here->Count());
        if (pages == 0)
            return;
        QCOMPARE(there->Count(), pages);
        QCOMPARE(there->HeldPage(), page);
        for (int i = 0; i < pages; ++i)
            QCOMPARE(there->Get(i).isNull(), i != page);
        QUORVELLE_COMPARE_PIXELS(there->Get(page), here->Get(page));
    }

    void aPageBeyondTheDocumentIsAReadError()
    {
        const platform::FileItem item(file(QStringLiteral("two.pdf"),
                                           fixtures::pdf({{"/MediaBox [0 0 60 40]", "0 0 1 rg 0 0 60 40 re f"},
                                                          {"/MediaBox [0 0 20 30]", "1 0 0 rg 0 0 20 30 re f"}})));
        // The helper that read the first page is asked for one the document does not have.
        PictureDecoder decoder(PictureDecoderProcess::helperPath(), PictureDecoderProcess::limits());
        std::shared_ptr<PicList> first;
        bool answered = false;
        decoder.load(item, [&](std::shared_ptr<PicList> got) {
            first = std::move(got);
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, PictureDecoderProcess::limits().wallMilliseconds);
        QVERIFY(first && first->IsDocument());
        const std::unique_ptr<platform::ChildServer> server = decoder.takeServer();
        QVERIFY(server);
        QString reason;
        bool refused = false;
        connect(server.get(), &platform::ChildServer::answered, this, [&](qint32, const platform::ChildAnswer& a) {
            refused = !PictureDecoderProcess::Parse(a.data, a.size, a.keepAlive, &reason);
        });
        QVERIFY(server->ask(2));
        QTRY_VERIFY_WITH_TIMEOUT(refused, PictureDecoderProcess::limits().wallMilliseconds);
        QCOMPARE(reason, QStringLiteral("no page 2"));
    }

    void aFileNoReaderReadsIsAReadError()
    {
        const platform::FileItem item(file(QStringLiteral("text.png"), QByteArray("not a picture at all")));
        QVERIFY(!LoadPicList(item, fixtures::FreshBudget()));
        QVERIFY(!PictureDecoderProcess::Load(item));
        QVERIFY(!PictureDecoderProcess::Load(platform::FileItem(m_dir.filePath(QStringLiteral("missing.png")))));
    }

    // No helper on disk, or one that will not start: a read error. The game reads no picture
    // itself, and the log says why.
    void withoutAHelper()
    {
        const platform::FileItem item(file(QStringLiteral("d.png"), fixtures::encode(gradient(8, 8, QImage::Format_RGB32), "png")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^reading .*/d\\.png refused: quorvelle-decode is not beside the program")));
        QString reason;
        QVERIFY(!PictureDecoderProcess::Load(item, QString(), PictureDecoderProcess::limits(), &reason));
        QVERIFY2(reason.startsWith(QLatin1String("quorvelle-decode is not beside the program")), qPrintable(reason));
        const QString notAProgram = file(QStringLiteral("not-a-program"), "#!/nonexistent/interpreter\n");
        QVERIFY(QFile::setPermissions(notAProgram, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(!PictureDecoderProcess::Load(item, notAProgram, PictureDecoderProcess::limits()));
    }

    // The loading window's wheel turns and is painted while the child works.
    void theLoadingWindowTurnsMeanwhile()
    {
        const QString slowHelper = file(QStringLiteral("slow-helper"), "#!/bin/sh\nsleep 0.8\nexit 1\n");
        QVERIFY(QFile::setPermissions(slowHelper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        WLoadInfos* loading = WLoadInfos::instance();
        loading->Show();
        PaintCounter counter;
        loading->PGWheel->installEventFilter(&counter);
        const int phase = loading->PGWheel->phase();
        const platform::FileItem item(file(QStringLiteral("e.png"), fixtures::encode(gradient(8, 8, QImage::Format_RGB32), "png")));
        // A deadline the helper stays well within, so that the test can wait for it to pass.
        platform::ChildLimits limits = PictureDecoderProcess::limits();
        limits.wallMilliseconds = 3000;
        // The game waits for the child beside its event loop, not inside a loop of its own.
        PictureDecoder decoder(slowHelper, limits);
        int answers = 0;
        bool readError = false;
        decoder.load(item, [&](const std::shared_ptr<PicList>& list) {
            ++answers;
            readError = !list;
        });
        QElapsedTimer sinceLoad;
        sinceLoad.start();
        QCOMPARE(answers, 0);
        QTRY_VERIFY_WITH_TIMEOUT(answers > 0, limits.wallMilliseconds);
        QVERIFY(readError);
        const int paints = counter.paints;
        loading->Hide();
        QVERIFY(loading->PGWheel->phase() != phase);
        QVERIFY2(paints >= 2, QByteArray::number(paints).constData());
        QCOMPARE(answers, 1);
        // The deadline is the one other way the wait ends: once it has passed, still one answer.
        runPastDeadline(sinceLoad, limits.wallMilliseconds);
        QCOMPARE(answers, 1);
    }

    // A child that writes without end is stopped at the most the game would take, not after.
    void aFloodingChildEndsAtItsResultLimit()
    {
        platform::ChildLimits limits = PictureDecoderProcess::limits();
        limits.maxResultBytes = qint64(8) << 20;
        QString reason;
        QVERIFY(!PictureDecoderProcess::Load(platform::FileItem(file(QStringLiteral("flood"), "flood")),
                                             QStringLiteral(QUORVELLE_FAKE_DECODER), limits, &reason));
        QCOMPARE(reason, QStringLiteral("the decoder ended with signal %1").arg(SIGXFSZ));
    }

    // The game takes no more pictures from the child than a reader keeps.
    void aChildHandsBackNoMorePicturesThanAReaderKeeps_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("taken");
        QTest::newRow("as many as a reader keeps") << PictureLimits::MaxPictures << true;
        QTest::newRow("one more") << PictureLimits::MaxPictures + 1 << false;
        QTest::newRow("twelve times as many") << 12 * PictureLimits::MaxPictures << false;
    }
    void aChildHandsBackNoMorePicturesThanAReaderKeeps()
    {
        QFETCH(int, count);
        QFETCH(bool, taken);
        const platform::FileItem item(file(QStringLiteral("many"), "pictures " + QByteArray::number(count)));
        const std::shared_ptr<PicList> list
            = PictureDecoderProcess::Load(item, QStringLiteral(QUORVELLE_FAKE_DECODER), PictureDecoderProcess::limits());
        QCOMPARE(bool(list), taken);
        if (list)
            QCOMPARE(list->Count(), count);
    }

    // A page whose one image makes the PDF library take gigabytes ends the child, not the game.
    void aDecompressionBombIsARefusal()
    {
        const platform::FileItem item(file(QStringLiteral("bomb.pdf"), fixtures::jbig2BombPdf(100000, 100000)));
        QElapsedTimer clock;
        clock.start();
        const std::shared_ptr<PicList> list = PictureDecoderProcess::Load(item);
        const qint64 ms = clock.elapsed();
        qInfo() << "refused in" << ms << "ms, the game's peak resident size" << peakResidentBytes() / (1 << 20) << "MB";
        QVERIFY(!list);
        // The deadline, and time to kill the child and reap it on a busy machine.
        QVERIFY(ms < PictureDecoderProcess::DeadlineMilliseconds + 3000);
        QVERIFY(peakResidentBytes() > 0);
        QVERIFY(peakResidentBytes() < qint64(1536) << 20);
    }
};

QTEST_MAIN(TestDecoderProcess)
#include "tst_decoderprocess.moc"
