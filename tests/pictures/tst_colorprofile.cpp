// Pictures carrying an ICC profile are shown in sRGB as LittleCMS's own tools convert them,
// CMYK and lookup-table profiles included; a profile LittleCMS refuses is left unused.

#include "pictures/readers/ColorProfile.h"
#include "pictures/readers/JpegDecoder.h"
#include "pictures/readers/PsdReader.h"
#include "pictures/readers/TiffDecoder.h"
#include "platform/PictureBudget.h"

#include "CmykJpeg.h"
#include "PictureFixtures.h"
#include "ReaderFixtures.h"
#include "PixelCheck.h"
#include "ReferenceTools.h"

#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <array>
#include <cmath>
#include <vector>

#include <lcms2.h>
#include <tiffio.h>

namespace {

// A printer's CMYK profile of lookup tables, as Ghostscript ships it.
const QString kCmykProfile = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// The inks (0 none, 255 full) of a photograph's kind of content: smooth shading with texture,
// black taken out of the three colours as a separation does.
std::array<int, 4> inksAt(int x, int y)
{
    const double r = 0.5 + 0.4 * std::sin(x / 9.0) * std::cos(y / 11.0);
    const double g = 0.5 + 0.35 * std::cos((x + y) / 13.0) + 0.1 * std::sin(x / 2.0);
    const double b = 0.45 + 0.4 * std::sin((x - 2 * y) / 17.0);
    const double k = std::min({1 - r, 1 - g, 1 - b}) * 0.8;
    auto ink = [k](double v) { return int(std::lround(std::clamp((1 - v - k) / (1 - k), 0.0, 1.0) * 255)); };
    return {ink(r), ink(g), ink(b), int(std::lround(k * 255))};
}

// A CMYK JPEG written by libjpeg with Adobe's marker (samples inverted) and the profile.
QByteArray cmykJpeg(const QByteArray& icc)
{
    return fixtures::adobeCmykJpeg(kWidth, kHeight, inksAt, 95, false, icc);
}

// A CMYK TIFF written by libtiff, in strips of 16 lines, with the profile.
QByteArray cmykTiff(const QByteArray& icc)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cmyk.tif"));
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tif)
        return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_SEPARATED));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    if (!icc.isEmpty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.constData());
    std::vector<uint8_t> row(size_t(kWidth) * 4);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            for (size_t c = 0; c < 4; ++c)
                row[size_t(x) * 4 + c] = uint8_t(inksAt(x, y)[c]);
        TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    TIFFClose(tif);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A CMYK Photoshop file, raw, the profile among its image resources; Photoshop stores inks
// inverted (255 is none).
QByteArray cmykPsd(const QByteArray& icc)
{
    fixtures::BEWriter w;
    w.tag("8BPS").u16(1).zeros(6).u16(4).u32(kHeight).u32(kWidth).u16(8).u16(4);
    w.u32(0);
    fixtures::BEWriter resource;
    resource.tag("8BIM").u16(0x040F).u16(0).u32(uint32_t(icc.size())).bytes(icc);
    resource.alignTo2();
    w.u32(uint32_t(resource.size())).bytes(resource.data());
    w.u32(0).u16(0);
    for (size_t c = 0; c < 4; ++c)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                w.u8(255 - inksAt(x, y)[c]);
    return w.data();
}

QImage readAs(const QString& kind, const QByteArray& file, QString* reason)
{
    if (kind == QLatin1String("JPEG"))
        return readers::JpegDecoder::read(file, PictureLimits::MaxBytes, reason);
    if (kind == QLatin1String("TIFF")) {
        const QList<QImage> pages = readers::TiffDecoder::read(file, PictureLimits::MaxTotalBytes, 1, reason);
        return pages.isEmpty() ? QImage() : pages.first();
    }
    platform::PictureBudget budget;
    const QImage image = readers::PsdReader::read(file, budget);
    *reason = budget.reason();
    return image;
}

} // namespace

class TestColorProfile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Against jpgicc on the JPEG and tificc on a TIFF of the same inks, both with perceptual
    // intent and black-point compensation, as we convert.
    void cmykMatchesLittleCmsTools_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("JPEG") << "JPEG";
        QTest::newRow("TIFF") << "TIFF";
        QTest::newRow("PSD") << "PSD";
    }
    void cmykMatchesLittleCmsTools()
    {
        QFETCH(QString, kind);
        QFile profileFile(kCmykProfile);
        REQUIRE_INSTALLED(profileFile.open(QIODevice::ReadOnly), "no CMYK profile");
        const QByteArray icc = profileFile.readAll();
        const bool jpeg = kind == QLatin1String("JPEG");
        REQUIRE_REFERENCE_TOOL(converter, jpeg ? "jpgicc" : "tificc");
        QTemporaryDir dir;
        const QString in = dir.filePath(jpeg ? QStringLiteral("in.jpg") : QStringLiteral("in.tif"));
        const QString out = dir.filePath(jpeg ? QStringLiteral("out.jpg") : QStringLiteral("out.tif"));
        QVERIFY(fixtures::writeFile(in, jpeg ? cmykJpeg(icc) : cmykTiff(icc)));
        const QStringList options = jpeg ? QStringList {QStringLiteral("-q100")} : QStringList {QStringLiteral("-w8")};
        const QString failure = fixtures::runTool(converter, QStringList {QStringLiteral("-t0"), QStringLiteral("-b")}
                                                               + options + QStringList {in, out});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QImage expected(out);
        QVERIFY(!expected.isNull());

        const QByteArray file = jpeg ? cmykJpeg(icc) : kind == QLatin1String("TIFF") ? cmykTiff(icc) : cmykPsd(icc);
        QString reason;
        const QImage image = readAs(kind, file, &reason);
        QVERIFY2(!image.isNull(), qPrintable(reason));
        QCOMPARE(image.size(), expected.size());
        const double difference = fixtures::meanDifferenceOnWhite(image, expected);
        QVERIFY2(difference <= 3.0, qPrintable(QStringLiteral("%1 apart on average").arg(difference)));
    }

    // A profile LittleCMS cannot read is left unused: the file reads as it reads without one.
    void aProfileLittleCmsRefusesIsIgnored_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("JPEG") << "JPEG";
        QTest::newRow("TIFF") << "TIFF";
        QTest::newRow("PSD") << "PSD";
    }
    void aProfileLittleCmsRefusesIsIgnored()
    {
        QFETCH(QString, kind);
        // A header that says CMYK, and nothing a profile needs after it.
        QByteArray broken(132, '\0');
        qToBigEndian(quint32(broken.size()), broken.data());
        broken.replace(12, 12, "prtrCMYKLab ");
        broken.replace(36, 4, "acsp");
        const readers::ColorProfile profile(broken, readers::ColorProfile::Layout::Cmyk8);
        QVERIFY(!profile.converts());
        QVERIFY2(profile.ignored().startsWith(QLatin1String("colour profile ignored: ")), qPrintable(profile.ignored()));
        const auto fileWith = [&kind](const QByteArray& icc) {
            return kind == QLatin1String("JPEG") ? cmykJpeg(icc) : kind == QLatin1String("TIFF") ? cmykTiff(icc) : cmykPsd(icc);
        };
        QString reason;
        const QImage untagged = readAs(kind, fileWith(QByteArray()), &reason);
        QVERIFY2(!untagged.isNull(), qPrintable(reason));
        const QImage read = readAs(kind, fileWith(broken), &reason);
        QVERIFY2(!read.isNull(), qPrintable(reason));
        QUORVELLE_COMPARE_PIXELS(read, untagged);
    }

    // A grey picture (kept as RGB) goes through a grey profile: linear grey is lighter in sRGB.
    void greyProfileConverts()
    {
        cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
        cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), linear);
        cmsFreeToneCurve(linear);
        cmsUInt32Number length = 0;
        cmsSaveProfileToMem(profile, nullptr, &length);
        QByteArray icc(qsizetype(length), '\0');
        cmsSaveProfileToMem(profile, icc.data(), &length);
        cmsCloseProfile(profile);

        QImage grey(3, 1, QImage::Format_RGB32);
        for (int x = 0; x < 3; ++x)
            grey.setPixel(x, 0, qRgb(x * 60, x * 60, x * 60));
        QCOMPARE(readers::ColorProfile::toSrgb(grey, icc), QString());
        // sRGB's curve: 60/255 of the light is 133/255 of the scale.
        const int expected[] = {0, 133, 182};
        for (int x = 0; x < 3; ++x) {
            const QRgb c = grey.pixel(x, 0);
            QVERIFY2(qAbs(qRed(c) - expected[x]) <= 2 && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c),
                     qPrintable(QString::number(c, 16)));
        }
    }

    // A profile of another colour space than the picture's is left unused, as viewers leave it.
    void aProfileOfAnotherSpaceIsUnused()
    {
        const readers::ColorProfile rgbOnInks(QColorSpace(QColorSpace::AdobeRgb).iccProfile(),
                                              readers::ColorProfile::Layout::Cmyk8);
        QVERIFY(!rgbOnInks.converts());
        QCOMPARE(rgbOnInks.ignored(), QStringLiteral("colour profile ignored: a profile of another colour space than the picture's"));
        QFile cmyk(kCmykProfile);
        if (!cmyk.open(QIODevice::ReadOnly))
            return;
        QImage picture(2, 1, QImage::Format_RGB32);
        picture.fill(qRgb(10, 200, 30));
        const QImage before = picture;
        QCOMPARE(readers::ColorProfile::toSrgb(picture, cmyk.readAll()), QString());
        QCOMPARE(picture, before);
    }
};

QTEST_GUILESS_MAIN(TestColorProfile)
#include "tst_colorprofile.moc"
