#include "controls/CEditNum.h"
#include "controls/SystemBeep.h"
#include "controls/TFont.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "platform/ModuleState.h"

#include "SystemLocaleRows.h"
#include "TestServices.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <limits>

namespace {
const QColor kRed(QRgb(0xFF0000));

QColor textColour(const CEditNum& e)
{
    return e.palette().color(QPalette::Text);
}

QColor systemText()
{
    return QApplication::palette().color(QPalette::Text);
}

QList<double> values(const QSignalSpy& spy)
{
    QList<double> out;
    for (const auto& args : spy)
        out.append(args.at(0).toDouble());
    return out;
}
} // namespace

// The numeric field: character filters, conversions, validation, range messages, steps, sizing.
class TestCEditNum : public QObject {
    Q_OBJECT

    int beeps = 0;
    // The system the numbers are written on, where a test installs no services of its own.
    FakeEnvironment machine;

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init()
    {
        beeps = 0;
        SystemBeep::install([this] { ++beeps; });
        Langage = 0;
        platform::Environment::install(&machine);
    }
    void cleanup()
    {
        SystemBeep::install({});
        platform::Environment::install(nullptr);
        // The language a test applied, and Qt's default locale with it.
        platform::ResetModuleStates();
    }

    // Real numbers are shown in the system's decimal separator whatever language the game
    // speaks, the range message's too.
    void realNumbersFollowTheSystemNotTheLanguage_data() { addSystemLocaleRows(); }
    void realNumbersFollowTheSystemNotTheLanguage()
    {
        QFETCH(QString, system);
        QFETCH(int, language);
        QFETCH(QString, separator);
        TestServices services;
        services.environment.locale = QLocale(system);
        Langage = language;
        ApplyLanguage();
        CEditNum e;
        e.SetLangage();
        e.SetValue(1234.5);
        QCOMPARE(e.text(), QStringLiteral("1234") + separator + QStringLiteral("5"));
        e.SetMaxValue(2000.0);
        e.setText(QStringLiteral("3000"));
        QCOMPARE(services.messages.shown.size(), 1);
        const QString message = services.messages.shown.first().text;
        QVERIFY2(message.contains(QStringLiteral("(3") + separator + QStringLiteral("000000e+3")), qPrintable(message));
        QVERIFY2(message.endsWith(QStringLiteral("(2") + separator + QStringLiteral("000000e+3)")), qPrintable(message));
    }

    // ---- Filters, one state and one character at a time ----

    void filters_data()
    {
        QTest::addColumn<bool>("real");
        QTest::addColumn<int>("state");
        QTest::addColumn<QChar>("c");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("newState");

        struct Row {
            bool real;
            int state;
            char16_t c;
            bool accepted;
            int newState;
        };
        const Row rows[] = {
            // integer
            {false, 0, u'-', true, 1},
            {false, 0, u'+', true, 1},
            {false, 0, u'0', true, 1},
            {false, 0, u'9', true, 1},
            {false, 0, u'.', false, 0},
            {false, 0, u'a', false, 0},
            {false, 0, u' ', false, 0},
            {false, 1, u'5', true, 1},
            {false, 1, u'-', false, 1},
            {false, 1, u'+', false, 1},
            {false, 1, u'e', false, 1},
            {false, 1, u',', false, 1},
            {false, 0, u'\u0663', false, 0}, // a digit of another script is not a digit here
            // real
            {true, 0, u'-', true, 1},
            {true, 0, u'+', true, 1},
            {true, 0, u'3', true, 1},
            {true, 0, u'.', true, 2},
            {true, 0, u',', true, 2},
            {true, 0, u'e', false, 0},
            {true, 0, u'E', false, 0},
            {true, 0, u'x', false, 0},
            {true, 1, u'9', true, 1},
            {true, 1, u'.', true, 2},
            {true, 1, u',', true, 2},
            {true, 1, u'e', true, 3},
            {true, 1, u'E', true, 3},
            {true, 1, u'+', false, 1},
            {true, 1, u'-', false, 1},
            {true, 2, u'4', true, 2},
            {true, 2, u'e', true, 3},
            {true, 2, u'E', true, 3},
            {true, 2, u'.', false, 2},
            {true, 2, u',', false, 2},
            {true, 2, u'-', false, 2},
            {true, 3, u'-', true, 4},
            {true, 3, u'+', true, 4},
            {true, 3, u'1', true, 4},
            {true, 3, u'e', false, 3},
            {true, 3, u'.', false, 3},
            {true, 4, u'2', true, 4},
            {true, 4, u'-', false, 4},
            {true, 4, u'e', false, 4},
            {true, 4, u',', false, 4},
        };
        for (const Row& r : rows) {
            QTest::addRow("%s state %d '%s'", r.real ? "real" : "int", r.state,
                          qPrintable(QString(QChar(r.c))))
                << r.real << r.state << QChar(r.c) << r.accepted << r.newState;
        }
    }
    void filters()
    {
        QFETCH(bool, real);
        QFETCH(int, state);
        QFETCH(QChar, c);
        QFETCH(bool, accepted);
        QFETCH(int, newState);
        int s = state;
        const bool got = real ? CEditNum::RealExpect(c, s) : CEditNum::IntExpect(c, s);
        QCOMPARE(got, accepted);
        QCOMPARE(s, newState);
    }

    // ---- Whole texts put into the field at once (a paste), and what stays ----

    void pastedTexts_data()
    {
        QTest::addColumn<bool>("real");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("expectedBeeps");

        QTest::newRow("int digits") << false << "12"
                                    << "12" << 12.0 << 2 << 0;
        QTest::newRow("int signed") << false << "+5"
                                    << "+5" << 5.0 << 2 << 0;
        QTest::newRow("int negative") << false << "-37"
                                      << "-37" << -37.0 << 3 << 0;
        QTest::newRow("int lone minus reads 0") << false << "-"
                                                << "-" << 0.0 << 1 << 0;
        QTest::newRow("int letter after digits") << false << "12a"
                                                 << "12" << 12.0 << 2 << 1;
        QTest::newRow("int every refused character goes") << false << "1x2y"
                                                          << "12" << 12.0 << 1 << 1;
        QTest::newRow("int sign after digit") << false << "1-2"
                                              << "12" << 12.0 << 1 << 1;
        QTest::newRow("int second sign") << false << "--5"
                                         << "-5" << -5.0 << 1 << 1;
        QTest::newRow("int nothing numeric") << false << "abc"
                                             << "" << 0.0 << 0 << 1;
        QTest::newRow("int beyond 32 bits keeps its digits") << false << "99999999999"
                                                             << "99999999999" << 99999999999.0 << 11 << 0;

        QTest::newRow("real comma and exponent") << true << "-1,5e-3"
                                                 << "-1,5e-3" << -0.0015 << 7 << 0;
        QTest::newRow("real point") << true << "2.75"
                                    << "2.75" << 2.75 << 4 << 0;
        QTest::newRow("real second separator") << true << "1.2.3"
                                               << "1.23" << 1.23 << 3 << 1;
        QTest::newRow("real second exponent") << true << "1e2e"
                                              << "1e2" << 100.0 << 3 << 1;
        QTest::newRow("real sign after digit") << true << "1-2"
                                               << "12" << 12.0 << 1 << 1;
        QTest::newRow("real leading exponent") << true << "e5"
                                               << "5" << 5.0 << 0 << 1;
        QTest::newRow("real lone separator") << true << "."
                                             << "." << 0.0 << 1 << 0;
        QTest::newRow("real sign, separator, exponent") << true << "-.e"
                                                        << "-.e" << 0.0 << 3 << 0;
        QTest::newRow("real open exponent") << true << "1e-"
                                            << "1e-" << 1.0 << 3 << 0;
        QTest::newRow("real separator first") << true << ",5"
                                              << ",5" << 0.5 << 2 << 0;
    }
    void pastedTexts()
    {
        QFETCH(bool, real);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(double, value);
        QFETCH(int, caret);
        QFETCH(int, expectedBeeps);

        TestServices services;
        CEditNum e;
        if (real)
            e.SetValue(7.0);
        else
            e.SetValue(7);
        QSignalSpy spy(&e, &CEditNum::ValueChanged);
        e.selectAll();
        e.insert(pasted);

        QCOMPARE(e.text(), shown);
        QCOMPARE(e.GetValue(), value);
        QCOMPARE(e.cursorPosition(), caret);
        QCOMPARE(beeps, expectedBeeps);
        QVERIFY2(services.messages.shown.isEmpty(), "no bound set, so no message");
        QCOMPARE(values(spy), QList<double>{value});
    }

    void typedRefusedCharacterIsTakenOut()
    {
        TestServices services;
        CEditNum e;
        e.SetValue(0);
        e.clear();
        QTest::keyClicks(&e, "12a");
        QCOMPARE(e.text(), QStringLiteral("12"));
        QCOMPARE(e.cursorPosition(), 2);
        QCOMPARE(e.GetValue(), 12.0);
        QCOMPARE(beeps, 1);
    }

    // ---- Values and reports ----

    void setValueReportsNothing()
    {
        TestServices services;
        CEditNum e;
        QSignalSpy spy(&e, &CEditNum::ValueChanged);
        e.SetValue(5);
        QCOMPARE(e.text(), QStringLiteral("5"));
        QCOMPARE(e.GetValue(), 5.0);
        e.SetValue(-2.5);
        QCOMPARE(e.text(), QStringLiteral("-2.5"));
        QCOMPARE(e.GetValue(), -2.5);
        QCOMPARE(spy.count(), 0);
    }

    void aValueSetCountsAsReported()
    {
        // The host shows what it set: a step back to the value reported in an earlier showing is
        // a change all the same, and an entry equal to the value set is none.
        TestServices services;
        CEditNum e;
        e.SetValue(0);
        e.SetMaxValue(2);
        e.SetStep(1);
        QSignalSpy spy(&e, &CEditNum::ValueChanged);
        e.Increase();
        QCOMPARE(values(spy), QList<double>{1.0});
        e.SetValue(0);
        e.Increase();
        QCOMPARE(e.text(), QStringLiteral("1"));
        QCOMPARE(values(spy), (QList<double>{1.0, 1.0}));
        e.SetValue(2);
        e.setText(QStringLiteral("2"));
        QCOMPARE(spy.count(), 2);
    }

    void firstClearReportsZero()
    {
        TestServices services;
        CEditNum e;
        e.SetValue(4);
        QSignalSpy spy(&e, &CEditNum::ValueChanged);
        e.clear();
        QCOMPARE(values(spy), QList<double>{0.0});
        QCOMPARE(e.GetValue(), 0.0);
        e.setText(QStringLiteral("0"));
        QCOMPARE(spy.count(), 1); // same value, nothing new to report
        e.setText(QStringLiteral("3"));
        QCOMPARE(values(spy), (QList<double>{0.0, 3.0}));
    }

    void anyFirstValueIsReported()
    {
        TestServices services;
        CEditNum e;
        e.SetValue(1.0);
        QSignalSpy spy(&e, &CEditNum::ValueChanged);
        e.setText(QStringLiteral("-0.123456"));
        QCOMPARE(values(spy), QList<double>{-0.123456});
    }

    // ---- Bounds and range messages ----

    void rangeMessages_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("real");
        QTest::addColumn<bool>("lower");
        QTest::addColumn<double>("bound");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");

        QTest::newRow("en below") << 0 << false << true << 10.0 << "5"
                                  << "The value (5) is less than the minimum allowed (10)";
        QTest::newRow("en above") << 0 << false << false << 1.0 << "2"
                                  << "The value (2) is greater than the maximum allowed (1)";
        QTest::newRow("fr below") << 1 << false << true << 10.0 << "-3"
                                  << "La valeur (-3) est inférieure au minimum permis (10)";
        QTest::newRow("fr above") << 1 << false << false << 1.0 << "2"
                                  << "La valeur (2) est supérieure au maximum permis (1)";
        QTest::newRow("de below") << 2 << false << true << 10.0 << "5"
                                  << "Der Wert (5) ist kleiner als die minimal zulässige (10)";
        QTest::newRow("de above") << 2 << false << false << 1.0 << "2"
                                  << "Der Wert (2) ist größer als die maximal erlaubte (1)";
        QTest::newRow("en above, beyond 32 bits saturates")
            << 0 << false << false << 100.0 << "4294967295"
            << "The value (2147483647) is greater than the maximum allowed (100)";
        QTest::newRow("en below, real")
            << 0 << true << true << 1.5 << "0.5"
            << "The value (5.000000e-1) is less than the minimum allowed (1.500000e+0)";
        QTest::newRow("de above, real")
            << 2 << true << false << 2.0 << "1e3"
            << "Der Wert (1.000000e+3) ist größer als die maximal erlaubte (2.000000e+0)";
    }
    void rangeMessages()
    {
        QFETCH(int, language);
        QFETCH(bool, real);
        QFETCH(bool, lower);
        QFETCH(double, bound);
        QFETCH(QString, typed);
        QFETCH(QString, message);

        TestServices services;
        Langage = language;
        CEditNum e;
        if (real) {
            e.SetValue(2.0);
            lower ? e.SetMinValue(bound) : e.SetMaxValue(bound);
        } else {
            e.SetValue(1);
            lower ? e.SetMinValue(static_cast<int>(bound)) : e.SetMaxValue(static_cast<int>(bound));
        }
        const double before = e.GetValue();
        QSignalSpy spy(&e, &CEditNum::ValueChanged);
        e.setText(typed);

        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(services.messages.shown.at(0).text, message);
        QCOMPARE(services.messages.shown.at(0).style, int(platform::MessageService::StylePlain));
        QVERIFY2(services.messages.shown.at(0).title.isEmpty(), "the message has no title of its own");
        QCOMPARE(textColour(e), kRed);
        QCOMPARE(e.text(), typed);
        QCOMPARE(e.GetValue(), before);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(beeps, 1);
    }

    void aRefusedPasteOutOfRangeBeepsOnce_data()
    {
        QTest::addColumn<bool>("real");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::newRow("int") << false << "1x2y" << "12";
        QTest::newRow("real") << true << "3.5.1" << "3.51";
    }
    void aRefusedPasteOutOfRangeBeepsOnce()
    {
        QFETCH(bool, real);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        TestServices services;
        CEditNum e;
        if (real) {
            e.SetValue(1.0);
            e.SetMaxValue(2.0);
        } else {
            e.SetValue(1);
            e.SetMaxValue(5);
        }
        QSignalSpy spy(&e, &CEditNum::ValueChanged);
        e.selectAll();
        e.insert(pasted);

        QCOMPARE(e.text(), shown);
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(textColour(e), kRed);
        QCOMPARE(beeps, 1);
        QCOMPARE(e.GetValue(), 1.0);
        QCOMPARE(spy.count(), 0);
    }

    void outOfRangeThenCorrected()
    {
        TestServices services;
        CEditNum e;
        e.SetValue(0);
        e.SetMinValue(0);
        e.SetMaxValue(1);
        QSignalSpy spy(&e, &CEditNum::ValueChanged);
        e.setText(QStringLiteral("1"));
        QCOMPARE(values(spy), QList<double>{1.0});
        e.setText(QStringLiteral("12"));
        QCOMPARE(textColour(e), kRed);
        QCOMPARE(e.GetValue(), 1.0);
        e.setText(QStringLiteral("0"));
        QCOMPARE(textColour(e), systemText());
        QCOMPARE(e.GetValue(), 0.0);
        QCOMPARE(values(spy), (QList<double>{1.0, 0.0}));
        QCOMPARE(services.messages.shown.size(), 1);
    }

    void emptyTextPassesTheBounds()
    {
        TestServices services;
        CEditNum e;
        e.SetValue(15);
        e.SetMinValue(10);
        e.clear();
        QCOMPARE(e.GetValue(), 0.0);
        QVERIFY(services.messages.shown.isEmpty());
    }

    void partialNumberBelowMinimumIsReportedAtOnce()
    {
        TestServices services;
        CEditNum e;
        e.SetValue(12);
        e.SetMinValue(10);
        e.clear();
        QTest::keyClicks(&e, "1");
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(services.messages.shown.at(0).text,
                 QStringLiteral("The value (1) is less than the minimum allowed (10)"));
    }

    void pastedTextIsCleanedThenRangeChecked()
    {
        TestServices services;
        CEditNum e;
        e.SetValue(3);
        e.SetMaxValue(50);
        e.selectAll();
        e.insert(QStringLiteral("9x9"));
        QCOMPARE(e.text(), QStringLiteral("99"));
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(services.messages.shown.at(0).text,
                 QStringLiteral("The value (99) is greater than the maximum allowed (50)"));
        QCOMPARE(e.GetValue(), 3.0);
    }

    void realEntryAgainstAnIntegerOnlyBound()
    {
        // Only the integer lower bound was set; the real one is still 0 and is the one compared.
        TestServices services;
        CEditNum e;
        e.SetMinValue(5);
        e.SetValue(1.0);
        e.setText(QStringLiteral("-1"));
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(services.messages.shown.at(0).text,
                 QStringLiteral("The value (-1.000000e+0) is less than the minimum allowed (0.000000e+0)"));
        e.setText(QStringLiteral("2"));
        QCOMPARE(e.GetValue(), 2.0);
        QCOMPARE(services.messages.shown.size(), 1);
    }

    void unknownLanguageKeepsTheTemplates()
    {
        TestServices services;
        Langage = 1;
        CEditNum e;
        Langage = 7;
        e.SetLangage();
        e.SetValue(0);
        e.SetMaxValue(1);
        e.setText(QStringLiteral("3"));
        QCOMPARE(services.messages.shown.value(0).text,
                 QStringLiteral("La valeur (3) est supérieure au maximum permis (1)"));
    }

    void noTemplateBeforeAnyLanguage()
    {
        TestServices services;
        Langage = 9;
        CEditNum e;
        e.SetValue(0);
        e.SetMaxValue(1);
        e.setText(QStringLiteral("3"));
        QCOMPARE(services.messages.shown.value(0).text, QStringLiteral("31)"));
    }

    void textColourLastsUntilNextChange()
    {
        TestServices services;
        CEditNum e;
        e.SetValue(1);
        e.SetTextColor(QColor(Qt::blue));
        QCOMPARE(textColour(e), QColor(Qt::blue));
        e.setText(QStringLiteral("2"));
        QCOMPARE(textColour(e), systemText());
    }

    // ---- Steps ----

    void integerSteps_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QVariant>("min");
        QTest::addColumn<QVariant>("max");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("messages");

        const QVariant none;
        QTest::newRow("up") << "3" << 1 << true << none << none << "4" << 4.0 << 0;
        QTest::newRow("down") << "3" << 2 << false << none << none << "1" << 1.0 << 0;
        QTest::newRow("negative step counts as its size")
            << "3" << -2 << true << none << none << "5" << 5.0 << 0;
        QTest::newRow("up held at the maximum") << "5" << 1 << true << none << QVariant(5) << "5" << 5.0 << 0;
        QTest::newRow("up from out of range text clamps")
            << "7" << 1 << true << none << QVariant(5) << "5" << 5.0 << 1;
        QTest::newRow("down held at the minimum")
            << "2" << 5 << false << QVariant(1) << none << "1" << 1.0 << 0;
        QTest::newRow("crossed bounds: minimum wins, then reported above maximum")
            << "7" << 1 << true << QVariant(10) << QVariant(5) << "10" << 10.0 << 2;
        QTest::newRow("steps from the text, not the value")
            << "40" << 1 << true << none << none << "41" << 41.0 << 0;
        QTest::newRow("empty text counts as 0") << "" << 1 << false << none << none << "-1" << -1.0 << 0;
        QTest::newRow("no overflow past the largest integer")
            << "2147483647" << 2147483647 << true << none << none << "2147483647" << 2147483647.0 << 0;
        QTest::newRow("no overflow past the smallest integer")
            << "-2147483647" << 100 << false << none << none << "-2147483648" << -2147483648.0 << 0;
    }
    void integerSteps()
    {
        QFETCH(QString, start);
        QFETCH(int, step);
        QFETCH(bool, up);
        QFETCH(QVariant, min);
        QFETCH(QVariant, max);
        QFETCH(QString, shown);
        QFETCH(double, value);
        QFETCH(int, messages);

        TestServices services;
        CEditNum e;
        e.SetValue(3);
        if (min.isValid())
            e.SetMinValue(min.toInt());
        if (max.isValid())
            e.SetMaxValue(max.toInt());
        e.SetStep(step);
        e.setText(start);
        up ? e.Increase() : e.Decrease();
        QCOMPARE(e.text(), shown);
        QCOMPARE(e.GetValue(), value);
        QCOMPARE(services.messages.shown.size(), messages);
    }

    void stepFromRedTextReportsOnce()
    {
        TestServices services;
        CEditNum e;
        e.SetValue(0);
        e.SetMaxValue(5);
        e.SetStep(1);
        e.setText(QStringLiteral("3"));
        QSignalSpy spy(&e, &CEditNum::ValueChanged);
        e.setText(QStringLiteral("7"));
        QCOMPARE(textColour(e), kRed);
        e.Increase();
        QCOMPARE(e.text(), QStringLiteral("5"));
        QCOMPARE(textColour(e), systemText());
        QCOMPARE(values(spy), QList<double>{5.0});
    }

    void stepOntoTheSameTextStillValidates()
    {
        // Crossed bounds with the lower bound already shown: the step writes the same text, which is
        // still checked and reported above the maximum.
        TestServices services;
        CEditNum e;
        e.SetValue(10);
        e.SetMinValue(10);
        e.SetMaxValue(5);
        e.SetStep(1);
        e.Increase();
        QCOMPARE(e.text(), QStringLiteral("10"));
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(textColour(e), kRed);
    }

    void realStepKeepsTheUnroundedSum()
    {
        TestServices services;
        CEditNum e;
        e.SetValue(1.0);
        e.SetStep(0.0001);
        QSignalSpy spy(&e, &CEditNum::ValueChanged);
        e.Increase();
        QCOMPARE(e.text(), QStringLiteral("1.0"));
        QCOMPARE(e.GetValue(), 1.0001);
        QVERIFY2(spy.isEmpty(), "the text still reads as the value set: nothing new to report");
    }

    void realStepsClamp()
    {
        TestServices services;
        CEditNum e;
        e.SetValue(1.5);
        e.SetMaxValue(2.0);
        e.SetMinValue(-1.0);
        e.SetStep(-0.25);
        e.Increase();
        QCOMPARE(e.text(), QStringLiteral("1.75"));
        QCOMPARE(e.GetValue(), 1.75);
        e.Increase();
        e.Increase();
        QCOMPARE(e.text(), QStringLiteral("2.0"));
        QCOMPARE(e.GetValue(), 2.0);
        e.setText(QStringLiteral("-0.9"));
        e.Decrease();
        QCOMPARE(e.text(), QStringLiteral("-1.0"));
        QCOMPARE(e.GetValue(), -1.0);
        QVERIFY(services.messages.shown.isEmpty());
    }

    // ---- Conversions ----

    void readReal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("sign") << "-" << 0.0;
        QTest::newRow("separator") << "." << 0.0;
        QTest::newRow("point") << "2.75" << 2.75;
        QTest::newRow("comma and exponent") << "-1,5e-3" << -0.0015;
        QTest::newRow("open exponent") << "1e" << 1.0;
        QTest::newRow("signed open exponent") << "1e-" << 1.0;
        QTest::newRow("trailing separator") << "3." << 3.0;
        QTest::newRow("leading separator") << ",5" << 0.5;
        QTest::newRow("signed leading separator") << "-.25" << -0.25;
        QTest::newRow("overflow saturates") << "1e999" << std::numeric_limits<double>::max();
        QTest::newRow("negative overflow saturates") << "-1e999" << -std::numeric_limits<double>::max();
        QTest::newRow("underflow") << "1e-999" << 0.0;
        QTest::newRow("stops at junk") << "12x5" << 12.0;
    }
    void readReal()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(CEditNum::readReal(text), value);
    }

    void readPlain_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("sign") << "-" << 0.0;
        QTest::newRow("plus") << "+7" << 7.0;
        QTest::newRow("minus") << "-12" << -12.0;
        QTest::newRow("stops at junk") << "12y" << 12.0;
        QTest::newRow("big") << "99999999999" << 99999999999.0;
    }
    void readPlain()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(CEditNum::readPlain(text), value);
    }

    void formatReal_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("display, whole") << "-###.0##" << 12.0 << "12.0";
        QTest::newRow("display, rounded to three places") << "-###.0##" << 1.23456 << "1.235";
        QTest::newRow("display, negative fraction") << "-###.0##" << -0.5 << "-0.5";
        QTest::newRow("display, zero") << "-###.0##" << 0.0 << "0.0";
        QTest::newRow("display, negative rounding to zero has no sign") << "-###.0##" << -0.00001 << "0.0";
        QTest::newRow("display, long integer part") << "-###.0##" << 123456.0 << "123456.0";
        QTest::newRow("exponent") << "-#.000000e" << 1234.5 << "1.234500e+3";
        QTest::newRow("exponent, small") << "-#.000000e" << 0.0015 << "1.500000e-3";
        QTest::newRow("exponent, negative") << "-#.000000e" << -2.0 << "-2.000000e+0";
        QTest::newRow("exponent, zero") << "-#.000000e" << 0.0 << "0.000000e+0";
        QTest::newRow("exponent, rounding carries") << "-#.000000e" << 9.9999999 << "1.000000e+1";
        QTest::newRow("exponent, largest real")
            << "-#.000000e" << std::numeric_limits<double>::max() << "1.797693e+308";
    }
    void formatReal()
    {
        QFETCH(QString, pattern);
        QFETCH(double, value);
        QFETCH(QString, text);
        const QString got = CEditNum::formatReal(value, pattern);
        QCOMPARE(got, text);
        int state = 0;
        for (QChar c : got)
            QVERIFY2(CEditNum::RealExpect(c, state),
                     qPrintable("the field would refuse its own text " + got));
    }

    // ---- Sizing and style ----

    void startsAsDesigned()
    {
        CEditNum e;
        QCOMPARE(e.size(), QSize(80, 22));
        QCOMPARE(e.fieldRect(), QRect(0, 0, 80, 22));
        QCOMPARE(e.Margin, 0);
        QCOMPARE(e.AFormat, QStringLiteral("-###.0##"));
        QCOMPARE(e.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(e.palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(e.font().family(), QApplication::font().family());
    }

    void resizeRaisesTheMarginToFive()
    {
        CEditNum e;
        e.Resize(0, 50);
        const int h = static_cast<int>(QFontMetrics(e.font()).height() * 1.5);
        QCOMPARE(e.Margin, 5);
        QCOMPARE(e.fieldRect(), QRect(5, 5, 50, h));
        QCOMPARE(e.size(), QSize(60, h + 10));
        e.Resize(8, 40);
        QCOMPARE(e.Margin, 8);
        QCOMPARE(e.size(), QSize(56, h + 16));
    }

    void largerFontShowsAtNextResize()
    {
        CEditNum e;
        e.Resize(5, 50);
        const QSize before = e.size();
        e.SetTextSize(40);
        QCOMPARE(e.size(), before);
        e.Resize(5, 50);
        QVERIFY2(e.height() > before.height(), "the field takes its height from its font");
    }

    void fontDescriptorAppliesEveryPart()
    {
        CEditNum e;
        TFont f;
        f.Name = QStringLiteral("System");
        f.Size = 17;
        f.Bold = true;
        f.Italic = true;
        f.UnderLine = true;
        f.Colour = QColor(QRgb(0x123456));
        const QSize before = e.size();
        e.SetTextFont(f);
        QCOMPARE(e.font().pointSize(), 17);
        QVERIFY(e.font().bold() && e.font().italic() && e.font().underline());
        QCOMPARE(textColour(e), QColor(QRgb(0x123456)));
        QCOMPARE(e.size(), before);
    }
};

QTEST_MAIN(TestCEditNum)
#include "tst_ceditnum.moc"
