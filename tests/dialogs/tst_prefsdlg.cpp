/*
 * Tests the preferences dialog through its shared instance: its layout in three languages, how
 * choosing a language relabels it at once, how activating the window refills the language popup,
 * how Ok and Cancel treat the values, how keys behave under ShowModal, and how App::DoPrefs saves.
 * Before each test, init calls ResetModules and reinstalls the language listeners. Each test then
 * builds a TestServices on the stack and calls ApplyLanguage before it touches the dialog. The
 * same dialog object serves every test, so cleanup hides it and cleanupTestCase destroys the
 * singletons. Modal tests queue a zero-delay timer that acts once the modal loop runs, plus a
 * two-second close in case a key goes astray.
 */
#include "board/GameGlobals.h"
#include "board/MW.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "controls/CEditNum.h"
#include "controls/CombiEditNumStd.h"
#include "controls/STText.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/PrefsDlg.h"
#include "platform/Conversions.h"
#include "shell/App.h"
#include "shell/AppMain.h"
#include "shell/LanguageListeners.h"
#include "shell/MainMenuBar.h"
#include "update/ModUpdate.h"

#include "TestServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The texts the dialog shows in one language, as the player reads them.
struct DialogTexts {
    // Window title expected for one language; the fields below are the other captions compared by
    // mismatches.
    const char* title;
    const char* langage;
    const char* showResults;
    const char* difficulty;
    const char* cancel;
    // The four language popup rows in order, the automatic row first, so a popup row index is one
    // more than its language index (French, language 1, is row 2).
    const char* rows[4];
};

// Indexed by the Langage value, as the data rows show: 0 English, 1 French, 2 German.
const DialogTexts kTexts[] = {
    {"Preferences", "Langage choice", "Show your results", "Level of difficulty",
     "Cancel", {"Automatic", "English", "French", "German"}},
    {"Préférences", "Choix du langage", "Montrer vos résultats",
     "Niveau de difficulté", "Annuler", {"Automatique", "Anglais", "Français", "Allemand"}},
    {"Einstellungen", "Auswahl der Sprache", "Zeigen Sie Ihre Ergebnisse",
     "Schwierigkeitsgrad", "Abbrechen", {"Automatik", "Englisch", "Französisch", "Deutsch"}},
};

// Decodes the UTF-8 literals so accented captions compare equal to the QStrings the widgets
// return.
QString u(const char* text)
{
    // A null pointer is not guarded here, so every field of kTexts must be filled.
    return QString::fromUtf8(text);
}

// Every text of the dialog against a language's; empty when all agree.
QString mismatches(const PrefsDlg* dlg, int language)
{
    // language is used as an unchecked index, so it must be 0, 1 or 2.
    const DialogTexts& t = kTexts[language];
    QStringList wrong;
    // Adds one readable line per differing caption, so a failure lists every wrong text at once
    // rather than stopping at the first.
    auto check = [&](const char* what, const QString& shown, const char* want) {
        if (shown != u(want))
            wrong << QStringLiteral("%1: '%2' instead of '%3'").arg(QLatin1String(what), shown, u(want));
    };
    check("title", dlg->windowTitle(), t.title);
    check("STLangage", dlg->STLangage->text(), t.langage);
    check("CBShowResults", dlg->CBShowResults->text(), t.showResults);
    check("difficulty", dlg->CombiEditNumStd1->STTextC()->ST()->text(), t.difficulty);
    // The Ok caption is the same literal in every language, so it is not taken from kTexts.
    check("PBOk", dlg->PBOk->text(), "Ok");
    check("PBCancel", dlg->PBCancel->text(), t.cancel);
    return wrong.join(QLatin1Char('\n'));
}

// A caption that needs more room than its control has is cut off on the screen.
QString clipped(const QList<QWidget*>& controls)
{
    QStringList wrong;
    for (const QWidget* w : controls) {
        // A size hint wider than the actual width means the caption is truncated; a hint of 130 on
        // a 120-wide button reports "needs 130, has 120".
        if (w->sizeHint().width() > w->width())
            wrong << QStringLiteral("%1 needs %2, has %3").arg(w->objectName()).arg(w->sizeHint().width()).arg(w->width());
    }
    return wrong.join(QLatin1Char('\n'));
}

// The dialog as App.DoPrefs leaves it before it shows it.
PrefsDlg* preparedDialog(int difficulty, bool showResults)
{
    // Always the same singleton, so values left by an earlier test are overwritten here.
    PrefsDlg* dlg = PrefsDlg::instance();
    // Reset so that a test which closes without pressing Ok still finds Ok false.
    dlg->Ok = false;
    dlg->DifficultyLevel = difficulty;
    dlg->ShowResultsVignette = showResults;
    // Only the fields are set; the controls show these values after Init or show loads them, as
    // theLayoutInEachLanguage checks.
    return dlg;
}

// A key pressed where the focus is, as the player presses it.
void pressOnFocus(QWidget* fallback, Qt::Key key)
{
    // The focus widget is null while no window is active, so the key then goes to the fallback.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
    QTest::keyClick(target, key);
}

} // namespace

class TestPrefsDlg : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Listeners are installed once before the first test; init repeats this after every
    // ResetModules.
    void initTestCase() { InstallLanguageListeners(); }

    void init()
    {
        ResetModules();
        InstallLanguageListeners();
    }

    void cleanup()
    {
        // instanceIfExists avoids building the dialog merely to hide it when a test never created
        // it.
        if (PrefsDlg* dlg = PrefsDlg::instanceIfExists())
            dlg->hide();
    }

    void cleanupTestCase()
    {
        // The singletons outlive the individual tests, so they are torn down only after the last
        // one.
        PrefsDlg::destroyInstance();
        AboutDlg::destroyInstance();
        MW::destroyInstance();
        MainMenuBar::destroyInstance();
    }

    void theLayoutInEachLanguage_data()
    {
        // The column gives both the Langage value and the kTexts index.
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("French") << 1;
        QTest::newRow("German") << 2;
    }
    void theLayoutInEachLanguage()
    {
        QFETCH(int, language);
        TestServices services;
        // Langage must be set before ApplyLanguage, because that pass reads it.
        Langage = language;
        ApplyLanguage();
        PrefsDlg* dlg = preparedDialog(1, true);
        dlg->Init();

        const CombiEditNumStd* difficulty = dlg->CombiEditNumStd1;
        // The difficulty control's height depends on the font, so every position below it is an
        // offset from h: the score box at 109+h, the buttons at 139+h and the dialog height at
        // 180+h.
        const int h = difficulty->height();
        QVERIFY(h > 0);
        QCOMPARE(dlg->CBUpdAtStart->pos(), QPoint(35, 14));
        QCOMPARE(dlg->STLangage->pos(), QPoint(116, 44));
        QCOMPARE(dlg->PPLangage->geometry(), QRect(128, 68, 120, 21));
        QCOMPARE(difficulty->y(), 99);
        // Centres the control in the 376 pixels left of the image well; a 200-wide control gives
        // (376-200)/2 = 88, and an odd width leaves a .5 that platform::toInt settles.
        QCOMPARE(difficulty->x(), platform::toInt((376 - difficulty->width()) / 2.0));
        QCOMPARE(dlg->CBShowResults->pos(), QPoint(92, 109 + h));
        QCOMPARE(dlg->PBOk->geometry(), QRect(132, 139 + h, 80, 21));
        QCOMPARE(dlg->PBCancel->geometry(), QRect(308, 139 + h, 80, 21));
        QCOMPARE(dlg->ImageWell1->geometry(), QRect(376, 14, 128, 128));
        QVERIFY(!dlg->ImageWell1->pixmap().isNull());
        QCOMPARE(dlg->size(), QSize(539, 180 + h));
        // The difficulty control is the compound one, laid out with its caption right of the field.
        QCOMPARE(difficulty->DispoLeg, 2);
        // preparedDialog passed 1, so Init must have loaded the field into the control.
        QCOMPARE(difficulty->GetValue(), 1.0);
        QVERIFY(dlg->CBShowResults->isChecked());
        QVERIFY(dlg->InitWasStarted);

        const QString wrong = mismatches(dlg, language);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // The update module captions the update box; it must not be left without one.
        QVERIFY(!dlg->CBUpdAtStart->text().isEmpty());
        // Rejects the placeholder caption as well as an empty one.
        QVERIFY(dlg->CBUpdAtStart->text() != QStringLiteral("Sans_titre"));
        for (int row = 0; row < 4; ++row)
            QCOMPARE(dlg->PPLangage->itemText(row), u(kTexts[language].rows[row]));
        // The language popup is left out; only the captioned labels, check boxes and buttons are
        // measured.
        const QString cut = clipped({dlg->STLangage, dlg->CBUpdAtStart, dlg->CBShowResults, dlg->PBOk, dlg->PBCancel});
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }

    void startUpPlacesTheButtonRowUntilTheDialogLaysItselfOut()
    {
        TestServices services;
        ApplyLanguage();
        PrefsDlg* dlg = PrefsDlg::instance();
        // What start-up does after its first language pass.
        dlg->PBOk->move(dlg->PBOk->x(), 155);
        dlg->PBCancel->move(dlg->PBCancel->x(), dlg->PBOk->y());
        dlg->Init();
        // Back to the offset from the difficulty height, whatever the start-up pass left.
        QCOMPARE(dlg->PBOk->y(), 139 + dlg->CombiEditNumStd1->height());
        QCOMPARE(dlg->PBCancel->y(), dlg->PBOk->y());
    }

    void choosingFrenchChangesEveryTextAtOnce()
    {
        TestServices services;
        ApplyLanguage();
        PrefsDlg* dlg = preparedDialog(0, true);
        // The dialog is shown and activated so the activation handling under test actually runs.
        dlg->show();
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg));
        // Positions and caption recorded before the choice, to prove afterwards what moved and
        // what did not.
        const int h = dlg->CombiEditNumStd1->height();
        const QPoint showResults = dlg->CBShowResults->pos();
        const QPoint ok = dlg->PBOk->pos();
        const QString updAtStart = dlg->CBUpdAtStart->text();

        // setCurrentIndex alone does not emit activated, so the test emits it to act as a player's
        // choice of row 2, French.
        dlg->PPLangage->setCurrentIndex(2);
        Q_EMIT dlg->PPLangage->activated(2);

        // Choosing a named language sets Langage to the row minus one and clears the automatic
        // flag.
        QCOMPARE(Langage, 1);
        QVERIFY(!AutoLangage);
        const QString wrong = mismatches(dlg, 1);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // The update box's caption follows the language as well.
        QVERIFY(dlg->CBUpdAtStart->text() != updAtStart);
        // The popup's own rows keep their words until the next activation; the choice stays selected.
        for (int row = 0; row < 4; ++row)
            QCOMPARE(dlg->PPLangage->itemText(row), u(kTexts[0].rows[row]));
        QCOMPARE(dlg->PPLangage->currentIndex(), 2);
        // The difficulty control comes 20 below the popup; the rest stays where it was.
        QCOMPARE(dlg->CombiEditNumStd1->y(), 109);
        QCOMPARE(dlg->CombiEditNumStd1->height(), h);
        QCOMPARE(dlg->CBShowResults->pos(), showResults);
        QCOMPARE(dlg->PBOk->pos(), ok);
        // Ok is left out of this measurement.
        const QString cut = clipped({dlg->STLangage, dlg->CBUpdAtStart, dlg->CBShowResults, dlg->PBCancel});
        QVERIFY2(cut.isEmpty(), qPrintable(cut));

        // Another window takes the focus and gives it back: that activation refills the rows in
        // French, keeps the choice and lays the dialog out 10 below the popup again.
        QWidget other;
        // A second window takes the activation away from the dialog.
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // While the dialog is inactive its rows are still English.
        for (int row = 0; row < 4; ++row)
            QCOMPARE(dlg->PPLangage->itemText(row), u(kTexts[0].rows[row]));
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg));
        for (int row = 0; row < 4; ++row)
            QCOMPARE(dlg->PPLangage->itemText(row), u(kTexts[1].rows[row]));
        QCOMPARE(dlg->PPLangage->currentIndex(), 2);
        // The relayout on reactivation puts the difficulty control back at 99.
        QCOMPARE(dlg->CombiEditNumStd1->y(), 99);

        // So does the next showing.
        dlg->hide();
        // Showing again, without waiting for activation, already gives the French rows and the 99
        // position.
        dlg->show();
        QCOMPARE(dlg->CombiEditNumStd1->y(), 99);
        for (int row = 0; row < 4; ++row)
            QCOMPARE(dlg->PPLangage->itemText(row), u(kTexts[1].rows[row]));
    }

    void theAutomaticRowTakesTheSystemLanguage_data()
    {
        // Fed to the fake environment as the system language; the empty digit stands for a
        // language the program lacks and must fall back to English (0).
        QTest::addColumn<QString>("digit");
        QTest::addColumn<int>("language");
        QTest::newRow("German system") << "2" << 2;
        QTest::newRow("a language the program does not speak") << "" << 0;
    }
    void theAutomaticRowTakesTheSystemLanguage()
    {
        QFETCH(QString, digit);
        QFETCH(int, language);
        TestServices services;
        services.environment.languageDigit = digit;
        // Starting from French makes a change to German or to English visible.
        Langage = 1;
        ApplyLanguage();
        PrefsDlg* dlg = preparedDialog(0, true);
        dlg->Init();
        dlg->PPLangage->setCurrentIndex(0);
        // Row 0 is the automatic row.
        Q_EMIT dlg->PPLangage->activated(0);
        QCOMPARE(Langage, language);
        // The automatic flag stays set even though Langage now holds a concrete index.
        QVERIFY(AutoLangage);
        QCOMPARE(dlg->windowTitle(), u(kTexts[language].title));
        QCOMPARE(dlg->PPLangage->currentIndex(), 0);
    }

    void refillingThePopupChangesNoLanguage()
    {
        TestServices services;
        // German is language 2, so its popup row is 3.
        Langage = 2;
        ApplyLanguage();
        PrefsDlg* dlg = preparedDialog(0, true);
        int changes = 0;
        const QMetaObject::Connection c =
            connect(dlg->PPLangage, &QComboBox::currentIndexChanged, this, [&] { ++changes; });
        dlg->show();
        // Called directly, so the refill runs even without a real window activation.
        dlg->Event_Activate();
        disconnect(c);
        QCOMPARE(changes, 0);
        QCOMPARE(Langage, 2);
        QVERIFY(!AutoLangage);
        // The selection still names German after the refill.
        QCOMPARE(dlg->PPLangage->currentIndex(), 3);
    }

    void aLaterActivationKeepsWhatThePlayerEntered()
    {
        TestServices services;
        ApplyLanguage();
        PrefsDlg* dlg = preparedDialog(0, true);
        dlg->show();
        // The player steps the difficulty up and clears the score box; then a message box (a range
        // message, say) takes the focus and gives it back.
        dlg->CombiEditNumStd1->EditNumC()->Increase();
        dlg->CBShowResults->setChecked(false);
        // Simulates the focus coming back from a message box, calling the handler and then
        // reactivating.
        dlg->Event_Activate();
        QApplication::setActiveWindow(dlg);
        // The activation must not reload the fields over what the player entered.
        QCOMPARE(dlg->CombiEditNumStd1->GetValue(), 1.0);
        QVERIFY(!dlg->CBShowResults->isChecked());
        // Ok copies the controls into the fields and hides the dialog.
        dlg->PBOk_Action();
        QVERIFY(dlg->Ok);
        QCOMPARE(dlg->DifficultyLevel, 1);
        QVERIFY(!dlg->ShowResultsVignette);
        QVERIFY(!dlg->isVisible());
    }

    void okTakesTheControlsAndCancelLeavesTheValues()
    {
        TestServices services;
        ApplyLanguage();
        PrefsDlg* dlg = preparedDialog(1, false);
        dlg->show();
        // From 1 down to 0, then Cancel: the fields keep 1 and false.
        dlg->CombiEditNumStd1->EditNumC()->Decrease();
        dlg->CBShowResults->setChecked(true);
        dlg->PBCancel_Action();
        QVERIFY(!dlg->Ok);
        QCOMPARE(dlg->DifficultyLevel, 1);
        QVERIFY(!dlg->ShowResultsVignette);
        QVERIFY(!dlg->isVisible());

        // The next showing starts from the values again.
        dlg->show();
        // Showing reloads the controls from the unchanged fields, not from the abandoned edits.
        QCOMPARE(dlg->CombiEditNumStd1->GetValue(), 1.0);
        QVERIFY(!dlg->CBShowResults->isChecked());
        // 1 down to 0 again; this time Ok stores it.
        dlg->CombiEditNumStd1->EditNumC()->Decrease();
        dlg->PBOk_Action();
        QVERIFY(dlg->Ok);
        QCOMPARE(dlg->DifficultyLevel, 0);
    }

    void returnPressesOkAndEscapeCancels_data()
    {
        // Keys are stored as int and cast back to Qt::Key in the test.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ok");
        QTest::newRow("Return") << int(Qt::Key_Return) << true;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << true;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    }
    void returnPressesOkAndEscapeCancels()
    {
        QFETCH(int, key);
        QFETCH(bool, ok);
        TestServices services;
        ApplyLanguage();
        PrefsDlg* dlg = preparedDialog(0, true);
        // Preset to the opposite of the expected result, so only the key can make the comparison
        // pass.
        dlg->Ok = !ok;
        // Where the last showing may have left the focus; Return there would cancel.
        dlg->PBCancel->setFocus();
        bool focusOnOk = false;
        // Zero delay lets the lambda run inside ShowModal's event loop, after the dialog is up.
        QTimer::singleShot(0, this, [&] {
            QVERIFY(QTest::qWaitForWindowActive(dlg));
            // Whatever held the focus before, showing must put it on Ok; otherwise Return would
            // press Cancel.
            focusOnOk = QApplication::focusWidget() == dlg->PBOk;
            pressOnFocus(dlg, Qt::Key(key));
        });
        // Not left open should the key go astray.
        QTimer::singleShot(2000, dlg, &QDialog::reject);
        // Blocks until the key, or the two-second reject, closes the dialog.
        dlg->ShowModal();
        QVERIFY(focusOnOk);
        QCOMPARE(dlg->Ok, ok);
    }

    // The keyboard's arrows in the difficulty field step it as its arrow buttons do, and Return
    // then confirms.
    void theKeyboardArrowsStepTheDifficulty()
    {
        TestServices services;
        ApplyLanguage();
        PrefsDlg* dlg = preparedDialog(0, true);
        QStringList texts;
        QTimer::singleShot(0, this, [&] {
            QVERIFY(QTest::qWaitForWindowActive(dlg));
            CEditNum* field = dlg->CombiEditNumStd1->EditNumC();
            // Clicking the field gives it the keyboard focus that pressOnFocus sends to.
            QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
            // From 0: Up gives 1, a second Up leaves 1 (the field goes no higher here), Down gives
            // 0 and Up gives 1 again, matching the expected texts.
            for (Qt::Key key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Up}) {
                pressOnFocus(dlg, key);
                texts << field->text();
            }
            pressOnFocus(dlg, Qt::Key_Return);
        });
        QTimer::singleShot(2000, dlg, &QDialog::reject);
        dlg->ShowModal();
        QCOMPARE(texts, (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")}));
        QVERIFY(dlg->Ok);
        QCOMPARE(dlg->DifficultyLevel, 1);
        // Pressing Up at the top of the range must not raise a message box.
        QVERIFY(services.messages.shown.isEmpty());
    }

    void okWritesThePreferencesOnceWithTheNewDifficulty()
    {
        TestServices services;
        // The temporary directory keeps the written file out of the real preferences.
        QTemporaryDir dir;
        App app;
        app.PrefFile = dir.filePath(QStringLiteral("MacPrefsQuorvelle.txt"));
        // Non-default length, unit and orientation, to check that DoPrefs leaves them alone.
        app.Longueur = 150.0;
        app.Unit = 2;
        app.Orientation = 2;
        ApplyLanguage();
        // The global starts at 0, so the value 1 after DoPrefs can only come from the dialog.
        GameGlobals::Difficulty = 0;
        // Runs inside DoPrefs's modal loop; the dialog is the singleton DoPrefs showed.
        QTimer::singleShot(0, this, [] {
            PrefsDlg* dlg = PrefsDlg::instance();
            dlg->CombiEditNumStd1->EditNumC()->Increase();
            dlg->PBOk->click();
        });
        app.DoPrefs();
        QCOMPARE(GameGlobals::Difficulty, 1);
        QFile file(app.PrefFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // The difficulty is the third line after this marker line; a marker at index k puts the
        // value at k+3.
        const qsizetype loupe = lines.indexOf(QStringLiteral("Position de la loupe"));
        // Requires the marker to exist, not to be the first line, and to have three lines after
        // it.
        QVERIFY(loupe > 0 && loupe + 3 < lines.size());
        QCOMPARE(lines.at(loupe + 3), QStringLiteral("1"));
        // The length, unit and orientation went through the dialog unchanged.
        QCOMPARE(app.Longueur, 150.0);
        QCOMPARE(app.Unit, 2);
        QCOMPARE(app.Orientation, 2);
        // The scale is the length over 500: 150/500 = 0.3.
        QCOMPARE(app.Scale, 150.0 / 500.0);
    }

    void okWritesOnceAndCancelNever_data()
    {
        QTest::addColumn<bool>("ok");
        // The expected number of error messages, which here is the number of writes.
        QTest::addColumn<int>("writes");
        QTest::newRow("OK") << true << 1;
        QTest::newRow("Cancel") << false << 0;
    }
    void okWritesOnceAndCancelNever()
    {
        QFETCH(bool, ok);
        QFETCH(int, writes);
        TestServices services;
        QTemporaryDir dir;
        App app;
        // Every attempt to write there fails and says so once: the messages count the writes.
        app.PrefFile = dir.filePath(QStringLiteral("missing/MacPrefsQuorvelle.txt"));
        ApplyLanguage();
        QTimer::singleShot(0, this, [ok] {
            PrefsDlg* dlg = PrefsDlg::instance();
            (ok ? dlg->PBOk : dlg->PBCancel)->click();
        });
        app.DoPrefs();
        // One failed write on Ok, none on Cancel.
        QCOMPARE(services.messages.shown.size(), writes);
    }

    void frenchThenCancelRestoresEnglishAndTheAutomaticFlag()
    {
        TestServices services;
        // The digit makes the automatic choice resolve to English.
        services.environment.languageDigit = QStringLiteral("0");
        App app;
        Langage = 0;
        AutoLangage = true;
        ApplyLanguage();
        bool frenchWhileOpen = false;
        QTimer::singleShot(0, this, [&] {
            PrefsDlg* dlg = PrefsDlg::instance();
            dlg->PPLangage->setCurrentIndex(2);
            // Row 2, French, chosen while DoPrefs has the dialog open.
            Q_EMIT dlg->PPLangage->activated(2);
            // Captured while the dialog is open, proving the language, the flag and the shared
            // texts all switched before Cancel.
            frenchWhileOpen = Langage == 1 && !AutoLangage && UITexts::WarningTitle == QStringLiteral("Attention");
            dlg->PBCancel->click();
        });
        app.DoPrefs();
        QVERIFY(frenchWhileOpen);
        // Cancel restores both the language index and the automatic flag that held before the
        // dialog opened.
        QCOMPARE(Langage, 0);
        QVERIFY(AutoLangage);
        QCOMPARE(UITexts::WarningTitle, QStringLiteral("Warning"));
        // Shown again, the dialog speaks English and offers the automatic choice.
        PrefsDlg* dlg = PrefsDlg::instance();
        dlg->show();
        const QString wrong = mismatches(dlg, 0);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // The automatic row is selected again because the flag was restored.
        QCOMPARE(dlg->PPLangage->currentIndex(), 0);
        QCOMPARE(dlg->PPLangage->itemText(2), QStringLiteral("French"));
        QVERIFY(services.messages.shown.isEmpty());
    }
};

// Creates the application object the widgets need and runs every private slot as a test.
QTEST_MAIN(TestPrefsDlg)
#include "tst_prefsdlg.moc"
