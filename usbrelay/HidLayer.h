// The few calls of the HID library the hidapi back-end makes, behind an interface so the
// back-end's logic (presence poll, readers, re-opening, the permission hint) can be tested
// with a scripted keyboard. The real layer enumerates through hidapi and does the reads and
// writes on a hidraw descriptor of its own, since hidapi keeps its descriptor to itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavrix::usbrelay {

struct HidInterfaceInfo {
    std::string path;
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
};

class HidLayer {
public:
    using Handle = void*;
    virtual ~HidLayer() = default;
    virtual bool init() = 0;
    virtual void exit() = 0;
    // One entry per top-level collection of every matching device.
    virtual std::vector<HidInterfaceInfo> enumerate(std::uint16_t vendor,
                                                    std::uint16_t product) = 0;
    // nullptr when the node cannot be opened.
    virtual Handle open(const std::string& path) = 0;
    // Whether this user may read and write the node (to tell "no permission" from "gone").
    virtual bool accessible(const std::string& path) = 0;
    virtual int write(Handle handle, const std::uint8_t* data, std::size_t size) = 0;
    // Bytes read, 0 on timeout, < 0 when the device is gone.
    virtual int read(Handle handle, std::uint8_t* data, std::size_t size, int timeoutMs) = 0;
    // Readable (or in error or hung up) while a report waits on `handle` or its device is gone,
    // so a reader sleeps in poll() until there is something to read or it is told to stop.
    virtual int descriptor(Handle handle) = 0;
    virtual void close(Handle handle) = 0;
};

std::unique_ptr<HidLayer> makeHidapiLayer();

class Backend;
class HotplugMonitor;
// Polls every pollPeriod (the back-end without udev).
std::unique_ptr<Backend> makeHidapiBackend(bool debug, std::unique_ptr<HidLayer> layer,
                                           std::chrono::milliseconds pollPeriod);
// Waits on the monitor; polls only when the monitor is nullptr.
std::unique_ptr<Backend> makeHidapiBackend(bool debug, std::unique_ptr<HidLayer> layer,
                                           std::unique_ptr<HotplugMonitor> monitor,
                                           std::chrono::milliseconds fallbackPollPeriod);

} // namespace tavrix::usbrelay
