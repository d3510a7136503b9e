#pragma once

#include <QLoggingCategory>

// The picture readers' log (defined with the dispatcher).
Q_DECLARE_LOGGING_CATEGORY(lcPictures)
