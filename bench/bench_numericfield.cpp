// Time the numeric field takes to accept a long paste (the longest text a line edit holds) when
// bounds are set, in integer and in real mode. The range test runs once per text change, so this
// stays in the order of a millisecond.

#include "controls/CEditNum.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    constexpr int Runs = 5;
    for (const bool real : {false, true}) {
        qint64 best = -1;
        double value = 0;
        for (int run = 0; run < Runs; ++run) {
            CEditNum field;
            if (real) {
                field.SetValue(1.0);
                field.SetMinValue(0.0);
                field.SetMaxValue(10.0);
            } else {
                field.SetValue(1);
                field.SetMinValue(0);
                field.SetMaxValue(10);
            }
            // Leading zeros: every character is accepted and the value stays within the bounds.
            const QString pasted = QString(field.maxLength() - 1, QLatin1Char('0')) + QLatin1Char('7');
            QElapsedTimer timer;
            timer.start();
            field.setText(pasted);
            const qint64 ms = timer.elapsed();
            best = best < 0 ? ms : std::min(best, ms);
            value = field.GetValue();
        }
        out << (real ? "real" : "integer") << " field, paste of 32767 characters: " << best << " ms (value "
            << value << ")\n";
    }
    return 0;
}
