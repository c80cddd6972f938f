#include "cli/ProgramDeviceAccess.h"

#include "platform/DeviceLibraryLoader.h"
#include "platform/KeyboardNodeAccess.h"
#include "platform/ProgramFolder.h"
#include "platform/VirtualKeyboardLaunch.h"
#include "usbrelay/VkbdWire.h"

#include <cstdlib>
#include <unistd.h>

namespace tavrix::cli {

const device::DeviceLibrary* ProgramDeviceAccess::open(const GlobalOptions& options,
                                                       std::string& error, int& exitCode) {
    simulate_ = options.simulate;
    if (options.simulate) {
        // The library picks its back-end from the environment when it initialises.
        ::setenv("TAVRIX_DEVICE", "virtual", 1);
        if (!platform::ensureVirtualKeyboard(platform::executableFolder() + "/tavrix-vkbd",
                                             vkbdwire::defaultSocketPath(), error)) {
            exitCode = kExitFailure;
            return nullptr;
        }
    }
    // The copy beside the program is the one meant (what RPATH $ORIGIN says as well); naming
    // it by path also works where dlopen is intercepted and loses the caller's RUNPATH, as
    // under AddressSanitizer.
    std::string library = platform::executableFolder() + "/" + platform::kDeviceLibraryName;
    if (::access(library.c_str(), R_OK) != 0) library = platform::kDeviceLibraryName;
    platform::DeviceLibraryLoadResult loaded = platform::loadDeviceLibrary(library);
    if (!loaded) {
        error = loaded.message;
        exitCode = kExitLibraryLoad;
        return nullptr;
    }
    library_ = *loaded.library;
    return &*library_;
}

std::optional<std::string> ProgramDeviceAccess::unopenableKeyboardNode() {
    // Only the real keyboard has device nodes; TAVRIX_DEVICE=virtual works like --simulate.
    const char* backend = std::getenv("TAVRIX_DEVICE");
    if (simulate_ || (backend && std::string(backend) == "virtual")) return std::nullopt;
    return platform::unopenableKeyboardNode();
}

void ProgramDeviceAccess::close() {
    // The threads of the library stop before the program's statics go away.
    if (library_ && library_->End) library_->End();
}

} // namespace tavrix::cli
