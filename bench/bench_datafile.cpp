// Writing and reading the added-pictures data file with 100 added characters of 640 × 480,
// half of them with a mask, on all cores and, beside it, on one. Targets (all cores): a first
// save ≤ 600 ms, a save of unchanged pictures ≤ 300 ms, a read ≤ 250 ms.

#include "board/GameGlobals.h"
#include "board/NotBuildInData.h"
#include "board/TPersonnage.h"

#include "BenchPictures.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <memory>

namespace {

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    GameGlobals::DefaultDelta = 30;
    GameGlobals::VisibleWidth = 4000;
    GameGlobals::VisibleHeight = 2700;
    GameGlobals::NbBuildInPict = 0;

    const auto makeCharacters = [] {
        QList<std::shared_ptr<TPersonnage>> characters;
        for (int i = 0; i < 100; ++i) {
            const bool masked = i % 2 == 1;
            characters.append(std::make_shared<TPersonnage>(bench::photoLike(640, 480, i, masked), 200 + 30 * i,
                                                            300 + 20 * i, QColor(255, 255, 255), false, masked));
        }
        return characters;
    };

    struct Figures {
        double firstSave = 0;
        double save = 0;
        double read = 0;
        double saveAfterRead = 0;
        qsizetype loaded = 0;
        qint64 bytes = 0;
    };
    QTemporaryDir dir;
    const auto measure = [&](bool allCores) {
        SetNotBuildInDataOnAllCores(allCores);
        // Fresh characters: nothing encoded yet, as before a first save.
        const QList<std::shared_ptr<TPersonnage>> characters = makeCharacters();
        const QString path = dir.filePath(allCores ? QStringLiteral("all") : QStringLiteral("one"));
        Figures f;
        QElapsedTimer t;
        t.start();
        WriteNotBuildInData(characters, path);
        f.firstSave = double(t.nsecsElapsed()) / 1e6;
        f.bytes = QFileInfo(path).size();

        QList<double> saves;
        for (int run = 0; run < 5; ++run) {
            t.restart();
            WriteNotBuildInData(characters, path);
            saves.append(double(t.nsecsElapsed()) / 1e6);
        }
        f.save = median(saves);

        QList<double> reads;
        QList<std::shared_ptr<TPersonnage>> loaded;
        for (int run = 0; run < 3; ++run) {
            loaded.clear();
            GameGlobals::NbAddedPict = 100;
            t.restart();
            ReadNotBuildInData(loaded, path);
            reads.append(double(t.nsecsElapsed()) / 1e6);
        }
        f.read = median(reads);
        f.loaded = loaded.size();

        QList<double> savesAfterRead;
        for (int run = 0; run < 5; ++run) {
            t.restart();
            WriteNotBuildInData(loaded, path);
            savesAfterRead.append(double(t.nsecsElapsed()) / 1e6);
        }
        f.saveAfterRead = median(savesAfterRead);
        return f;
    };
    const Figures one = measure(false);
    const Figures all = measure(true);

    out << "data file, 100 characters of 640 x 480 (half masked), " << all.bytes / 1024 << " KiB, " << all.loaded
        << " read back; " << QThread::idealThreadCount() << " cores (one core beside)\n";
    const auto line = [&](const char* what, double a, double o, const char* target) {
        out << "  " << qSetFieldWidth(44) << Qt::left << what << qSetFieldWidth(0) << qSetFieldWidth(6) << Qt::right
            << qRound(a) << qSetFieldWidth(0) << " ms  (one core " << qRound(o) << " ms)  " << target << "\n";
    };
    line("first save (encodes every picture):", all.firstSave, one.firstSave, "(target <= 600 ms)");
    line("save, pictures unchanged (median of 5):", all.save, one.save, "(target <= 300 ms)");
    line("read (median of 3):", all.read, one.read, "(target <= 250 ms)");
    line("save after a read (median of 5):", all.saveAfterRead, one.saveAfterRead, "");
    return all.loaded == 100 && one.loaded == 100 && all.bytes == one.bytes ? 0 : 1;
}
