// Reads the system's font configuration on a worker thread while the window is being built.
//
// The first text the window measures or draws makes the toolkit load the font configuration and
// the font list (about a tenth of start-up's work); until then the window thread would wait for
// it. The toolkit's font database may be used from any thread and guards itself, so it is
// filled here in parallel with the device library, the presence worker and the layout; whoever
// needs it first simply waits for the rest of it.
#pragma once

#include <thread>

namespace tavrix::app {

class FontDatabaseWarmUp {
public:
    // Needs the application object; must end before it does.
    FontDatabaseWarmUp();
    ~FontDatabaseWarmUp();
    FontDatabaseWarmUp(const FontDatabaseWarmUp&) = delete;
    FontDatabaseWarmUp& operator=(const FontDatabaseWarmUp&) = delete;

private:
    std::thread thread_;
};

} // namespace tavrix::app
