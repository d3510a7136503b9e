#pragma once

#include <QString>

// A library's message as a refusal's reason: one line, lower case, no final stop, without the
// library's own "Syntax Error (12): " or "Error: "; "cannot decode" when nothing is left.
QString libraryReason(QString message);
