/*
 * Unit tests for PicList, a list of pictures that carries a type tag. Each slot builds a list
 * through Add or addPictureAndMask and then checks it only through Count, Get and the width and
 * height extremes. The slots cover these rules: null images are never stored, and Get outside the
 * range returns a null image. An empty list reports zero for every extreme. Merging a picture with
 * a mask gives a premultiplied ARGB image of the picture's size, in which white mask pixels become
 * transparent and black ones opaque.
 */
#include "pictures/PicList.h"

#include <QTest>

// The list of pictures read from one file.
class TestPicList : public QObject {
    Q_OBJECT

private:
    // Builds an opaque RGB32 image of a single colour, so a test can tell entries apart by their
    // size or by one pixel.
    static QImage solid(int w, int h, QRgb colour)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

private Q_SLOTS:
    void newListIsEmptyWithItsTag()
    {
        PicList list(QStringLiteral("PDF"));
        QCOMPARE(list.type, QStringLiteral("PDF"));
        QCOMPARE(list.Count(), 0);
        // Reading past the end of an empty list gives a null image rather than failing.
        QVERIFY(list.Get(0).isNull());
        // Constructor can be called again on an existing list and replaces its tag.
        list.Constructor(QStringLiteral("GIF"));
        QCOMPARE(list.type, QStringLiteral("GIF"));
    }

    void addKeepsOrderAndIgnoresNull()
    {
        PicList list;
        list.Add(solid(2, 3, qRgb(255, 0, 0)));
        // The null image is skipped, so the blue picture lands at index 1 and Count is 2, not 3.
        list.Add(QImage());
        list.Add(solid(4, 5, qRgb(0, 0, 255)));
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list.Get(0).size(), QSize(2, 3));
        QCOMPARE(list.Get(1).pixel(0, 0), qRgb(0, 0, 255));
    }

    void getOutsideTheListGivesNull_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("-1") << -1;
        // Two pictures are added below, so index 2 equals Count: the first position past the end.
        QTest::newRow("Count") << 2;
        QTest::newRow("far") << 1000000;
        // The lowest int is included so that negative indices are checked at the far end of the
        // range as well as at -1.
        QTest::newRow("most negative") << std::numeric_limits<int>::min();
    }

    void getOutsideTheListGivesNull()
    {
        QFETCH(int, index);
        PicList list;
        list.Add(solid(1, 1, qRgb(1, 2, 3)));
        list.Add(solid(1, 1, qRgb(1, 2, 3)));
        QVERIFY(list.Get(index).isNull());
    }

    void extremesOfAnEmptyListAreZero()
    {
        // A const list, so every extreme must be callable on a const object.
        const PicList list;
        QCOMPARE(list.MaxWidth(), 0);
        QCOMPARE(list.MaxHeight(), 0);
        QCOMPARE(list.MinWidth(), 0);
        QCOMPARE(list.MinHeight(), 0);
    }

    void extremesOfTwoPictures()
    {
        PicList list;
        list.Add(solid(10, 20, qRgb(0, 0, 0)));
        list.Add(solid(30, 5, qRgb(0, 0, 0)));
        // Each extreme is taken per axis across the whole list: the widest picture (30 x 5) gives
        // MaxWidth, and the tallest (10 x 20) gives MaxHeight.
        QCOMPARE(list.MaxWidth(), 30);
        QCOMPARE(list.MaxHeight(), 20);
        QCOMPARE(list.MinWidth(), 10);
        QCOMPARE(list.MinHeight(), 5);
    }

    void pictureAndMaskNeedBoth()
    {
        PicList list;
        // A null picture with a valid mask adds nothing, and neither does a valid picture with a
        // null mask, so Count stays 0.
        list.addPictureAndMask(QImage(), solid(2, 2, qRgb(0, 0, 0)));
        list.addPictureAndMask(solid(2, 2, qRgb(0, 0, 0)), QImage());
        QCOMPARE(list.Count(), 0);
    }

    void maskWhiteIsTransparentBlackOpaque()
    {
        QImage mask(4, 2, QImage::Format_RGB32);
        mask.fill(Qt::black);
        for (int y = 0; y < 2; ++y) {
            mask.setPixel(0, y, qRgb(255, 255, 255));
            // Column 0 is white, column 1 is grey 128, and columns 2 and 3 stay black.
            mask.setPixel(1, y, qRgb(128, 128, 128));
        }
        PicList list;
        list.addPictureAndMask(solid(4, 2, qRgb(200, 40, 10)), mask);
        QCOMPARE(list.Count(), 1);
        const QImage p = list.Get(0);
        // The merged picture is converted to premultiplied ARGB, whatever format the inputs had.
        QCOMPARE(p.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(p.size(), QSize(4, 2));
        // A white mask pixel gives alpha 0.
        QCOMPARE(qAlpha(p.pixel(0, 1)), 0);
        // Alpha is 255 minus the mask's level, so grey 128 gives 127.
        QCOMPARE(qAlpha(p.pixel(1, 0)), 127);
        // Under black the pixel stays fully opaque with its colour unchanged; qRgb carries alpha
        // 255, so this comparison checks the alpha as well.
        QCOMPARE(p.pixel(3, 1), qRgb(200, 40, 10));
    }

    // The new picture has the picture's size; the mask is drawn unscaled at 0,0 and what it
    // does not cover stays opaque.
    void smallerMaskLeavesTheRestOpaque()
    {
        QImage mask(2, 2, QImage::Format_RGB32);
        mask.fill(Qt::white);
        PicList list;
        list.addPictureAndMask(solid(5, 4, qRgb(0, 90, 0)), mask);
        const QImage p = list.Get(0);
        QCOMPARE(p.size(), QSize(5, 4));
        // Pixel (1, 1) lies under the 2 x 2 white mask, so it is transparent.
        QCOMPARE(qAlpha(p.pixel(1, 1)), 0);
        // Column 2 is outside the mask's two columns, so it stays opaque.
        QCOMPARE(qAlpha(p.pixel(2, 1)), 255);
        QCOMPARE(qAlpha(p.pixel(0, 2)), 255);
        QCOMPARE(p.pixel(4, 3), qRgb(0, 90, 0));
    }

    void largerMaskIsClipped()
    {
        QImage mask(8, 8, QImage::Format_RGB32);
        mask.fill(Qt::black);
        mask.setPixel(1, 0, qRgb(255, 255, 255));
        PicList list;
        list.addPictureAndMask(solid(2, 1, qRgb(1, 2, 3)), mask);
        const QImage p = list.Get(0);
        QCOMPARE(p.size(), QSize(2, 1));
        // Only the mask's top-left 2 x 1 corner lands on the picture. The black at (0, 0) keeps
        // that pixel opaque, and the white at (1, 0) clears the other one.
        QCOMPARE(qAlpha(p.pixel(0, 0)), 255);
        QCOMPARE(qAlpha(p.pixel(1, 0)), 0);
    }
};

// Generates a main that runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TestPicList)
#include "tst_piclist.moc"
