// The device service library as the tool sees it: a table of its twelve exports.
//
// The table is filled by the platform loader (dlopen + dlsym) in the program, or by an
// in-process stand-in in tests; nothing in the model cares which.
#pragma once

#include "device/UsbRelayInterface.h"

#include <array>
#include <string_view>

namespace tavrix::device {

struct DeviceLibrary {
    UsbRelayDebugFn Debug = nullptr;
    UsbRelayInitFn Init = nullptr;
    UsbRelayEndFn End = nullptr;
    UsbRelayRequestGetDeviceCountFn RequestGetDeviceCount = nullptr;
    UsbRelayDeleteRequestFromUnitIdFn DeleteRequestFromUnitId = nullptr;
    UsbRelayDeleteRequestFromHandleFn DeleteRequestFromHandle = nullptr;
    UsbRelayRequestWriteFn RequestWrite = nullptr;
    UsbRelayRequestWriteOneFn RequestWriteOne = nullptr;
    UsbRelayRequestStatusWriteFn RequestStatusWrite = nullptr;
    UsbRelayRequestStatusGetFn RequestStatusGet = nullptr;
    UsbRelayRequestAsyncReadFn RequestAsyncRead = nullptr;
    UsbRelayRequestStatusSetFeatureFn RequestStatusSetFeature = nullptr;

    // True when every one of the twelve entries is set.
    bool complete() const;
};

// The export names, in the order the loader looks them up.
inline constexpr std::array<std::string_view, 12> kDeviceLibraryExports = {
    "Debug",
    "Init",
    "End",
    "RequestGetDeviceCount",
    "DeleteRequestFromUnitId",
    "DeleteRequestFromHandle",
    "RequestWrite",
    "RequestWriteOne",
    "RequestStatusWrite",
    "RequestStatusGet",
    "RequestAsyncRead",
    "RequestStatusSetFeature"};

// Stores a looked-up symbol as the entry of export `name` (one of kDeviceLibraryExports);
// false for a name that is not one of them.
bool setDeviceLibraryEntry(DeviceLibrary& library, std::string_view name, void* symbol);

} // namespace tavrix::device
