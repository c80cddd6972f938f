/*
 * Defines the platform layer's log category, with info messages and above on by default.
 */
#include "platform/PlatformLog.h"

namespace tavrix::platform {
Q_LOGGING_CATEGORY(lcPlatform, "tavrix.platform", QtInfoMsg)
} // namespace tavrix::platform
