// Time the release notes cleaner takes on the worst notes we know of, at a quarter of its cap and
// at the cap: time in proportion to the length means a ratio near 4 (at most 5 is accepted), where a
// cleaner that searched the rest of the notes at each "<" gave 16. Then the time the update window
// takes to show the worst notes at the cap (cleaning and the rich-text engine together), which must
// stay well under 100 ms; the web update-check page goes through the same cleaner and view.

#include "update/appcast/AppcastUpdater.h"
#include "update/appcast/ReleaseNotes.h"
#include "update/appcast/UpdateWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>

namespace {

struct Pattern {
    const char* name;
    QString unit;
};

QString repeated(const QString& unit, qsizetype size)
{
    QString s;
    s.reserve(size + unit.size());
    while (s.size() < size)
        s += unit;
    s.truncate(size);
    return s;
}

// Best of several runs, in microseconds.
qint64 cleaningTime(const QString& notes)
{
    qint64 best = -1;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QString clean = ReleaseNotes::sanitise(notes);
        const qint64 us = timer.nsecsElapsed() / 1000;
        best = best < 0 ? us : std::min(best, us);
        if (clean.isNull())
            return -1;
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const Pattern patterns[] = {
        {"'<a' without '>'", QStringLiteral("<a")},
        {"'<!--' without end", QStringLiteral("<!--<a")},
        {"open tags, 16 deep and on", QStringLiteral("<b><i>")},
        {"closing tags", QStringLiteral("<p></b></i></p>")},
        {"ampersands and '<'", QStringLiteral("&<&#&x;")},
        {"dropped element never ended", QStringLiteral("<script>x<a")},
        {"list items", QStringLiteral("<li>item ")},
    };
    const qsizetype large = ReleaseNotes::MaxChars;
    const qsizetype small = large / 4;
    bool allLinear = true;
    for (const Pattern& p : patterns) {
        const qint64 t1 = cleaningTime(repeated(p.unit, small));
        const qint64 t4 = cleaningTime(repeated(p.unit, large));
        const double ratio = double(t4) / double(std::max<qint64>(t1, 1));
        allLinear = allLinear && ratio <= 5.0;
        out << "release notes, " << p.name << ": " << small << " chars " << t1 << " us, " << large << " chars "
            << t4 << " us, ratio " << QString::number(ratio, 'f', 2) << (ratio <= 5.0 ? "" : "  (over 5)") << "\n";
    }
    out << "release notes cleaning linear (4x input within 5x time): " << (allLinear ? "yes" : "NO") << "\n";

    UpdateWindow* window = UpdateWindow::instance();
    qint64 worst = 0;
    for (const Pattern& p : patterns) {
        AppcastItem item;
        item.DisplayVersionString = QStringLiteral("2.0");
        // Twice the cap: what lies past it is never read.
        item.releaseNotes = repeated(p.unit, 2 * large);
        QElapsedTimer timer;
        timer.start();
        window->offerUpdate(item, QStringLiteral("1.0"), [](bool) {});
        const qint64 ms = timer.elapsed();
        worst = std::max(worst, ms);
        out << "update window shows notes of " << 2 * large << " chars, " << p.name << ": " << ms << " ms\n";
    }
    out << "update window, worst notes shown in " << worst << " ms (limit 100 ms)\n";
    UpdateWindow::destroyInstance();
    return 0;
}
