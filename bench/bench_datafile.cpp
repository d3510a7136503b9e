// Writing and reading the added-pictures data file with 100 added characters of 640 × 480,
// half of them with a mask. Targets: a save ≤ 300 ms, a read ≤ 1 s.

#include "board/GameGlobals.h"
#include "board/NotBuildInData.h"
#include "board/TPersonnage.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <memory>

namespace {

// Something like a photograph: smooth shading with a little grain, which PNG compresses about
// as badly as a real one.
QImage photoLike(int w, int h, int seed, bool withMask)
{
    QRandomGenerator rng{quint32(seed)};
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int grain = int(rng.bounded(12));
            const int alpha = withMask ? ((x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < 200 * 200 ? 255 : 0)
                                       : 255;
            line[x] = qRgba((x * 255 / w + grain + seed) & 255, (y * 255 / h + grain) & 255,
                            ((x + y) / 5 + grain * 2) & 255, alpha);
        }
    }
    return img.convertToFormat(withMask ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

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

    QList<std::shared_ptr<TPersonnage>> characters;
    for (int i = 0; i < 100; ++i) {
        const bool masked = i % 2 == 1;
        characters.append(std::make_shared<TPersonnage>(photoLike(640, 480, i, masked), 200 + 30 * i, 300 + 20 * i,
                                                        QColor(255, 255, 255), false, masked));
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NotBuildInData"));
    QElapsedTimer t;

    t.start();
    WriteNotBuildInData(characters, path);
    const double firstSave = double(t.nsecsElapsed()) / 1e6;

    QList<double> saves;
    for (int run = 0; run < 5; ++run) {
        t.restart();
        WriteNotBuildInData(characters, path);
        saves.append(double(t.nsecsElapsed()) / 1e6);
    }

    QList<double> reads;
    QList<std::shared_ptr<TPersonnage>> loaded;
    for (int run = 0; run < 3; ++run) {
        loaded.clear();
        GameGlobals::NbAddedPict = 100;
        t.restart();
        ReadNotBuildInData(loaded, path);
        reads.append(double(t.nsecsElapsed()) / 1e6);
    }

    QList<double> savesAfterRead;
    for (int run = 0; run < 5; ++run) {
        t.restart();
        WriteNotBuildInData(loaded, path);
        savesAfterRead.append(double(t.nsecsElapsed()) / 1e6);
    }

    out << "data file, 100 characters of 640 x 480 (half masked), " << QFileInfo(path).size() / 1024
        << " KiB, " << loaded.size() << " read back\n";
    out << "  first save (encodes every picture): " << qRound(firstSave) << " ms\n";
    out << "  save, pictures unchanged (median of 5): " << qRound(median(saves)) << " ms  (target <= 300 ms)\n";
    out << "  read (median of 3): " << qRound(median(reads)) << " ms  (target <= 1000 ms)\n";
    out << "  save after a read (median of 5): " << qRound(median(savesAfterRead)) << " ms\n";
    return loaded.size() == 100 ? 0 : 1;
}
