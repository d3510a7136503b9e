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
#include "platform/PictureLimits.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>

#include <poppler-qt6.h>

#include <algorithm>
#include <exception>
#include <limits>

Q_LOGGING_CATEGORY(lcPictures, "quorvelle.pictures")

namespace {

// The whole file, mapped rather than copied; empty when it cannot be opened or is empty.
class MappedFile {
public:
    explicit MappedFile(const QString& path) : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            return;
        const qint64 size = m_file.size();
        if (size <= 0)
            return;
        if (uchar* p = m_file.map(0, size))
            m_bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(p), qsizetype(size));
        else
            m_bytes = m_file.readAll();
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    QByteArray& bytes() { return m_bytes; }

private:
    QFile m_file;
    QByteArray m_bytes;
};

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

// Reads the pictures of the file with Qt in file order, at most `pages` of them, all together
// within the budget of one document; a page that cannot be read ends the reading. `format` empty
// lets Qt recognise the content.
QList<QImage> readWithQt(const platform::FileItem& f, const char* format, MaskRule rule, int pages = 1)
{
    MappedFile file(f.path());
    QByteArray& bytes = file.bytes();
    if (bytes.isEmpty() || !contentIsComplete(bytes))
        return {};
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, format ? QByteArray(format) : QByteArray());
    if (format)
        reader.setAutoDetectImageFormat(false);
    // The picture as stored: an Exif orientation is not applied.
    reader.setAutoTransform(false);
    reader.setAllocationLimit(PictureLimits::AllocationLimitMB);
    pages = int(std::min<qint64>(pages, PictureLimits::MaxTotalBytes / PictureLimits::MinShareBytes));
    // Counting first is what lets the TIFF reader move on to the next page after a read.
    if (pages > 1)
        pages = std::min(pages, reader.imageCount());
    qint64 budget = PictureLimits::MaxTotalBytes;
    QList<QImage> result;
    do {
        const QSize announced = reader.size();
        if (announced.isValid() && !PictureLimits::fits(announced.width(), announced.height())) {
            qCWarning(lcPictures) << "picture too large:" << f.path() << announced;
            break;
        }
        QImage image = reader.read();
        if (image.isNull()) {
            qCInfo(lcPictures) << "cannot read" << f.path() << reader.errorString();
            break;
        }
        const qint64 size = qint64(image.width()) * image.height() * 4;
        if (!PictureLimits::fits(image.width(), image.height()) || size > budget)
            break;
        budget -= size;
        result.append(withMaskRule(image, rule));
    } while (result.size() < pages && reader.jumpToNextImage());
    return result;
}

QImage readFirstWithQt(const platform::FileItem& f, const char* format, MaskRule rule)
{
    const QList<QImage> first = readWithQt(f, format, rule);
    return first.isEmpty() ? QImage() : first.constFirst();
}

std::shared_ptr<PicList> listOfOne(const QString& tag, const QImage& picture)
{
    if (picture.isNull())
        return nullptr;
    auto list = std::make_shared<PicList>(tag);
    list->Add(picture);
    return list;
}

void quietPoppler(const QString& message, const QVariant&)
{
    qCDebug(lcPictures) << "pdf:" << message;
}

// A page at its crop-box size in points (1 pixel a point), scaled down only when that size is
// beyond the limits or beyond maxBytes. The crop box is rendered whole whatever its origin.
QImage renderPage(const Poppler::Page& page, qint64 maxBytes)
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
    const QImage rendered = page.renderToImage(72.0 * scale, 72.0 * scale, 0, 0, targetW, targetH);
    if (rendered.isNull())
        return {};
    if (rendered.width() == targetW && rendered.height() == targetH)
        return opaqueCopy(rendered);
    // A box a fraction of a point larger than its rendering: pad with paper.
    return onWhite(rendered, QSize(targetW, targetH));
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
    return {LoadPDFPages, LoadJPEGPicture, LoadTIFFPicture, LoadPNGPicture,
            LoadBMPPicture, LoadGIFPicture, LoadQuickTimePictures, LoadIconFamily};
}

std::shared_ptr<PicList> LoadPicList(const platform::FileItem& f)
{
    return LoadPicList(f, PictureReaderSet::defaults());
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
    return LoadPDFPagesWithin(f, PictureLimits::MaxTotalBytes);
}

std::shared_ptr<PicList> LoadPDFPagesWithin(const platform::FileItem& f, qint64 totalBytes)
{
    static const bool quiet = [] {
        Poppler::setDebugErrorFunction(quietPoppler, QVariant());
        return true;
    }();
    Q_UNUSED(quiet);
    if (QFileInfo(f.path()).isDir())
        return nullptr;
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(f.path());
    if (!doc || doc->isLocked())
        return nullptr;
    doc->setPaperColor(Qt::white);
    doc->setRenderHint(Poppler::Document::Antialiasing, true);
    doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
    auto list = std::make_shared<PicList>(QStringLiteral("PDF"));
    // Every page is made now, so they share one budget: a page gets at most an even share of
    // what the pages before it left.
    const int pages = int(std::min<qint64>(doc->numPages(), totalBytes / PictureLimits::MinShareBytes));
    qint64 left = totalBytes;
    for (int i = 0; i < pages; ++i) {
        const std::unique_ptr<Poppler::Page> page = doc->page(i);
        if (!page)
            continue;
        const QImage picture = renderPage(*page, std::min(PictureLimits::MaxBytes, left / (pages - i)));
        left -= picture.sizeInBytes();
        list->Add(picture);
    }
    return list;
}

std::shared_ptr<PicList> LoadJPEGPicture(const platform::FileItem& f)
{
    MappedFile file(f.path());
    return listOfOne(QStringLiteral("JPEG"), readers::JpegDecoder::read(file.bytes()));
}

std::shared_ptr<PicList> LoadTIFFPicture(const platform::FileItem& f)
{
    // Every page: a multi-page scan or fax offers its pages to the page chooser.
    QList<QImage> pages;
    {
        MappedFile file(f.path());
        pages = readers::TiffDecoder::read(file.bytes());
    }
    // What libtiff's RGBA interface leaves (floating-point samples) the framework's reader may read.
    if (pages.isEmpty())
        pages = readWithQt(f, "tiff", MaskRule::FromAlpha, std::numeric_limits<int>::max());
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
    MappedFile file(f.path());
    const QImage image = readers::PngDecoder::read(file.bytes());
    return listOfOne(QStringLiteral("PNG"), image.isNull() ? image : withMaskRule(image, MaskRule::FromAlpha));
}

std::shared_ptr<PicList> LoadBMPPicture(const platform::FileItem& f)
{
    // The framework's picture opening reads whatever the system recognises.
    return listOfOne(QStringLiteral("BMP"), readFirstWithQt(f, nullptr, MaskRule::None));
}

std::shared_ptr<PicList> LoadGIFPicture(const platform::FileItem& f)
{
    return listOfOne(QStringLiteral("GIF"), readFirstWithQt(f, "gif", MaskRule::Always));
}

std::shared_ptr<PicList> LoadQuickTimePictures(const platform::FileItem& f)
{
    if (QFileInfo(f.path()).isDir())
        return nullptr;
    std::shared_ptr<PicList> list;
    for (const QImage& image : readers::ImportAllImages(f.path())) {
        if (image.isNull() || !PictureLimits::fits(image.width(), image.height()))
            continue;
        if (!list)
            list = std::make_shared<PicList>(QStringLiteral("QuickTime"));
        list->Add(overWhite(image));
    }
    return list;
}

std::shared_ptr<PicList> LoadIconFamily(const platform::FileItem& f)
{
    // Only real icon containers: a folder or another file has no icon family of its own here,
    // and a pipe or device is not opened at all.
    if (!QFileInfo(f.path()).isFile())
        return nullptr;
    MappedFile file(f.path());
    const QByteArray& bytes = file.bytes();
    if (!isIconContainer(bytes))
        return nullptr;
    // A family with no member that has both its picture and its mask gives an empty list: the
    // file was read and holds no picture.
    auto list = std::make_shared<PicList>(QStringLiteral("Icon"));
    for (const QImage& image : readers::IconFamily::read(QByteArrayView(bytes))) {
        if (PictureLimits::fits(image.width(), image.height()))
            list->Add(image);
    }
    return list;
}

QImage FirstNonNil(const QImage& first, const QImage& second)
{
    return first.isNull() ? second : first;
}
