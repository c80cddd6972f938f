/*
 * Runs two toolkit calls on threads and drops their results; the destructor blocks until both have
 * returned.
 */
#include "app/ToolkitWarmUp.h"

#include <QDBusConnection>
#include <QFontDatabase>
#include <QStringList>

namespace tavrix::app {

ToolkitWarmUp::ToolkitWarmUp()
    : fonts_([] { (void)QFontDatabase::families(); }),
      sessionBus_([] { (void)QDBusConnection::sessionBus().isConnected(); }) {}

ToolkitWarmUp::~ToolkitWarmUp() {
    sessionBus_.join();
    fonts_.join();
}

} // namespace tavrix::app
