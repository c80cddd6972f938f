// The udev monitor of hidraw nodes and the device path parser it relies on.
#include "usbrelay/HotplugMonitor.h"

#include <cstring>
#include <libudev.h>
#include <unistd.h>

namespace tavrix::usbrelay {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Exactly `digits` hex digits.
std::optional<std::uint32_t> parseHex(std::string_view text, std::size_t digits) {
    if (text.size() != digits) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return value;
}

// "BBBB:VVVV:PPPP.NNNN" with a non-empty hex instance number.
std::optional<HidIds> parseHidName(std::string_view name) {
    if (name.size() < 16 || name[4] != ':' || name[9] != ':' || name[14] != '.')
        return std::nullopt;
    const auto bus = parseHex(name.substr(0, 4), 4);
    const auto vendor = parseHex(name.substr(5, 4), 4);
    const auto product = parseHex(name.substr(10, 4), 4);
    const std::string_view instance = name.substr(15);
    if (!bus || !vendor || !product || !parseHex(instance, instance.size())) return std::nullopt;
    return HidIds{static_cast<std::uint16_t>(*vendor), static_cast<std::uint16_t>(*product)};
}

class UdevMonitor final : public HotplugMonitor {
public:
    UdevMonitor(udev* context, udev_monitor* monitor) : udev_(context), monitor_(monitor) {}
    ~UdevMonitor() override {
        udev_monitor_unref(monitor_);
        udev_unref(udev_);
    }
    UdevMonitor(const UdevMonitor&) = delete;
    UdevMonitor& operator=(const UdevMonitor&) = delete;

    int descriptor() const override { return udev_monitor_get_fd(monitor_); }

    std::vector<HotplugEvent> receive() override {
        std::vector<HotplugEvent> events;
        // The monitor's socket does not block: this ends when nothing more is waiting.
        while (udev_device* device = udev_monitor_receive_device(monitor_)) {
            HotplugEvent event;
            event.action = actionOf(udev_device_get_action(device));
            if (const char* node = udev_device_get_devnode(device)) event.node = node;
            if (const char* path = udev_device_get_devpath(device)) {
                if (const auto ids = hidIdsFromDevpath(path)) {
                    event.vendor = ids->vendor;
                    event.product = ids->product;
                }
            }
            udev_device_unref(device);
            events.push_back(std::move(event));
        }
        return events;
    }

private:
    static HotplugEvent::Action actionOf(const char* action) {
        if (!action) return HotplugEvent::Action::Other;
        if (std::strcmp(action, "add") == 0) return HotplugEvent::Action::Add;
        if (std::strcmp(action, "remove") == 0) return HotplugEvent::Action::Remove;
        return HotplugEvent::Action::Other;
    }

    udev* const udev_;
    udev_monitor* const monitor_;
};

} // namespace

std::optional<HidIds> hidIdsFromDevpath(std::string_view devpath) {
    // The HID device is the nearest ancestor with a HID name; walk the segments from the end.
    while (!devpath.empty()) {
        const std::size_t slash = devpath.rfind('/');
        const std::string_view segment =
            slash == std::string_view::npos ? devpath : devpath.substr(slash + 1);
        if (const auto ids = parseHidName(segment)) return ids;
        if (slash == std::string_view::npos) break;
        devpath = devpath.substr(0, slash);
    }
    return std::nullopt;
}

std::unique_ptr<HotplugMonitor> makeUdevMonitor() {
    // Without the udev daemon a monitor opens fine but never hears anything, which would leave
    // plugs unnoticed; polling is the only honest choice then.
    if (::access("/run/udev/control", F_OK) != 0) return nullptr;
    udev* context = udev_new();
    if (!context) return nullptr;
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    if (!monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        if (monitor) udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::make_unique<UdevMonitor>(context, monitor);
}

} // namespace tavrix::usbrelay
