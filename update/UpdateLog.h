#pragma once

#include <QLoggingCategory>

// The update module and the updater's events.
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
