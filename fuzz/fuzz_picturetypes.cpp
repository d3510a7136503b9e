// Writes arbitrary bytes to a file and reads it as the add-a-picture command does: type
// detection, the structure checks and every reader behind LoadPicList. Whatever comes back must
// be a list of sane pictures within the size limits.
//
// The last input byte picks the file name's ending (so that name-based rules are reached); the
// bytes before it are the file.
// Seeds: QUORVELLE_FUZZ_SEEDS=<dir> fuzz_picturetypes -runs=0 writes a few valid files there.
// Run with LSAN_OPTIONS=suppressions=tests/lsan.supp: the libraries below Qt keep caches.

#include "FuzzSupport.h"
#include "pictures/PicList.h"
#include "pictures/PictureIntegrity.h"
#include "pictures/PictureReaders.h"
#include "pictures/PictureTypes.h"
#include "platform/FileItem.h"
#include "platform/PictureBudget.h"
#include "platform/PictureLimits.h"

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>

namespace {

const char* const endings[] = {".jpg", ".png", ".bmp", ".gif", ".tif", ".tiff", ".psd", ".pct",
                               ".jp2", ".icns", ".pdf", ".JPEG", ".ico", ""};
constexpr int endingCount = int(sizeof endings / sizeof endings[0]);

QTemporaryDir* workDir = nullptr;

QByteArray encoded(const char* format, bool alpha)
{
    QImage img(7, 5, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    img.fill(QColor(30, 60, 90, alpha ? 100 : 255));
    {
        QPainter p(&img);
        p.fillRect(1, 1, 3, 2, QColor(250, 10, 10));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

QByteArray smallPdf()
{
    return QByteArrayLiteral("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                             "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                             "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 20 10]>>endobj\n"
                             "trailer<</Root 1 0 R>>\n%%EOF\n");
}

void writeSeeds(const QString& dir)
{
    const struct {
        const char* name;
        QByteArray bytes;
        char ending;
    } seeds[] = {
        {"jpeg", encoded("jpeg", false), 0}, {"png", encoded("png", true), 1},
        {"bmp", encoded("bmp", false), 2},   {"gif", encoded("gif", false), 3},
        {"tiff", encoded("tiff", true), 4},  {"pdf", smallPdf(), 10},
    };
    for (const auto& s : seeds)
        fuzz::writeSeed(dir, QString::fromLatin1(s.name), s.bytes + QByteArray(1, s.ending));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startUp(writeSeeds);
    static QTemporaryDir dir;
    workDir = &dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || !workDir->isValid())
        return 0;
    const QByteArrayView bytes = fuzz::bytesOf(data, size - 1);
    const QString name = QStringLiteral("input") + QLatin1String(endings[data[size - 1] % endingCount]);
    const QString path = workDir->filePath(name);
    {
        QFile f(path);
        fuzz::check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        fuzz::check(f.write(bytes.data(), bytes.size()) == bytes.size());
    }

    (void)PictureIntegrity::jpegIsComplete(bytes);
    (void)PictureIntegrity::gifFirstImageIsComplete(bytes);
    (void)PictureIntegrity::bmpPixelsArePresent(bytes);

    const platform::FileItem item(path);
    const QString tag = GetPictureFileType(item);
    using namespace PictureTypes;
    fuzz::check(tag.isEmpty() || tag == TagPDF || tag == TagJPEG || tag == TagPNG || tag == TagTIFF || tag == TagBMP
          || tag == TagGIF || tag == TagFileQT);

    platform::PictureBudget budget;
    if (const std::shared_ptr<PicList> list = LoadPicList(item, budget)) {
        for (int i = 0; i < list->Count(); ++i) {
            const QImage p = list->Get(i);
            fuzz::check(!p.isNull());
            fuzz::check(PictureLimits::fits(p.width(), p.height()));
            fuzz::check(p.format() == QImage::Format_RGB32 || p.format() == QImage::Format_ARGB32_Premultiplied);
        }
        fuzz::check(list->Get(list->Count()).isNull());
    }
    QFile::remove(path);
    return 0;
}
