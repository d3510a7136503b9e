#include "board/FullScreenModule.h"
#include "board/GameGlobals.h"
#include "board/NotBuildInData.h"
#include "board/TPersonnage.h"
#include "common/BuiltInResources.h"
#include "common/LanguageNotice.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "dialogs/RecentsModule.h"
#include "pictures/CropSelection.h"
#include "pictures/PictureTypes.h"
#include "platform/MouseCursor.h"
#include "shell/AppMain.h"
#include "shell/MainMenuBar.h"
#include "shell/MenuHandlers.h"
#include "update/ModUpdate.h"

#include "TestServices.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

// One reset puts every module back as at a first start: each module is dirtied, seen dirty, and
// after a single ResetModules() seen clean again.
class TestResetModules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase()
    {
        MainMenuBar::destroyInstance();
        ResetModules();
    }

    void oneCallRestoresEveryModule()
    {
        TestServices services;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ResetModules();

        struct Module {
            const char* name;
            std::function<void()> dirty;
            std::function<bool()> clean;
        };
        const QString dataFile = dir.filePath(QStringLiteral("NotBuildInData"));
        const QList<std::shared_ptr<TPersonnage>> noCharacters;
        int notices = 0;
        const QCursor ring(Qt::CrossCursor);
        const UpdaterConfig built = ModUpdate::BuildUpdaterConfig();

        const QList<Module> modules{
            {"game", [] { GameGlobals::Difficulty = 2; GameGlobals::StrDelete = QStringLiteral("x"); },
             [] { return GameGlobals::Difficulty == 0 && GameGlobals::StrDelete.isEmpty(); }},
            {"full screen", [] { FullScreenModule::PresentationSet = true; },
             [] { return !FullScreenModule::PresentationSet; }},
            {"framing", [] { CropSelection::CropActive = true; }, [] { return !CropSelection::CropActive; }},
            {"picture types", [] { PictureTypes::QuickTimePresent = false; },
             [] { return PictureTypes::QuickTimePresent; }},
            {"update", [] { ModUpdate::CheckAtStart = true; }, [] { return !ModUpdate::CheckAtStart; }},
            {"shared texts", [] { UITexts::WarningTitle = QStringLiteral("x"); },
             [] { return UITexts::WarningTitle.isEmpty(); }},
            {"language", [] { Langage = 2; AutoLangage = true; }, [] { return Langage == 0 && !AutoLangage; }},
            {"recent files", [] { RecentsModule::NbRecents = 5; }, [] { return RecentsModule::NbRecents == 0; }},
            // The cache keeps a picture read before its folder went away; a fresh start looks again.
            {"built-in resources",
             [&] {
                 Icon128();
                 services.environment.resources = dir.filePath(QStringLiteral("none"));
             },
             [] { return !Icon128(); }},
            // The data file this run wrote is overwritten in place; a fresh start keeps a copy first.
            {"data file", [&] { WriteNotBuildInData(noCharacters, dataFile); },
             [&] {
                 WriteNotBuildInData(noCharacters, dataFile);
                 return QFile::exists(dataFile + QStringLiteral(".bak"));
             }},
            // The cursor last set is not set again; after a fresh start it is.
            {"mouse cursor", [&] { platform::MouseCursor::set(ring); },
             [&] {
                 services.cursors.applied.clear();
                 platform::MouseCursor::set(ring);
                 return services.cursors.applied.size() == 1;
             }},
            {"language notice", [&] { LanguageNotice::listen([&] { ++notices; }); },
             [&] {
                 notices = 0;
                 LanguageNotice::notify();
                 return notices == 0;
             }},
            // Disconnecting reports whether the item had a handler (the handlers live in the item).
            {"menu handlers", [] { InstallMenuHandlers(); },
             [] {
                 QAction* about = MainMenuBar::instance()->item(QStringLiteral("AideApropos"));
                 return about && !QObject::disconnect(about, &QAction::triggered, about, nullptr);
             }},
            {"updater configuration",
             [&] {
                 UpdaterConfig c = built;
                 c.timeoutMs = 1;
                 ModUpdate::SetUpdaterConfig(c);
             },
             [&] { return ModUpdate::CurrentUpdaterConfig().timeoutMs == built.timeoutMs; }},
        };

        for (const Module& m : modules)
            m.dirty();
        // Each is seen dirty first, so a clean check cannot pass by itself. The checks of the
        // data file and the cursor act, so they run once, after the reset; their dirt shows in
        // what the module does without a reset.
        QVERIFY(GameGlobals::Difficulty == 2 && FullScreenModule::PresentationSet && CropSelection::CropActive);
        QVERIFY(!PictureTypes::QuickTimePresent && ModUpdate::CheckAtStart && !UITexts::WarningTitle.isEmpty());
        QVERIFY(Langage == 2 && RecentsModule::NbRecents == 5 && Icon128());
        QCOMPARE(ModUpdate::CurrentUpdaterConfig().timeoutMs, 1);
        LanguageNotice::notify();
        QCOMPARE(notices, 1);
        QAction* help = MainMenuBar::instance()->item(QStringLiteral("AideHelp"));
        QVERIFY(help && QObject::disconnect(help, &QAction::triggered, help, nullptr));
        services.cursors.applied.clear();
        platform::MouseCursor::set(ring);
        QVERIFY2(services.cursors.applied.isEmpty(), "the same cursor again is not applied");
        QVERIFY(WriteNotBuildInData(noCharacters, dataFile));
        QVERIFY2(!QFile::exists(dataFile + QStringLiteral(".bak")), "the run's own file is not set aside");

        ResetModules();

        for (const Module& m : modules)
            QVERIFY2(m.clean(), m.name);
    }
};

QTEST_MAIN(TestResetModules)
#include "tst_resetmodules.moc"
