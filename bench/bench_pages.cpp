// A long document chosen as a player chooses it: a PDF of 300 A4 pages from the chosen file to
// the page chooser showing page 0, and a typed page from its number to the chooser showing it,
// each beside the same work in the benchmark's own process (the document read whole, as before
// documents were read by the page; a page rendered alone). Targets: the chooser with page 0 in
// 1.0 s at most, a typed page in at most 1.2 times its render in the process.

#include "board/GameGlobals.h"
#include "pictures/PdfPages.h"
#include "pictures/PicList.h"
#include "pictures/PictureChooser.h"
#include "pictures/PictureDecoderProcess.h"
#include "pictures/PictureReaders.h"
#include "pictures/PictureTypes.h"
#include "pictures/WChooseThePage.h"
#include "platform/PictureBudget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Pages = 300;
constexpr int Runs = 5;
// The pages typed in each run: near, far, the last, the first half.
constexpr int Typed[] = {150, 151, 299, 7, 42};

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// A page of a report: a title, lines of text, a chart of bars, each page its own; a heavy page
// has a drawing of some hundreds of shapes under it, as a map or a plan.
bool writeDocument(const QString& path, bool heavy)
{
    QPdfWriter pdf(path);
    pdf.setResolution(72);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&pdf);
    for (int i = 0; i < Pages; ++i) {
        if (i > 0)
            pdf.newPage();
        p.fillRect(QRect(0, 0, 595, 842), QColor::fromHsv(i * 7 % 360, 60, 250));
        for (int shape = 0; heavy && shape < 800; ++shape) {
            p.setPen(QColor::fromHsv((shape * 37 + i) % 360, 120, 180));
            p.setBrush(QColor::fromHsv((shape * 11 + i) % 360, 80, 230, 160));
            p.drawEllipse(QPointF((shape * 97 + i * 13) % 595, (shape * 61 + i * 7) % 842), 6 + shape % 23, 4 + shape % 17);
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(Qt::black);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 28));
        p.drawText(QRect(40, 40, 515, 60), Qt::AlignLeft, QStringLiteral("Page %1").arg(i));
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        for (int line = 0; line < 30; ++line)
            p.drawText(40, 130 + line * 14,
                       QStringLiteral("Line %1 of page %2: the quick brown fox jumps over the lazy dog.").arg(line).arg(i));
        for (int bar = 0; bar < 12; ++bar)
            p.fillRect(QRect(40 + bar * 42, 800 - (bar * 13 + i) % 250, 30, (bar * 13 + i) % 250),
                       QColor::fromHsv((bar * 30 + i) % 360, 200, 200));
    }
    return p.end();
}

// The page in this process, alone: what the child does for it, without the child.
bool renderHere(const platform::FileItem& f, int page)
{
    platform::PictureBudget budget;
    const std::shared_ptr<PicList> list = LoadPicListPage(f, budget, page);
    return list && !list->Get(page).isNull();
}

// Runs the event loop until done says so or ten seconds have passed.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void pause(int ms)
{
    QElapsedTimer t;
    t.start();
    waitFor([&] { return t.elapsed() >= ms; });
}

qint64 peakResidentKB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The road and the same pages here for one document; false when the road failed.
bool measure(const QString& what, const QString& path, bool readWhole)
{
    const platform::FileItem file(path);
    std::printf("%s: %d A4 pages (%.1f MB)\n", qPrintable(what), Pages, double(QFile(path).size()) / 1e6);

    // Through the game's road: the child started while the player chooses, page 0 with the
    // page count, the chooser up; then pages typed, each a moment after the last.
    const qint64 peakBefore = peakResidentKB();
    std::vector<double> toChooser, typedThere;
    qint64 pageBytes = 0;
    bool failed = false;
    QElapsedTimer chosen;
    PictureOpenDialogHook = [&](const PictureOpenRequest&) {
        pause(400);
        chosen.start();
        return path;
    };
    WChooseThePage::ShowModalHook = [&](WChooseThePage& w) {
        toChooser.push_back(msSince(chosen));
        const PicList* list = GameGlobals::ChosenPicList.get();
        if (w.Pict.isNull() || !list || list->Count() != Pages) {
            failed = true;
            w.PBCancel_Action();
            return;
        }
        pageBytes = w.Pict.sizeInBytes();
        w.show();
        for (int page : Typed) {
            // The player reads the page shown before typing the next number.
            pause(300);
            QElapsedTimer typed;
            typed.start();
            w.CombiEditNumStd1_CValueChanged(page);
            if (!waitFor([&] { return list->HeldPage() == page && !w.Pict.isNull(); })) {
                failed = true;
                break;
            }
            typedThere.push_back(msSince(typed));
        }
        w.PBCancel_Action();
    };
    for (int run = 0; run < Runs && !failed; ++run) {
        bool answered = false;
        ChooseAPicture([&](const std::optional<QImage>&) { answered = true; });
        if (!waitFor([&] { return answered; }))
            failed = true;
    }
    const qint64 peakAfter = peakResidentKB();
    if (failed || toChooser.empty()) {
        std::printf("the road failed\n");
        return false;
    }

    // Here too each page after the same moment of rest as on the road: an idle processor
    // slows down, and both roads pay for that alike.
    std::vector<double> firstHere, typedHere, typedOpenHere;
    for (int run = 0; run < Runs; ++run) {
        pause(400);
        QElapsedTimer t;
        t.start();
        if (!renderHere(file, 0))
            return false;
        firstHere.push_back(msSince(t));
        for (int page : Typed) {
            pause(300);
            t.restart();
            if (!renderHere(file, page))
                return false;
            typedHere.push_back(msSince(t));
        }
        // And with the document opened before, as the child started ahead has it.
        for (int page : Typed) {
            OpenPdfAhead(file, nullptr);
            pause(300);
            QElapsedTimer t2;
            t2.start();
            const bool rendered = renderHere(file, page);
            ClosePdfAhead();
            if (!rendered)
                return false;
            typedOpenHere.push_back(msSince(t2));
        }
    }
    QString whole = QStringLiteral("not read whole here");
    if (readWhole) {
        QElapsedTimer t;
        t.start();
        platform::PictureBudget budget;
        const std::shared_ptr<PicList> all = LoadPicList(file, budget);
        whole = QStringLiteral("the document read whole here %1 ms, %2 pages")
                    .arg(msSince(t), 0, 'f', 0)
                    .arg(all ? all->Count() : 0);
    }
    std::printf("  chosen file to the chooser with page 0   %8.1f ms   (target 1000 ms; page 0 alone here %.1f ms, %s)\n",
                median(toChooser), median(firstHere), qPrintable(whole));
    std::printf("  typed page to the chooser showing it      %8.1f ms   (that page here: %.1f ms opening the document, "
                "x%.2f; %.1f ms with it open, x%.2f; target x1.20)\n",
                median(typedThere), median(typedHere), median(typedThere) / median(typedHere), median(typedOpenHere),
                median(typedThere) / median(typedOpenHere));
    std::printf("  the game's peak resident size grew by     %8.1f MB   over the %d choices (one page %.1f MB)\n",
                double(peakAfter - peakBefore) / 1024, Runs, double(pageBytes) / (1 << 20));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    RegisterPictureTypes();
    RegisterPictureTypes2();
    if (PictureDecoderProcess::helperPath().isEmpty()) {
        std::printf("%s not built beside the benchmark\n", PictureDecoderProcess::ProgramName);
        return 1;
    }
    QTemporaryDir dir;
    const QString light = dir.filePath(QStringLiteral("report.pdf"));
    const QString heavy = dir.filePath(QStringLiteral("plans.pdf"));
    if (!writeDocument(light, false) || !writeDocument(heavy, true))
        return 1;
    std::printf("Long documents chosen as a player chooses them, median of %d runs\n", Runs);
    return measure(QStringLiteral("A report"), light, true) && measure(QStringLiteral("Plans"), heavy, false) ? 0 : 1;
}
