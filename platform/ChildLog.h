#pragma once

#include <QLoggingCategory>

// The decoding child's log, its words included (defined with its server).
Q_DECLARE_LOGGING_CATEGORY(lcChild)
