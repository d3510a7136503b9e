// A test program that leaks on purpose, run by check-leaks.sh: the sanitizer run must report the
// leak through the same suppressions and options as every other test, or leak checking is broken.
#include <QObject>
#include <QTest>

class LeakCanary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void leaksAnObject()
    {
        auto* lost = new QObject;
        lost->setObjectName(QStringLiteral("lost on purpose"));
        QVERIFY(!lost->objectName().isEmpty());
    }
};

QTEST_GUILESS_MAIN(LeakCanary)
#include "leak_canary.moc"
