#include "shell/App.h"

#include <QTextStream>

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

void App::WriteColor(QTextStream& out, const QColor& color)
{
    Q_UNUSED(out);
    Q_UNUSED(color);
}

QColor App::ReadColor(QTextStream& in)
{
    Q_UNUSED(in);
    return QColor(Qt::white);
}
