/*
 * Checks VersionToNumber, which turns an a.b.c version into a x 100 + b x 10 + c and shows a
 * format message for any other count of fields. It also checks CheckComponentVersion, which warns
 * when a component's own version is below the expected one. Each test creates a TestServices and
 * reads the messages shown from services.messages.shown, comparing the text, style 64 and an empty
 * title. Each component's VersionTexts are pinned to a fixed table, and the two singletons'
 * CheckVersion calls run before those singletons are destroyed.
 */
#include "TestServices.h"
#include "common/VersionRule.h"
#include "controls/CEditNum.h"
#include "controls/CombiEditNumStd.h"
#include "controls/STText.h"
#include "controls/TFont.h"
#include "update/TSUUpdater.h"
#include "update/UpdateDlg.h"
#include "update/WEventLog.h"

#include <QTest>
#include <climits>

class TestVersionRule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void versionToNumber_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("formatMessage");
        // Three fields: a x 100 + b x 10 + c, never a message, whatever the fields hold.
        QTest::newRow("2.0.0") << "2.0.0" << 200 << false;
        QTest::newRow("2.0.5") << "2.0.5" << 205 << false;
        QTest::newRow("2.0.9") << "2.0.9" << 209 << false;
        QTest::newRow("2.1.3") << "2.1.3" << 213 << false;
        // Fields are not limited to one digit. So 2.0.10 = 200 + 0 + 10 and 1.10.0 = 100 + 100 + 0
        // give the same numbers as 2.1.0 and 2.0.0.
        QTest::newRow("2.0.10 overlaps 2.1.0") << "2.0.10" << 210 << false;
        QTest::newRow("2.1.0") << "2.1.0" << 210 << false;
        QTest::newRow("1.10.0 overlaps 2.0.0") << "1.10.0" << 200 << false;
        QTest::newRow("10.0.0") << "10.0.0" << 1000 << false;
        QTest::newRow("letters read as 0") << "a.b.c" << 0 << false;
        // Each field is read as its leading number: "2b" is 2, "1a" is 1 and "x" is 0, which gives
        // 200 + 10 + 0 = 210.
        QTest::newRow("digits then letters") << "2b.1a.x" << 210 << false;
        QTest::newRow("three empty fields") << ".." << 0 << false;
        QTest::newRow("a sign") << "-1.0.0" << -100 << false;
        // A field beyond int, or a result beyond it, clamps to INT_MAX or INT_MIN instead of
        // wrapping.
        QTest::newRow("huge field saturates") << "99999999999.0.0" << INT_MAX << false;
        QTest::newRow("huge negative field saturates") << "-99999999999.0.0" << INT_MIN << false;
        QTest::newRow("a field just past 32 bits") << "0.0.2147483648" << INT_MAX << false;
        QTest::newRow("infinite fields cancel out") << "1e999.-1e999.0" << 0 << false;
        // Any other count of fields: the format message and 0.
        QTest::newRow("two fields") << "2.0" << 0 << true;
        QTest::newRow("four fields") << "2.0.0.1" << 0 << true;
        QTest::newRow("empty") << "" << 0 << true;
        QTest::newRow("one field") << "200" << 0 << true;
    }
    void versionToNumber()
    {
        QFETCH(QString, version);
        QFETCH(int, number);
        QFETCH(bool, formatMessage);
        // A fresh TestServices for each row, so only messages shown during this row are counted.
        TestServices services;
        QCOMPARE(VersionToNumber(version), number);
        if (!formatMessage) {
            QVERIFY(services.messages.shown.isEmpty());
            return;
        }
        QCOMPARE(services.messages.shown.size(), 1);
        const FakeMessageService::Shown& shown = services.messages.shown.first();
        QCOMPARE(shown.text, QStringLiteral("This version string: ") + version + QStringLiteral(" is not correctly formated"));
        QCOMPARE(shown.style, 64);
        QVERIFY(shown.title.isEmpty());
    }

    void noComponentWarnsWithItsOwnVersions_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("expected");
        // Rows come from each component's own VersionTexts, and the class name serves as the row
        // tag.
        const ComponentVersion all[] = {TSUUpdater::VersionTexts, WEventLog::VersionTexts, UpdateDlg::VersionTexts,
                                        CEditNum::VersionTexts,   CombiEditNumStd::VersionTexts,
                                        STText::VersionTexts,     TFont::VersionTexts};
        for (const ComponentVersion& v : all)
            QTest::newRow(v.className) << v.className << v.own << v.expected;
    }
    void noComponentWarnsWithItsOwnVersions()
    {
        QFETCH(QString, className);
        QFETCH(QString, own);
        QFETCH(QString, expected);
        // The fixed table pins each component's versions, so a change to a component's own or
        // expected version fails here until this table matches it. UpdateDlg's own version is
        // newer than the one it expects, 213 against 209.
        static const QHash<QString, QPair<QString, QString>> table{
            {QStringLiteral("TSUUpdater"), {QStringLiteral("2.0.0"), QStringLiteral("2.0.0")}},
            {QStringLiteral("WEventLog"), {QStringLiteral("2.0.0"), QStringLiteral("2.0.0")}},
            {QStringLiteral("UpdateDlg"), {QStringLiteral("2.1.3"), QStringLiteral("2.0.9")}},
            {QStringLiteral("CEditNum"), {QStringLiteral("2.0.5"), QStringLiteral("2.0.5")}},
            {QStringLiteral("CombiEditNumStd"), {QStringLiteral("2.0.5"), QStringLiteral("2.0.5")}},
            {QStringLiteral("STText"), {QStringLiteral("2.0.5"), QStringLiteral("2.0.5")}},
            {QStringLiteral("TFont"), {QStringLiteral("2.0.5"), QStringLiteral("2.0.5")}},
        };
        QVERIFY(table.contains(className));
        QCOMPARE(own, table.value(className).first);
        QCOMPARE(expected, table.value(className).second);
        TestServices services;
        // The Latin-1 copies are kept in named locals, so the pointers passed to
        // CheckComponentVersion stay valid for the whole call.
        const QByteArray name = className.toLatin1();
        const QByteArray ownText = own.toLatin1();
        const QByteArray expectedText = expected.toLatin1();
        CheckComponentVersion({name.constData(), ownText.constData(), expectedText.constData()});
        QVERIFY(services.messages.shown.isEmpty());
    }

    void theCallableChecksShowNothing()
    {
        TestServices services;
        WEventLog::instance()->CheckVersion();
        UpdateDlg::instance()->CheckVersion();
        QVERIFY(services.messages.shown.isEmpty());
        // The singletons are destroyed, so later tests start without them.
        WEventLog::destroyInstance();
        UpdateDlg::destroyInstance();
    }

    void anOlderComponentWarns_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("warns");
        // Only an own version below the expected one warns, for example 204 below 205. Equal and
        // newer versions do not.
        QTest::newRow("older") << "2.0.4" << "2.0.5" << true;
        QTest::newRow("same") << "2.0.5" << "2.0.5" << false;
        QTest::newRow("newer") << "2.1.3" << "2.0.9" << false;
        // The rule's overlap: 1.10.0 counts as 2.0.0.
        QTest::newRow("overlapping fields count as equal") << "1.10.0" << "2.0.0" << false;
        // An own version without three fields counts as 0, after its format message.
        QTest::newRow("malformed own") << "2.0" << "2.0.0" << true;
    }
    void anOlderComponentWarns()
    {
        QFETCH(QString, own);
        QFETCH(QString, expected);
        QFETCH(bool, warns);
        TestServices services;
        const QByteArray ownText = own.toLatin1();
        const QByteArray expectedText = expected.toLatin1();
        CheckComponentVersion({"CEditNum", ownText.constData(), expectedText.constData()});
        const QString warning = QStringLiteral("Warning !\nCEditNum version: (") + own
                                + QStringLiteral(") is not current version: (") + expected + QStringLiteral(").");
        QStringList texts;
        for (const FakeMessageService::Shown& s : std::as_const(services.messages.shown)) {
            texts << s.text;
            QCOMPARE(s.style, 64);
            QVERIFY(s.title.isEmpty());
        }
        QCOMPARE(texts.contains(warning), warns);
        // The expected count is one warning when it warns, plus one format message when own
        // doesn't have exactly two dots. For example, "2.0" reads as 0, below 200, which gives 1 +
        // 1 = 2 messages.
        QCOMPARE(texts.size(), (warns ? 1 : 0) + (own.count(QLatin1Char('.')) == 2 ? 0 : 1));
    }
};

QTEST_MAIN(TestVersionRule)
#include "tst_versionrule.moc"
