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

class TestEventLog : public QObject {
    Q_OBJECT

private:
    TestServices* services_ = nullptr;
    QtMessageHandler previous_ = nullptr;

private Q_SLOTS:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("quorvelle.update.info=true")); }

    void init()
    {
        services_ = new TestServices;
        AppcastUpdater::setConfig(offlineUpdaterConfig());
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

    void theUpdatersVersionCheckShowsNothing()
    {
        ScriptedFramework framework;
        framework.CheckVersion();
        QVERIFY(services_->messages.shown.isEmpty());
    }
};

QTEST_MAIN(TestEventLog)
#include "tst_eventlog.moc"
