// Play-loop speed on a 4K canvas: 18 built-in and 100 added characters, 2,000 mouse moves along
// a path over hiding places and the loupe, at both difficulties.
#include "board/BoardCanvas.h"
#include "board/GameGlobals.h"
#include "board/MW.h"
#include "board/ScreenSizes.h"
#include "board/TLoupe.h"
#include "board/TPersonnage.h"
#include "board/TVignette.h"
#include "common/UILanguage.h"
#include "platform/ModuleState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

QImage pattern(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb((x * 7 + seed * 31) & 255, (y * 5 + seed * 17) & 255, (x + y + seed) & 255);
    }
    return img;
}

QImage masked(int w, int h, int seed)
{
    QImage img = pattern(w, h, seed).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(0, 0, w / 4, h, Qt::transparent);
    return img;
}

struct Stats {
    double median, p95, p99, max;
};

Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, size_t(q * double(v.size())))]; };
    return {at(0.5), at(0.95), at(0.99), v.back()};
}

void print(const char* what, const Stats& s, const char* target = "")
{
    std::printf("  %-28s p50 %7.3f ms  p95 %7.3f ms  p99 %7.3f ms  max %7.3f ms%s\n", what, s.median, s.p95, s.p99,
                s.max, target);
}

// The processor time this thread has used: what a move costs, without the time the machine
// gave to other processes meanwhile.
double threadMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// One frame at 240 Hz.
constexpr double frameBudget = 4.2;

} // namespace

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    // The game module's cursors need the application object to exist before they are usable.
    platform::ResetModuleStates();
    Langage = 0;
    SetImageTexts(MW::instanceIfExists());
    const ScreenSizes sizes = ScreenSizes::compute(3840, 2180);
    sizes.apply();
    GameGlobals::DefaultDelta = 30;
    GameGlobals::ShowResults = true;
    GameGlobals::MyVignette = std::make_shared<TVignette>(MW::instance());
    GameGlobals::MyVignette->setIcons(pattern(128, 128, 1), pattern(128, 128, 2));
    GameGlobals::MyVignette->Create();

    MW* mw = MW::instance();
    mw->setBoardPicture(pattern(4000, 2700, 3));
    QImage ring(128, 128, QImage::Format_ARGB32_Premultiplied);
    ring.fill(Qt::transparent);
    mw->setRingPicture(ring);
    mw->setCharacterPictureProvider([](const QString& name) { return pattern(200, 160, int(qHash(name) % 97)); });
    mw->writePreferencesHook = [] {};
    mw->resize(3840, 2160);
    mw->show();
    mw->DoResize();
    mw->Cnvs->smoothBoard();
    mw->Xpos = 3840 - sizes.LoupeWidth - 5;
    mw->YPos = 0;
    mw->myLoupe = std::make_shared<TLoupe>(mw);
    mw->myLoupe->Create();
    mw->InitPersonnages();
    for (int i = 0; i < 100; ++i) {
        auto p = std::make_shared<TPersonnage>();
        const bool hasMask = i % 2 == 0;
        const QImage pict = hasMask ? masked(640, 480, i) : pattern(640, 480, i);
        p->Create(pict, 300 + (i * 331) % 3400, 250 + (i * 197) % 2200, QColor(200, 200, 255), false, hasMask);
        mw->myPersonnage.append(p);
    }
    for (int i = 0; i < 30; ++i)
        mw->myPersonnage[i * 3]->Discovered = true;

    // A path that crosses hiding places (one every 20 moves) and passes over the loupe.
    std::vector<QPoint> path;
    for (int i = 0; i < 2000; ++i) {
        if (i % 20 < 3) {
            const TPersonnage& p = *mw->myPersonnage[(i / 20) % mw->myPersonnage.size()];
            const QPointF w = mw->mapping().toWindow(p.Xmid, p.Ymid);
            path.push_back(w.toPoint() + QPoint(i % 20, 0));
        } else if (i % 200 < 20) {
            const QRect l = mw->myLoupe->rect();
            path.push_back(QPoint(l.left() + 10 + (i % 200) * 30, l.top() + 100 + (i % 7) * 20));
        } else {
            const double t = i / 2000.0;
            path.push_back(QPoint(int(200 + 3400 * t), int(1080 + 900 * std::sin(t * 25))));
        }
    }

    // Where a repaint lands: the canvas composed into an image of the screen's size.
    QImage screen(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    std::printf("Play loop, 3840x2160 canvas, %d characters, %zu moves\n", int(mw->myPersonnage.size()),
                path.size());
    for (int difficulty : {0, 1}) {
        GameGlobals::Difficulty = difficulty;
        std::vector<double> handler, withRepaint, cpu, stat;
        std::vector<qint64> areas;
        qint64 area = 0;
        qint64 maxArea = 0;
        for (const QPoint& pt : path) {
            mw->Cnvs->resetDamageLog();
            const double cpuStart = threadMs();
            QElapsedTimer t;
            t.start();
            mw->Cnvs_MouseMove(pt.x(), pt.y());
            const double h = double(t.nsecsElapsed()) / 1e6;
            const QRegion damaged = mw->Cnvs->damageLog().region;
            // An empty region would make render() draw the whole canvas.
            if (!damaged.isEmpty())
                mw->Cnvs->render(&screen, damaged.boundingRect().topLeft(), damaged);
            const double hr = double(t.nsecsElapsed()) / 1e6;
            handler.push_back(h);
            withRepaint.push_back(hr);
            cpu.push_back(threadMs() - cpuStart);
            // What is painted: a rectangle damaged twice in a move is painted once.
            qint64 painted = 0;
            for (const QRect& r : damaged)
                painted += qint64(r.width()) * r.height();
            area += painted;
            areas.push_back(painted);
            maxArea = std::max(maxArea, painted);
            QElapsedTimer s;
            s.start();
            mw->GetDiscoveredStat();
            stat.push_back(double(s.nsecsElapsed()) / 1e6);
        }
        std::printf("difficulty %d\n", difficulty);
        if (qEnvironmentVariableIsSet("BENCH_SLOWEST")) {
            std::vector<std::pair<double, size_t>> slow;
            for (size_t i = 0; i < withRepaint.size(); ++i)
                slow.push_back({withRepaint[i], i});
            std::sort(slow.rbegin(), slow.rend());
            for (size_t i = 0; i < 24; ++i) {
                const size_t m = slow[i].second;
                std::printf("    slow move %4zu: %.3f ms (handler %.3f ms, %lld px)\n", m, slow[i].first, handler[m],
                            areas[m]);
            }
        }
        print("handler", stats(handler));
        const Stats all = stats(withRepaint);
        char target[64];
        std::snprintf(target, sizeof target, "  (target p99 <= %.1f ms: %s)", frameBudget,
                      all.p99 <= frameBudget ? "met" : "MISSED");
        print("handler + repaint", all, target);
        print("handler + repaint, CPU", stats(cpu));
        const Stats g = stats(stat);
        std::printf("  %-28s median %7.1f us  p99 %7.1f us\n", "GetDiscoveredStat", g.median * 1000, g.p99 * 1000);
        std::printf("  %-28s mean %lld px  max %lld px  (canvas %d px, loupe %d px)\n", "repainted per move",
                    area / qint64(path.size()), maxArea, 3840 * 2160, sizes.LoupeWidth * sizes.LoupeWidth);
        for (const auto& p : std::as_const(mw->myPersonnage))
            p->Discovered = false;
        GameGlobals::ApplausePlayed = false;
    }

    {
        std::vector<double> v;
        for (int i = 0; i < 50; ++i) {
            QElapsedTimer t;
            t.start();
            GameGlobals::MyVignette->ShowScore(i % 18, 18);
            // The score is drawn when the box is next painted.
            GameGlobals::MyVignette->picture();
            v.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        print("score thumbnail, new score", stats(v));
    }
    QElapsedTimer r;
    r.start();
    mw->resize(3000, 1900);
    mw->DoResize();
    const double fast = double(r.nsecsElapsed()) / 1e6;
    r.restart();
    mw->Cnvs->smoothBoard();
    std::printf("fit at 3000x1900: fast %.1f ms, smooth %.1f ms\n", fast, double(r.nsecsElapsed()) / 1e6);
    MW::destroyInstance();
    platform::ResetModuleStates();
    return 0;
}
