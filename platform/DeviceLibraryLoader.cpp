/*
 * Opens the library, resolves the required names one by one into a local table, then calls Init
 * through that table; the first step to fail ends the load with its own failure code and message.
 */
#include "platform/DeviceLibraryLoader.h"

#include <dlfcn.h>

namespace tavrix::platform {

DeviceLibraryLoadResult loadDeviceLibrary(const std::string& pathOrName) {
    DeviceLibraryLoadResult result;
    // RTLD_NOW resolves undefined functions here, so a missing one fails the load instead of a
    // later call.
    void* handle = dlopen(pathOrName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        result.failure = DeviceLibraryFailure::NotLoadable;
        result.message =
            "cannot load the device library " + pathOrName + ": " + (why ? why : "unknown reason");
        return result;
    }

    device::DeviceLibrary table;
    for (std::string_view name : device::kDeviceLibraryExports) {
        const std::string symbolName(name);
        dlerror();
        void* symbol = dlsym(handle, symbolName.c_str());
        if (!symbol) {
            result.failure = DeviceLibraryFailure::ExportMissing;
            result.message = "the device library " + pathOrName + " does not export " + symbolName;
            // Init has not been called yet, so no thread started by it can be running in the code
            // being unloaded.
            dlclose(handle);
            return result;
        }
        device::setDeviceLibraryEntry(table, name, symbol);
    }

    // From here on the library stays loaded for the life of the process, as the callback
    // threads it may have started live inside it.
    const int init = table.Init(0);
    if (init <= 0) {
        result.failure = DeviceLibraryFailure::InitFailed;
        result.message = "the device library " + pathOrName + " failed to start: Init returned " +
                         std::to_string(init);
        return result;
    }
    // Set only after Init succeeds, so a partly filled table never reaches the caller.
    result.library = table;
    return result;
}

} // namespace tavrix::platform
