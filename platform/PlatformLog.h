// Diagnostics of the platform layer ("tavrix.platform"), off unless enabled with
// QT_LOGGING_RULES="tavrix.platform.debug=true".
#pragma once

#include <QLoggingCategory>

namespace tavrix::platform {
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
} // namespace tavrix::platform
