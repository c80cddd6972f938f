/*
 * Fills and checks the table of function pointers through which the service library is called.
 * Each looked-up symbol is handed over by name and stored in the matching entry, and a check over
 * the whole table then tells whether it is ready for use.
 */
#include "device/DeviceLibrary.h"

namespace tavrix::device {

bool DeviceLibrary::complete() const {
    // One missing export makes the whole table incomplete, since a call through a null entry is
    // undefined behaviour.
    return Debug && Init && End && RequestGetDeviceCount && DeleteRequestFromUnitId &&
           DeleteRequestFromHandle && RequestWrite && RequestWriteOne && RequestStatusWrite &&
           RequestStatusGet && RequestAsyncRead && RequestStatusSetFeature;
}

namespace {
// A symbol from the dynamic loader is an object pointer; POSIX guarantees it converts to the
// function pointer it stands for.
template <typename Fn> void assign(Fn& entry, void* symbol) {
    // Fn is deduced from the entry, so the cast follows the declared type of the field being
    // filled.
    entry = reinterpret_cast<Fn>(symbol);
}
} // namespace

bool setDeviceLibraryEntry(DeviceLibrary& l, std::string_view name, void* symbol) {
    // A null symbol is stored like any other and still returns true, so a failed lookup shows up
    // in complete() and not in this result.
    if (name == "Debug")
        assign(l.Debug, symbol);
    else if (name == "Init")
        assign(l.Init, symbol);
    else if (name == "End")
        assign(l.End, symbol);
    else if (name == "RequestGetDeviceCount")
        assign(l.RequestGetDeviceCount, symbol);
    else if (name == "DeleteRequestFromUnitId")
        assign(l.DeleteRequestFromUnitId, symbol);
    else if (name == "DeleteRequestFromHandle")
        assign(l.DeleteRequestFromHandle, symbol);
    else if (name == "RequestWrite")
        assign(l.RequestWrite, symbol);
    else if (name == "RequestWriteOne")
        assign(l.RequestWriteOne, symbol);
    else if (name == "RequestStatusWrite")
        assign(l.RequestStatusWrite, symbol);
    else if (name == "RequestStatusGet")
        assign(l.RequestStatusGet, symbol);
    else if (name == "RequestAsyncRead")
        assign(l.RequestAsyncRead, symbol);
    else if (name == "RequestStatusSetFeature")
        assign(l.RequestStatusSetFeature, symbol);
    else
        return false;
    return true;
}

} // namespace tavrix::device
