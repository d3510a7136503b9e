/*
 * Tests the application object and the exception guard around event delivery, plus a few Utils
 * helpers. A new App becomes the single instance that both App::instance() and app() return, and
 * it starts with fixed default values. Exceptions thrown from an event handler or a timer slot
 * must be caught by the GuardedApplication that main builds. Each caught exception shows the fatal
 * message once, in the current language, and later events and timer ticks are still delivered.
 * Every guard test builds TestServices before App so the fake message service records the message
 * box.
 */
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "common/Utils.h"
#include "shell/App.h"
#include "shell/GuardedApplication.h"
#include "shell/LanguageListeners.h"

#include "TestServices.h"

#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {

// Throws from its event handler, as a faulty menu command or timer would.
class Thrower : public QObject {
public:
    // Counts both kinds of event the object accepts. The test expects 2 after the throwing event
    // and the quiet one, which shows the second was still delivered after the exception was
    // caught.
    int handled = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User) {
            ++handled;
            throw std::runtime_error("boom");
        }
        // The event one past User is accepted without throwing, so delivery after a caught
        // exception can be seen without raising a second message.
        if (e->type() == QEvent::Type(QEvent::User + 1)) {
            ++handled;
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

class TestApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Listeners are installed once for the whole run, before any test calls ApplyLanguage to
    // switch the message language.
    void initTestCase() { InstallLanguageListeners(); }

    void freshObjectHasItsCreationValues()
    {
        App a;
        // Constructing an App makes it the current instance, reachable through the static accessor
        // and through the free function alike.
        QCOMPARE(App::instance(), &a);
        QCOMPARE(&app(), &a);
        QCOMPARE(a.PrefVersion, 1);
        QCOMPARE(a.Longueur, 0.0);
        QVERIFY(a.Xmid.isEmpty() && a.Ymid.isEmpty() && a.BgkColor.isEmpty());
        QVERIFY(a.IsNotDeleted.isEmpty());
        QVERIFY(!a.Quitter && !a.QuitDone);
    }

    void anEscapedExceptionShowsTheFatalMessageOnceAndTheProgramGoesOn_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        // The language column is the value put into the global Langage before ApplyLanguage, with
        // 0, 1 and 2 giving the English, French and German texts.
        QTest::newRow("English") << 0 << "You are the victim of a near fatal mistake...";
        QTest::newRow("French") << 1 << "Vous êtes victime d'une erreur presque fatale...";
        QTest::newRow("German") << 2 << "Sie sind das Opfer einer beinahe tödlichen Fehler...";
    }
    void anEscapedExceptionShowsTheFatalMessageOnceAndTheProgramGoesOn()
    {
        QFETCH(int, language);
        QFETCH(QString, text);
        TestServices services;
        App a;
        Langage = language;
        ApplyLanguage();

        Thrower thrower;
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        // sendPostedEvents delivers the posted event synchronously, so the throw happens inside
        // this call and must be caught before it returns.
        QCoreApplication::sendPostedEvents(&thrower);
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(services.messages.shown.first().text, text);
        QCOMPARE(services.messages.shown.first().style, 0);

        // Later events are still delivered.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(QEvent::User + 1)));
        // A second posted event proves the guard left the event loop usable; it raises no new
        // message, so the count stays at one.
        QCoreApplication::sendPostedEvents(&thrower);
        QCOMPARE(thrower.handled, 2);
        QCOMPARE(services.messages.shown.size(), 1);
        // The App keeps its own count of caught exceptions, one here for the single throwing
        // event.
        QCOMPARE(a.unhandledExceptionCount(), 1);
        // Langage is global state, so it is set back to English and reapplied to keep later tests
        // and rows from inheriting this row's language.
        Langage = 0;
        ApplyLanguage();
    }

    void aThrowingTimerIsCaughtToo()
    {
        TestServices services;
        App a;
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            if (ticks == 1)
                throw std::logic_error("first tick fails");
        });
        timer.start(1);
        // QTRY_VERIFY keeps the event loop running until a second tick arrives, which can only
        // happen if the timer survived the exception thrown on the first tick.
        QTRY_VERIFY(ticks >= 2);
        QCOMPARE(services.messages.shown.size(), 1);
    }

    void cancelCloseGivesWhatDoCloseGives()
    {
        TestServices services;
        App a;
        // Event_CancelClose returns false, the same result as DoClose, and goes through the quit
        // so QuitDone is set.
        QCOMPARE(a.Event_CancelClose(), false);
        QVERIFY(a.QuitDone);
    }

    void contrastChannelBoundaries_data()
    {
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("expected");
        // The rows sit on each side of the bands the expected values show: 0 and 63 give 255 minus
        // c (255, 192), 64 to 127 give 192, 128 to 192 give 64, and 193 and 255 give 255 minus c
        // again (62, 0).
        for (auto [c, e] : {std::pair{0, 255}, {63, 192}, {64, 192}, {127, 192}, {128, 64}, {192, 64},
                            {193, 62}, {255, 0}})
            QTest::addRow("%d", c) << c << e;
    }
    void contrastChannelBoundaries()
    {
        QFETCH(int, c);
        QFETCH(int, expected);
        QCOMPARE(Utils::ContrastChannel(c), expected);
    }

    void contrastColor()
    {
        QCOMPARE(Utils::ContrastColor(QColor(0, 0, 0)), QColor(255, 255, 255));
        QCOMPARE(Utils::ContrastColor(QColor(255, 255, 255)), QColor(0, 0, 0));
        QCOMPARE(Utils::ContrastColor(QColor(128, 128, 128)), QColor(64, 64, 64));
        // Each channel follows the ContrastChannel bands on its own: 10 gives 245, 100 gives 192
        // and 200 gives 55.
        QCOMPARE(Utils::ContrastColor(QColor(10, 100, 200)), QColor(245, 192, 55));
    }

    void groupDigits_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("three") << "123" << "123";
        // A space is put before every group of three digits counted from the right, so four digits
        // give a lone leading digit and six digits give two full groups with no leading space.
        QTest::newRow("four") << "1000" << "1 000";
        QTest::newRow("six") << "123456" << "123 456";
        QTest::newRow("seven") << "1234567" << "1 234 567";
    }
    void groupDigits()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(Utils::GroupDigits(in), out);
    }

    void pathSeparator() { QCOMPARE(Utils::PathSeparator(), QStringLiteral(":")); }
};

int main(int argc, char** argv)
{
    // The tests run inside a GuardedApplication instead of the plain application QTEST_MAIN would
    // make, so the events they post go through its exception guard.
    GuardedApplication qapp(argc, argv);
    TestApp test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_app.moc"
