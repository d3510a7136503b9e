/*
 * Checks the sizes ScreenSizes::compute derives from an available width and height, and that apply
 * copies them into the GameGlobals fields. The data rows pin each result for one screen, including
 * floors on small screens, truncated quotients and an empty 0 x 0 area. A further test feeds two
 * billion on each side and requires every checked size to stay positive.
 */
#include "board/GameGlobals.h"
#include "board/ScreenSizes.h"
#include "platform/ModuleState.h"

#include <QTest>

// The board sizes derived from the screen's available area.
class TestScreenSizes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sizesFromTheAvailableArea_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("text");
        QTest::addColumn<int>("vignetteY");
        QTest::addColumn<int>("loupe");
        QTest::newRow("1920x1200") << 1920 << 1200 << 128 << 18 << 978 << 350;
        QTest::newRow("960x600: text below its floor") << 960 << 600 << 64 << 10 << 442 << 175;
        QTest::newRow("width 768: icon and loupe at their floors") << 768 << 600 << 64 << 10 << 442 << 150;
        QTest::newRow("3840x2160") << 3840 << 2160 << 256 << 32 << 1810 << 700;
        // Each expected value is proportional to the 1920 x 1200 row. For 1440 x 877 that gives
        // loupe 1440 x 350 / 1920 = 262.5 and text 877 x 18 / 1200 = 13.15, which are expected as
        // 262 and 13.
        QTest::newRow("1440x877: quotients truncated") << 1440 << 877 << 96 << 13 << 687 << 262;
        QTest::newRow("empty screen") << 0 << 0 << 64 << 10 << -158 << 150;
    }

    void sizesFromTheAvailableArea()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        const ScreenSizes s = ScreenSizes::compute(w, h);
        QTEST(s.VignetteIconHeight, "icon");
        QTEST(s.VignetteTextSize, "text");
        QCOMPARE(s.VignetteX, 20);
        // VignetteY places a box of height icon + 54 so that it ends 40 pixels above the bottom:
        // 1200 - 40 - 54 - 128 = 978. On an empty screen that is 0 - 40 - 54 - 64 = -158, above
        // the top.
        QTEST(s.VignetteY, "vignetteY");
        QTEST(s.LoupeWidth, "loupe");
        QCOMPARE(s.LoupeHeight, s.LoupeWidth);
        // The thumbnail's bottom edge is 40 pixels above the area's bottom.
        QCOMPARE(s.VignetteY + s.VignetteIconHeight + 54, h - 40);
    }

    void aHugeAreaDoesNotOverflow()
    {
        const ScreenSizes s = ScreenSizes::compute(2'000'000'000, 2'000'000'000);
        QVERIFY(s.LoupeWidth > 0);
        QVERIFY(s.VignetteIconHeight > 0);
    }

    void applyWritesTheGameModule()
    {
        // Module state is reset before and after, so values left by other tests don't decide what
        // is read here, and the globals written here don't reach later tests.
        platform::ResetModuleStates();
        ScreenSizes::compute(1920, 1200).apply();
        QCOMPARE(GameGlobals::VignetteIconHeight, 128);
        QCOMPARE(GameGlobals::VignetteTextSize, 18);
        QCOMPARE(GameGlobals::VignetteX, 20);
        QCOMPARE(GameGlobals::VignetteY, 978);
        QCOMPARE(GameGlobals::LoupeWidth, 350);
        QCOMPARE(GameGlobals::LoupeHeight, 350);
        platform::ResetModuleStates();
    }
};

QTEST_GUILESS_MAIN(TestScreenSizes)
#include "tst_screensizes.moc"
