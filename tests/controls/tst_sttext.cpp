/*
 * Checks STText, a widget that wraps a label ST and sizes itself to the label's text plus its
 * margin, and TFont, a font descriptor that STText can take. The expected size is measured
 * independently by measured, so any change to the sizing rule shows up as a mismatch. Style
 * setters change the font at once, but the size changes only at the next SetText.
 */
#include "controls/STText.h"
#include "controls/TFont.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QTest>
#include <cmath>

namespace {
// Height from QFontMetrics; width from the fractional advance, plus 0.3 times the height when
// bold, rounded up. For a 20-pixel line height, bold adds 6 pixels.
QSize measured(const QFont& f, const QString& s)
{
    const int h = QFontMetrics(f).height();
    double w = QFontMetricsF(f).horizontalAdvance(s);
    if (f.bold())
        w += 0.3 * h;
    return {static_cast<int>(std::ceil(w)), h};
}
} // namespace

// The self-sizing caption and the font descriptor.
class TestSTText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensWithItsStyleAndDesignSize()
    {
        STText t;
        QCOMPARE(t.margin(), 0);
        // Before any SetText the widget is 147 x 20 around a 135 x 20 label, with no margin.
        QCOMPARE(t.size(), QSize(147, 20));
        QCOMPARE(t.ST()->geometry(), QRect(0, 0, 135, 20));
        QCOMPARE(t.ST()->font().pointSize(), 12);
        QCOMPARE(t.ST()->font().family(), QApplication::font().family());
        QVERIFY(!t.ST()->font().bold());
        QCOMPARE(t.ST()->palette().color(QPalette::WindowText), QColor(Qt::black));
        QVERIFY(t.ST()->text().isEmpty());
    }

    void setTextFitsTheText()
    {
        STText t;
        const QString s = QStringLiteral("Difficulté du jeu");
        t.SetText(s);
        const QSize expected = measured(t.ST()->font(), s);
        QCOMPARE(t.ST()->geometry(), QRect(QPoint(0, 0), expected));
        QCOMPARE(t.size(), expected);
    }

    void emptyTextKeepsTheHeight()
    {
        STText t;
        t.SetText(QStringLiteral("Page"));
        const int h = t.ST()->height();
        // Empty text gives width 0 but keeps the previous line height.
        t.SetText(QString());
        QCOMPARE(t.ST()->width(), 0);
        QCOMPARE(t.ST()->height(), h);
        QCOMPARE(t.size(), QSize(0, h));
    }

    void boldShowsOnlyAtTheNextSetText()
    {
        STText t;
        const QString s = QStringLiteral("Niveau");
        t.SetText(s);
        const QSize plain = t.size();
        // Bold alone resizes nothing; the next SetText measures with the bold allowance.
        t.SetTextBold(true);
        QCOMPARE(t.size(), plain);
        t.SetText(s);
        QCOMPARE(t.size(), measured(t.ST()->font(), s));
        QVERIFY2(t.width() > plain.width(), "bold text gets an allowance of 0.3 x its height");
    }

    void reSetTextDoesNotResize()
    {
        STText t;
        t.SetText(QStringLiteral("a"));
        const QSize before = t.size();
        // ReSetText swaps the text without measuring it again.
        t.ReSetText(QStringLiteral("a much longer caption"));
        QCOMPARE(t.ST()->text(), QStringLiteral("a much longer caption"));
        QCOMPARE(t.size(), before);
    }

    void marginSurroundsTheLabel()
    {
        STText t;
        // A margin of 4 offsets the label by 4 and adds 8 to each dimension.
        t.SetTextMargin(4);
        t.SetText(QStringLiteral("Page"));
        QCOMPARE(t.ST()->pos(), QPoint(4, 4));
        QCOMPARE(t.size(), t.ST()->size() + QSize(8, 8));
    }

    void fontDescriptorAfterInit()
    {
        STText t;
        t.SetTextSize(30);
        t.SetTextBold(true);
        t.SetText(QStringLiteral("Page"));
        const QSize before = t.size();
        TFont f;
        QVERIFY(f.Name.isEmpty());
        f.Bold = true;
        // Init resets the descriptor: name System, no styles, size 0, and it clears the Bold set
        // just before.
        f.Init();
        QCOMPARE(f.Name, QStringLiteral("System"));
        QVERIFY(!f.Bold && !f.Italic && !f.UnderLine && f.Size == 0);
        // Size 0 gives the application font's size, and SetTextFont does not measure again.
        t.SetTextFont(f);
        QCOMPARE(t.ST()->font().pointSizeF(), QApplication::font().pointSizeF());
        QVERIFY(!t.ST()->font().bold());
        QCOMPARE(t.ST()->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(t.size(), before);
    }

    void setTextWithDescriptorStylesThenMeasures()
    {
        STText t;
        TFont f;
        f.Init();
        f.Size = 20;
        f.Italic = true;
        f.Colour = QColor(QRgb(0x336699));
        // The descriptor is applied before measuring, so the size matches the 20-point italic
        // font.
        t.SetText(QStringLiteral("Seite"), f);
        QCOMPARE(t.ST()->font().pointSize(), 20);
        QVERIFY(t.ST()->font().italic());
        QCOMPARE(t.ST()->palette().color(QPalette::WindowText), QColor(QRgb(0x336699)));
        QCOMPARE(t.size(), measured(t.ST()->font(), QStringLiteral("Seite")));
    }
};

QTEST_MAIN(TestSTText)
#include "tst_sttext.moc"
