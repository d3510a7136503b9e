// Feeds arbitrary bytes to the added-pictures data-file reader. Whatever it loads must be sane
// and must survive being written and read again.
//
// Seeds: QUORVELLE_FUZZ_SEEDS=<dir> fuzz_notbuildindata -runs=0 writes a few valid files there.

#include "FuzzSupport.h"
#include "board/GameGlobals.h"
#include "board/NotBuildInData.h"
#include "board/TPersonnage.h"
#include "platform/ByteWriter.h"
#include "platform/MessageService.h"

#include <QPainter>
#include <cmath>
#include <memory>

namespace {

// Answers every message with Ok, so no run waits on a window.
class SilentMessages : public platform::MessageService {
public:
    int show(const QString&, int, const QString&) override { return AnswerOk; }
};

// Two overlapping fills, the second half-transparent when alpha is on, give the seed picture more
// than one colour.
QImage seedPicture(int w, int h, bool alpha)
{
    QImage img(w, h, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.fillRect(w / 4, 0, w - w / 4, h, QColor(200, 40, 90));
    p.fillRect(0, 0, w / 2, h / 2, QColor(20, 240, 10, alpha ? 128 : 255));
    return img;
}

void writeSeeds(const QString& dir)
{
    for (int n = 0; n < 3; ++n) {
        platform::ByteWriter w(QSysInfo::LittleEndian);
        // Seeds 0 and 1 start with 1, seed 2 with 0, then a count of n + 1 personnages.
        w.u32(n == 2 ? 0 : 1);
        w.i32(n + 1);
        for (int i = 0; i <= n; ++i) {
            // Sizes grow with i and n (seed 2's last picture is 8x6); odd i gets alpha and sets
            // the last flag.
            const TPersonnage p(seedPicture(6 + i, 4 + n, i % 2 == 1), 100 * i, 80, QColor(1, 2, 3), false, i % 2 == 1);
            p.Write(w);
        }
        fuzz::writeSeed(dir, QStringLiteral("seed%1").arg(n), w.data());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static SilentMessages messages;
    platform::MessageService::install(&messages);
    // Game globals are fixed once for all runs, so every input is read against the same values.
    GameGlobals::DefaultDelta = 30;
    GameGlobals::VisibleWidth = 4000;
    GameGlobals::VisibleHeight = 2700;
    fuzz::startUp(writeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QList<std::shared_ptr<TPersonnage>> loaded;
    ParseNotBuildInData(loaded, fuzz::bytesOf(data, size));

    // Rebuilds a file in the seeds' layout from what was loaded, to read it back afterwards.
    platform::ByteWriter again(QSysInfo::LittleEndian);
    again.u32(1);
    again.i32(int32_t(loaded.size()));
    for (const auto& p : loaded) {
        fuzz::check(p->Delta >= 1 && p->Delta <= TPersonnage::MaxDelta);
        // The box sits Delta around the centre on each axis: Xmid 100 with Delta 30 gives Xmin 70
        // and Xmax 130.
        fuzz::check(p->Xmin == p->Xmid - p->Delta && p->Xmax == p->Xmid + p->Delta);
        fuzz::check(p->Ymin == p->Ymid - p->Delta && p->Ymax == p->Ymid + p->Delta);
        fuzz::check(p->R > 0 && std::isfinite(p->R));
        fuzz::check(!p->Pict.isNull() && p->SmallPict.size() == QSize(50, 50));
        fuzz::check(!p->IsBuildIn);
        fuzz::check(p->Write(again));
    }
    QList<std::shared_ptr<TPersonnage>> reread;
    // The rewritten file must parse and give back as many personnages as were loaded.
    fuzz::check(ParseNotBuildInData(reread, again.data()));
    fuzz::check(reread.size() == loaded.size());
    return 0;
}
