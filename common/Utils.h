#pragma once

#include <QColor>
#include <QString>

// Small pure helpers shared by the picture library, the dialogs and the update check.
namespace Utils {

QString PathSeparator();
int ContrastChannel(int c);
QColor ContrastColor(const QColor& color);
QString GroupDigits(const QString& s);

} // namespace Utils
