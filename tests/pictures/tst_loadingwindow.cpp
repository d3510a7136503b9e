// The loading window: its design, the wheel and its timer, and that adding a picture never leaves
// it on screen.
#include "board/GameGlobals.h"
#include "pictures/PGWheel.h"
#include "pictures/PicList.h"
#include "pictures/PictureChooser.h"
#include "pictures/PictureDecoderProcess.h"
#include "pictures/PictureTypes.h"
#include "pictures/WChooseThePage.h"
#include "pictures/WLoadInfos.h"

#include "OwnChildren.h"
#include "PictureFixtures.h"
#include "TestServices.h"
#include "WindowFixtures.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace {

using fixtures::ownChildren;

// Runs the event loop until the choice has handed back its picture, or an error left it.
// Bounded by the decoding process's own deadline.
struct Choice {
    int calls = 0;
    std::optional<QImage> picture;
    bool threw = false;
    // Held by the answer handed to the chooser for as long as the chooser keeps it.
    std::shared_ptr<int> held = std::make_shared<int>();

    void start()
    {
        ChooseAPicture([this, held = held](const std::optional<QImage>& p) {
            ++calls;
            picture = p;
        });
    }
    // Whether the chooser still keeps the answer, so that it could still be called.
    bool answerKept() const { return held.use_count() > 1; }
    void wait()
    {
        QDeadlineTimer deadline(PictureDecoderProcess::limits().wallMilliseconds * 2);
        while (ChoosingAPicture() && !deadline.hasExpired()) {
            try {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            } catch (const std::runtime_error&) {
                threw = true;
            }
        }
    }
};

// The processor time this thread has used, in milliseconds: what the thread did, whatever else
// the machine is doing (a loaded machine's waits for a processor or the disk are not the game's).
// -1 when the system does not say.
double busySoFarMs()
{
    timespec used{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used) != 0)
        return -1;
    return double(used.tv_sec) * 1000.0 + double(used.tv_nsec) / 1e6;
}

// The log lines said while it lives.
class LogLines {
public:
    LogLines()
    {
        s_lines = &m_lines;
        m_before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (s_lines)
                s_lines->append(text);
        });
    }
    ~LogLines()
    {
        qInstallMessageHandler(m_before);
        s_lines = nullptr;
    }
    const QStringList& lines() const { return m_lines; }

private:
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_before = nullptr;
};

QImage render(QWidget& w)
{
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

class TestLoadingWindow : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString writePdf(const QString& name, int pages)
    {
        QList<QColor> colours;
        for (int i = 0; i < pages; ++i)
            colours.append(QColor::fromHsv(i * 60 % 360, 200, 200));
        const QString path = m_dir.filePath(name);
        if (!fixtures::writePdf(path, colours))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        fixtures::applyEnglishTexts();
        RegisterPictureTypes();
    }

    void cleanup()
    {
        PictureOpenDialogHook = nullptr;
        WChooseThePage::ShowModalHook = nullptr;
        WLoadInfos::destroyInstance();
        WChooseThePage::destroyInstance();
    }

    void designValues()
    {
        TestServices services;
        services.environment.screen = QRect(100, 50, 1600, 1000);
        WLoadInfos* w = WLoadInfos::instance();
        QVERIFY(!w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Chargement"));
        QVERIFY(w->windowFlags().testFlag(Qt::Tool));
        QVERIFY2(!w->windowFlags().testFlag(Qt::WindowCloseButtonHint), "the box has no close button");
        QCOMPARE(w->size(), QSize(464, 120));
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QCOMPARE(w->LabelInfos->geometry(), QRect(20, 14, 424, 20));
        QCOMPARE(w->LabelInfos->alignment(), Qt::AlignCenter);
        QCOMPARE(w->LabelInfos->text(), QStringLiteral("Ouverture du fichier: tirevanule.jpg"));
        QCOMPARE(w->PGWheel->geometry(), QRect(224, 46, 16, 16));
        // Centred under the file line.
        QCOMPARE(w->PGWheel->x() + w->PGWheel->width() / 2, w->width() / 2);
        QVERIFY2(w->PGWheel->isHidden(), "the wheel shows from the first showing on");
        QCOMPARE(w->LabelLookForMask->geometry(), QRect(20, 73, 424, 20));
        QCOMPARE(w->LabelLookForMask->alignment(), Qt::AlignCenter);
        QCOMPARE(w->TimerInfos->interval(), 200);
        QVERIFY(!w->TimerInfos->isActive());

        w->Show();
        QCOMPARE(w->pos(), QPoint(100 + (1600 - 464) / 2, 50 + (1000 - 120) / 2));
        QVERIFY(!w->PGWheel->isHidden());
        w->Hide();
    }

    void theTimerRunsOnlyWhileTheWindowIsShown()
    {
        TestServices services;
        WLoadInfos* w = WLoadInfos::instance();
        QVERIFY(!w->TimerInfos->isActive());
        w->Show();
        QVERIFY(w->TimerInfos->isActive());
        QVERIFY(!w->TimerInfos->isSingleShot());

        // Each firing moves the wheel on by one spoke.
        QSignalSpy fired(w->TimerInfos, &QTimer::timeout);
        const int before = w->PGWheel->phase();
        QVERIFY(fired.wait(5000));
        QCOMPARE(w->PGWheel->phase(), (before + int(fired.count())) % PGWheel::Spokes);

        w->Hide();
        QVERIFY(!w->TimerInfos->isActive());
        w->Show();
        QVERIFY(w->TimerInfos->isActive());
        // However it goes away.
        w->close();
        QVERIFY(!w->isVisible());
        QVERIFY(!w->TimerInfos->isActive());
    }

    void eachStepTurnsTheWheel()
    {
        PGWheel wheel;
        wheel.resize(16, 16);
        const QImage first = render(wheel);
        QVERIFY2(first != QImage(16, 16, QImage::Format_ARGB32_Premultiplied), "nothing drawn");
        for (int i = 1; i <= PGWheel::Spokes; ++i) {
            const QImage before = render(wheel);
            wheel.Step();
            QCOMPARE(wheel.phase(), i % PGWheel::Spokes);
            QVERIFY2(render(wheel) != before, qPrintable(QStringLiteral("step %1 changed nothing").arg(i)));
        }
        QCOMPARE(render(wheel), first);
    }

    void aNewShowingEmptiesTheMaskLine()
    {
        TestServices services;
        WLoadInfos* w = WLoadInfos::instance();
        w->LabelInfos->setText(QStringLiteral("Reading picture a.png"));
        w->Show();
        w->LabelLookForMask->setText(GameGlobals::StrLookForMask);
        w->Hide();
        w->LabelInfos->setText(QStringLiteral("Reading picture b.png"));
        w->Show();
        QCOMPARE(w->LabelInfos->text(), QStringLiteral("Reading picture b.png"));
        QVERIFY(w->LabelLookForMask->text().isEmpty());
        // Coming back to the front is no new showing: the mask line stays while it is searched.
        w->LabelLookForMask->setText(GameGlobals::StrLookForMask);
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(w, &activate);
        QCOMPARE(w->LabelLookForMask->text(), QStringLiteral("Verifying the existence of a mask..."));
        w->Hide();
    }

    void addingAPictureNeverLeavesItShown_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("page chosen") << "ok";
        QTest::newRow("page chooser cancelled") << "cancel";
        QTest::newRow("unreadable file") << "unreadable";
        QTest::newRow("error in the page chooser") << "throw";
    }
    void addingAPictureNeverLeavesItShown()
    {
        QFETCH(QString, how);
        TestServices services;
        QString path = writePdf(QStringLiteral("two.pdf"), 2);
        if (how == QLatin1String("unreadable")) {
            path = m_dir.filePath(QStringLiteral("noise.png"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(300, '\x5A'));
        }
        PictureOpenDialogHook = [&](const PictureOpenRequest&) { return path; };
        bool shownDuringTheChoice = false;
        bool timerDuringTheChoice = false;
        WChooseThePage::ShowModalHook = [&](WChooseThePage& chooser) {
            const WLoadInfos* loading = WLoadInfos::instanceIfExists();
            shownDuringTheChoice = loading && loading->isVisible();
            timerDuringTheChoice = loading && loading->TimerInfos->isActive();
            if (how == QLatin1String("throw"))
                throw std::runtime_error("out of memory");
            if (how == QLatin1String("ok"))
                chooser.PBOk_Action();
            else
                chooser.PBCancel_Action();
        };

        Choice choice;
        choice.start();
        choice.wait();
        QVERIFY(!ChoosingAPicture());
        // An error leaves the choice without an answer; otherwise it answers once.
        QCOMPARE(choice.threw, how == QLatin1String("throw"));
        QCOMPARE(choice.calls, how == QLatin1String("throw") ? 0 : 1);
        QCOMPARE(choice.picture.has_value(), how == QLatin1String("ok"));
        if (how != QLatin1String("unreadable")) {
            QVERIFY2(shownDuringTheChoice, "the loading window stays up behind the page chooser");
            QVERIFY(timerDuringTheChoice);
        } else {
            QCOMPARE(services.messages.shown.size(), 1);
            QCOMPARE(services.messages.shown.first().text, QStringLiteral("Read error.noise.png"));
        }
        WLoadInfos* loading = WLoadInfos::instanceIfExists();
        QVERIFY(loading);
        QVERIFY(!loading->isVisible());
        QVERIFY(!loading->TimerInfos->isActive());
    }

    // The game with no decoder beside it (this test run from a folder of its own without one): a
    // good picture is a read error, the log says why, nothing is read in the game's process and
    // its thread is never kept from the window.
    void withoutTheDecoderNoPictureIsRead()
    {
        if (!PictureDecoderProcess::helperPath().isEmpty()) {
            // Linked (or copied) where no decoder is, and run there for this function alone.
            const QDir here(QDir(QStringLiteral(QUORVELLE_TEST_OUTPUT_DIR)).filePath(QStringLiteral("no-decoder-%1").arg(::getpid())));
            QVERIFY(here.mkpath(QStringLiteral(".")));
            const QString copy = here.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
            QFile::remove(copy);
            QVERIFY(::link(QFile::encodeName(QCoreApplication::applicationFilePath()).constData(),
                           QFile::encodeName(copy).constData()) == 0
                    || QFile::copy(QCoreApplication::applicationFilePath(), copy));
            QProcess run;
            run.setProcessChannelMode(QProcess::MergedChannels);
            run.start(copy, {QStringLiteral("withoutTheDecoderNoPictureIsRead")});
            QVERIFY(run.waitForFinished(60000));
            const QString said = QString::fromLocal8Bit(run.readAll());
            QFile::remove(copy);
            here.rmdir(QStringLiteral("."));
            QCOMPARE(run.exitStatus(), QProcess::NormalExit);
            QVERIFY2(run.exitCode() == 0, qPrintable(said));
            QVERIFY2(said.contains(QLatin1String("PASS   : TestLoadingWindow::withoutTheDecoderNoPictureIsRead()")), qPrintable(said));
            return;
        }
        TestServices services;
        const QString path = m_dir.filePath(QStringLiteral("good.jpg"));
        QImage good(64, 48, QImage::Format_RGB32);
        good.fill(Qt::darkGreen);
        QVERIFY(good.save(path, "JPEG"));
        PictureOpenDialogHook = [&](const PictureOpenRequest&) { return path; };
        // The loading window made, and its fonts loaded, once before: the window's own start is
        // not what is measured.
        WLoadInfos::instance()->show();
        QCoreApplication::processEvents();
        WLoadInfos::instance()->hide();
        // Looked at before the measure starts: the test's own work is not the game's.
        const QList<qint64> before = ownChildren();
        LogLines log;
        // How long the thread was kept from its timers by work of its own: the processor time it
        // used between two ticks.
        double mostBetweenTicks = 0;
        double lastTick = busySoFarMs();
        QVERIFY(lastTick >= 0);
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        connect(&probe, &QTimer::timeout, this, [&] {
            const double now = busySoFarMs();
            mostBetweenTicks = std::max(mostBetweenTicks, now - lastTick);
            lastTick = now;
        });
        probe.start(10);
        Choice choice;
        choice.start();
        choice.wait();
        const double end = busySoFarMs();
        mostBetweenTicks = std::max(mostBetweenTicks, end - lastTick);
        probe.stop();
        QVERIFY(!ChoosingAPicture());
        QCOMPARE(choice.calls, 1);
        // Read in the game, the picture would have come.
        QVERIFY(!choice.picture.has_value());
        QCOMPARE(services.messages.shown.size(), 1);
        QCOMPARE(services.messages.shown.first().text, QStringLiteral("Read error.good.jpg"));
        const QString logged = log.lines().join(QLatin1Char('\n'));
        QVERIFY2(logged.contains(QStringLiteral("reading %1 refused: quorvelle-decode is not beside the program").arg(path)),
                 qPrintable(logged));
        QCOMPARE(ownChildren(), before);
        QVERIFY2(mostBetweenTicks < 100, qPrintable(QStringLiteral("%1 ms").arg(mostBetweenTicks)));
        WLoadInfos* loading = WLoadInfos::instanceIfExists();
        QVERIFY(!loading || !loading->isVisible());
    }

    void cancellingTheOpenDialogShowsNothing()
    {
        TestServices services;
        PictureOpenDialogHook = [](const PictureOpenRequest&) { return QString(); };
        Choice choice;
        choice.start();
        QCOMPARE(choice.calls, 1);
        QVERIFY(!choice.picture.has_value());
        QVERIFY(!ChoosingAPicture());
        QVERIFY(!WLoadInfos::instanceIfExists());
        QVERIFY(services.messages.shown.isEmpty());
    }

    // The decoding process starts while the dialog is open; a cancelled dialog ends it, and no
    // process of ours, not even a zombie, is left.
    void aCancelledDialogLeavesNoProcess()
    {
        TestServices services;
        // Helpers ended by earlier tests are reaped from the event loop.
        QTRY_VERIFY(ownChildren().isEmpty());
        const QList<qint64> before = ownChildren();
        QList<qint64> whileOpen;
        PictureOpenDialogHook = [&](const PictureOpenRequest&) {
            whileOpen = ownChildren();
            return QString();
        };
        Choice choice;
        choice.start();
        QCOMPARE(whileOpen.size(), before.size() + 1);
        // Reaped from the event loop, without waiting for it.
        QTRY_COMPARE(ownChildren(), before);
        QCOMPARE(choice.calls, 1);
    }

    // The file is read while the event loop runs: the wheel turns, a second choice asked for
    // meanwhile is refused rather than run inside the first, and the answer comes once.
    void theReadRunsBesideTheEventLoopAndAnswersOnce()
    {
        TestServices services;
        const QString path = m_dir.filePath(QStringLiteral("one.png"));
        QImage one(40, 30, QImage::Format_RGB32);
        one.fill(Qt::red);
        QVERIFY(one.save(path));
        int dialogs = 0;
        PictureOpenDialogHook = [&](const PictureOpenRequest&) {
            ++dialogs;
            return path;
        };
        Choice first;
        first.start();
        QVERIFY2(ChoosingAPicture(), "the file is read after the call returns");
        QCOMPARE(first.calls, 0);
        QVERIFY(WLoadInfos::instance()->isVisible());
        QCOMPARE(WLoadInfos::instance()->windowModality(), Qt::ApplicationModal);
        Choice second;
        second.start();
        QCOMPARE(dialogs, 1);
        // The second was turned away at once: its answer is dropped, and can never be called.
        QVERIFY(!second.answerKept());
        first.wait();
        QCOMPARE(first.calls, 1);
        // Once the reading has been cleared away, the first answer is dropped too: no second call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first.answerKept());
        QCOMPARE(first.calls, 1);
        QCOMPARE(second.calls, 0);
        QVERIFY(first.picture.has_value());
        QCOMPARE(first.picture->size(), QSize(40, 30));
        QVERIFY(!WLoadInfos::instance()->isVisible());
    }
};

QTEST_MAIN(TestLoadingWindow)
#include "tst_loadingwindow.moc"
