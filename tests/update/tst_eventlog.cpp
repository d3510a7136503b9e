#include "TestServices.h"
#include "UpdaterTestConfig.h"
#include "platform/ModuleState.h"
#include "update/TSUUpdater.h"
#include "update/WEventLog.h"

#include <QLayout>
#include <QListWidget>
#include <QLoggingCategory>
#include <QTest>

namespace {

// What reaches the logging categories while a test runs.
struct LoggedLine {
    QString category;
    QString text;
};
QList<LoggedLine> logged;

void recordMessage(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    logged.append({QString::fromLatin1(context.category ? context.category : ""), text});
}

// The update framework as the updater object sees it: it raises the events on the object.
class ScriptedFramework : public TSUUpdater {
public:
    ScriptedFramework()
        : TSUUpdater(offlineUpdaterConfig())
    {
    }
    void finishLoading() { didFinishLoadingAppcast(Appcast{}); }
    void findValid(const AppcastItem& item) { didFindValidUpdate(item); }
    void findNone() { updaterDidNotFindUpdate(); }
    void install(const AppcastItem& item) { willInstallUpdate(item); }
};

AppcastItem itemWith(const QString& title, const QString& version, const QString& dsa)
{
    AppcastItem item;
    item.Title = title;
    item.DisplayVersionString = version;
    item.DSASignature = dsa;
    item.version = version;
    return item;
}

QStringList rows()
{
    QStringList texts;
    const QListWidget* list = WEventLog::instance()->List();
    for (int r = 0; r < list->count(); ++r)
        texts << list->item(r)->text();
    return texts;
}

QStringList updateCategoryLines()
{
    QStringList texts;
    for (const LoggedLine& line : std::as_const(logged))
        if (line.category == QLatin1String("quorvelle.update"))
            texts << line.text;
    return texts;
}

} // namespace

// The program's logging categories.
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
Q_DECLARE_LOGGING_CATEGORY(lcAppcast)
Q_DECLARE_LOGGING_CATEGORY(lcShell)
Q_DECLARE_LOGGING_CATEGORY(lcAbout)
Q_DECLARE_LOGGING_CATEGORY(lcPictures)
Q_DECLARE_LOGGING_CATEGORY(lcChooser)
Q_DECLARE_LOGGING_CATEGORY(lcDecoder)
Q_DECLARE_LOGGING_CATEGORY(lcDataFile)
Q_DECLARE_LOGGING_CATEGORY(lcGameTexts)

namespace {
const QLoggingCategory& (*const categories[])() = {lcUpdate,   lcAppcast, lcShell,    lcAbout,    lcPictures,
                                                   lcChooser,  lcDecoder, lcDataFile, lcGameTexts};
} // namespace

class TestEventLog : public QObject {
    Q_OBJECT

private:
    TestServices* services_ = nullptr;
    QtMessageHandler previous_ = nullptr;

private Q_SLOTS:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("quorvelle.update.debug=true")); }
    void cleanupTestCase() { QLoggingCategory::setFilterRules(QString()); }

    void init()
    {
        services_ = new TestServices;
        logged.clear();
        previous_ = qInstallMessageHandler(recordMessage);
    }
    void cleanup()
    {
        qInstallMessageHandler(previous_);
        WEventLog::destroyInstance();
        platform::ResetModuleStates();
        delete services_;
    }

    void aFoundUpdateLogsFourRows_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("dsa");
        QTest::newRow("every field") << "Quorvelle 2.1.0" << "2.1.0" << "MC0CFQCdsa=";
        QTest::newRow("an empty title") << "" << "2.1.0" << "MC0CFQCdsa=";
        QTest::newRow("nothing but the event") << "" << "" << "";
    }
    void aFoundUpdateLogsFourRows()
    {
        QFETCH(QString, title);
        QFETCH(QString, version);
        QFETCH(QString, dsa);
        ScriptedFramework framework;
        framework.findValid(itemWith(title, version, dsa));
        const QStringList expected{QStringLiteral("didFindValidUpdate"), QStringLiteral("Title: ") + title,
                                   QStringLiteral("Version: ") + version, QStringLiteral("DSA Signature: ") + dsa};
        QCOMPARE(rows(), expected);
        QCOMPARE(updateCategoryLines(), expected);
        QVERIFY(!WEventLog::instance()->isVisible());
        QVERIFY(services_->messages.shown.isEmpty());
    }

    void everyOtherEventLogsOneRowAndEarlierRowsStay()
    {
        ScriptedFramework framework;
        framework.finishLoading();
        QCOMPARE(rows(), QStringList{QStringLiteral("didFinishLoadingAppcast")});
        framework.findNone();
        framework.install(itemWith(QStringLiteral("x"), QStringLiteral("9"), QStringLiteral("s")));
        // The handlers are the program's own and can be called as the framework would.
        framework.Event_updaterDidNotFindUpdate();
        const QStringList expected{QStringLiteral("didFinishLoadingAppcast"), QStringLiteral("updaterDidNotFindUpdate"),
                                   QStringLiteral("willInstallUpdate"), QStringLiteral("updaterDidNotFindUpdate")};
        QCOMPARE(rows(), expected);
        QCOMPARE(updateCategoryLines(), expected);
        QVERIFY(!WEventLog::instance()->isVisible());
    }

    void theLogOutlivesTheUpdaterAndIsMadeOnDemand()
    {
        QVERIFY(!WEventLog::instanceIfExists());
        {
            ScriptedFramework framework;
            framework.findNone();
        }
        QVERIFY(WEventLog::instanceIfExists());
        ScriptedFramework another;
        another.findNone();
        QCOMPARE(rows().size(), 2);
        QVERIFY(!WEventLog::instance()->isVisible());
    }

    void theWindowHasItsDesign()
    {
        WEventLog* w = WEventLog::instance();
        QCOMPARE(w->windowTitle(), QStringLiteral("Eventlog"));
        QCOMPARE(w->size(), QSize(500, 180));
        QCOMPARE(w->minimumSize(), QSize(500, 180));
        QCOMPARE(w->maximumSize(), QSize(32000, 32000));
        QVERIFY(!w->isVisible());
        QListWidget* list = w->List();
        QCOMPARE(list->objectName(), QStringLiteral("List"));
        QCOMPARE(list->font().pointSize(), 10);
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        w->layout()->activate();
        QCOMPARE(list->geometry(), QRect(20, 14, 460, 146));
        // Locked to every side: the list grows with the window. (A hidden window gets its resize
        // event only when shown, so the layout is given the new size here.)
        w->resize(800, 400);
        w->layout()->setGeometry(w->rect());
        QCOMPARE(list->geometry(), QRect(20, 14, 760, 366));
        QVERIFY(!w->isVisible());
    }

    // Without rules the console hears warnings and errors only: an offer is silent there, and
    // its rows still reach the event log. The rules turn the lines on.
    void theConsoleHearsTheEventsOnlyWhenAsked()
    {
        QLoggingCategory::setFilterRules(QString());
        ScriptedFramework framework;
        framework.findValid(itemWith(QStringLiteral("Quorvelle 2.1.0"), QStringLiteral("2.1.0"), QString()));
        framework.install(itemWith(QStringLiteral("Quorvelle 2.1.0"), QStringLiteral("2.1.0"), QString()));
        QCOMPARE(rows().size(), 5);
        QStringList ours;
        for (const LoggedLine& line : std::as_const(logged))
            if (line.category.startsWith(QLatin1String("quorvelle")))
                ours << line.category + QStringLiteral(": ") + line.text;
        QVERIFY2(ours.isEmpty(), qPrintable(ours.join(QLatin1Char('\n'))));

        QLoggingCategory::setFilterRules(QStringLiteral("quorvelle.*.debug=true"));
        framework.findNone();
        QLoggingCategory::setFilterRules(QStringLiteral("quorvelle.update.debug=true"));
        QCOMPARE(updateCategoryLines(), QStringList{QStringLiteral("updaterDidNotFindUpdate")});
    }

    void everyCategoryShowsWarningsAndNoDebugByDefault_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(categories)); ++i)
            QTest::newRow(categories[i]().categoryName()) << i;
    }
    void everyCategoryShowsWarningsAndNoDebugByDefault()
    {
        QFETCH(int, index);
        const QLoggingCategory* category = &categories[index]();
        QLoggingCategory::setFilterRules(QString());
        const bool debug = category->isDebugEnabled();
        const bool info = category->isInfoEnabled();
        const bool warning = category->isWarningEnabled();
        const bool critical = category->isCriticalEnabled();
        QLoggingCategory::setFilterRules(QStringLiteral("quorvelle.*.debug=true"));
        const bool debugWhenAsked = category->isDebugEnabled();
        QLoggingCategory::setFilterRules(QStringLiteral("quorvelle.update.debug=true"));
        QVERIFY(QByteArray(category->categoryName()).startsWith("quorvelle."));
        QVERIFY(!debug);
        QVERIFY(!info);
        QVERIFY(warning);
        QVERIFY(critical);
        QVERIFY(debugWhenAsked);
    }

    void theUpdatersVersionCheckShowsNothing()
    {
        ScriptedFramework framework;
        framework.CheckVersion();
        QVERIFY(services_->messages.shown.isEmpty());
    }
};

QTEST_MAIN(TestEventLog)
#include "tst_eventlog.moc"
