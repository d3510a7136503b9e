/*
 * Drives TVignette, the score thumbnail, through the GameGlobals it reads. Each test sets the
 * language, sizes and position there, builds a fresh thumbnail with flat test icons, and checks
 * its texts, geometry, progress bar and pixels. Board tests also show the main window over a
 * gradient picture and read the canvas's damage log to see which part a new score repaints. A
 * later vignette() call replaces the thumbnail that an earlier call returned.
 */
#include "board/BoardCanvas.h"
#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/TVignette.h"
#include "common/UILanguage.h"

#include "BoardFixtures.h"

#include <QFontMetricsF>
#include <QTest>

// The score thumbnail: its lines, geometry, bar and place on the board.
class TestVignette : public QObject {
    Q_OBJECT

private:
    // A single-colour 128 x 128 icon, so one pixel's colour tells which of the two icons was
    // drawn.
    static QImage flat(const QColor& c)
    {
        QImage img(128, 128, QImage::Format_RGB32);
        img.fill(c);
        return img;
    }

    // Builds the thumbnail in the order the tests rely on. Langage is set before SetImageTexts, so
    // the texts follow the chosen language. The size and position globals are set before
    // construction and Create. The reference points at the object held by GameGlobals::MyVignette,
    // so a second call puts a new object there; tests therefore keep only plain values or copies
    // from the first call.
    TVignette& vignette(int language, int icon = 64, int text = 14)
    {
        Langage = language;
        SetImageTexts(MW::instanceIfExists());
        GameGlobals::VignetteIconHeight = icon;
        GameGlobals::VignetteTextSize = text;
        GameGlobals::VignetteX = 20;
        GameGlobals::VignetteY = 30;
        GameGlobals::MyVignette = std::make_shared<TVignette>(MW::instanceIfExists());
        // The blue image is the ordinary icon and the yellow one the all-found icon, as the icon
        // tests read them back.
        GameGlobals::MyVignette->setIcons(flat(QColor(0, 0, 250)), flat(QColor(250, 250, 0)));
        GameGlobals::MyVignette->Create();
        return *GameGlobals::MyVignette;
    }

    // Shows the main window at 800 x 600 over a 400 x 300 gradient picture and runs DoResize. This
    // gives the canvas a backdrop to compare against and a damage log to read.
    MW* board()
    {
        MW* mw = MW::instance();
        mw->setBoardPicture(BoardFixtures::gradientBoard(400, 300));
        mw->resize(800, 600);
        mw->DoResize();
        return mw;
    }

private Q_SLOTS:
    // Each test starts from a reset game and ends with the board closed, so sizes and scores from
    // one test don't reach the next.
    void init() { BoardFixtures::resetGame(); }
    void cleanup() { BoardFixtures::closeBoard(); }

    // Language index 0 is English, 1 French and 2 German. The first line is empty at 0 found,
    // singular at 1 and plural above that. The second line counts what remains, for example 18 - 2
    // = 16, and becomes the congratulation once found equals total, 0 of 0 included.
    void scoreLines_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("English 0/18") << 0 << 0 << 18 << "" << "There are still 18 to discover !";
        QTest::newRow("English 1/18") << 0 << 1 << 18 << "Well ! you have discovered 1 picture."
                                      << "There are still 17 to discover !";
        QTest::newRow("English 2/18") << 0 << 2 << 18 << "Well ! you have discovered 2 pictures."
                                      << "There are still 16 to discover !";
        QTest::newRow("English 18/18") << 0 << 18 << 18 << "Well ! you have discovered 18 pictures."
                                       << "Congratulations, you've discovered all pictures !";
        QTest::newRow("French 0/18") << 1 << 0 << 18 << "" << "Il en reste encore 18 à découvrir !";
        QTest::newRow("French 1/18") << 1 << 1 << 18 << "Bien ! vous avez découvert 1 image."
                                     << "Il en reste encore 17 à découvrir !";
        QTest::newRow("French 2/18") << 1 << 2 << 18 << "Bien ! vous avez découvert 2 images."
                                     << "Il en reste encore 16 à découvrir !";
        QTest::newRow("French 18/18") << 1 << 18 << 18 << "Bien ! vous avez découvert 18 images."
                                      << "Bravo, vous avez découvert toutes les images !";
        QTest::newRow("German 0/18") << 2 << 0 << 18 << "" << "Es gibt immer noch 18 zu entdecken !";
        QTest::newRow("German 1/18") << 2 << 1 << 18 << "Na, haben Sie entdeckt, 1 Bild."
                                     << "Es gibt immer noch 17 zu entdecken !";
        QTest::newRow("German 2/18") << 2 << 2 << 18 << "Na, haben Sie entdeckt, 2 Bilder."
                                     << "Es gibt immer noch 16 zu entdecken !";
        QTest::newRow("German 18/18") << 2 << 18 << 18 << "Na, haben Sie entdeckt, 18 Bilder."
                                      << "Herzlichen Glückwunsch, Sie haben alle Bilder entdeckt !";
        QTest::newRow("nothing to find") << 0 << 0 << 0 << ""
                                         << "Congratulations, you've discovered all pictures !";
    }

    void scoreLines()
    {
        QFETCH(int, language);
        QFETCH(int, found);
        QFETCH(int, total);
        Langage = language;
        SetImageTexts(MW::instanceIfExists());
        // firstLine's second argument is the language index, not the total.
        QTEST(TVignette::firstLine(found, language), "first");
        QTEST(TVignette::secondLine(found, total), "second");
    }

    void anotherLanguageIndexLeavesTheCountWithoutEnding()
    {
        Langage = 0;
        SetImageTexts(MW::instanceIfExists());
        // With index 9, outside 0..2, the plural count of 3 gets no ending, while the singular
        // line for 1 stays whole.
        QCOMPARE(TVignette::firstLine(3, 9), QStringLiteral("Well ! you have discovered 3"));
        QCOMPARE(TVignette::firstLine(1, 9), QStringLiteral("Well ! you have discovered 1 picture."));
    }

    void geometryFollowsTheIconAndTheTexts_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("icon");
        QTest::newRow("English 64") << 0 << 64;
        QTest::newRow("German 128") << 2 << 128;
        QTest::newRow("French 96") << 1 << 96;
    }

    void geometryFollowsTheIconAndTheTexts()
    {
        QFETCH(int, language);
        QFETCH(int, icon);
        TVignette& v = vignette(language, icon, 18);
        QCOMPARE(v.IconHeight, icon);
        // With icon 64 the box is 64 + 54 = 118 high. The texts start at x = 20 margin + 64 icon +
        // 10 gap = 94, which is icon + 30.
        QCOMPARE(v.Height, icon + 54);
        QCOMPARE(v.XStart, icon + 30);
        QCOMPARE(v.Pict.size(), QSize(v.Width, v.Height));
        const QFontMetricsF fm(v.font());
        const int all = int(fm.horizontalAdvance(GameGlobals::StrAllDiscovered));
        // The width must fit both margins, the icon and the gap, plus the all-discovered line
        // measured with the thumbnail's own font in the chosen language.
        QVERIFY2(v.Width >= 20 + icon + 10 + all + 20, qPrintable(QString::number(v.Width)));
        QCOMPARE(v.VignettePosX, 20);
        QCOMPARE(v.VignettePosY, 30);
        // Rounded corners: the box's corner pixel is transparent, its middle opaque.
        QCOMPARE(qAlpha(v.picture().pixel(0, 0)), 0);
        QCOMPARE(qAlpha(v.picture().pixel(v.Width / 2, v.Height / 2)), 255);
    }

    void germanIsAtLeastAsWideAsEnglish()
    {
        const int english = vignette(0, 64, 18).Width;
        const int german = vignette(2, 64, 18).Width;
        QVERIFY2(german >= english, qPrintable(QStringLiteral("%1 < %2").arg(german).arg(english)));
        // English alone must leave more than 100 pixels of text beyond the 20 + 64 + 10 + 20 = 114
        // pixels of margins, icon and gap. This makes the German comparison one between real text
        // widths.
        QVERIFY(english > 20 + 64 + 10 + 20 + 100);
    }

    void theBarShowsTheShareFound_data()
    {
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("total");
        QTest::addColumn<double>("share");
        QTest::newRow("none") << 0 << 18 << 0.0;
        QTest::newRow("half") << 9 << 18 << 0.5;
        QTest::newRow("all") << 18 << 18 << 1.0;
        // The bar spans Width - 40 pixels starting at x = 20; with 9 of 18 found, about half of it
        // is red. With nothing to find, the bar counts as full.
        QTest::newRow("nothing to find") << 0 << 0 << 1.0;
    }

    void theBarShowsTheShareFound()
    {
        QFETCH(int, found);
        QFETCH(int, total);
        QFETCH(double, share);
        TVignette& v = vignette(0);
        v.ShowScore(found, total);
        const int bar = v.Width - 40;
        // The bar's top is at IconHeight + 24 and it is 10 pixels high, so the + 5 row runs
        // through its middle.
        const int y = v.IconHeight + 24 + 5;
        int red = 0;
        for (int x = 20; x < 20 + bar; ++x)
            red += QColor(v.picture().pixel(x, y)) == QColor(255, 0, 0) ? 1 : 0;
        // One pixel of slack covers the rounding of share x bar.
        QVERIFY2(qAbs(red - share * bar) <= 1, qPrintable(QStringLiteral("%1 of %2").arg(red).arg(bar)));
        // ShowScore stores found and total as LastNbrDec and LastNbrTotal, which a later redraw or
        // Create shows again.
        QCOMPARE(v.LastNbrDec, found);
        QCOMPARE(v.LastNbrTotal, total);
    }

    void theAllFoundIconOnlyWhenAllAreFound()
    {
        TVignette& v = vignette(0);
        // c is the icon's centre column. As a row it also falls inside the icon, whose rows start
        // 14 below the box's top: with icon 64, c = 52 lies between 14 and 78.
        const int c = 20 + v.IconHeight / 2;
        v.ShowScore(3, 18);
        QCOMPARE(QColor(v.picture().pixel(c, c)), QColor(0, 0, 250));
        v.ShowScore(18, 18);
        QCOMPARE(QColor(v.picture().pixel(c, c)), QColor(250, 250, 0));
        // A drag redraws the last score, all-found picture included.
        v.VignettePosX = 100;
        v.ShowLastScore();
        QCOMPARE(QColor(v.picture().pixel(c, c)), QColor(250, 250, 0));
        // ShowLastScore redraws the stored score and writes the moved position back to
        // GameGlobals::VignetteX.
        QCOMPARE(GameGlobals::VignetteX, 100);
    }

    void theScoreBoxIsDarkGreenAndTheSampleBlack()
    {
        TVignette& v = vignette(0);
        // A point 15 pixels in from the right edge, right of the text area that ends 20 short of
        // that edge.
        const QPoint inBox(v.Width - 15, v.Height / 2);
        // Before any score the box shows its black sample. A first ShowScore turns it dark green
        // and keeps the corners transparent.
        QCOMPARE(QColor(v.picture().pixel(inBox)), QColor(Qt::black));
        v.ShowScore(1, 18);
        QCOMPARE(QColor(v.picture().pixel(inBox)), QColor(0x11, 0x3C, 0x1C));
        QCOMPARE(qAlpha(v.picture().pixel(0, 0)), 0);
    }

    void aRebuiltBoxKeepsTheLastScoreNotTheSample()
    {
        TVignette& v = vignette(0);
        v.ShowScore(3, 18);
        v.Create(); // as a change of language does
        const QPoint inBox(v.Width - 15, v.Height / 2);
        // After Create the box is dark green rather than the black sample, and the bar still shows
        // 3 of 18, so about bar / 6 pixels are red.
        QCOMPARE(QColor(v.picture().pixel(inBox)), QColor(0x11, 0x3C, 0x1C));
        const int bar = v.Width - 40;
        const int y = v.IconHeight + 24 + 5;
        int red = 0;
        for (int x = 20; x < 20 + bar; ++x)
            red += QColor(v.picture().pixel(x, y)) == QColor(255, 0, 0) ? 1 : 0;
        QVERIFY2(qAbs(red - bar / 6.0) <= 1, qPrintable(QStringLiteral("%1 of %2").arg(red).arg(bar)));
    }

    void isCursorInsideIsStrictOnAllFourEdges_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("inside");
        // With dx = -1 the point is VignettePosX + Width. Both VignettePosX and VignettePosX +
        // Width count as outside, and the same holds for VignettePosY and VignettePosY + Height.
        QTest::newRow("left edge") << 0 << 10 << false;
        QTest::newRow("one in from the left") << 1 << 10 << true;
        QTest::newRow("top edge") << 10 << 0 << false;
        QTest::newRow("one below the top") << 10 << 1 << true;
        QTest::newRow("right edge") << -1 << 10 << false;
        QTest::newRow("bottom edge") << 10 << -1 << false;
    }

    void isCursorInsideIsStrictOnAllFourEdges()
    {
        QFETCH(int, dx);
        QFETCH(int, dy);
        TVignette& v = vignette(0);
        // Negative offsets count from the far edges.
        const int x = v.VignettePosX + (dx >= 0 ? dx : v.Width + 1 + dx);
        const int y = v.VignettePosY + (dy >= 0 ? dy : v.Height + 1 + dy);
        QTEST(v.IsCursorInside(x, y), "inside");
    }

    // With the score display off the box neither shows nor takes a press, but keeps its score.
    void aHiddenThumbnailNeitherPaintsNorGrabs()
    {
        MW* mw = board();
        TVignette& v = vignette(0);
        GameGlobals::ShowResults = false;
        // The log is cleared after setup, so only repaints caused by ShowScore are counted.
        mw->Cnvs->resetDamageLog();
        v.VignettePosX = 200;
        v.VignettePosY = 150;
        v.ShowScore(4, 18);
        QCOMPARE(v.LastNbrDec, 4);
        QCOMPARE(GameGlobals::VignetteX, 200);
        QCOMPARE(GameGlobals::VignetteY, 150);
        QCOMPARE(mw->Cnvs->damageLog().calls, 0);
        QVERIFY(!v.isOnBoard());
        // (210, 160) is 10 pixels inside the box placed at (200, 150). IsCursorInside still
        // reports it, while grabsAt and Cnvs_MouseDown refuse it.
        QVERIFY(v.IsCursorInside(210, 160));
        QVERIFY(!v.grabsAt(210, 160));
        QVERIFY(!mw->Cnvs_MouseDown(210, 160));
        // The canvas at the box's inner point still shows the backdrop there, not the dark green
        // box.
        QImage shown = mw->Cnvs->grab().toImage();
        QCOMPARE(QColor(shown.pixel(v.VignettePosX + v.Width - 15, v.VignettePosY + v.Height / 2)),
                 QColor(mw->Cnvs->backdrop().pixel(v.VignettePosX + v.Width - 15, v.VignettePosY + v.Height / 2)));

        GameGlobals::ShowResults = true;
        v.ShowScore(4, 18);
        QVERIFY(v.isOnBoard());
        QVERIFY(v.grabsAt(210, 160));
        // Turning the display on and showing the score damages exactly the box's rectangle.
        QCOMPARE(mw->Cnvs->damageLog().region, QRegion(v.rect()));
        shown = mw->Cnvs->grab().toImage();
        QCOMPARE(QColor(shown.pixel(v.VignettePosX + v.Width - 15, v.VignettePosY + v.Height / 2)),
                 QColor(0x11, 0x3C, 0x1C));
    }

    void theSameScoreAgainRepaintsNothing()
    {
        MW* mw = board();
        TVignette& v = vignette(0);
        v.ShowScore(2, 18);
        mw->Cnvs->resetDamageLog();
        v.ShowScore(2, 18);
        QCOMPARE(mw->Cnvs->damageLog().calls, 0);
        // A new score with the same icon repaints the texts and the bar, not the icon.
        v.ShowScore(3, 18);
        const QRegion damaged = mw->Cnvs->damageLog().region;
        // The icon sits 20 in and 14 down in the box. The bar is IconHeight + 24 down, Width - 40
        // long and 10 high. The lines run from (XStart, YStart) to 20 short of the right and
        // bottom edges.
        const QRect icon(v.VignettePosX + 20, v.VignettePosY + 14, v.IconHeight, v.IconHeight);
        const QRect bar(v.VignettePosX + 20, v.VignettePosY + v.IconHeight + 24, v.Width - 40, 10);
        const QRect lines(v.VignettePosX + v.XStart, v.VignettePosY + v.YStart, v.Width - 20 - v.XStart,
                          v.Height - 20 - v.YStart);
        QVERIFY(QRegion(v.rect()).contains(damaged.boundingRect()));
        QVERIFY(!damaged.intersects(icon));
        QCOMPARE(damaged.intersected(bar), QRegion(bar));
        QCOMPARE(damaged.intersected(lines), QRegion(lines));
        // The all-found icon comes in: the whole box.
        mw->Cnvs->resetDamageLog();
        v.ShowScore(18, 18);
        QCOMPARE(mw->Cnvs->damageLog().region, QRegion(v.rect()));
    }

    // Scores drawn one after another over the box give the same picture as the last score
    // drawn into a fresh box: what a score leaves behind never shows through the next.
    void aScoreOverAnotherLooksLikeItAlone_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<int>("found");
        // The rows cover shorter texts after longer ones and a change of icon: 18 to 4 drops the
        // all-found icon, and 17 to 18 brings it in.
        QTest::newRow("count up") << 0 << QList<int>{0, 1, 2, 9, 10} << 11;
        QTest::newRow("longer line before") << 2 << QList<int>{17, 12} << 1;
        QTest::newRow("back from all found") << 1 << QList<int>{18, 18} << 4;
        QTest::newRow("to all found") << 0 << QList<int>{3, 17} << 18;
    }

    void aScoreOverAnotherLooksLikeItAlone()
    {
        QFETCH(int, language);
        QFETCH(QList<int>, before);
        QFETCH(int, found);
        TVignette& v = vignette(language, 96, 16);
        for (int n : std::as_const(before)) {
            v.ShowScore(n, 18);
            // Each earlier score's picture is requested before the next score is drawn, as a
            // display between them would request it.
            v.picture();
        }
        v.ShowScore(found, 18);
        // The copy is taken before vignette() puts a fresh box into GameGlobals::MyVignette, and v
        // is not used after that.
        const QImage drawn = v.picture().copy();
        TVignette& alone = vignette(language, 96, 16);
        alone.ShowScore(found, 18);
        QCOMPARE(drawn, alone.picture());
    }

    void zeroSizesAtTheFirstCreateDoNotFail()
    {
        // Icon and text size 0 still give a box of height 0 + 54 and a non-null picture. A found
        // count above the total, 5 of 0, must not fail either.
        TVignette& v = vignette(0, 0, 0);
        QCOMPARE(v.IconHeight, 0);
        QCOMPARE(v.Height, 54);
        QCOMPARE(v.VignettePosX, 20);
        QVERIFY(!v.Pict.isNull());
        v.ShowScore(0, 0);
        v.ShowScore(5, 0);
        QVERIFY(v.Pict.width() > 0);
        // A thumbnail that never ran Create can still take a score, and does not report (0, 0) as
        // inside.
        TVignette fresh(MW::instanceIfExists());
        fresh.ShowScore(1, 2);
        QVERIFY(!fresh.IsCursorInside(0, 0));
    }
};

QTEST_MAIN(TestVignette)
#include "tst_vignette.moc"
