#include "pictures/PictureReaders.h"

#include "pictures/PicList.h"
#include "pictures/PictureIntegrity.h"
#include "pictures/PictureTypes.h"
#include "pictures/readers/FileImporter.h"
#include "pictures/readers/IconFamily.h"
#include "pictures/readers/JpegDecoder.h"
#include "pictures/readers/PngDecoder.h"
#include "pictures/readers/TiffDecoder.h"
#include "platform/Conversions.h"
#include "platform/PictureBudget.h"
#include "platform/PictureLimits.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>
#include <QRegularExpression>

#include <poppler-qt6.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

Q_LOGGING_CATEGORY(lcPictures, "quorvelle.pictures", QtWarningMsg)

namespace {

enum class MaskRule {
    None,      // the picture is opaque whatever the file holds
    FromAlpha, // the alpha channel, when the file has one, is the mask
    Always,    // the picture always carries a mask (opaque where the file has none)
};

// The Qt readers turn some truncated files into a half-grey picture; those are refused here.
bool contentIsComplete(QByteArrayView bytes)
{
    if (bytes.startsWith("\xFF\xD8"))
        return PictureIntegrity::jpegIsComplete(bytes);
    if (bytes.startsWith("GIF8"))
        return PictureIntegrity::gifFirstImageIsComplete(bytes);
    if (bytes.startsWith("BM"))
        return PictureIntegrity::bmpPixelsArePresent(bytes);
    return true;
}

QImage opaqueCopy(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    // Keep the colours and drop the alpha: a bitmap whose alpha bytes are all zero is still meant
    // to be seen.
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            line[x] |= 0xFF000000u;
    }
    return result.convertToFormat(QImage::Format_RGB32);
}

// The picture drawn at 0,0 into a new white one of the given size, which has no mask.
QImage onWhite(const QImage& image, QSize size)
{
    QImage result(size, QImage::Format_RGB32);
    if (result.isNull())
        return {};
    result.fill(Qt::white);
    QPainter p(&result);
    p.drawImage(0, 0, image);
    return result;
}

// What shows of a picture over white, without a mask. The importer's pictures come this way,
// whatever transparency their file holds.
QImage overWhite(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    return onWhite(image, image.size());
}

QImage withMaskRule(const QImage& image, MaskRule rule)
{
    switch (rule) {
    case MaskRule::None:
        return opaqueCopy(image);
    case MaskRule::FromAlpha:
        return image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                       : image.convertToFormat(QImage::Format_RGB32);
    case MaskRule::Always:
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return {};
}

// A library's message as a refusal's reason: one line, lower case, no final stop.
QString libraryReason(QString message)
{
    // Without the library's own "Syntax Error (12): " or "Error: ".
    static const QRegularExpression kind(QStringLiteral("^[A-Za-z ]*[Ee]rror( \\(-?\\d+\\))?: "));
    message = message.simplified().remove(kind);
    while (message.endsWith(QLatin1Char('.')))
        message.chop(1);
    if (message.isEmpty())
        return QStringLiteral("cannot decode");
    message[0] = message[0].toLower();
    return message;
}

// Reads the pictures of the file with Qt in file order, at most `pages` of them, all within the
// file's budget; a page that cannot be read or does not fit ends the reading, and a file that
// outlasts the deadline gives nothing. `format` empty lets Qt recognise the content.
QList<QImage> readWithQt(const platform::FileItem& f, const char* format, MaskRule rule,
                         platform::PictureBudget& budget, int pages = 1)
{
    QByteArray bytes = budget.readFile(f.path());
    if (bytes.isEmpty())
        return {};
    if (!contentIsComplete(bytes)) {
        budget.refuse(QStringLiteral("truncated at byte %1").arg(bytes.size()));
        return {};
    }
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, format ? QByteArray(format) : QByteArray());
    if (format)
        reader.setAutoDetectImageFormat(false);
    // The picture as stored: an Exif orientation is not applied.
    reader.setAutoTransform(false);
    pages = std::min(pages, budget.picturesLeft());
    // Counting first is what lets the TIFF reader move on to the next page after a read.
    if (pages > 1)
        pages = std::min(pages, reader.imageCount());
    QList<QImage> result;
    while (pages > 0) {
        // The decoder refuses on its own what its header declares beyond what is left.
        reader.setAllocationLimit(std::max(1, int(std::min(PictureLimits::MaxBytes, budget.bytesLeft()) / (1024 * 1024))));
        const QSize announced = reader.size();
        if (announced.isValid() && !budget.admits(announced.width(), announced.height())) {
            qCWarning(lcPictures) << "picture too large:" << f.path() << announced;
            budget.refuse(QStringLiteral("limit exceeded"));
            break;
        }
        QImage image = reader.read();
        if (budget.expired())
            return {};
        if (image.isNull()) {
            qCInfo(lcPictures) << "cannot read" << f.path() << reader.errorString();
            if (result.isEmpty())
                budget.refuse(libraryReason(reader.errorString()));
            break;
        }
        if (!budget.take(image.width(), image.height()))
            break;
        result.append(withMaskRule(image, rule));
        if (result.size() >= pages || !reader.jumpToNextImage())
            break;
    }
    return result;
}

QImage readFirstWithQt(const platform::FileItem& f, const char* format, MaskRule rule, platform::PictureBudget& budget)
{
    const QList<QImage> first = readWithQt(f, format, rule, budget);
    return first.isEmpty() ? QImage() : first.constFirst();
}

// One picture a library decoder makes from the file's bytes, refusing before it allocates what is
// beyond the bytes the budget has left.
QImage decodeOneWithin(const platform::FileItem& f, platform::PictureBudget& budget,
                       QImage (*decode)(QByteArrayView, qint64, QString*))
{
    QImage picture;
    QString reason;
    {
        const QByteArray bytes = budget.readFile(f.path());
        if (bytes.isEmpty())
            return {};
        picture = decode(bytes, std::min(PictureLimits::MaxBytes, budget.bytesLeft()), &reason);
    }
    if (budget.expired())
        return {};
    if (picture.isNull()) {
        budget.refuse(libraryReason(reason));
        return {};
    }
    if (!budget.take(picture.width(), picture.height()))
        return {};
    return picture;
}

std::shared_ptr<PicList> listOfOne(const QString& tag, const QImage& picture)
{
    if (picture.isNull())
        return nullptr;
    auto list = std::make_shared<PicList>(tag);
    list->Add(picture);
    return list;
}

// The library's first complaint while it opens a document on this thread: the reason when it
// cannot.
thread_local QString popplerComplaint;

void quietPoppler(const QString& message, const QVariant&)
{
    qCDebug(lcPictures) << "pdf:" << message;
    if (popplerComplaint.isEmpty())
        popplerComplaint = message;
}

bool pastDeadline(const QVariant& deadline)
{
    QDeadlineTimer timer;
    timer.setDeadline(deadline.toLongLong());
    return timer.hasExpired();
}

// The page drawn at the resolution and cut to 0, 0, w, h, opaque, padded with paper to w x h; a
// null picture when rendering fails or outlasts the deadline.
QImage renderOpaque(const Poppler::Page& page, double resolution, int w, int h, const QDeadlineTimer& deadline)
{
    const QImage rendered = page.renderToImage(resolution, resolution, 0, 0, w, h, Poppler::Page::Rotate0, nullptr,
                                               nullptr, pastDeadline, QVariant(deadline.deadline()));
    // An aborted rendering still returns what it drew so far.
    if (rendered.isNull() || deadline.hasExpired())
        return {};
    if (rendered.width() == w && rendered.height() == h)
        return opaqueCopy(rendered);
    // A box a fraction of a point larger than its rendering: pad with paper.
    return onWhite(rendered, QSize(w, h));
}

// A page at its crop-box size in points (1 pixel a point), scaled down only when that size is
// beyond the limits or beyond maxBytes. The crop box is rendered whole whatever its origin.
QImage renderPage(const Poppler::Page& page, qint64 maxBytes, const QDeadlineTimer& deadline)
{
    // The crop box as the page is shown: a page turned by a quarter comes out turned at full
    // size, as a viewer shows it, rather than fitted sideways and shrunk into the unturned box.
    const QSizeF box = page.pageSizeF();
    const int w = platform::toInt(box.width());
    const int h = platform::toInt(box.height());
    if (w <= 0 || h <= 0)
        return {};
    double scale = 1.0;
    int targetW = w;
    int targetH = h;
    if (!PictureLimits::fits(w, h, maxBytes)) {
        scale = PictureLimits::fitScale(w, h, maxBytes);
        targetW = std::max(1, platform::toInt(w * scale));
        targetH = std::max(1, platform::toInt(h * scale));
    }
    // The library checks the deadline only between drawing operations: one giant image runs on
    // regardless, which is why the program reads pictures in a decoding process it can kill.
    return renderOpaque(page, 72.0 * scale, targetW, targetH, deadline);
}

std::shared_ptr<PicList> guarded(const PictureReaderSet::Reader& reader, const platform::FileItem& f)
{
    if (!reader)
        return nullptr;
    try {
        return reader(f);
    } catch (const std::exception& e) {
        qCWarning(lcPictures) << "reader failed on" << f.path() << e.what();
    } catch (...) {
        qCWarning(lcPictures) << "reader failed on" << f.path();
    }
    return nullptr;
}

bool isIconContainer(QByteArrayView bytes)
{
    static constexpr char ico[] = {'\0', '\0', '\1', '\0'};
    static constexpr char cur[] = {'\0', '\0', '\2', '\0'};
    return bytes.startsWith("icns") || bytes.startsWith(QByteArrayView(ico, 4))
        || bytes.startsWith(QByteArrayView(cur, 4));
}

} // namespace

PictureReaderSet PictureReaderSet::defaults()
{
    using Own = std::shared_ptr<PicList> (*)(const platform::FileItem&);
    return {Own(LoadPDFPages),   Own(LoadJPEGPicture), Own(LoadTIFFPicture),       Own(LoadPNGPicture),
            Own(LoadBMPPicture), Own(LoadGIFPicture),  Own(LoadQuickTimePictures), Own(LoadIconFamily)};
}

PictureReaderSet PictureReaderSet::within(platform::PictureBudget& budget)
{
    using Within = std::shared_ptr<PicList> (*)(const platform::FileItem&, platform::PictureBudget&);
    // Each reader that runs gets the bytes and pictures of the whole budget again (what a reader
    // that failed made is gone), but the deadline stays the file's.
    const auto bound = [&budget](Within read) -> Reader {
        return [&budget, read](const platform::FileItem& f) {
            platform::PictureBudget attempt = budget;
            std::shared_ptr<PicList> list;
            try {
                list = read(f, attempt);
            } catch (const std::exception& e) {
                budget.refuse(QStringLiteral("reader failed: %1").arg(QString::fromLocal8Bit(e.what())));
                throw;
            }
            if (list)
                budget = attempt;
            else
                budget.refuse(attempt.reason());
            return list;
        };
    };
    return {bound(LoadPDFPages), bound(LoadJPEGPicture), bound(LoadTIFFPicture), bound(LoadPNGPicture),
            bound(LoadBMPPicture), bound(LoadGIFPicture), bound(LoadQuickTimePictures), bound(LoadIconFamily)};
}

std::shared_ptr<PicList> LoadPicList(const platform::FileItem& f)
{
    platform::PictureBudget budget;
    return LoadPicList(f, budget);
}

std::shared_ptr<PicList> LoadPicList(const platform::FileItem& f, platform::PictureBudget& budget)
{
    std::shared_ptr<PicList> list = LoadPicList(f, PictureReaderSet::within(budget));
    // Every reader names its refusals; this covers a file no reader recognised.
    if (!list) {
        using namespace PictureTypes;
        const QString tag = GetPictureFileType(f);
        if (tag.isEmpty() || tag == TagNothing)
            budget.refuse(QStringLiteral("unknown file type"));
        else if (tag == TagFileQT)
            budget.refuse(QStringLiteral("unknown picture format"));
        else
            budget.refuse(QStringLiteral("not a %1 file").arg(tag.toLower()));
    }
    return list;
}

std::shared_ptr<PicList> LoadPicList(const platform::FileItem& f, const PictureReaderSet& readers)
{
    using namespace PictureTypes;
    const QString tag = GetPictureFileType(f);
    const std::pair<const QString*, const PictureReaderSet::Reader*> steps[] = {
        {&TagPDF, &readers.pdf}, {&TagJPEG, &readers.jpeg}, {&TagTIFF, &readers.tiff},
        {&TagPNG, &readers.png}, {&TagBMP, &readers.bmp},   {&TagGIF, &readers.gif},
    };
    std::shared_ptr<PicList> result;
    for (const auto& [stepTag, reader] : steps) {
        if (!result && tag == *stepTag)
            result = guarded(*reader, f);
    }
    if (QuickTimePresent && !result && tag == TagFileQT)
        result = guarded(readers.quickTime, f);
    if (!result)
        result = guarded(readers.iconFamily, f);
    return result;
}

std::shared_ptr<PicList> LoadPDFPages(const platform::FileItem& f)
{
    platform::PictureBudget budget;
    return LoadPDFPages(f, budget);
}

std::shared_ptr<PicList> LoadPDFPagesWithin(const platform::FileItem& f, qint64 totalBytes)
{
    // The pages share totalBytes; the document's own bytes come on top.
    platform::PictureBudget budget(totalBytes + std::max<qint64>(0, QFileInfo(f.path()).size()));
    return LoadPDFPages(f, budget);
}

std::shared_ptr<PicList> LoadPDFPages(const platform::FileItem& f, platform::PictureBudget& budget)
{
    static const bool quiet = [] {
        Poppler::setDebugErrorFunction(quietPoppler, QVariant());
        return true;
    }();
    Q_UNUSED(quiet);
    if (QFileInfo(f.path()).isDir()) {
        budget.refuse(QStringLiteral("a folder"));
        return nullptr;
    }
    const QByteArray bytes = budget.readFile(f.path());
    if (bytes.isEmpty())
        return nullptr;
    popplerComplaint.clear();
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(bytes);
    if (!doc) {
        budget.refuse(popplerComplaint.isEmpty() ? QStringLiteral("not a pdf file") : libraryReason(popplerComplaint));
        return nullptr;
    }
    if (doc->isLocked()) {
        budget.refuse(QStringLiteral("encrypted"));
        return nullptr;
    }
    doc->setPaperColor(Qt::white);
    doc->setRenderHint(Poppler::Document::Antialiasing, true);
    doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
    auto list = std::make_shared<PicList>(QStringLiteral("PDF"));
    // Every page is made now, so they share one budget: a page gets at most an even share of
    // what the pages before it left.
    const int pages = int(std::min<qint64>({qint64(doc->numPages()), qint64(budget.picturesLeft()),
                                            budget.bytesLeft() / PictureLimits::MinShareBytes}));
    for (int i = 0; i < pages; ++i) {
        if (budget.expired())
            return nullptr;
        const std::unique_ptr<Poppler::Page> page = doc->page(i);
        if (!page)
            continue;
        const qint64 share = std::min(PictureLimits::MaxBytes, budget.bytesLeft() / (pages - i));
        const QImage picture = renderPage(*page, share, budget.deadline());
        if (budget.expired())
            return nullptr;
        if (!picture.isNull() && budget.take(picture.width(), picture.height()))
            list->Add(picture);
    }
    return list;
}

std::shared_ptr<PicList> LoadJPEGPicture(const platform::FileItem& f)
{
    platform::PictureBudget budget;
    return LoadJPEGPicture(f, budget);
}

std::shared_ptr<PicList> LoadJPEGPicture(const platform::FileItem& f, platform::PictureBudget& budget)
{
    return listOfOne(QStringLiteral("JPEG"), decodeOneWithin(f, budget, readers::JpegDecoder::read));
}

std::shared_ptr<PicList> LoadTIFFPicture(const platform::FileItem& f)
{
    platform::PictureBudget budget;
    return LoadTIFFPicture(f, budget);
}

std::shared_ptr<PicList> LoadTIFFPicture(const platform::FileItem& f, platform::PictureBudget& budget)
{
    // Every page: a multi-page scan or fax offers its pages to the page chooser.
    QList<QImage> pages;
    {
        const QByteArray bytes = budget.readFile(f.path());
        if (bytes.isEmpty())
            return nullptr;
        QString reason;
        pages = readers::TiffDecoder::read(bytes, budget.bytesLeft(), budget.picturesLeft(), &reason);
        // The library's reason, rather than the framework's that may follow.
        if (pages.isEmpty())
            budget.refuse(libraryReason(reason));
    }
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (!budget.take(pages.at(i).width(), pages.at(i).height())) {
            pages.resize(i);
            break;
        }
    }
    // What libtiff's RGBA interface leaves (floating-point samples) the framework's reader may read.
    if (pages.isEmpty() && !budget.expired())
        pages = readWithQt(f, "tiff", MaskRule::FromAlpha, budget, std::numeric_limits<int>::max());
    std::shared_ptr<PicList> list;
    for (const QImage& page : pages) {
        if (!list)
            list = std::make_shared<PicList>(QStringLiteral("TIFF"));
        list->Add(page);
    }
    return list;
}

std::shared_ptr<PicList> LoadPNGPicture(const platform::FileItem& f)
{
    platform::PictureBudget budget;
    return LoadPNGPicture(f, budget);
}

std::shared_ptr<PicList> LoadPNGPicture(const platform::FileItem& f, platform::PictureBudget& budget)
{
    const QImage image = decodeOneWithin(f, budget, readers::PngDecoder::read);
    return listOfOne(QStringLiteral("PNG"), image.isNull() ? image : withMaskRule(image, MaskRule::FromAlpha));
}

std::shared_ptr<PicList> LoadBMPPicture(const platform::FileItem& f)
{
    platform::PictureBudget budget;
    return LoadBMPPicture(f, budget);
}

std::shared_ptr<PicList> LoadBMPPicture(const platform::FileItem& f, platform::PictureBudget& budget)
{
    // The framework's picture opening reads whatever the system recognises.
    return listOfOne(QStringLiteral("BMP"), readFirstWithQt(f, nullptr, MaskRule::None, budget));
}

std::shared_ptr<PicList> LoadGIFPicture(const platform::FileItem& f)
{
    platform::PictureBudget budget;
    return LoadGIFPicture(f, budget);
}

std::shared_ptr<PicList> LoadGIFPicture(const platform::FileItem& f, platform::PictureBudget& budget)
{
    return listOfOne(QStringLiteral("GIF"), readFirstWithQt(f, "gif", MaskRule::Always, budget));
}

std::shared_ptr<PicList> LoadQuickTimePictures(const platform::FileItem& f)
{
    platform::PictureBudget budget;
    return LoadQuickTimePictures(f, budget);
}

std::shared_ptr<PicList> LoadQuickTimePictures(const platform::FileItem& f, platform::PictureBudget& budget)
{
    if (QFileInfo(f.path()).isDir()) {
        budget.refuse(QStringLiteral("a folder"));
        return nullptr;
    }
    std::shared_ptr<PicList> list;
    QList<QImage> images = readers::ImportAllImages(f.path(), budget);
    for (QImage& image : images) {
        // Released as it is added: one conversion at a time on top of the pictures.
        const QImage picture = std::exchange(image, QImage());
        if (picture.isNull())
            continue;
        if (!PictureLimits::fits(picture.width(), picture.height())) {
            budget.refuse(QStringLiteral("limit exceeded"));
            continue;
        }
        if (!list)
            list = std::make_shared<PicList>(QStringLiteral("QuickTime"));
        list->Add(overWhite(picture));
    }
    if (budget.expired())
        return nullptr;
    return list;
}

std::shared_ptr<PicList> LoadIconFamily(const platform::FileItem& f)
{
    platform::PictureBudget budget;
    return LoadIconFamily(f, budget);
}

std::shared_ptr<PicList> LoadIconFamily(const platform::FileItem& f, platform::PictureBudget& budget)
{
    // Only real icon containers: a folder or another file has no icon family of its own here,
    // and a pipe or device is not opened at all.
    if (!QFileInfo(f.path()).isFile())
        return nullptr;
    const QByteArray bytes = budget.readFile(f.path());
    if (!isIconContainer(bytes))
        return nullptr;
    // A family with no member that has both its picture and its mask gives an empty list: the
    // file was read and holds no picture.
    auto list = std::make_shared<PicList>(QStringLiteral("Icon"));
    for (const QImage& image : readers::IconFamily::read(QByteArrayView(bytes), budget)) {
        if (PictureLimits::fits(image.width(), image.height()))
            list->Add(image);
    }
    if (budget.expired())
        return nullptr;
    return list;
}

QImage FirstNonNil(const QImage& first, const QImage& second)
{
    return first.isNull() ? second : first;
}
