#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QTest>

namespace fixtures {

// Where failed pixel checks leave their pictures: QUORVELLE_TEST_OUTPUT, or the build tree's
// test-output folder, then the test program's name.
QString pictureOutputDir();

// Saves both pictures as PNG in pictureOutputDir (named after the test function, its data row and
// `what`) and says where.
QString keepPictures(const QImage& actual, const QImage& expected, const QString& what = QString());

// Empty when the pictures have the same size and pixels (compared as ARGB32, or premultiplied,
// where a clear pixel's colour does not count); otherwise how many differ and the first, with both
// pictures kept.
QString pixelMismatch(const QImage& actual, const QImage& expected, bool premultiplied = false);

// The mean absolute difference (0-255) of each channel, alpha, red, green and blue, of two
// pictures of one size, compared premultiplied (a clear pixel's colour does not count); empty
// when the sizes differ.
QList<double> channelMeans(const QImage& actual, const QImage& expected);

// Empty when the pictures have one size and every channel's mean difference is within
// `tolerance`; otherwise the means, with both pictures kept.
QString meanMismatch(const QImage& actual, const QImage& expected, double tolerance);

} // namespace fixtures

// Fails the test unless each channel of the pictures agrees within `tolerance` on average; on
// failure both are kept as PNG.
#define QUORVELLE_COMPARE_MEANS(actual, expected, tolerance)                                      \
    do {                                                                                          \
        const QString mismatch_ = fixtures::meanMismatch((actual), (expected), (tolerance));      \
        QVERIFY2(mismatch_.isEmpty(), qPrintable(mismatch_));                                     \
    } while (false)

// Fails the test unless the pictures agree pixel for pixel; on failure both are kept as PNG.
#define QUORVELLE_COMPARE_PIXELS(actual, expected)                                                \
    do {                                                                                          \
        const QString mismatch_ = fixtures::pixelMismatch((actual), (expected));                  \
        QVERIFY2(mismatch_.isEmpty(), qPrintable(mismatch_));                                     \
    } while (false)

// The same, comparing premultiplied pixels.
#define QUORVELLE_COMPARE_PREMULTIPLIED(actual, expected)                                         \
    do {                                                                                          \
        const QString mismatch_ = fixtures::pixelMismatch((actual), (expected), true);            \
        QVERIFY2(mismatch_.isEmpty(), qPrintable(mismatch_));                                     \
    } while (false)

// Fails the test unless `ok` holds; on failure says `note` and keeps both pictures as PNG.
#define QUORVELLE_VERIFY_PICTURE(ok, actual, expected, note)                                      \
    do {                                                                                          \
        if (!(ok))                                                                                \
            QFAIL(qPrintable(QString(note) + QLatin1Char(' ') + fixtures::keepPictures((actual), (expected)))); \
    } while (false)
