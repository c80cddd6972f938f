// Loads the device service library at run time and fills the table of its twelve exports.
//
// The library is looked up through the platform's library search order; the programs carry
// an RPATH of $ORIGIN, so the copy installed beside them is the one found. The library stays
// loaded for the rest of the process.
//
// A failure is returned, not acted on: the caller prints `message` as one line to stderr and
// ends with a non-zero exit code. (Ending quietly with code 0 would tell scripts and service
// managers that a program that never ran had succeeded.)
#pragma once

#include "device/DeviceLibrary.h"

#include <optional>
#include <string>

namespace tavrix::platform {

inline constexpr const char* kDeviceLibraryName = "libUsbRelay.so";

enum class DeviceLibraryFailure {
    None,
    NotLoadable,   // dlopen failed
    ExportMissing, // one of the twelve names is not exported
    InitFailed,    // Init(0) returned 0 or less
};

struct DeviceLibraryLoadResult {
    std::optional<device::DeviceLibrary> library; // set on success only
    DeviceLibraryFailure failure = DeviceLibraryFailure::None;
    std::string message; // one line naming exactly what failed; empty on success
    explicit operator bool() const { return library.has_value(); }
};

// Loads `pathOrName` (a bare name goes through the search order), looks up every export and
// calls Init(0).
DeviceLibraryLoadResult loadDeviceLibrary(const std::string& pathOrName = kDeviceLibraryName);

} // namespace tavrix::platform
