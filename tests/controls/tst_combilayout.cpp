/*
 * Checks CombiLayout as plain data, with no widgets: it places the caption S, the field E and the
 * arrows A, and sets Width and Height, from their rectangles and a margin. Dispose is checked from
 * fixed start rectangles for every caption code, with margin 1 or 0. AjusteHeight is checked from
 * rectangles stacked at the origin, and centre on its own, so each expected coordinate can be
 * traced by hand. Every Dispose row also checks that no child is resized.
 */
#include "controls/CombiLayout.h"

#include <QTest>

// Placement of caption (S), field (E) and arrows (A) for every caption and arrow position.
class TestCombiLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dispose_data()
    {
        QTest::addColumn<int>("leg");
        QTest::addColumn<int>("arrow");
        QTest::addColumn<int>("m");
        QTest::addColumn<QSize>("sSize");
        QTest::addColumn<QSize>("eSize");
        QTest::addColumn<QSize>("aSize");
        QTest::addColumn<QPoint>("s");
        QTest::addColumn<QPoint>("e");
        QTest::addColumn<QPoint>("a");
        QTest::addColumn<QSize>("size");

        // The wide caption (80) exceeds field plus arrows, 60 + 11 = 71, while the narrow one (50)
        // does not; the field, at 27, is taller than the arrows, at 23.
        const QSize wide(80, 21), narrow(50, 21), field(60, 27), arrows(11, 23);
        // Start positions are the design ones (caption 11,0; field 11,25; arrows 64,25; 100 x 50),
        // which show through wherever a code leaves a coordinate alone.
        QTest::newRow("caption left") << 1 << 0 << 1 << wide << field << arrows //
                                      << QPoint(2, 5) << QPoint(82, 2) << QPoint(142, 4) << QSize(160, 31);
        // With the caption beside the field (code 1), the arrow code has no effect, so this row
        // matches the previous one. The 27-high field gets top 2 and the others are centred on it:
        // the caption at 2 + (27 - 21) / 2 = 5 and the arrows at 2 + (27 - 23) / 2 = 4. The height
        // is 27 + 4 = 31.
        QTest::newRow("caption left, arrow code ignored")
            << 1 << 1 << 1 << wide << field << arrows //
            << QPoint(2, 5) << QPoint(82, 2) << QPoint(142, 4) << QSize(160, 31);
        QTest::newRow("caption right") << 2 << 0 << 1 << wide << field << arrows //
                                       << QPoint(82, 5) << QPoint(19, 2) << QPoint(5, 4) << QSize(165, 31);
        QTest::newRow("caption right, arrow code ignored")
            << 2 << 1 << 1 << wide << field << arrows //
            << QPoint(82, 5) << QPoint(19, 2) << QPoint(5, 4) << QSize(165, 31);
        // Margin 0 moves every child up and left by one compared with margin 1, and the size
        // shrinks from 165 x 31 to 163 x 29.
        QTest::newRow("caption right, margin 0")
            << 2 << 0 << 0 << wide << field << arrows //
            << QPoint(81, 4) << QPoint(18, 1) << QPoint(4, 3) << QSize(163, 29);

        // Caption above: the caption at top 2, the field below it at 2 + 21 = 23, and the arrows
        // centred on the field at 23 + (27 - 23) / 2 = 25; height 53.
        QTest::newRow("above, arrows right, wide")
            << 0 << 0 << 1 << wide << field << arrows //
            << QPoint(2, 2) << QPoint(5, 23) << QPoint(65, 25) << QSize(88, 53);
        QTest::newRow("above, arrows left, wide")
            << 0 << 1 << 1 << wide << field << arrows //
            << QPoint(2, 2) << QPoint(19, 23) << QPoint(5, 25) << QSize(88, 53);
        // A narrow caption is centred over the field and arrows at x 14, and the field starts at
        // the margin, x 2.
        QTest::newRow("above, arrows right, narrow")
            << 0 << 0 << 1 << narrow << field << arrows //
            << QPoint(14, 2) << QPoint(2, 23) << QPoint(62, 25) << QSize(85, 53);
        QTest::newRow("above, arrows left, narrow")
            << 0 << 1 << 1 << narrow << field << arrows //
            << QPoint(14, 2) << QPoint(19, 23) << QPoint(5, 25) << QSize(85, 53);
        // 74 is 60 + 11 + 3; a caption of exactly that width already gets the wide placement.
        QTest::newRow("above, caption exactly as wide as field and arrows counts as wide")
            << 0 << 0 << 1 << QSize(74, 21) << field << arrows //
            << QPoint(2, 2) << QPoint(2, 23) << QPoint(62, 25) << QSize(82, 53);
        // Arrow code 2 sets the tops from the caption and field heights but keeps the starting x
        // positions and the width of 100.
        QTest::newRow("above, unknown arrow code sets only the tops")
            << 0 << 2 << 1 << wide << field << arrows //
            << QPoint(11, 2) << QPoint(11, 23) << QPoint(64, 25) << QSize(100, 53);
        // With a 21-high field and 23-high arrows, the arrows take top 23 and the field is centred
        // on them at 23 + (23 - 21) / 2 = 24; height 49.
        QTest::newRow("above, taller arrows")
            << 0 << 0 << 1 << wide << QSize(60, 21) << arrows //
            << QPoint(2, 2) << QPoint(5, 24) << QPoint(65, 23) << QSize(88, 49);
        QTest::newRow("above, equal field and arrows: arrows take the field's top")
            << 0 << 0 << 1 << wide << QSize(60, 23) << arrows //
            << QPoint(2, 2) << QPoint(5, 23) << QPoint(65, 23) << QSize(88, 49);
        // With the field at 24 and the arrows at 23, the arrows sit at 23 + (24 - 23) / 2 = 23,
        // the half pixel dropped.
        QTest::newRow("above, odd height difference truncates the half")
            << 0 << 0 << 1 << wide << QSize(60, 24) << arrows //
            << QPoint(2, 2) << QPoint(5, 23) << QPoint(65, 23) << QSize(88, 50);

        // Caption below: the field and arrows form the first row at tops 2 and 4, and the caption
        // sits under the 27-high field at 2 + 27 = 29.
        QTest::newRow("below, arrows right, wide")
            << 3 << 0 << 1 << wide << field << arrows //
            << QPoint(2, 29) << QPoint(5, 2) << QPoint(65, 4) << QSize(88, 53);
        QTest::newRow("below, arrows left, wide")
            << 3 << 1 << 1 << wide << field << arrows //
            << QPoint(2, 29) << QPoint(19, 2) << QPoint(5, 4) << QSize(88, 53);
        QTest::newRow("below, arrows right, narrow")
            << 3 << 0 << 1 << narrow << field << arrows //
            << QPoint(14, 29) << QPoint(2, 2) << QPoint(62, 4) << QSize(85, 53);
        QTest::newRow("below, arrows left, narrow")
            << 3 << 1 << 1 << narrow << field << arrows //
            << QPoint(14, 29) << QPoint(19, 2) << QPoint(5, 4) << QSize(85, 53);
        QTest::newRow("below, taller arrows")
            << 3 << 0 << 1 << wide << QSize(60, 21) << arrows //
            << QPoint(2, 25) << QPoint(5, 3) << QPoint(65, 2) << QSize(88, 49);
        QTest::newRow("below, unknown arrow code sets only the tops")
            << 3 << 7 << 1 << wide << field << arrows //
            << QPoint(11, 29) << QPoint(11, 2) << QPoint(64, 4) << QSize(100, 53);

        // Caption codes outside 0 to 3 leave every rectangle and the 100 x 50 size as they were
        // set.
        QTest::newRow("unknown caption code changes nothing")
            << 5 << 0 << 1 << wide << field << arrows //
            << QPoint(11, 0) << QPoint(11, 25) << QPoint(64, 25) << QSize(100, 50);
        QTest::newRow("negative caption code changes nothing")
            << -1 << 1 << 1 << wide << field << arrows //
            << QPoint(11, 0) << QPoint(11, 25) << QPoint(64, 25) << QSize(100, 50);
    }
    void dispose()
    {
        QFETCH(int, leg);
        QFETCH(int, arrow);
        QFETCH(int, m);
        QFETCH(QSize, sSize);
        QFETCH(QSize, eSize);
        QFETCH(QSize, aSize);
        QFETCH(QPoint, s);
        QFETCH(QPoint, e);
        QFETCH(QPoint, a);
        QFETCH(QSize, size);

        // Starts from the design positions with the row's sizes, so any coordinate a code does not
        // set shows through unchanged.
        CombiLayout l;
        l.S = QRect(QPoint(11, 0), sSize);
        l.E = QRect(QPoint(11, 25), eSize);
        l.A = QRect(QPoint(64, 25), aSize);
        l.Width = 100;
        l.Height = 50;
        l.Dispose(leg, arrow, m);

        QCOMPARE(l.S.topLeft(), s);
        QCOMPARE(l.E.topLeft(), e);
        QCOMPARE(l.A.topLeft(), a);
        QCOMPARE(QSize(l.Width, l.Height), size);
        QVERIFY2(l.S.size() == sSize && l.E.size() == eSize && l.A.size() == aSize,
                 "the arrangement must never resize a child");
    }

    void ajusteHeight_data()
    {
        QTest::addColumn<QSize>("sSize");
        QTest::addColumn<QSize>("eSize");
        QTest::addColumn<QSize>("aSize");
        QTest::addColumn<int>("sTop");
        QTest::addColumn<int>("eTop");
        QTest::addColumn<int>("aTop");
        QTest::addColumn<int>("height");

        // The 27-high field is tallest, at top 2; the caption (21) sits at 2 + 6 / 2 = 5 and the
        // arrows (23) at 2 + 4 / 2 = 4; the height is 27 + 4.
        QTest::newRow("field tallest")
            << QSize(80, 21) << QSize(60, 27) << QSize(11, 23) << 5 << 2 << 4 << 31;
        QTest::newRow("all equal: caption counts as tallest")
            << QSize(80, 23) << QSize(60, 23) << QSize(11, 23) << 2 << 2 << 2 << 27;
        // The 30-high caption is tallest: the field sits at 2 + 3 / 2 = 3 and the arrows at 2 + 7
        // / 2 = 5, each half truncated.
        QTest::newRow("caption tallest, halves truncated")
            << QSize(80, 30) << QSize(60, 27) << QSize(11, 23) << 2 << 3 << 5 << 34;
        QTest::newRow("arrows tallest")
            << QSize(80, 21) << QSize(60, 27) << QSize(11, 30) << 6 << 3 << 2 << 34;
        // Field and arrows are both 25 high and both take top 2, so the caption is centred on them
        // at 4.
        QTest::newRow("field and arrows tie: field wins")
            << QSize(80, 21) << QSize(60, 25) << QSize(11, 25) << 4 << 2 << 2 << 29;
    }
    void ajusteHeight()
    {
        QFETCH(QSize, sSize);
        QFETCH(QSize, eSize);
        QFETCH(QSize, aSize);
        QFETCH(int, sTop);
        QFETCH(int, eTop);
        QFETCH(int, aTop);
        QFETCH(int, height);

        CombiLayout l;
        l.S = QRect(QPoint(0, 0), sSize);
        l.E = QRect(QPoint(0, 0), eSize);
        l.A = QRect(QPoint(0, 0), aSize);
        // Margin 1 puts the tallest child at top 2 and makes the height that child's height plus
        // 4.
        l.AjusteHeight(1);
        QCOMPARE(l.S.top(), sTop);
        QCOMPARE(l.E.top(), eTop);
        QCOMPARE(l.A.top(), aTop);
        QCOMPARE(l.Height, height);
    }

    void centreTruncatesHalves()
    {
        QCOMPARE(CombiLayout::centre(2, 4), 4);
        // An odd second argument gives the same result as the even one below it, because the half
        // is truncated.
        QCOMPARE(CombiLayout::centre(2, 5), 4);
        QCOMPARE(CombiLayout::centre(0, 1), 0);
    }
};

// The layout arithmetic runs without any QApplication.
QTEST_APPLESS_MAIN(TestCombiLayout)
#include "tst_combilayout.moc"
