// How the tavrixctl program reaches the keyboard: libUsbRelay.so through the platform loader,
// and for --simulate a tavrix-vkbd that answers on the per-user socket
// (platform/VirtualKeyboardLaunch.h).
#pragma once

#include "cli/Verb.h"

#include <optional>
#include <string>

namespace tavrix::cli {

class ProgramDeviceAccess final : public DeviceAccess {
public:
    const device::DeviceLibrary* open(const GlobalOptions& options, std::string& error,
                                      int& exitCode) override;
    void close() override;
    std::optional<std::string> unopenableKeyboardNode() override;

private:
    std::optional<device::DeviceLibrary> library_;
    bool simulate_ = false;
};

} // namespace tavrix::cli
