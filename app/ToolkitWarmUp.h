// Makes the toolkit's slow first uses on worker threads while the window is being built.
//
// - The font database: the first text the window measures or draws makes the toolkit load the
//   font configuration and the font list (about a tenth of start-up's work). The toolkit's font
//   database may be used from any thread and guards itself, so it is filled here in parallel
//   with the device library, the presence worker and the layout; whoever needs it first simply
//   waits for the rest of it.
// - The session bus: the first control whose state changes asks the accessibility bridge, which
//   connects to the session bus and waits until it is connected. Where there is no session bus
//   (a bare X session, a container) the bus library first tries to start one, which takes tens
//   of milliseconds. Asked here first, the window thread finds the answer ready; the toolkit
//   shares one session connection per process, so nothing is connected twice.
#pragma once

#include <thread>

namespace tavrix::app {

class ToolkitWarmUp {
public:
    // Needs the application object; must end before it does.
    ToolkitWarmUp();
    ~ToolkitWarmUp();
    ToolkitWarmUp(const ToolkitWarmUp&) = delete;
    ToolkitWarmUp& operator=(const ToolkitWarmUp&) = delete;

private:
    std::thread fonts_;
    std::thread sessionBus_; // only waits: no work of its own
};

} // namespace tavrix::app
