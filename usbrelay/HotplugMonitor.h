// Word from the system that a hidraw node came or went, so the hidapi back-end learns of a plug
// the moment it happens instead of enumerating on a timer.
//
// The back-end waits on descriptor() together with its own wake-up pipe and calls receive()
// when it is readable. Tests script a monitor of their own; makeUdevMonitor() is the real one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::usbrelay {

struct HotplugEvent {
    enum class Action { Add, Remove, Other };
    Action action = Action::Other;
    std::string node; // the device node, "/dev/hidrawN"
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
};

class HotplugMonitor {
public:
    virtual ~HotplugMonitor() = default;
    // Readable while events are waiting.
    virtual int descriptor() const = 0;
    // Every waiting event, oldest first; never blocks.
    virtual std::vector<HotplugEvent> receive() = 0;
};

// The udev monitor of hidraw nodes; nullptr when udev is not there to ask (no udev daemon, as in
// many containers), in which case the back-end falls back to polling.
std::unique_ptr<HotplugMonitor> makeUdevMonitor();

struct HidIds {
    std::uint16_t vendor;
    std::uint16_t product;
};
// The vendor and product of a hidraw node from its device path, whose HID parent is named
// "BUS:VENDOR:PRODUCT.INSTANCE" in hex (".../0003:0C45:5004.0007/hidraw/hidraw3"). The path is
// the one thing a removal still carries once the device is gone, so both actions use it.
std::optional<HidIds> hidIdsFromDevpath(std::string_view devpath);

} // namespace tavrix::usbrelay
