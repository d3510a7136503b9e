#include "board/GameGlobals.h"
#include "board/MW.h"
#include "common/AutoLangModule.h"
#include "common/TextInputStream.h"
#include "common/TextOutputStream.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "controls/CombiEditNumStd.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/PrefsDlg.h"
#include "shell/App.h"
#include "shell/AppMain.h"
#include "shell/BoardPrefsLink.h"
#include "shell/LanguageListeners.h"
#include "shell/MainMenuBar.h"
#include "shell/PreferencesFile.h"
#include "update/ModUpdate.h"

#include "HeapInUse.h"
#include "TestBytes.h"
#include "TestServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What start-up has set when it reads the preferences: its defaults, the screen sizes and the
// main window and loupe places, on a fake screen 1920 x 1178 at top 22.
class Fixture {
public:
    Fixture()
    {
        services.environment.screen = QRect(0, 22, 1920, 1178);
        services.environment.prefsFolder = root.filePath(QStringLiteral("prefs"));
        services.environment.desktop = root.filePath(QStringLiteral("Desktop"));
        services.environment.languageDigit = QStringLiteral("0");
        QDir().mkpath(services.environment.desktop);
        app = std::make_unique<App>();
        restart();
    }

    // Every module as at a first start, then start-up's values.
    void restart()
    {
        ResetModules();
        InstallLanguageListeners();
        startUp();
    }

    void startUp()
    {
        App& a = *app;
        a.PrefVersion = 12;
        a.PreferencesFileName = QStringLiteral("MacPrefsQuorvelle.txt");
        a.PrefsFolder = platform::FileItem(services.environment.prefsFolder + QStringLiteral("/Brandolfen"));
        a.PrefsFolder.createFolder();
        a.PrefFile = a.PrefsFolder.path() + QStringLiteral("/") + a.PreferencesFileName;
        a.NotBuildInDataFile = a.PrefsFolder.path() + QStringLiteral("/NotBuildInData");
        a.DefaultLength = 135.0;
        a.Longueur = a.DefaultLength;
        a.Unit = 0;
        a.Orientation = 1;
        Langage = GetAutoLangage();
        ApplyLanguage();
        ModUpdate::CheckAtStart = false;
        GameGlobals::DefaultDelta = 30;
        GameGlobals::LastPictFolder = platform::FileItem(services.environment.desktop);
        GameGlobals::NbAddedPict = 0;
        GameGlobals::Difficulty = 0;
        GameGlobals::ShowResults = true;
        const QRect area = services.environment.screen;
        const int w = area.width();
        const int h = area.height();
        GameGlobals::VignetteIconHeight = int(qMax(64.0, double(w * 128) / 1920.0));
        GameGlobals::VignetteTextSize = int(qMax(10.0, double(h * 18) / 1200.0));
        GameGlobals::VignetteX = 20;
        GameGlobals::VignetteY = h - GameGlobals::VignetteIconHeight - 94;
        GameGlobals::LoupeWidth = int(qMax(150.0, double(w * 350) / 1920.0));
        MW::instance()->setGeometry(area.left(), area.top() + 20, w, h - 20);
        BoardPrefsLink::instance().setLoupe(w - GameGlobals::LoupeWidth - 5, 0);
    }

    QString prefFile() const { return app->PrefFile; }

    QByteArray bytes() const
    {
        QFile f(prefFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList lines() const { return TextInputStream::splitLines(QString::fromUtf8(bytes())); }

    void writeFile(const QByteArray& data) const
    {
        QFile f(prefFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(data), data.size());
    }
    void writeLines(const QStringList& lines) const
    {
        writeFile((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }

    // Eighteen characters with varied values.
    void setCharacters(int n = 18)
    {
        GameGlobals::NbBuildInPict = n;
        GameGlobals::ListePersonnagesVisible.clear();
        app->IsNotDeleted.clear();
        app->Xmid.clear();
        app->Ymid.clear();
        app->BgkColor.clear();
        for (int i = 0; i < n; ++i) {
            GameGlobals::ListePersonnagesVisible.append(i % 3 != 1);
            app->IsNotDeleted.append(i % 4 != 2);
            app->Xmid.append(i * 193 - 40);
            app->Ymid.append(3000 - i * 117);
            app->BgkColor.append(i == 0 ? QColor(255, 128, 0) : QColor((i * 37) % 256, (i * 91) % 256, (i * 13) % 256));
        }
    }

    TestServices services;
    QTemporaryDir root;
    std::unique_ptr<App> app;
};

// A number as the system writes it.
QString decimal(const QLocale& system, const QString& digits, const QString& decimals)
{
    return digits + system.decimalPoint() + decimals;
}

// A preferences file of format v with the lines that format holds; labels of any text.
QStringList fileOfVersion(int v, const QString& folder)
{
    QStringList l;
    l << "label" << QString::number(v) << "x" << "140.5" << "x" << "2" << "x" << "1" << "x" << "2"
      << "x" << "500" << "600" << "x" << "true";
    if (v > 2)
        l << "0";
    if (v > 4) {
        l << "x" << "3";
        for (int i = 0; i < 3; ++i) {
            l << (i == 1 ? "false" : "true");
            if (v > 9)
                l << "false";
            if (v > 5)
                l << QString::number(100 + i) << QString::number(200 + i);
            if (v > 8)
                l << QString::number(10 * i) << "20" << "30";
        }
    }
    if (v > 6)
        l << folder;
    if (v > 7)
        l << "x" << "4";
    if (v > 10)
        l << "x" << "100" << "200";
    if (v > 11)
        l << "1" << "false";
    l << "33" << "44";
    return l;
}

} // namespace

class TestPreferences : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InstallLanguageListeners(); }

    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        BoardPrefsLink::install(nullptr);
    }

    void cleanupTestCase()
    {
        MW::destroyInstance();
        MainMenuBar::destroyInstance();
        PrefsDlg::destroyInstance();
        AboutDlg::destroyInstance();
    }

    void aFirstStartWritesTheShortFileSilently()
    {
        Fixture fx;
        QVERIFY(!QFile::exists(fx.prefFile()));
        fx.app->ReadPreferences();
        QVERIFY(fx.services.messages.shown.isEmpty());
        const QStringList want = {
            "PrefsVersion", "12", "Ref Length", decimal(fx.services.environment.locale, "135", "00000"), "Units", "0", "Langage", "0",
            "Orientation", "1", "Old MW position", "42", "0", "CheckAtStart", "false", "1",
            "Liste des personnages visible", "0", fx.services.environment.desktop, "Personnages not BuildIn", "0",
            "Position de la loupe", "1565", "0", "0", "true", "20", "956"};
        QCOMPARE(fx.lines(), want);
        QVERIFY(fx.bytes().endsWith("956\n"));
        // Nothing of the start-up values changed.
        QCOMPARE(Langage, 0);
        QVERIFY(AutoLangage);
        QCOMPARE(GameGlobals::VignetteY, 956);
    }

    void eighteenCharacterBlocksRoundTrip()
    {
        Fixture fx;
        fx.setCharacters();
        QTemporaryDir pictures;
        App& a = *fx.app;
        a.Longueur = 140.25;
        a.Unit = 2;
        a.Orientation = 2;
        Langage = 2;
        AutoLangage = false;
        ModUpdate::CheckAtStart = true;
        GameGlobals::LastPictFolder = platform::FileItem(pictures.path());
        GameGlobals::NbAddedPict = 3;
        GameGlobals::Difficulty = 1;
        GameGlobals::ShowResults = false;
        GameGlobals::VignetteX = -15;
        GameGlobals::VignetteY = 700;
        BoardPrefsLink::instance().setLoupe(123, 456);
        QVERIFY(a.WritePreferences());
        QCOMPARE(fx.lines().size(), 154);
        const QList<bool> visible = GameGlobals::ListePersonnagesVisible;
        const QList<bool> kept = a.IsNotDeleted;
        const QList<int> xs = a.Xmid;
        const QList<int> ys = a.Ymid;
        const QList<QColor> colors = a.BgkColor;

        // Start again from the start-up values and read the file back.
        a.Xmid.clear();
        a.Ymid.clear();
        a.BgkColor.clear();
        a.IsNotDeleted.clear();
        fx.restart();
        fx.app->ReadPreferences();
        QVERIFY(fx.services.messages.shown.isEmpty());
        QCOMPARE(a.Longueur, 140.25);
        QCOMPARE(a.Scale, 140.25 / 500.0);
        QCOMPARE(a.Unit, 2);
        QCOMPARE(a.Orientation, 2);
        QCOMPARE(Langage, 2);
        QVERIFY(!AutoLangage);
        QVERIFY(ModUpdate::CheckAtStart);
        QCOMPARE(GameGlobals::ListePersonnagesVisible, visible);
        QCOMPARE(a.IsNotDeleted, kept);
        QCOMPARE(a.Xmid, xs);
        QCOMPARE(a.Ymid, ys);
        QCOMPARE(a.BgkColor, colors);
        QCOMPARE(a.BgkColor.first(), QColor(255, 128, 0));
        QCOMPARE(GameGlobals::LastPictFolder.path(), pictures.path());
        QCOMPARE(GameGlobals::NbAddedPict, 3);
        QCOMPARE(BoardPrefsLink::instance().loupeX(), 123);
        QCOMPARE(BoardPrefsLink::instance().loupeY(), 456);
        QCOMPARE(GameGlobals::Difficulty, 1);
        QVERIFY(!GameGlobals::ShowResults);
        QCOMPARE(GameGlobals::VignetteX, -15);
        QCOMPARE(GameGlobals::VignetteY, 700);
    }

    void theBlockLinesInTheirOrder()
    {
        Fixture fx;
        fx.setCharacters(1);
        QVERIFY(fx.app->WritePreferences());
        const QStringList l = fx.lines();
        QCOMPARE(l.size(), 35);
        QCOMPARE(l.mid(16, 9), (QStringList{"Liste des personnages visible", "1", "true", "true", "-40", "3000", "255",
                                            "128", "0"}));
    }

    void aBoardLinkSuppliesTheWindowAndCharacters()
    {
        struct Board : BoardPrefsLink {
            int windowTop() override { return 7; }
            int windowLeft() override { return 8; }
            QList<Character> builtInCharacters() override { return {Character{false, true, 5, 6, QColor(1, 2, 3)}}; }
        } board;
        Fixture fx;
        BoardPrefsLink::install(&board);
        GameGlobals::NbBuildInPict = 18; // the board only has one: the file stays consistent
        QVERIFY(fx.app->WritePreferences());
        const QStringList l = fx.lines();
        QCOMPARE(l.size(), 35);
        QCOMPARE(l.mid(11, 2), (QStringList{"7", "8"}));
        QCOMPARE(l.mid(17, 8), (QStringList{"1", "false", "true", "5", "6", "1", "2", "3"}));
    }

    void eachFormatVersionReadsItsOwnLines_data()
    {
        QTest::addColumn<int>("version");
        for (int v : {1, 2, 4, 5, 6, 8, 9, 11, 12, 13})
            QTest::addRow("v%d", v) << v;
    }
    void eachFormatVersionReadsItsOwnLines()
    {
        QFETCH(int, version);
        const int v = version;
        Fixture fx;
        QTemporaryDir pictures;
        fx.writeLines(fileOfVersion(v, pictures.path()));
        const int loupeX = BoardPrefsLink::instance().loupeX();
        fx.app->ReadPreferences();
        QVERIFY2(fx.services.messages.shown.isEmpty(),
                 qPrintable(fx.services.messages.shown.value(0).text));
        App& a = *fx.app;
        QCOMPARE(a.Longueur, 140.5);
        QCOMPARE(a.Unit, 2);
        QCOMPARE(a.Orientation, 2);
        QVERIFY(ModUpdate::CheckAtStart);
        QCOMPARE(Langage, 1);
        QCOMPARE(AutoLangage, v <= 2); // start-up's automatic flag stays without the line
        const int blocks = v > 4 ? 3 : 0;
        QCOMPARE(GameGlobals::ListePersonnagesVisible.size(), blocks);
        if (blocks)
            QCOMPARE(GameGlobals::ListePersonnagesVisible, (QList<bool>{true, false, true}));
        QCOMPARE(a.Xmid, v > 5 ? (QList<int>{100, 101, 102}) : QList<int>{});
        QCOMPARE(a.Ymid, v > 5 ? (QList<int>{200, 201, 202}) : QList<int>{});
        QCOMPARE(a.BgkColor.size(), v > 8 ? 3 : 0);
        if (v > 8)
            QCOMPARE(a.BgkColor.at(2), QColor(20, 20, 30));
        QCOMPARE(a.IsNotDeleted, v > 9 ? (QList<bool>{false, false, false}) : QList<bool>{});
        QCOMPARE(GameGlobals::LastPictFolder.path(),
                 v > 6 ? pictures.path() : fx.services.environment.desktop);
        QCOMPARE(GameGlobals::NbAddedPict, v > 7 ? 4 : 0);
        QCOMPARE(BoardPrefsLink::instance().loupeX(), v > 10 ? 100 : loupeX);
        QCOMPARE(GameGlobals::Difficulty, v > 11 ? 1 : 0);
        QCOMPARE(GameGlobals::ShowResults, v <= 11);
        QCOMPARE(GameGlobals::VignetteX, 33);
        QCOMPARE(GameGlobals::VignetteY, 44);
    }

    void anyLineEndingReads_data()
    {
        QTest::addColumn<QByteArray>("ending");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR") << QByteArray("\r");
        QTest::newRow("CRLF") << QByteArray("\r\n");
    }
    void anyLineEndingReads()
    {
        QFETCH(QByteArray, ending);
        Fixture fx;
        const QStringList l = fileOfVersion(12, fx.services.environment.desktop);
        fx.writeFile(l.join(QString::fromLatin1(ending)).toUtf8());
        fx.app->ReadPreferences();
        QVERIFY(fx.services.messages.shown.isEmpty());
        QCOMPARE(GameGlobals::VignetteY, 44);
        QCOMPARE(fx.app->Xmid, (QList<int>{100, 101, 102}));
    }

    void theAutomaticLineTakesTheSystemLanguage()
    {
        Fixture fx;
        fx.services.environment.languageDigit = QStringLiteral("2");
        QStringList l = fileOfVersion(12, fx.services.environment.desktop);
        l[15] = QStringLiteral("1");
        fx.writeLines(l);
        fx.app->ReadPreferences();
        QCOMPARE(Langage, 2);
        QVERIFY(AutoLangage);
    }

    void aFileTruncatedInsideABlockIsSetAsideAndRewritten_data()
    {
        QTest::addColumn<QByteArray>("dataFile");
        QTest::addColumn<int>("added");
        QByteArray header(8, '\0');
        qToLittleEndian<qint32>(1, header.data());
        qToLittleEndian<qint32>(2, header.data() + 4);
        QTest::newRow("count from the data file") << header + QByteArray("records...") << 2;
        QTest::newRow("no data file") << QByteArray() << 0;
        QTest::newRow("data file shorter than its header") << QByteArray("abc") << 0;
        QByteArray negative = header;
        qToLittleEndian<qint32>(-4, negative.data() + 4);
        QTest::newRow("negative count in the data file") << negative << 0;
    }
    void aFileTruncatedInsideABlockIsSetAsideAndRewritten()
    {
        QFETCH(QByteArray, dataFile);
        QFETCH(int, added);
        Fixture fx;
        fx.setCharacters();
        GameGlobals::NbAddedPict = 2;
        QVERIFY(fx.app->WritePreferences());
        const QList<int> xs = fx.app->Xmid;
        // Cut in the middle of block 5: four whole blocks, then three lines.
        const QStringList truncated = fx.lines().mid(0, 18 + 4 * 7 + 3);
        fx.writeLines(truncated);
        const QByteArray original = fx.bytes();
        if (!dataFile.isEmpty()) {
            QFile data(fx.app->NotBuildInDataFile);
            QVERIFY(data.open(QIODevice::WriteOnly));
            data.write(dataFile);
        }

        fx.app->Xmid.clear();
        fx.app->Ymid.clear();
        fx.app->BgkColor.clear();
        fx.app->IsNotDeleted.clear();
        fx.restart();
        fx.app->ReadPreferences();

        QCOMPARE(fx.services.messages.shown.size(), 1);
        QCOMPARE(fx.services.messages.shown.first().text, QStringLiteral("MacPrefsQuorvelle.txt. Read error."));
        QCOMPARE(fx.services.messages.shown.first().style, 48);
        QCOMPARE(fx.services.messages.shown.first().title, QStringLiteral("Warning !"));
        // The unreadable file is kept aside, and a readable one takes its place.
        QFile bad(fx.prefFile() + QStringLiteral(".bad"));
        QVERIFY(bad.open(QIODevice::ReadOnly));
        QCOMPARE(bad.readAll(), original);
        QCOMPARE(fx.lines().size(), 28);
        // Only the whole blocks were taken.
        QCOMPARE(GameGlobals::ListePersonnagesVisible.size(), 4);
        QCOMPARE(fx.app->Xmid, xs.mid(0, 4));
        QCOMPARE(fx.app->BgkColor.size(), 4);
        QCOMPARE(fx.app->IsNotDeleted.size(), 4);
        QCOMPARE(GameGlobals::NbAddedPict, added);
        QCOMPARE(fx.lines().at(20), QString::number(added));
        QCOMPARE(GameGlobals::LastPictFolder.path(), fx.services.environment.desktop);
    }

    void aFileCutInItsHeadKeepsTheStartUpValues()
    {
        Fixture fx;
        fx.writeLines({"PrefsVersion", "12", "Ref Length", "150", "Units"});
        fx.app->ReadPreferences();
        QCOMPARE(fx.services.messages.shown.size(), 1);
        QCOMPARE(fx.app->Longueur, 150.0); // read before the failure
        QCOMPARE(fx.app->Unit, 0);
        QVERIFY(AutoLangage);
        QCOMPARE(fx.lines().size(), 28);
    }

    // A file that is not read (too big, a pipe, a device) is set aside as it is, and a readable
    // one takes its place.
    void aFileNotReadIsSetAsideWhole_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("too big") << "big";
        QTest::newRow("a pipe") << "pipe";
        QTest::newRow("a link to a device") << "device";
    }
    void aFileNotReadIsSetAsideWhole()
    {
        QFETCH(QString, kind);
        Fixture fx;
        const QString bad = fx.prefFile() + QStringLiteral(".bad");
        const QByteArray big = binaryBytes(PreferencesFile::MaxFileSize + 1);
        if (kind == QLatin1String("big"))
            fx.writeFile(big);
        else if (kind == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(fx.prefFile()).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), fx.prefFile()));

        const qint64 before = heapInUse();
        fx.app->ReadPreferences();
        QVERIFY2(heapInUse() - before < 1024 * 1024, "nothing of the file is held");

        QCOMPARE(fx.services.messages.shown.size(), 1);
        QCOMPARE(fx.services.messages.shown.first().text, QStringLiteral("MacPrefsQuorvelle.txt. Read error."));
        struct stat aside {};
        QCOMPARE(::lstat(QFile::encodeName(bad).constData(), &aside), 0);
        if (kind == QLatin1String("big")) {
            QVERIFY(S_ISREG(aside.st_mode));
            QFile f(bad);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.readAll() == big);
        } else if (kind == QLatin1String("pipe")) {
            QVERIFY(S_ISFIFO(aside.st_mode));
        } else {
            QCOMPARE(QFileInfo(bad).symLinkTarget(), QStringLiteral("/dev/zero"));
        }
        QCOMPARE(fx.lines().size(), 28);
    }

    // When the file not read cannot be set aside, it stays as it is: no write replaces it.
    void aFileNotReadThatCannotBeSetAsideIsNeverReplaced()
    {
        Fixture fx;
        const QByteArray big = binaryBytes(PreferencesFile::MaxFileSize + 1);
        fx.writeFile(big);
        // A folder that is not empty stands where the copy would go.
        QVERIFY(QDir().mkpath(fx.prefFile() + QStringLiteral(".bad/inside")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("preferences not written")));
        fx.app->ReadPreferences();
        QCOMPARE(fx.services.messages.shown.size(), 1);
        QVERIFY(fx.bytes() == big);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("preferences not written")));
        QVERIFY(!fx.app->WritePreferences());
        QVERIFY(fx.bytes() == big);
        QCOMPARE(fx.services.messages.shown.size(), 1);
    }

    void hostileValuesAreBroughtIntoRange_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("check");
        // Line numbers from 0, in a file with three blocks (tail from line 39).
        QTest::newRow("Langage 7") << 7 << "7" << "langage";
        QTest::newRow("Langage -3") << 7 << "-3" << "langage";
        QTest::newRow("Langage huge") << 7 << "99999999999999999999" << "langage";
        QTest::newRow("difficulty 5") << 45 << "5" << "difficulty1";
        QTest::newRow("difficulty -2") << 45 << "-2" << "difficulty0";
        QTest::newRow("red 300") << 22 << "300" << "red255";
        QTest::newRow("red -5") << 29 << "-5" << "red0";
        QTest::newRow("length with a comma") << 3 << "140,5" << "length";
        QTest::newRow("length not a number") << 3 << "abc" << "length135";
        QTest::newRow("length infinite") << 3 << "1e999" << "length135";
        QTest::newRow("count -1") << 17 << "-1" << "noBlocks";
        QTest::newRow("huge count") << 17 << "2147483647" << "hugeCount";
        QTest::newRow("count beyond int") << 17 << "1e300" << "hugeCount";
        QTest::newRow("version huge") << 1 << "1e300" << "version";
    }
    void hostileValuesAreBroughtIntoRange()
    {
        QFETCH(int, line);
        QFETCH(QString, text);
        QFETCH(QString, check);
        Fixture fx;
        fx.services.environment.languageDigit = QStringLiteral("1");
        fx.startUp();
        QStringList l = fileOfVersion(12, fx.services.environment.desktop);
        if (check == QLatin1String("noBlocks"))
            l.erase(l.begin() + 18, l.begin() + 18 + 3 * 7);
        l[line] = text;
        fx.writeLines(l);
        fx.app->ReadPreferences();
        if (check == QLatin1String("langage")) {
            QCOMPARE(Langage, 1); // the detected one
            QVERIFY(!AutoLangage);
        } else if (check == QLatin1String("difficulty1")) {
            QCOMPARE(GameGlobals::Difficulty, 1);
        } else if (check == QLatin1String("difficulty0")) {
            QCOMPARE(GameGlobals::Difficulty, 0);
        } else if (check == QLatin1String("red255")) {
            QCOMPARE(fx.app->BgkColor.at(0), QColor(255, 20, 30));
        } else if (check == QLatin1String("red0")) {
            QCOMPARE(fx.app->BgkColor.at(1), QColor(0, 20, 30));
        } else if (check == QLatin1String("length")) {
            QCOMPARE(fx.app->Longueur, 140.5);
        } else if (check == QLatin1String("length135")) {
            QCOMPARE(fx.app->Longueur, 135.0);
        } else if (check == QLatin1String("noBlocks")) {
            QVERIFY(fx.services.messages.shown.isEmpty());
            QVERIFY(GameGlobals::ListePersonnagesVisible.isEmpty());
            QCOMPARE(GameGlobals::VignetteY, 44);
        } else if (check == QLatin1String("hugeCount")) {
            // The file holds three blocks; the lists never outgrow what it holds.
            QCOMPARE(fx.services.messages.shown.size(), 1);
            QVERIFY(GameGlobals::ListePersonnagesVisible.size() >= 3);
            QVERIFY(GameGlobals::ListePersonnagesVisible.size() <= l.size());
            QCOMPARE(fx.app->Xmid.mid(0, 3), (QList<int>{100, 101, 102}));
        } else if (check == QLatin1String("version")) {
            QVERIFY(fx.services.messages.shown.isEmpty());
            QCOMPARE(GameGlobals::VignetteY, 44);
        }
        if (check != QLatin1String("hugeCount"))
            QVERIFY2(fx.services.messages.shown.isEmpty(), qPrintable(fx.services.messages.shown.value(0).text));
    }

    void theLengthFollowsTheUsersDecimalSeparator()
    {
        Fixture fx;
        fx.services.environment.locale = QLocale(QLocale::French, QLocale::France);
        QVERIFY(fx.app->WritePreferences());
        QCOMPARE(fx.lines().at(3), QStringLiteral("135,00000"));
        fx.app->Longueur = 0;
        fx.app->ReadPreferences();
        QCOMPARE(fx.app->Longueur, 135.0);
        // Written under a ',' locale, read under a '.' one.
        fx.services.environment.locale = QLocale::c();
        fx.app->Longueur = 0;
        fx.app->ReadPreferences();
        QCOMPARE(fx.app->Longueur, 135.0);
        QVERIFY(fx.app->WritePreferences());
        QCOMPARE(fx.lines().at(3), QStringLiteral("135.00000"));
    }

    void aFolderNameWithALineBreakIsNeverWritten()
    {
        Fixture fx;
        QTemporaryDir pictures;
        const QString odd = pictures.filePath(QStringLiteral("two\nlines"));
        QVERIFY(QDir().mkpath(odd));
        GameGlobals::LastPictFolder = platform::FileItem(odd);
        QVERIFY(fx.app->WritePreferences());
        const QStringList l = fx.lines();
        QCOMPARE(l.size(), 28);
        QCOMPARE(l.at(18), fx.services.environment.desktop);
        fx.app->ReadPreferences();
        QVERIFY(fx.services.messages.shown.isEmpty());
        QCOMPARE(GameGlobals::VignetteY, 956);
    }

    void aMissingPictureFolderBecomesTheDesktop_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("folder gone") << QStringLiteral("gone");
        QTest::newRow("junk after a NUL") << QStringLiteral("Desktop") + QChar(0) + QStringLiteral("junk");
        QTest::newRow("NUL alone") << QString(QChar(0));
        QTest::newRow("binary") << QString::fromLatin1("\x01\x7f\xff/\x02");
    }
    void aMissingPictureFolderBecomesTheDesktop()
    {
        QFETCH(QString, stored);
        Fixture fx;
        fx.writeLines(fileOfVersion(12, fx.root.filePath(stored)));
        fx.app->ReadPreferences();
        QVERIFY2(fx.services.messages.shown.isEmpty(), qPrintable(fx.services.messages.shown.value(0).text));
        QCOMPARE(GameGlobals::LastPictFolder.path(), fx.services.environment.desktop);
        QVERIFY(fx.app->WritePreferences());
        QCOMPARE(fx.lines().at(18), fx.services.environment.desktop);
    }

    void anUnreachableFileIsReportedAndNotWritten()
    {
        Fixture fx;
        QFile plain(fx.root.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        fx.app->PrefFile = plain.fileName() + QStringLiteral("/MacPrefsQuorvelle.txt");
        fx.app->ReadPreferences();
        QCOMPARE(fx.services.messages.shown.size(), 1);
        QCOMPARE(fx.services.messages.shown.first().text,
                 QStringLiteral("MacPrefsQuorvelle.txt\nDestination does not exist."));
        QCOMPARE(QFileInfo(plain.fileName()).size(), 0);
    }

    void aFailedWriteReportsOnceAndKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("read-only folder") << "chmod";
        QTest::newRow("file size limit") << "rlimit";
        QTest::newRow("the path is a folder") << "folder";
        QTest::newRow("the folder is a file") << "underFile";
    }
    void aFailedWriteReportsOnceAndKeepsTheOldFile()
    {
        QFETCH(QString, how);
        Fixture fx;
        QVERIFY(fx.app->WritePreferences());
        const QByteArray old = fx.bytes();
        const QString folder = fx.app->PrefsFolder.path();
        GameGlobals::VignetteX = 999;

        bool result = true;
        if (how == QLatin1String("chmod")) {
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            QFile probe(folder + QStringLiteral("/probe"));
            if (probe.open(QIODevice::WriteOnly)) {
                probe.close();
                probe.remove();
                QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                QSKIP("running as a user whom folder permissions do not stop (root); the size-limit row covers it");
            }
            result = fx.app->WritePreferences();
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        } else if (how == QLatin1String("rlimit")) {
            // Stops every write that would grow a file, whoever runs the test.
            rlimit saved {};
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
            auto* previous = std::signal(SIGXFSZ, SIG_IGN);
            rlimit none = saved;
            none.rlim_cur = 0;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &none), 0);
            result = fx.app->WritePreferences();
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previous);
        } else if (how == QLatin1String("folder")) {
            QFile::remove(fx.prefFile());
            QVERIFY(QDir().mkpath(fx.prefFile()));
            result = fx.app->WritePreferences();
        } else {
            QFile plain(fx.root.filePath(QStringLiteral("plain")));
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.close();
            fx.app->PrefFile = plain.fileName() + QStringLiteral("/MacPrefsQuorvelle.txt");
            result = fx.app->WritePreferences();
            fx.app->PrefFile = folder + QStringLiteral("/MacPrefsQuorvelle.txt");
        }

        QVERIFY(!result);
        QCOMPARE(fx.services.messages.shown.size(), 1);
        QCOMPARE(fx.services.messages.shown.first().style, 48);
        QCOMPARE(fx.services.messages.shown.first().title, QStringLiteral("Warning !"));
        QVERIFY2(fx.services.messages.shown.first().text.contains(QLatin1String("MacPrefsQuorvelle.txt")),
                 qPrintable(fx.services.messages.shown.first().text));
        if (how == QLatin1String("chmod") || how == QLatin1String("rlimit")) {
            QCOMPARE(fx.bytes(), old);
            // No half-written file is left beside it.
            QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("MacPrefsQuorvelle.txt")});
        }
    }

    void okWithoutChangeWritesTheSameBytes()
    {
        Fixture fx;
        fx.setCharacters();
        Langage = 1;
        AutoLangage = false;
        ApplyLanguage();
        ModUpdate::CheckAtStart = true;
        GameGlobals::Difficulty = 1;
        GameGlobals::ShowResults = false;
        QVERIFY(fx.app->WritePreferences());
        const QByteArray before = fx.bytes();
        QFile::remove(fx.prefFile());
        QTimer::singleShot(0, this, [] { PrefsDlg::instance()->PBOk->click(); });
        fx.app->DoPrefs();
        QVERIFY(PrefsDlg::instance()->Ok);
        QCOMPARE(fx.bytes(), before);
        QCOMPARE(Langage, 1);
        QVERIFY(fx.services.messages.shown.isEmpty());
    }

    void okTakesTheDialogsValuesAndWrites()
    {
        Fixture fx;
        GameGlobals::RingCursor = QCursor(Qt::CrossCursor);
        QTimer::singleShot(0, this, [] {
            PrefsDlg* dlg = PrefsDlg::instance();
            dlg->CombiEditNumStd1->SetValue(1);
            dlg->CBShowResults->setChecked(false);
            dlg->CBUpdAtStart->setChecked(true);
            dlg->PPLangage->setCurrentIndex(3);
            Q_EMIT dlg->PPLangage->activated(3);
            dlg->PBOk->click();
        });
        fx.app->DoPrefs();
        QCOMPARE(GameGlobals::Difficulty, 1);
        QVERIFY(!GameGlobals::ShowResults);
        QVERIFY(ModUpdate::CheckAtStart);
        QCOMPARE(Langage, 2);
        QVERIFY(!AutoLangage);
        QCOMPARE(UITexts::WarningTitle, QStringLiteral("Warnung"));
        const QStringList l = fx.lines();
        QCOMPARE(l.at(7), QStringLiteral("2"));
        QCOMPARE(l.at(14), QStringLiteral("true"));
        QCOMPARE(l.at(15), QStringLiteral("0"));
        QCOMPARE(l.at(24), QStringLiteral("1"));
        QCOMPARE(l.at(25), QStringLiteral("false"));
        QCOMPARE(fx.app->Scale, 135.0 / 500.0);
        QVERIFY(fx.app->PageWidth > 0);
        QVERIFY(!fx.services.cursors.applied.isEmpty());
        QCOMPARE(fx.services.cursors.applied.last().shape(), Qt::CrossCursor);
    }

    void cancelPutsEverythingBack_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<int>("row");
        QTest::newRow("French, then automatic") << 1 << false << 0;
        QTest::newRow("automatic, then German") << 0 << true << 3;
    }
    void cancelPutsEverythingBack()
    {
        QFETCH(int, language);
        QFETCH(bool, automatic);
        QFETCH(int, row);
        Fixture fx;
        Langage = language;
        AutoLangage = automatic;
        ApplyLanguage();
        const QString title = UITexts::WarningTitle;
        GameGlobals::RingCursor = QCursor(Qt::CrossCursor);
        QTimer::singleShot(0, this, [row] {
            PrefsDlg* dlg = PrefsDlg::instance();
            dlg->CombiEditNumStd1->SetValue(1);
            dlg->CBShowResults->setChecked(false);
            dlg->CBUpdAtStart->setChecked(true);
            dlg->PPLangage->setCurrentIndex(row);
            Q_EMIT dlg->PPLangage->activated(row);
            dlg->PBCancel->click();
        });
        fx.app->DoPrefs();
        QVERIFY(!PrefsDlg::instance()->Ok);
        QCOMPARE(GameGlobals::Difficulty, 0);
        QVERIFY(GameGlobals::ShowResults);
        QVERIFY(!ModUpdate::CheckAtStart);
        QCOMPARE(Langage, language);
        QCOMPARE(AutoLangage, automatic);
        QCOMPARE(UITexts::WarningTitle, title);
        QVERIFY(!QFile::exists(fx.prefFile()));
        QCOMPARE(fx.services.cursors.applied.last().shape(), Qt::CrossCursor);
        QVERIFY(fx.app->WritePreferences());
        QCOMPARE(fx.lines().at(15), automatic ? QStringLiteral("1") : QStringLiteral("0"));
    }

    void escapeCountsAsCancel()
    {
        Fixture fx;
        QTimer::singleShot(0, this, [] {
            PrefsDlg* dlg = PrefsDlg::instance();
            dlg->CombiEditNumStd1->SetValue(1);
            QTest::keyClick(dlg, Qt::Key_Escape);
        });
        fx.app->DoPrefs();
        QVERIFY(!PrefsDlg::instance()->Ok);
        QCOMPARE(GameGlobals::Difficulty, 0);
        QVERIFY(!QFile::exists(fx.prefFile()));
    }

    void aColourIsThreeLines()
    {
        App a;
        TextOutputStream out;
        a.WriteColor(out, QColor(255, 128, 0));
        QCOMPARE(out.data(), QByteArray("255\n128\n0\n"));
        TextInputStream in(out.data());
        QCOMPARE(a.ReadColor(in), QColor(255, 128, 0));
        QVERIFY(in.atEnd());
    }

    void aFileOfMillionsOfLinesIsNotHeldLineByLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty lines") << QByteArray("\n");
        QTest::newRow("short lines") << QByteArray("1\r");
    }

    void aFileOfMillionsOfLinesIsNotHeldLineByLine()
    {
        QFETCH(QByteArray, line);
        const QByteArray bytes = line.repeated(4 * 1024 * 1024 / line.size());
        const qint64 before = heapInUse();
        TextInputStream in(bytes);
        const qint64 held = heapInUse() - before;
        // The text itself takes two bytes a character; one object per line would take many more.
        QVERIFY2(held < 4 * bytes.size(), qPrintable(QStringLiteral("%1 bytes held for a text of %2").arg(held).arg(bytes.size())));
        QCOMPARE(in.ReadLine(), QString::fromLatin1(line.chopped(1)));
        for (int i = 1; i < bytes.size() / line.size(); ++i)
            in.ReadLine();
        QVERIFY(in.atEnd());
        QVERIFY_THROWS_EXCEPTION(TextInputStream::ReadError, in.ReadLine());
    }

    // The text of a fixed moment, in a fixed locale: the day it names is the moment's, also in
    // the last second before midnight and the first after it.
    void theDateAndTimeText_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("expected");
        const QDateTime lastSecond(QDate(2026, 12, 13), QTime(23, 59, 59, 999));
        const QDateTime afterMidnight(QDate(2026, 12, 14), QTime(0, 0, 0));
        QTest::newRow("LONG") << "LONG" << lastSecond << "Sunday, December 13, 2026 11:59:59 PM";
        QTest::newRow("long") << "long" << lastSecond << "Sunday, December 13, 2026 11:59:59 PM";
        QTest::newRow("Short") << "Short" << lastSecond << "12/13/26 11:59:59 PM";
        QTest::newRow("long, after midnight") << "long" << afterMidnight << "Monday, December 14, 2026 12:00:00 AM";
        QTest::newRow("short, after midnight") << "SHORT" << afterMidnight << "12/14/26 12:00:00 AM";
        QTest::newRow("medium") << "medium" << lastSecond << "";
    }
    void theDateAndTimeText()
    {
        QFETCH(QString, form);
        QFETCH(QDateTime, at);
        QFETCH(QString, expected);
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        App a;
        const QString text = a.GetDateTimeStr(form, at);
        QLocale::setDefault(before);
        // The long time ends in the time zone's name, which is the machine's.
        if (expected.isEmpty())
            QVERIFY2(text.isEmpty(), qPrintable(text));
        else
            QVERIFY2(text.startsWith(expected), qPrintable(text));
    }

    // Without a moment the clock is read, once.
    void theDateAndTimeTextOfNow()
    {
        App a;
        const QDateTime before = QDateTime::currentDateTime();
        const QString text = a.GetDateTimeStr(QStringLiteral("long"));
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY2(text == a.GetDateTimeStr(QStringLiteral("long"), before)
                     || text == a.GetDateTimeStr(QStringLiteral("long"), after),
                 qPrintable(text));
    }

    void thePageFollowsTheOrientation()
    {
        App a;
        a.Orientation = 1;
        a.DefaultPrinter();
        QVERIFY(a.PageHeight > a.PageWidth);
        a.Orientation = 2;
        a.PrinterSetUp();
        QVERIFY(a.PageWidth > a.PageHeight);
        QVERIFY(!a.PrinterExist);
    }
};

QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
