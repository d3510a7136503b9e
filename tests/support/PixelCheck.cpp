/*
 * Checks test pictures against expected ones: pixelMismatch compares pixel for pixel, and
 * meanMismatch compares the per-channel averages that channelMeans computes. Both return an empty
 * string on a match. Otherwise they return a description followed by the note from keepPictures,
 * which saves both pictures in pictureOutputDir. The saved files are named after QTest's current
 * function, its data tag and an optional label.
 */
#include "PixelCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

namespace fixtures {

namespace {

// Turns every character other than a letter, digit, '-' or '_' into '_', so a data tag such as "a
// b/c" becomes "a_b_c" and cannot reach another folder.
QString fileSafe(QString s)
{
    for (QChar& c : s)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    return s;
}

} // namespace

QString pictureOutputDir()
{
    // The environment variable wins over the build-time folder, and each test program gets its own
    // subfolder named after its executable.
    QString root = qEnvironmentVariable("QUORVELLE_TEST_OUTPUT");
    if (root.isEmpty())
        root = QStringLiteral(QUORVELLE_TEST_OUTPUT_DIR);
    return QDir(root).filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

QString keepPictures(const QImage& actual, const QImage& expected, const QString& what)
{
    const QDir dir(pictureOutputDir());
    if (!dir.mkpath(QStringLiteral(".")))
        return QStringLiteral("(the pictures could not be kept: %1 cannot be made)").arg(dir.path());
    QString stem = QString::fromLatin1(QTest::currentTestFunction());
    if (const char* tag = QTest::currentDataTag(); tag && *tag)
        stem += QLatin1Char('-') + QString::fromUtf8(tag);
    if (!what.isEmpty())
        stem += QLatin1Char('-') + what;
    stem = fileSafe(stem);
    // A function that checks several pictures keeps each failure apart.
    QString actualPath, expectedPath;
    // Tries "stem", then "stem-1", "stem-2" and so on until neither file of the pair exists, so
    // earlier failures from the same function stay on disk.
    for (int n = 0;; ++n) {
        const QString suffix = n ? QStringLiteral("-%1").arg(n) : QString();
        actualPath = dir.filePath(stem + suffix + QStringLiteral("-actual.png"));
        expectedPath = dir.filePath(stem + suffix + QStringLiteral("-expected.png"));
        if (!QFileInfo::exists(actualPath) && !QFileInfo::exists(expectedPath))
            break;
    }
    // The '&' rather than '&&' makes the expected picture save even when the actual one fails.
    const bool saved = actual.save(actualPath, "PNG") & expected.save(expectedPath, "PNG");
    return saved ? QStringLiteral("(kept as %1 and %2)").arg(actualPath, expectedPath)
                 : QStringLiteral("(the pictures could not be saved in %1)").arg(dir.path());
}

QString pixelMismatch(const QImage& actual, const QImage& expected, bool premultiplied)
{
    QString difference;
    // Differing sizes are reported without comparing pixels, e.g. "10 x 8 instead of 10 x 10".
    if (actual.size() != expected.size()) {
        difference = QStringLiteral("%1 x %2 instead of %3 x %4")
                         .arg(actual.width()).arg(actual.height()).arg(expected.width()).arg(expected.height());
    } else {
        // Premultiplied, every fully transparent pixel becomes 00000000, so its colour cannot
        // count as a difference.
        const QImage::Format format = premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
        const QImage a = actual.convertToFormat(format);
        const QImage e = expected.convertToFormat(format);
        qint64 count = 0;
        for (int y = 0; y < a.height(); ++y) {
            const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* pe = reinterpret_cast<const QRgb*>(e.constScanLine(y));
            for (int x = 0; x < a.width(); ++x) {
                // Every difference is counted, but only the first one's text is kept, with both
                // pixels as eight hex digits.
                if (pa[x] != pe[x] && count++ == 0)
                    difference = QStringLiteral("at (%1, %2): %3 instead of %4")
                                     .arg(x).arg(y).arg(pa[x], 8, 16, QLatin1Char('0')).arg(pe[x], 8, 16, QLatin1Char('0'));
            }
        }
        // With three differing pixels this reads "3 pixels differ, the first at (x, y): … instead
        // of …".
        if (count)
            difference = QStringLiteral("%1 pixels differ, the first %2").arg(count).arg(difference);
    }
    return difference.isEmpty() ? difference : difference + QLatin1Char(' ') + keepPictures(actual, expected);
}

QList<double> channelMeans(const QImage& actual, const QImage& expected)
{
    // Refusing a null picture means the pixel count below is never zero.
    if (actual.size() != expected.size() || actual.isNull())
        return {};
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage e = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sums[4] = {};
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pe = reinterpret_cast<const QRgb*>(e.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // The channel order is alpha, red, green, blue, as meanMismatch prints it.
            sums[0] += std::abs(qAlpha(pa[x]) - qAlpha(pe[x]));
            sums[1] += std::abs(qRed(pa[x]) - qRed(pe[x]));
            sums[2] += std::abs(qGreen(pa[x]) - qGreen(pe[x]));
            sums[3] += std::abs(qBlue(pa[x]) - qBlue(pe[x]));
        }
    }
    const double pixels = double(a.width()) * a.height();
    // For example, in a 2 x 2 picture where one pixel's red differs by 10, the red mean is 2.5.
    return {sums[0] / pixels, sums[1] / pixels, sums[2] / pixels, sums[3] / pixels};
}

QString meanMismatch(const QImage& actual, const QImage& expected, double tolerance)
{
    const QList<double> means = channelMeans(actual, expected);
    QString difference;
    // Empty means can only come from differing sizes or null pictures, so they are reported as
    // sizes.
    if (means.isEmpty())
        difference = QStringLiteral("%1 x %2 instead of %3 x %4")
                         .arg(actual.width()).arg(actual.height()).arg(expected.width()).arg(expected.height());
    else if (std::any_of(means.begin(), means.end(), [tolerance](double m) { return m > tolerance; }))
        difference = QStringLiteral("mean differences (alpha, red, green, blue) %1, %2, %3, %4 beyond %5")
                         .arg(means[0], 0, 'f', 2).arg(means[1], 0, 'f', 2).arg(means[2], 0, 'f', 2)
                         .arg(means[3], 0, 'f', 2).arg(tolerance);
    return difference.isEmpty() ? difference : difference + QLatin1Char(' ') + keepPictures(actual, expected);
}

} // namespace fixtures
