#include "dialogs/DialogText.h"

#include <QApplication>
#include <QFont>
#include <QWidget>

namespace DialogText {

namespace {

constexpr double kOrdinarySize = 11.0;

// w's font (its underline, say) at a fraction of the application font's size; a font set in
// pixels keeps whole pixels.
QFont scaled(const QWidget* w, double factor)
{
    const QFont app = QApplication::font();
    QFont f = w->font();
    if (app.pointSizeF() > 0)
        f.setPointSizeF(app.pointSizeF() * factor);
    else if (app.pixelSize() > 0)
        f.setPixelSize(qMax(1, qRound(app.pixelSize() * factor)));
    return f;
}

double factorOf(int size)
{
    return size > 0 ? size / kOrdinarySize : 1.0;
}

// The smallest change of the factor that changes the font: half a point, or one pixel.
double stepOf(const QFont& f)
{
    if (f.pointSizeF() > 0)
        return 0.5 / f.pointSizeF();
    return f.pixelSize() > 0 ? 1.0 / f.pixelSize() : 0.05;
}

} // namespace

void setTextSize(QWidget* w, int size)
{
    w->setFont(scaled(w, factorOf(size)));
}

void fitToWidth(QWidget* w, int size)
{
    const double base = factorOf(size);
    double factor = base;
    w->setFont(scaled(w, factor));
    const double smallest = base * 2.0 / 3.0;
    const double step = stepOf(QApplication::font());
    while (w->sizeHint().width() > w->width() && factor - step >= smallest) {
        factor -= step;
        w->setFont(scaled(w, factor));
    }
}

} // namespace DialogText
