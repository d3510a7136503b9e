#pragma once

#include <QStringView>

// Orders update versions: runs of digits compare as numbers (1.10 > 1.9, 2.0.10 < 2.1.0), other
// runs as text. Trailing ".0" fields change nothing (1.0 = 1.0.0); a trailing letter run marks a
// pre-release (1.0b1 < 1.0). Returns <0, 0 or >0.
int compareVersions(QStringView a, QStringView b);
