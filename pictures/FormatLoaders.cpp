#include "pictures/FormatLoaders.h"

#include "pictures/LibraryReason.h"
#include "pictures/PicList.h"
#include "pictures/PictureIntegrity.h"
#include "pictures/PictureMasks.h"
#include "pictures/PicturesLog.h"
#include "pictures/readers/BmpReader.h"
#include "pictures/readers/ColorProfile.h"
#include "pictures/readers/FileImporter.h"
#include "pictures/readers/GifReader.h"
#include "pictures/readers/IconFamily.h"
#include "pictures/readers/JpegDecoder.h"
#include "pictures/readers/PngDecoder.h"
#include "pictures/readers/TiffDecoder.h"
#include "platform/HandedFile.h"
#include "platform/PictureBudget.h"
#include "platform/PictureLimits.h"
#include "platform/ResultPixels.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

using PictureMasks::MaskRule;
using PictureMasks::overWhite;
using PictureMasks::withMaskRule;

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

// Reads the pictures of the file with Qt in file order, at most `pages` of them, all within the
// file's budget; a page that cannot be read or does not fit ends the reading, and a file that
// outlasts the deadline gives nothing. `format` empty lets Qt recognise the content.
// `bytes` are the file's, already read within the budget.
QList<QImage> readWithQt(QByteArray bytes, const platform::FileItem& f, const char* format, MaskRule rule,
                         platform::PictureBudget& budget, int pages = 1)
{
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
        // Of several pages, each goes into the answer before the next is read.
        result.append(pages > 1 ? platform::ResultPixels::keep(withMaskRule(std::exchange(image, QImage()), rule))
                                : withMaskRule(image, rule));
        if (result.size() >= pages || !reader.jumpToNextImage())
            break;
    }
    return result;
}

QList<QImage> readWithQt(const platform::FileItem& f, const char* format, MaskRule rule,
                         platform::PictureBudget& budget, int pages = 1)
{
    QByteArray bytes = budget.readFile(f.path());
    if (bytes.isEmpty())
        return {};
    return readWithQt(std::move(bytes), f, format, rule, budget, pages);
}

// A decoded picture taken from the budget; null, with the decoder's reason, when there is none or
// the deadline has passed.
QImage keptWithin(QImage picture, const QString& reason, platform::PictureBudget& budget)
{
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

// One picture a library decoder makes from the file's bytes, refusing before it allocates what is
// beyond the bytes the budget has left.
QImage decodeOneWithin(const platform::FileItem& f, platform::PictureBudget& budget,
                       QImage (*decode)(QByteArrayView, qint64, QString*, const platform::ReadDeadline&))
{
    QImage picture;
    QString reason;
    {
        const QByteArray bytes = budget.readFile(f.path());
        if (bytes.isEmpty())
            return {};
        picture = decode(bytes, std::min(PictureLimits::MaxBytes, budget.bytesLeft()), &reason, budget.readingDeadline());
    }
    return keptWithin(std::move(picture), reason, budget);
}

std::shared_ptr<PicList> listOfOne(const QString& tag, const QImage& picture)
{
    if (picture.isNull())
        return nullptr;
    auto list = std::make_shared<PicList>(tag);
    list->Add(picture);
    return list;
}

bool isIconContainer(QByteArrayView bytes)
{
    static constexpr char ico[] = {'\0', '\0', '\1', '\0'};
    static constexpr char cur[] = {'\0', '\0', '\2', '\0'};
    return bytes.startsWith("icns") || bytes.startsWith(QByteArrayView(ico, 4))
        || bytes.startsWith(QByteArrayView(cur, 4));
}

} // namespace

std::shared_ptr<PicList> LoadJPEGPicture(const platform::FileItem& f, platform::PictureBudget& budget)
{
    // Read as it decodes: copying a large photograph whole first costs a third of its decoding.
    QImage picture;
    QString reason;
    {
        const platform::HandedFile file(f.path());
        const qint64 size = budget.fileSize(file);
        if (size < 0)
            return nullptr;
        picture = readers::JpegDecoder::read(file, size, std::min(PictureLimits::MaxBytes, budget.bytesLeft()), &reason,
                                             budget.readingDeadline());
    }
    return listOfOne(QStringLiteral("JPEG"), keptWithin(std::move(picture), reason, budget));
}

std::shared_ptr<PicList> LoadTIFFPicture(const platform::FileItem& f, platform::PictureBudget& budget)
{
    // Every page: a multi-page scan or fax offers its pages to the page chooser.
    // libtiff reads the file where it needs it: only the pages count against the budget.
    QList<QImage> pages;
    {
        const platform::HandedFile file(f.path());
        const qint64 size = budget.fileSize(file);
        if (size < 0)
            return nullptr;
        QString reason;
        pages = readers::TiffDecoder::read(file, size, budget.bytesLeft(), budget.picturesLeft(), &reason,
                                           budget.readingDeadline());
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

std::shared_ptr<PicList> LoadTIFFPage(const platform::FileItem& f, platform::PictureBudget& budget, int index,
                                      bool* opened)
{
    *opened = false;
    const platform::HandedFile file(f.path());
    const qint64 size = budget.fileSize(file);
    if (size < 0)
        return nullptr;
    const int pages = readers::TiffDecoder::pageCount(file, size, PictureLimits::MaxPictures);
    if (pages < 2)
        return nullptr;
    *opened = true;
    if (index < 0 || index >= pages) {
        budget.refuse(QStringLiteral("no page %1").arg(index));
        return nullptr;
    }
    const qint64 maxBytes = std::min(PictureLimits::MaxBytes, budget.bytesLeft());
    QString reason;
    QImage page = readers::TiffDecoder::readPage(file, size, index, maxBytes, &reason, budget.readingDeadline());
    // What libtiff's RGBA interface leaves (floating-point samples) the framework's reader may
    // read, from the file's bytes, read then and only then.
    if (page.isNull() && !budget.expired()) {
        QByteArray bytes = budget.readFile(f.path());
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "tiff");
        reader.setAutoDetectImageFormat(false);
        reader.setAutoTransform(false);
        reader.setAllocationLimit(std::max(1, int(std::min(maxBytes, budget.bytesLeft()) / (1024 * 1024))));
        if (!bytes.isEmpty() && buffer.open(QIODevice::ReadOnly) && reader.jumpToImage(index)) {
            const QSize announced = reader.size();
            if (!announced.isValid() || budget.admits(announced.width(), announced.height()))
                page = withMaskRule(reader.read(), MaskRule::FromAlpha);
        }
    }
    if (budget.expired())
        return nullptr;
    if (page.isNull()) {
        budget.refuse(reason.isEmpty() ? QStringLiteral("page %1 cannot be read").arg(index) : libraryReason(reason));
        return nullptr;
    }
    if (!budget.take(page.width(), page.height()))
        return nullptr;
    auto list = std::make_shared<PicList>(QStringLiteral("TIFF"));
    list->SetPageCount(pages);
    list->Hold(index, page);
    return list;
}

std::shared_ptr<PicList> LoadPNGPicture(const platform::FileItem& f, platform::PictureBudget& budget)
{
    QImage image = decodeOneWithin(f, budget, readers::PngDecoder::read);
    // Handed over, so that a picture made in the decoding child's result is converted there.
    return listOfOne(QStringLiteral("PNG"), image.isNull() ? image : withMaskRule(std::move(image), MaskRule::FromAlpha));
}

namespace {

// One picture from the file's bytes, read once: by our reader of the kind when it takes them
// (`ours` says so), else by the framework's.
template <typename Reader>
QImage readOursOrWithQt(QByteArray bytes, const platform::FileItem& f, const char* format, MaskRule rule,
                        platform::PictureBudget& budget, bool* ours)
{
    const qint64 maxBytes = std::min(PictureLimits::MaxBytes, budget.bytesLeft());
    *ours = Reader::takes(bytes, maxBytes);
    if (!*ours) {
        const QList<QImage> first = readWithQt(std::move(bytes), f, format, rule, budget);
        return first.isEmpty() ? QImage() : first.constFirst();
    }
    QString reason;
    QImage picture = Reader::read(bytes, maxBytes, &reason, budget.readingDeadline());
    return keptWithin(std::move(picture), reason, budget);
}

} // namespace

std::shared_ptr<PicList> LoadBMPPicture(const platform::FileItem& f, platform::PictureBudget& budget)
{
    const platform::HandedFile file(f.path());
    const qint64 size = budget.fileSize(file);
    if (size < 0)
        return nullptr;
    const QByteArray head = file.read(0, std::min(size, readers::BmpReader::HeadBytes));
    // Bit-field and 32-bit pixels are read by our reader, their alpha kept as the mask, and so is
    // a picture beyond the limits, reduced: it reads the rows where they lie, so that only the
    // picture counts. The framework's picture opening reads whatever else the system recognises,
    // opaque, from the file's bytes.
    const bool ours = readers::BmpReader::takes(head, std::min(PictureLimits::MaxBytes, budget.bytesLeft()));
    QByteArray icc;
    QImage picture;
    if (!ours) {
        QByteArray bytes = budget.readFile(f.path());
        if (bytes.isEmpty())
            return nullptr;
        icc = readers::BmpReader::embeddedProfile(bytes).toByteArray();
        const QList<QImage> first = readWithQt(std::move(bytes), f, nullptr, MaskRule::None, budget);
        picture = first.isEmpty() ? QImage() : first.constFirst();
    } else {
        // Only an embedded profile is held whole.
        qint64 offset = 0, length = 0;
        if (readers::BmpReader::profileRange(head, &offset, &length) && offset <= size && length <= size - offset) {
            if (!budget.takeBytes(length))
                return nullptr;
            icc = file.read(offset, length);
        }
        QString reason;
        picture = readers::BmpReader::read(file, size, std::min(PictureLimits::MaxBytes, budget.bytesLeft()), &reason,
                                           budget.readingDeadline());
        picture = keptWithin(std::move(picture), reason, budget);
    }
    // The colours of an embedded profile, as the other formats' profiles are applied.
    if (const QString refusal = readers::ColorProfile::toSrgb(picture, icc); !refusal.isEmpty()) {
        budget.refuse(refusal);
        return nullptr;
    }
    if (!ours)
        return listOfOne(QStringLiteral("BMP"), picture);
    return listOfOne(QStringLiteral("BMP"),
                     picture.isNull() ? picture : withMaskRule(std::move(picture), MaskRule::FromAlpha));
}

std::shared_ptr<PicList> LoadGIFPicture(const platform::FileItem& f, platform::PictureBudget& budget)
{
    QByteArray bytes = budget.readFile(f.path());
    if (bytes.isEmpty())
        return nullptr;
    // The framework's reader refuses a picture beyond the limits; ours reads it reduced.
    bool beyond = false;
    QImage picture = readOursOrWithQt<readers::GifReader>(std::move(bytes), f, "gif", MaskRule::Always, budget, &beyond);
    if (!beyond || picture.isNull())
        return listOfOne(QStringLiteral("GIF"), picture);
    return listOfOne(QStringLiteral("GIF"), withMaskRule(std::move(picture), MaskRule::Always));
}

std::shared_ptr<PicList> LoadQuickTimePictures(const platform::FileItem& f, platform::PictureBudget& budget)
{
    if (f.isFolder()) {
        budget.refuse(QStringLiteral("a folder"));
        return nullptr;
    }
    // Each picture over white as it comes, and into the answer before the next is decoded.
    QList<QImage> images = readers::ImportAllImages(f.path(), budget, [&budget](QImage picture) {
        if (picture.isNull())
            return picture;
        if (!PictureLimits::fits(picture.width(), picture.height())) {
            budget.refuse(QStringLiteral("limit exceeded"));
            return QImage();
        }
        return platform::ResultPixels::keep(overWhite(std::exchange(picture, QImage())));
    });
    if (budget.expired())
        return nullptr;
    std::shared_ptr<PicList> list;
    for (QImage& image : images) {
        if (!list)
            list = std::make_shared<PicList>(QStringLiteral("QuickTime"));
        list->Add(std::exchange(image, QImage()));
    }
    return list;
}

std::shared_ptr<PicList> LoadIconFamily(const platform::FileItem& f, platform::PictureBudget& budget)
{
    // Only real icon containers: a folder or another file has no icon family of its own here,
    // and a pipe or device is not opened at all.
    if (!f.isFile())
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
