#include "shell/App.h"

#include "shell/TextInputStream.h"
#include "shell/TextOutputStream.h"

void App::ReadPreferences() {}

bool App::WritePreferences()
{
    return true;
}

void App::PrinterSetUp() {}

void App::DefaultPrinter() {}

void App::UpdateMenus() {}

QString App::GetDateTimeStr(const QString& s)
{
    return s;
}

void App::DoPrefs() {}

void App::WriteColor(TextOutputStream& out, const QColor& color)
{
    Q_UNUSED(out);
    Q_UNUSED(color);
}

QColor App::ReadColor(TextInputStream& in)
{
    Q_UNUSED(in);
    return QColor(Qt::white);
}
