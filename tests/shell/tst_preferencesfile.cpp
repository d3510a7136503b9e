#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "platform/ModuleState.h"
#include "shell/PreferencesFile.h"

#include "FakeEnvironment.h"
#include "SystemLocaleRows.h"

#include <QLocale>
#include <QTest>
#include <cmath>
#include <limits>

namespace {

using Item = PreferencesFile::Item;

// A file of format v with every item that format holds, each with a value unlike its
// neighbours' and unlike the empty item's.
PreferencesFile sample(int v, int characters = 3)
{
    PreferencesFile p;
    p.PrefsVersion = v;
    p.Longueur = 140.25;
    p.Unit = 2;
    p.Langage = 7; // kept as stored, even outside 0-2
    p.Orientation = 2;
    p.WindowTop = -42;
    p.WindowLeft = 1600;
    p.CheckAtStart = true;
    if (p.holds(Item::AutomaticLanguage))
        p.AutoLangage = true;
    if (p.holds(Item::Characters)) {
        p.Characters.emplace();
        for (int i = 0; i < characters; ++i) {
            PreferencesFile::Character c;
            c.IsVisible = i % 3 != 1;
            if (p.holds(Item::NotDeleted))
                c.IsNotDeleted = i % 2 == 0;
            if (p.holds(Item::Places)) {
                c.Xmid = i * 193 - 40;
                c.Ymid = 3000 - i * 117;
            }
            if (p.holds(Item::Colours))
                c.BgkColor = QColor((i * 37) % 256, 255 - i, i * 13 % 256);
            p.Characters->append(c);
        }
    }
    p.LastPictFolder = p.holds(Item::PictFolder) ? QStringLiteral("/home/jö/Bilder 🎨/2024") : QString();
    if (p.holds(Item::AddedCount))
        p.NbAddedPict = 5;
    if (p.holds(Item::Loupe))
        p.Loupe = QPoint(1565, -3);
    if (p.holds(Item::Difficulty)) {
        p.Difficulty = 1;
        p.ShowResults = false;
    }
    p.VignetteX = -15;
    p.VignetteY = 956;
    return p;
}

// The number of lines a file of format v with n characters has, counted from the items'
// first formats.
qsizetype expectedLines(int v, qsizetype n)
{
    qsizetype lines = 15 + 2;
    if (v > 2)
        lines += 1;
    if (v > 4) {
        const qsizetype block = 1 + (v > 9 ? 1 : 0) + (v > 5 ? 2 : 0) + (v > 8 ? 3 : 0);
        lines += 2 + n * block;
    }
    lines += (v > 6 ? 1 : 0) + (v > 7 ? 2 : 0) + (v > 10 ? 3 : 0) + (v > 11 ? 2 : 0);
    return lines;
}

// Each item of a partial read against the same item of the whole file: whether the partial
// one holds it, and whether what it holds is the whole file's. Characters are compared with
// the whole file's first ones and count one item each, after the list itself.
struct ItemState {
    QString name;
    int held = 0;
    bool agrees = true;
};

template <class T>
ItemState item(const char* name, const std::optional<T>& part, const std::optional<T>& whole)
{
    return {QString::fromLatin1(name), part ? 1 : 0, !part || part == whole};
}

QList<ItemState> compareItems(const PreferencesFile& part, const PreferencesFile& whole)
{
    const QList<PreferencesFile::Character> partCharacters = part.Characters.value_or(QList<PreferencesFile::Character>());
    const QList<PreferencesFile::Character> wholeCharacters = whole.Characters.value_or(QList<PreferencesFile::Character>());
    const ItemState characters{QStringLiteral("Characters"), part.Characters ? 1 + int(partCharacters.size()) : 0,
                               !part.Characters || (whole.Characters && wholeCharacters.mid(0, partCharacters.size()) == partCharacters)};
    return {
        {QStringLiteral("version"), 0, part.PrefsVersion == 0 || part.PrefsVersion == whole.PrefsVersion},
        item("Longueur", part.Longueur, whole.Longueur),
        item("Unit", part.Unit, whole.Unit),
        item("Langage", part.Langage, whole.Langage),
        item("Orientation", part.Orientation, whole.Orientation),
        item("WindowTop", part.WindowTop, whole.WindowTop),
        item("WindowLeft", part.WindowLeft, whole.WindowLeft),
        item("CheckAtStart", part.CheckAtStart, whole.CheckAtStart),
        item("AutoLangage", part.AutoLangage, whole.AutoLangage),
        characters,
        item("LastPictFolder", part.LastPictFolder, whole.LastPictFolder),
        item("NbAddedPict", part.NbAddedPict, whole.NbAddedPict),
        item("Loupe", part.Loupe, whole.Loupe),
        item("Difficulty", part.Difficulty, whole.Difficulty),
        item("ShowResults", part.ShowResults, whole.ShowResults),
        item("VignetteX", part.VignetteX, whole.VignetteX),
        item("VignetteY", part.VignetteY, whole.VignetteY),
    };
}

int heldItems(const PreferencesFile& p)
{
    int held = 0;
    for (const ItemState& i : compareItems(p, p))
        held += i.held;
    return held;
}

// The items a partial read holds with other values than the whole file's; empty when none.
QString disagreement(const PreferencesFile& part, const PreferencesFile& whole)
{
    QStringList wrong;
    for (const ItemState& i : compareItems(part, whole)) {
        if (!i.agrees)
            wrong << i.name;
    }
    return wrong.join(QStringLiteral(", "));
}

QByteArray firstLines(const QByteArray& bytes, qsizetype n)
{
    qsizetype end = 0;
    for (qsizetype i = 0; i < n; ++i)
        end = bytes.indexOf('\n', end) + 1;
    return bytes.left(end);
}

} // namespace

class TestPreferencesFile : public QObject {
    Q_OBJECT

    // The system the file is written on.
    FakeEnvironment machine;

private Q_SLOTS:
    void init() { platform::Environment::install(&machine); }
    void cleanup()
    {
        platform::ResetModuleStates();
        platform::Environment::install(nullptr);
        machine.locale = QLocale::c();
        QLocale::setDefault(QLocale::c());
    }

    // The reference length is written in the system's decimal separator whatever language the
    // game speaks, and read back.
    void theLengthFollowsTheSystemNotTheLanguage_data() { addSystemLocaleRows(); }
    void theLengthFollowsTheSystemNotTheLanguage()
    {
        QFETCH(QString, system);
        QFETCH(int, language);
        QFETCH(QString, separator);
        machine.locale = QLocale(system);
        Langage = language;
        ApplyLanguage();
        PreferencesFile p = sample(12);
        p.Longueur = 1234.5;
        const QByteArray bytes = p.toBytes();
        QCOMPARE(QString::fromLatin1(bytes.split('\n').at(3)), QStringLiteral("1234") + separator + QStringLiteral("50000"));
        QCOMPARE(PreferencesFile::fromBytes(bytes).file.Longueur, std::optional<double>(1234.5));
    }

    void eachFormatReadsBackWhatItWrote_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("characters");
        for (int v = 0; v <= 13; ++v)
            QTest::addRow("v%d", v) << v << QStringLiteral("C") << 3;
        QTest::newRow("v12, 18 characters") << 12 << QStringLiteral("C") << 18;
        QTest::newRow("v12, no character") << 12 << QStringLiteral("C") << 0;
        QTest::newRow("v12, French decimal comma") << 12 << QStringLiteral("fr_FR") << 3;
        QTest::newRow("v12, German") << 12 << QStringLiteral("de_DE") << 3;
        QTest::newRow("v3, German") << 3 << QStringLiteral("de_DE") << 3;
        QTest::newRow("huge version") << std::numeric_limits<int>::max() << QStringLiteral("C") << 2;
        QTest::newRow("negative version") << -4 << QStringLiteral("C") << 2;
    }
    void eachFormatReadsBackWhatItWrote()
    {
        QFETCH(int, version);
        QFETCH(QString, locale);
        QFETCH(int, characters);
        machine.locale = QLocale(locale);
        const PreferencesFile written = sample(version, characters);
        const QByteArray bytes = written.toBytes();
        QCOMPARE(bytes.count('\n'), expectedLines(version, characters));
        const PreferencesFile::ReadResult read = PreferencesFile::fromBytes(bytes);
        QVERIFY2(read.ok(), qPrintable(read.error()));
        QVERIFY(read.error().isEmpty());
        QVERIFY2(read.file == written, qPrintable(disagreement(read.file, written) + QLatin1Char('\n')
                                                  + QString::fromUtf8(bytes)));
        QCOMPARE(read.file.toBytes(), bytes);
    }

    void theCurrentFormatsLines()
    {
        PreferencesFile p = sample(12, 1);
        p.Characters->first().BgkColor = QColor(255, 128, 0);
        p.LastPictFolder = QStringLiteral("/home/p/Desktop");
        const QByteArray want = "PrefsVersion\n12\nRef Length\n140.25000\nUnits\n2\nLangage\n7\nOrientation\n2\n"
                                "Old MW position\n-42\n1600\nCheckAtStart\ntrue\n1\n"
                                "Liste des personnages visible\n1\ntrue\ntrue\n-40\n3000\n255\n128\n0\n"
                                "/home/p/Desktop\nPersonnages not BuildIn\n5\nPosition de la loupe\n1565\n-3\n"
                                "1\nfalse\n-15\n956\n";
        QCOMPARE(p.toBytes(), want);
    }

    void theLengthHasFiveDecimalsAndNoLeadingZero_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("default") << 135.0 << "C" << QByteArray("135.00000");
        QTest::newRow("comma") << 135.0 << "fr_FR" << QByteArray("135,00000");
        QTest::newRow("no grouping") << 12345.5 << "en_US" << QByteArray("12345.50000");
        QTest::newRow("below one") << 0.25 << "C" << QByteArray(".25000");
        QTest::newRow("negative below one") << -0.25 << "C" << QByteArray("-.25000");
    }
    void theLengthHasFiveDecimalsAndNoLeadingZero()
    {
        QFETCH(double, length);
        QFETCH(QString, locale);
        QFETCH(QByteArray, line);
        machine.locale = QLocale(locale);
        PreferencesFile p = sample(12);
        p.Longueur = length;
        const QByteArray bytes = p.toBytes();
        QCOMPARE(bytes.split('\n').at(3), line);
        machine.locale = QLocale::c();
        QCOMPARE(PreferencesFile::fromBytes(bytes).file.Longueur, std::optional<double>(length));
    }

    void aLengthThatIsNoNumberIsHeldAsNaN()
    {
        QByteArray bytes = sample(12).toBytes();
        bytes.replace("140.25000", "abc");
        const PreferencesFile::ReadResult read = PreferencesFile::fromBytes(bytes);
        QVERIFY(read.ok());
        QVERIFY(read.file.Longueur.has_value());
        QVERIFY(std::isnan(*read.file.Longueur));
        QCOMPARE(read.file.Unit, std::optional<int>(2));
    }

    // Any prefix of a file holds exactly what comes before its end, and names the line it lacks.
    void aTextCutShortHoldsWhatCameBeforeTheCut_data()
    {
        QTest::addColumn<int>("version");
        for (int v : {1, 3, 5, 6, 9, 10, 11, 12})
            QTest::addRow("v%d", v) << v;
    }
    void aTextCutShortHoldsWhatCameBeforeTheCut()
    {
        QFETCH(int, version);
        const PreferencesFile whole = sample(version, 2);
        const QByteArray bytes = whole.toBytes();
        const qsizetype lines = bytes.count('\n');
        int heldBefore = -1;
        for (qsizetype n = 0; n < lines; ++n) {
            const PreferencesFile::ReadResult read = PreferencesFile::fromBytes(firstLines(bytes, n));
            QVERIFY2(!read.ok(), qPrintable(QStringLiteral("cut after %1 lines").arg(n)));
            QCOMPARE(read.missingLine, n + 1);
            QVERIFY(!read.missingItem.isEmpty());
            QVERIFY(read.error().contains(QStringLiteral("line %1 ").arg(n + 1)));
            const QString wrong = disagreement(read.file, whole);
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("cut after %1 lines: %2").arg(n).arg(wrong)));
            const int held = heldItems(read.file);
            QVERIFY2(held >= heldBefore, qPrintable(QStringLiteral("cut after %1 lines").arg(n)));
            heldBefore = held;
            // The last value line makes the last item whole.
            QVERIFY(!read.file.VignetteY);
        }
        const PreferencesFile::ReadResult read = PreferencesFile::fromBytes(bytes);
        QVERIFY(read.ok());
        QVERIFY(heldItems(read.file) > heldBefore);
    }

    // A value counts from its own line on (a pair and a block from their last line), so a
    // file that fails later keeps it.
    void eachItemIsHeldFromItsLastLine()
    {
        const QByteArray bytes = sample(12, 1).toBytes();
        // Items held after the first n lines, n = 0 ... 35.
        const QList<int> held = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 6, 6, 7, 8, 8,
                                 9, 9, 9, 9, 9, 9, 9, 10, 11, 11, 12, 12, 12, 13, 14, 15, 16, 17};
        QCOMPARE(held.size(), bytes.count('\n') + 1);
        for (qsizetype n = 0; n < held.size(); ++n)
            QVERIFY2(heldItems(PreferencesFile::fromBytes(firstLines(bytes, n)).file) == held.at(n),
                     qPrintable(QStringLiteral("after %1 lines").arg(n)));
    }

    void theReportNamesTheMissingItem_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("item");
        QTest::newRow("empty text") << 0 << "PrefsVersion";
        QTest::newRow("in the head") << 4 << "Units";
        QTest::newRow("the update label") << 13 << "CheckAtStart";
        QTest::newRow("the update value") << 14 << "CheckAtStart";
        QTest::newRow("inside the second block") << 18 + 7 + 3 << "character 2 of 2, y";
        QTest::newRow("a colour line") << 18 + 7 + 5 << "character 2 of 2, colour";
        QTest::newRow("the last line") << 41 << "score thumbnail top";
    }
    void theReportNamesTheMissingItem()
    {
        QFETCH(int, lines);
        QFETCH(QString, item);
        const QByteArray bytes = sample(12, 2).toBytes();
        const PreferencesFile::ReadResult read = PreferencesFile::fromBytes(firstLines(bytes, lines));
        QCOMPARE(read.missingLine, qsizetype(lines) + 1);
        QCOMPARE(read.missingItem, item);
    }

    void aTextEndingInsideABlockKeepsTheWholeBlocks()
    {
        const PreferencesFile whole = sample(12, 5);
        const QByteArray cut = firstLines(whole.toBytes(), 18 + 3 * 7 + 5);
        const PreferencesFile::ReadResult read = PreferencesFile::fromBytes(cut);
        QVERIFY(read.file.Characters.has_value());
        QCOMPARE(*read.file.Characters, whole.Characters->mid(0, 3));
        QVERIFY(!read.file.LastPictFolder);
        QVERIFY(!read.file.NbAddedPict);
    }

    void aCountLargerThanTheTextStopsAtTheText()
    {
        QByteArray bytes = sample(12, 3).toBytes();
        bytes.replace("\nListe des personnages visible\n3\n", "\nListe des personnages visible\n2147483647\n");
        const PreferencesFile::ReadResult read = PreferencesFile::fromBytes(bytes);
        QVERIFY(!read.ok());
        // The tail's lines were taken for blocks: only whole ones count.
        QVERIFY(read.file.Characters->size() >= 3);
        QVERIFY(read.file.Characters->size() <= 4);
        QCOMPARE(read.file.Characters->mid(0, 3), *sample(12, 3).Characters);
        QVERIFY(read.missingItem.startsWith(QStringLiteral("character ")));
    }

    void aFolderNameThatWouldBreakTheLineIsWrittenEmpty_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("LF") << QStringLiteral("/tmp/two\nlines");
        QTest::newRow("CR") << QStringLiteral("/tmp/two\rlines");
    }
    void aFolderNameThatWouldBreakTheLineIsWrittenEmpty()
    {
        QFETCH(QString, folder);
        PreferencesFile p = sample(12);
        p.LastPictFolder = folder;
        const QByteArray bytes = p.toBytes();
        QCOMPARE(bytes.count('\n'), expectedLines(12, 3));
        const PreferencesFile::ReadResult read = PreferencesFile::fromBytes(bytes);
        QVERIFY(read.ok());
        QCOMPARE(read.file.LastPictFolder, std::optional<QString>(QString()));
        p.LastPictFolder = QString();
        QVERIFY(read.file == p);
    }

    void anEmptyValueIsWrittenAsZeroOrFalse()
    {
        PreferencesFile p;
        QCOMPARE(p.toBytes().count('\n'), expectedLines(PreferencesFile::CurrentVersion, 0));
        const PreferencesFile::ReadResult read = PreferencesFile::fromBytes(p.toBytes());
        QVERIFY(read.ok());
        QCOMPARE(read.file.Unit, std::optional<int>(0));
        QCOMPARE(read.file.CheckAtStart, std::optional<bool>(false));
        QCOMPARE(read.file.Characters, std::optional<QList<PreferencesFile::Character>>(QList<PreferencesFile::Character>()));
        QCOMPARE(read.file.LastPictFolder, std::optional<QString>(QString()));
    }
};

QTEST_GUILESS_MAIN(TestPreferencesFile)
#include "tst_preferencesfile.moc"
