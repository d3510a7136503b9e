#include "pictures/PictureReaders.h"

#include "pictures/PicList.h"
#include "pictures/PictureTypes.h"
#include "pictures/PicturesLog.h"
#include "pictures/readers/JpegDecoder.h"
#include "pictures/readers/PngDecoder.h"
#include "platform/PictureBudget.h"

#include <QBuffer>
#include <QImage>

#include <exception>
#include <utility>

Q_LOGGING_CATEGORY(lcPictures, "quorvelle.pictures", QtWarningMsg)

namespace {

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

} // namespace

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

bool WarmUpReaders()
{
    QImage photo(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            photo.setPixel(x, y, qRgb(x * 16, y * 16, (x + y) * 8));
    QByteArray jpeg;
    QByteArray png;
    QBuffer jpegBuffer(&jpeg);
    QBuffer pngBuffer(&png);
    if (!photo.save(&jpegBuffer, "JPEG") || !photo.save(&pngBuffer, "PNG"))
        return false;
    const bool jpegRead = !readers::JpegDecoder::read(jpeg).isNull();
    const bool pngRead = !readers::PngDecoder::read(png).isNull();
    return WarmUpPdf(jpeg) && jpegRead && pngRead;
}

std::shared_ptr<PicList> LoadPicListPage(const platform::FileItem& f, platform::PictureBudget& budget, int page)
{
    using namespace PictureTypes;
    const QString tag = GetPictureFileType(f);
    using ByPage = std::shared_ptr<PicList> (*)(const platform::FileItem&, platform::PictureBudget&, int, bool*);
    const ByPage reader = tag == TagPDF ? LoadPDFPage : tag == TagTIFF ? LoadTIFFPage : nullptr;
    if (reader) {
        platform::PictureBudget attempt = budget;
        bool opened = false;
        std::shared_ptr<PicList> list;
        try {
            list = reader(f, attempt, page, &opened);
        } catch (const std::exception& e) {
            budget.refuse(QStringLiteral("reader failed: %1").arg(QString::fromLocal8Bit(e.what())));
            return nullptr;
        }
        if (opened) {
            budget = attempt;
            return list;
        }
    }
    // Anything else is read whole, as always.
    return LoadPicList(f, budget);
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
