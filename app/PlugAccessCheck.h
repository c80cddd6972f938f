// Looks at the keyboard's device nodes each time the keyboard is plugged in, not only when the
// program starts: a keyboard plugged in later without the udev rule would otherwise look like
// no keyboard at all, with nothing to say why.
//
// It sits between the bridge and the presence worker and passes every event on unchanged. When
// the count of keyboards rises it calls `plugged`, which must not wait (it is called on the
// library's callback thread, and once from bringUp on the caller's thread).
#pragma once

#include "device/DeviceBridge.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace tavrix::app {

class PlugAccessCheck final : public device::DeviceEvents {
public:
    explicit PlugAccessCheck(device::DeviceEvents& next) : next_(next) {}

    // Set before the bridge comes up; left empty, nothing is checked.
    void setOnPlug(std::function<void()> plugged) { plugged_ = std::move(plugged); }

    void presenceChanged(int count) override;
    void keyboardCode(std::uint16_t code) override { next_.keyboardCode(code); }

private:
    device::DeviceEvents& next_;
    std::function<void()> plugged_;
    std::atomic<int> lastCount_{0};
};

} // namespace tavrix::app
