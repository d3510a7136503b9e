#include "controls/SystemBeep.h"

#include <QApplication>

namespace {
std::function<void()>& installed()
{
    static std::function<void()> f;
    return f;
}
} // namespace

void SystemBeep::beep()
{
    if (installed())
        installed()();
    else
        QApplication::beep();
}

void SystemBeep::install(std::function<void()> replacement)
{
    installed() = std::move(replacement);
}
