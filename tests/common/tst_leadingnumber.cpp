/*
 * Checks LeadingNumber, which scans the number at the start of a text under a given syntax, and
 * the TextValue readings of preference values. Each row of the first table gives the syntax, the
 * text, the C-form text expected to be scanned, whether it held digits, the value, and whether
 * that value was in range. The second table checks the real and integer readings of preference
 * texts, including their saturation.
 */
#include "common/LeadingNumber.h"
#include "common/TextValue.h"

#include <QTest>
#include <limits>

namespace {

// The three ways the program reads a leading number: the numeric field's integer and real
// modes, and the preferences file.
LeadingNumber::Syntax syntaxNamed(const QString& name)
{
    // Fields not named keep the struct's defaults. The rows show that the real mode takes a
    // fraction and an exponent but no leading blanks, and that the preferences mode skips blanks
    // but stops at a comma.
    if (name == QLatin1String("integer"))
        return LeadingNumber::Syntax{.fraction = false, .exponent = false};
    if (name == QLatin1String("real"))
        return LeadingNumber::Syntax{.comma = true};
    return LeadingNumber::Syntax{.skipBlanks = true};
}

// Overflow saturates to this magnitude, with the sign kept.
constexpr double kMax = std::numeric_limits<double>::max();

} // namespace

class TestLeadingNumber : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scansTheLeadingNumber_data()
    {
        QTest::addColumn<QString>("syntax");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("number"); // the C form scanned
        QTest::addColumn<bool>("hasDigits");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("representable");
        QTest::newRow("empty") << "preferences" << "" << "" << false << 0.0 << true;
        QTest::newRow("junk first") << "preferences" << "x1" << "" << false << 0.0 << true;
        QTest::newRow("blanks skipped") << "preferences" << " \t42abc" << "42" << true << 42.0 << true;
        QTest::newRow("blanks not skipped") << "real" << " 42" << "" << false << 0.0 << true;
        QTest::newRow("sign alone") << "preferences" << "-" << "-" << false << 0.0 << true;
        // In "-.e5" the sign and the separator are taken, but with no digit the exponent is not,
        // so the text is "-." with hasDigits false.
        QTest::newRow("separator alone") << "real" << "-.e5" << "-." << false << 0.0 << true;
        QTest::newRow("full form") << "preferences" << "-3.5E+2x" << "-3.5e+2" << true << -350.0 << true;
        // An exponent with no digits is dropped, so "1e+" scans as "1". The C form also lowercases
        // the exponent letter, as in -3.5e+2, and turns the real mode's comma into a point.
        QTest::newRow("open exponent") << "preferences" << "1e+" << "1" << true << 1.0 << true;
        QTest::newRow("leading separator") << "preferences" << ".5" << ".5" << true << 0.5 << true;
        QTest::newRow("trailing separator") << "preferences" << "7.e1" << "7.e1" << true << 70.0 << true;
        QTest::newRow("comma ends the preferences' number") << "preferences" << "1,5" << "1" << true << 1.0 << true;
        QTest::newRow("comma separates the field's") << "real" << "-1,5e-3" << "-1.5e-3" << true << -0.0015 << true;
        QTest::newRow("integer stops at the separator") << "integer" << "+12.5" << "+12" << true << 12.0 << true;
        QTest::newRow("integer has no exponent") << "integer" << "3e2" << "3" << true << 3.0 << true;
        QTest::newRow("other scripts' digits are no digits") << "real" << QString::fromUtf8("\u0663") << "" << false
                                                           << 0.0 << true;
        QTest::newRow("overflow saturates") << "real" << "-1e999" << "-1e999" << true << -kMax << false;
        QTest::newRow("underflow is zero") << "preferences" << "1e-999" << "1e-999" << true << 0.0 << false;
    }
    void scansTheLeadingNumber()
    {
        QFETCH(QString, syntax);
        QFETCH(QString, text);
        QFETCH(QString, number);
        QFETCH(bool, hasDigits);
        QFETCH(double, value);
        QFETCH(bool, representable);
        const LeadingNumber scanned(text, syntaxNamed(syntax));
        QCOMPARE(scanned.text(), number);
        QCOMPARE(scanned.hasDigits(), hasDigits);
        // inRange starts opposite to the expected flag, so the comparison passes only if value()
        // actually writes it.
        bool inRange = !representable;
        QCOMPARE(scanned.value(&inRange), value);
        QCOMPARE(inRange, representable);
    }

    void preferencesValuesSaturate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("integer");
        QTest::newRow("plain") << " 12 pixels" << 12.0 << 12;
        // The integer reading truncates toward zero and clamps at the int limits: 3e9 gives
        // INT_MAX and -1e400 gives INT_MIN. A text with no leading number gives 0.
        QTest::newRow("truncated toward zero") << "-2.9" << -2.9 << -2;
        QTest::newRow("beyond an integer") << "3e9" << 3e9 << std::numeric_limits<int>::max();
        QTest::newRow("beyond a real") << "-1e400" << -kMax << std::numeric_limits<int>::min();
        QTest::newRow("no number") << "true" << 0.0 << 0;
    }
    void preferencesValuesSaturate()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(int, integer);
        QCOMPARE(TextValue::Val(text), value);
        QCOMPARE(TextValue::IntegerOf(text), integer);
    }
};

QTEST_APPLESS_MAIN(TestLeadingNumber)
#include "tst_leadingnumber.moc"
