/*
 * Exercises CombiEditNumStd, a widget made of a caption, a numeric field and up/down arrows,
 * through Qt Test. Each slot builds the control on a host widget and sets it up through its
 * setters and Resize. It then checks the children's geometry, fonts, palettes, grabbed pixels, the
 * CValueChanged signal, the messages shown and the beeps. init installs a beep hook that counts
 * into the test's own field and resets the language before every slot, and cleanup removes the
 * hook. The arrangement is compared with a CombiLayout fed the same child sizes. Keyboard stepping
 * is checked by running one scenario twice and comparing the two outcomes.
 */
#include "controls/CEditNum.h"
#include "controls/CombiEditNumStd.h"
#include "controls/CombiLayout.h"
#include "controls/STText.h"
#include "controls/SystemBeep.h"
#include "controls/UpDownArrows.h"
#include "common/UILanguage.h"

#include "TestServices.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {
// Collects the first argument of each recorded emission as a double, in emission order, so that a
// whole sequence of reported values can be compared in one QCOMPARE.
QList<double> values(const QSignalSpy& spy)
{
    QList<double> out;
    for (const auto& args : spy)
        out.append(args.at(0).toDouble());
    return out;
}

void clickUp(CombiEditNumStd& c)
{
    // Clicks the arrow widget's own up button with a real mouse event, as a user would, rather
    // than calling a stepping method.
    QTest::mouseClick(c.ArrowUDC()->upButton(), Qt::LeftButton);
}

void clickDown(CombiEditNumStd& c)
{
    QTest::mouseClick(c.ArrowUDC()->downButton(), Qt::LeftButton);
}
} // namespace

// The compound spin control: pass-throughs, arrows, outline, and a host window driving it with
// real key and mouse events.
class TestCombiEditNumStd : public QObject {
    Q_OBJECT

    int beeps = 0;

private Q_SLOTS:
    // Runs before every slot, so each slot counts only its own beeps, starting from zero.
    void init()
    {
        beeps = 0;
        SystemBeep::install([this] { ++beeps; });
        // Language index 0 for every slot; one slot sets it to 2, and the English range message
        // that demoWindow expects depends on it being reset here.
        Langage = 0;
    }
    // Installs an empty hook so the counting lambda no longer runs once the slot is over.
    void cleanup() { SystemBeep::install({}); }

    // Before any Resize the children stay hidden even once the host is shown, the arrows keep
    // their 11 x 23 size, and the outline is off with its grey default colour.
    void neverResizedShowsNothing()
    {
        QWidget host;
        auto* c = new CombiEditNumStd(&host);
        host.show();
        QVERIFY(!c->EditNumC()->isVisible());
        QVERIFY(!c->STTextC()->isVisible());
        QVERIFY(!c->ArrowUDC()->isVisible());
        QCOMPARE(c->ArrowUDC()->size(), QSize(11, 23));
        QVERIFY(!c->outline());
        QCOMPARE(c->outlineColor(), QColor(QRgb(0x7F7F7F)));
    }

    void resizeArrangesEveryCombination_data()
    {
        QTest::addColumn<int>("leg");
        QTest::addColumn<int>("arrow");
        QTest::addColumn<QString>("caption");
        // Caption codes 0 to 3 with arrow codes 0 to 2, each with a long and a one-letter caption,
        // give 24 rows; arrow code 2 is one that the layout leaves horizontally alone.
        for (int leg = 0; leg <= 3; ++leg) {
            for (int arrow = 0; arrow <= 2; ++arrow) {
                QTest::addRow("leg %d arrow %d wide", leg, arrow)
                    << leg << arrow << "Numéro de la page à afficher";
                QTest::addRow("leg %d arrow %d narrow", leg, arrow) << leg << arrow << "N";
            }
        }
    }
    void resizeArrangesEveryCombination()
    {
        QFETCH(int, leg);
        QFETCH(int, arrow);
        QFETCH(QString, caption);

        QWidget host;
        auto* c = new CombiEditNumStd(&host);
        c->DispoLeg = leg;
        c->DispoArrow = arrow;
        c->SetText(caption);

        // What the arrangement should give, from the children's sizes before it runs.
        c->EditNumC()->Resize(0, 50);
        // The expected layout is CombiLayout::Dispose with margin 1, run on the children's
        // geometry and the control's size as they stand before the control's own Resize; that
        // Resize must then reproduce it exactly.
        CombiLayout expected;
        expected.S = c->STTextC()->geometry();
        expected.E = c->EditNumC()->geometry();
        expected.A = c->ArrowUDC()->geometry();
        expected.Width = c->width();
        expected.Height = c->height();
        expected.Dispose(leg, arrow, 1);

        // Resize(1, 50) lays the children out with margin 1; the field comes out 60 wide and 10
        // taller than its text rectangle.
        c->Resize(1, 50);
        host.show();
        QCOMPARE(c->EditNumC()->size(), QSize(60, c->EditNumC()->fieldRect().height() + 10));
        QCOMPARE(c->EditNumC()->geometry(), expected.E);
        QCOMPARE(c->STTextC()->geometry(), expected.S);
        QCOMPARE(c->ArrowUDC()->geometry(), expected.A);
        QCOMPARE(c->size(), QSize(expected.Width, expected.Height));
        QVERIFY(c->EditNumC()->isVisible() && c->STTextC()->isVisible() && c->ArrowUDC()->isVisible());

        // Same arguments, same arrangement.
        const QRect e = c->EditNumC()->geometry();
        const QSize size = c->size();
        // A second identical Resize must leave everything in place, so repeated calls do not drift
        // the layout.
        c->Resize(1, 50);
        QCOMPARE(c->EditNumC()->geometry(), e);
        QCOMPARE(c->size(), size);
    }

    void captionAfterResizeMovesNothingElse()
    {
        QWidget host;
        auto* c = new CombiEditNumStd(&host);
        c->DispoLeg = 1;
        c->SetText(QStringLiteral("Level"));
        c->Resize(1, 50);
        const QRect e = c->EditNumC()->geometry();
        const QRect a = c->ArrowUDC()->geometry();
        const QSize size = c->size();
        const int captionWidth = c->STTextC()->width();
        // Changing the caption after Resize widens only the caption; the field, the arrows and the
        // control's size stay where Resize put them.
        c->SetText(QStringLiteral("A much longer level caption"));
        QVERIFY(c->STTextC()->width() > captionWidth);
        QCOMPARE(c->EditNumC()->geometry(), e);
        QCOMPARE(c->ArrowUDC()->geometry(), a);
        QCOMPARE(c->size(), size);
    }

    void outlineOnAndOff()
    {
        QWidget host;
        auto* c = new CombiEditNumStd(&host);
        c->SetText(QStringLiteral("Page"));
        // A colour as the third Resize argument turns the outline on in that colour; the last
        // Resize here, called without it, turns it off and brings back the grey default.
        c->Resize(0, 50, QColor(QRgb(0x00FF00)));
        QVERIFY(c->outline());
        QCOMPARE(c->outlineColor(), QColor(QRgb(0x00FF00)));
        // Margin 0: square corners, so the very corner pixel is drawn.
        const QImage drawn = c->grab().toImage();
        QCOMPARE(QColor(drawn.pixel(0, 0)), QColor(QRgb(0x00FF00)));
        QCOMPARE(QColor(drawn.pixel(drawn.width() - 1, drawn.height() - 1)), QColor(QRgb(0x00FF00)));

        // With margin 4 the corner pixel is no longer the outline colour, which the test takes as
        // rounded corners.
        c->Resize(4, 50, QColor(QRgb(0x00FF00)));
        const QImage rounded = c->grab().toImage();
        QVERIFY2(QColor(rounded.pixel(0, 0)) != QColor(QRgb(0x00FF00)), "a margin rounds the corners");

        c->Resize(4, 50);
        QVERIFY(!c->outline());
        QCOMPARE(c->outlineColor(), QColor(QRgb(0x7F7F7F)));
    }

    void fieldFrameSitsInsideItsMargin()
    {
        QWidget host;
        // A magenta host background makes any pixel the control does not paint easy to recognise.
        host.setAutoFillBackground(true);
        QPalette p = host.palette();
        p.setColor(QPalette::Window, QColor(QRgb(0xFF00FF)));
        host.setPalette(p);
        auto* c = new CombiEditNumStd(&host);
        c->Resize(1, 50);
        host.resize(200, 100);
        host.show();
        const QImage shot = host.grab().toImage();
        // The field's geometry is relative to the control, so it is shifted by the control's
        // position to index the host's grab.
        const QRect e = c->EditNumC()->geometry().translated(c->pos());
        // One pixel in from the field's corner still shows the host, so the field's frame is drawn
        // inside the field's rectangle; the centre is the white editing area.
        QCOMPARE(QColor(shot.pixel(e.topLeft() + QPoint(1, 1))), QColor(QRgb(0xFF00FF)));
        QCOMPARE(QColor(shot.pixel(e.center())), QColor(Qt::white));
    }

    // The first flag or value of each style setter goes to the field and the second to the
    // caption's inner label; SetTextUnderline called with one argument leaves the caption plain.
    void styleRouting()
    {
        CombiEditNumStd c;
        c.SetTextBold(true);
        QVERIFY(c.EditNumC()->font().bold());
        QVERIFY(!c.STTextC()->ST()->font().bold());
        c.SetTextBold(false, true);
        QVERIFY(!c.EditNumC()->font().bold());
        QVERIFY(c.STTextC()->ST()->font().bold());
        c.SetTextItalic(true, false);
        QVERIFY(c.EditNumC()->font().italic());
        QVERIFY(!c.STTextC()->ST()->font().italic());
        c.SetTextSize(22, 9);
        QCOMPARE(c.EditNumC()->font().pointSize(), 22);
        QCOMPARE(c.STTextC()->ST()->font().pointSize(), 9);
        c.SetTextColor(QColor(Qt::blue), QColor(Qt::red));
        QCOMPARE(c.EditNumC()->palette().color(QPalette::Text), QColor(Qt::blue));
        QCOMPARE(c.STTextC()->ST()->palette().color(QPalette::WindowText), QColor(Qt::red));
        c.SetTextUnderline(true);
        QVERIFY(c.EditNumC()->font().underline());
        QVERIFY(!c.STTextC()->ST()->font().underline());
    }

    void setValueRaisesNothingArrowRaisesOnce()
    {
        TestServices services;
        QWidget host;
        auto* c = new CombiEditNumStd(&host);
        QSignalSpy spy(c, &CombiEditNumStd::CValueChanged);
        c->SetText(QStringLiteral("Page"));
        c->Resize(1, 50);
        c->SetMinValue(1);
        c->SetMaxValue(3);
        c->SetValue(1);
        c->SetStep(1);
        host.show();
        // Setting the range, value and step emits nothing; only stepping with the arrows does.
        QCOMPARE(spy.count(), 0);
        clickUp(*c);
        QCOMPARE(values(spy), QList<double>{2.0});
        QCOMPARE(c->GetValue(), 2.0);
        clickUp(*c);
        clickUp(*c); // held at the maximum: same value, nothing new
        QCOMPARE(values(spy), (QList<double>{2.0, 3.0}));
        QCOMPARE(c->EditNumC()->text(), QStringLiteral("3"));
        clickDown(*c);
        QCOMPARE(values(spy), (QList<double>{2.0, 3.0, 2.0}));
        // No range message appears while the arrows keep the value inside 1 to 3.
        QVERIFY(services.messages.shown.isEmpty());
    }

    // No slot is connected to CValueChanged here; the arrow still moves both the value and the
    // text.
    void withoutHandlerOnlyGetValueTells()
    {
        TestServices services;
        QWidget host;
        auto* c = new CombiEditNumStd(&host);
        c->DispoLeg = 2;
        c->SetText(QStringLiteral("Difficulty"));
        c->Resize(1, 50);
        c->SetMinValue(0);
        c->SetMaxValue(1);
        c->SetValue(0);
        c->SetStep(1);
        host.show();
        clickUp(*c);
        QCOMPARE(c->GetValue(), 1.0);
        QCOMPARE(c->EditNumC()->text(), QStringLiteral("1"));
    }

    void activationTakesTheCurrentLanguage()
    {
        TestServices services;
        CombiEditNumStd c;
        c.SetValue(0);
        c.SetMaxValue(1);
        // The language changes after construction and Event_Activate picks it up, so the message
        // for 2 over the maximum of 1 comes out in German.
        Langage = 2;
        c.Event_Activate();
        c.EditNumC()->setText(QStringLiteral("2"));
        QCOMPARE(services.messages.shown.value(0).text,
                 QStringLiteral("Der Wert (2) ist größer als die maximal erlaubte (1)"));
    }

    // Up and Down typed into the field do exactly what a click on the arrows does: the same
    // text, value, reported changes, messages and beeps, from whatever the field holds.
    void theKeyboardArrowsStepAsTheArrowButtons_data()
    {
        // typed replaces the field's contents before the step, except "-", which is not typed: the
        // field is cleared with Backspace, so that row steps from an empty field.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("up");
        QTest::newRow("up") << "" << true;
        QTest::newRow("down") << "" << false;
        QTest::newRow("up at the maximum") << "5" << true;
        QTest::newRow("down at the minimum") << "1" << false;
        QTest::newRow("up from a number over the maximum") << "9" << true;
        QTest::newRow("down from a number over the maximum") << "9" << false;
        QTest::newRow("up from a refused character") << "3x" << true;
        QTest::newRow("down from an empty field") << "-" << false;
    }
    void theKeyboardArrowsStepAsTheArrowButtons()
    {
        QFETCH(QString, typed);
        QFETCH(bool, up);
        // Everything a step can change, captured after it: text, value, signal values, new
        // messages, new beeps and the text colour.
        struct Outcome {
            QString text;
            double value = 0;
            QList<double> reported;
            QStringList messages;
            int beeps = 0;
            QColor colour;
        };
        // Builds a fresh control with range 1 to 5 at value 3, types the row's text, then steps
        // once: by key when withKey is true, by clicking otherwise.
        const auto run = [&](bool withKey) {
            TestServices services;
            QWidget window;
            auto* c = new CombiEditNumStd(&window);
            c->SetText(QStringLiteral("Page"));
            c->Resize(1, 50);
            c->SetMinValue(1);
            c->SetMaxValue(5);
            c->SetValue(3);
            c->SetStep(1);
            QList<double> reported;
            connect(c, &CombiEditNumStd::CValueChanged, &window, [&](double v) { reported.append(v); });
            window.show();
            // A window that is never exposed yields an empty outcome, which the check on the
            // clicked text then fails.
            if (!QTest::qWaitForWindowExposed(&window))
                return Outcome{};
            CEditNum* field = c->EditNumC();
            QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
            // Ctrl+A selects the whole field, so the typed text replaces the initial 3 instead of
            // adding to it.
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            if (typed == QLatin1String("-"))
                QTest::keyClick(field, Qt::Key_Backspace);
            else
                QTest::keyClicks(field, typed);
            // Messages, beeps and signals caused by typing are left out, so only what the step
            // itself causes is compared.
            const qsizetype messagesBefore = services.messages.shown.size();
            const int beepsBefore = beeps;
            reported.clear();
            // The key goes to whatever holds focus after the click, as a real key press would.
            if (withKey)
                QTest::keyClick(QApplication::focusWidget(), up ? Qt::Key_Up : Qt::Key_Down);
            else
                up ? clickUp(*c) : clickDown(*c);
            Outcome o;
            o.text = field->text();
            o.value = c->GetValue();
            o.reported = reported;
            for (qsizetype i = messagesBefore; i < services.messages.shown.size(); ++i)
                o.messages << services.messages.shown.at(i).text;
            o.beeps = beeps - beepsBefore;
            o.colour = field->palette().color(QPalette::Text);
            return o;
        };
        const Outcome clicked = run(false);
        const Outcome keyed = run(true);
        // The clicked run must have produced text, so two empty outcomes cannot pass as equal.
        QVERIFY(!clicked.text.isEmpty());
        QCOMPARE(keyed.text, clicked.text);
        QCOMPARE(keyed.value, clicked.value);
        QCOMPARE(keyed.reported, clicked.reported);
        QCOMPARE(keyed.messages, clicked.messages);
        QCOMPARE(keyed.beeps, clicked.beeps);
        QCOMPARE(keyed.colour, clicked.colour);
    }

    // A page-chooser-like window: typing, arrows and the range message with real events.
    void demoWindow()
    {
        TestServices services;
        QWidget window;
        window.setWindowTitle(QStringLiteral("Demo"));
        window.resize(300, 120);
        auto* c = new CombiEditNumStd(&window);
        c->move(20, 20);
        c->DispoLeg = 0;
        c->DispoArrow = 0;
        c->SetText(QStringLiteral("Page to show"));
        c->Resize(1, 50);
        c->SetMinValue(1);
        c->SetMaxValue(5);
        c->SetValue(1);
        c->SetStep(1);
        QList<double> shownPages;
        connect(c, &CombiEditNumStd::CValueChanged, &window, [&](double v) { shownPages.append(v); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Two clicks from 1 emit 2 and then 3.
        clickUp(*c);
        clickUp(*c);
        QCOMPARE(shownPages, (QList<double>{2.0, 3.0}));

        CEditNum* field = c->EditNumC();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        // Typing 4 over the selection is accepted at once and emits 4, the third entry of the
        // final list.
        QTest::keyClicks(field, "4");
        QCOMPARE(field->text(), QStringLiteral("4"));
        QCOMPARE(c->GetValue(), 4.0);

        // A letter is refused: the text stays 4 and one beep sounds.
        QTest::keyClicks(field, "x");
        QCOMPARE(field->text(), QStringLiteral("4"));
        QCOMPARE(beeps, 1);

        // Appending 9 gives 49, over the maximum of 5: one message, red text and a second beep,
        // while GetValue keeps the last accepted value, 4.
        QTest::keyClicks(field, "9");
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(services.messages.shown.at(0).text,
                 QStringLiteral("The value (49) is greater than the maximum allowed (5)"));
        QCOMPARE(field->palette().color(QPalette::Text), QColor(QRgb(0xFF0000)));
        QCOMPARE(c->GetValue(), 4.0);
        QCOMPARE(beeps, 2);

        // Backspace back to a valid 4 restores the application's text colour.
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QStringLiteral("4"));
        QCOMPARE(field->palette().color(QPalette::Text), QApplication::palette().color(QPalette::Text));

        // Stepping down starts from the accepted 4, so the value becomes 3 and the reported
        // sequence is 2, 3, 4, 3.
        clickDown(*c);
        QCOMPARE(c->GetValue(), 3.0);
        QCOMPARE(shownPages, (QList<double>{2.0, 3.0, 4.0, 3.0}));
    }
};

// QTEST_MAIN creates a QApplication, which these widget tests need.
QTEST_MAIN(TestCombiEditNumStd)
#include "tst_combieditnumstd.moc"
