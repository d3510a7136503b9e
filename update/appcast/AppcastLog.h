#pragma once

#include <QLoggingCategory>

// What the update framework's stand-in does: feed, choice, transfers, checks.
Q_DECLARE_LOGGING_CATEGORY(lcAppcast)
