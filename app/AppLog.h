// Diagnostics of the application ("tavrix.app"): window shown and hidden, tray icon changes,
// messages handled. Off unless enabled with QT_LOGGING_RULES="tavrix.app.info=true"; the
// end-to-end tests read these lines to follow a running copy from outside.
#pragma once

#include <QLoggingCategory>

namespace tavrix::app {
Q_DECLARE_LOGGING_CATEGORY(lcApp)
} // namespace tavrix::app
