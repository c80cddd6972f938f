/*
 * Gives a verb its connection to the keyboard and turns failures into messages and exit codes. The
 * first call of bridge() opens the library, asks whether the keyboard's node may be opened and
 * brings the bridge up; the outcome stays in bridge_ and bridgeExit_ for later calls. The
 * destructor takes the connection down in the reverse order.
 */
#include "cli/Verb.h"
#include "device/DeviceConstants.h"
#include "platform/KeyboardNodeAccess.h"

#include <ostream>

namespace tavrix::cli {

VerbContext::VerbContext(std::ostream& out, std::ostream& err, Prompts& prompts,
                         const GlobalOptions& options, DeviceAccess& device)
    : out(out), err(err), prompts(prompts), options(options), device_(device) {}

VerbContext::~VerbContext() {
    // The bridge detaches from the library's callback before the library is told to stop.
    const bool opened = bridge_ != nullptr;
    bridge_.reset();
    // bridge_ is null by now, hence the flag taken before. Without a bridge there is nothing left
    // to close: the library was never asked for, did not open, or was closed by bridge() itself.
    if (opened) device_.close();
}

device::DeviceBridge* VerbContext::bridge(int& exitCode) {
    if (!tried_) {
        // Set before anything can fail, so a second call gives back the same exit code without
        // another attempt or a second message.
        tried_ = true;
        std::string error;
        int openExit = kExitLibraryLoad;
        const device::DeviceLibrary* library = device_.open(options, error, openExit);
        if (!library) {
            err << "tavrixctl: " << error << "\n";
            bridgeExit_ = openExit;
        } else if (const auto node = device_.unopenableKeyboardNode()) {
            // Without this the keyboard would look absent, or its first exchange would fail,
            // and neither says what to do.
            err << "tavrixctl: " << platform::keyboardAccessMessage(*node) << "\n";
            bridgeExit_ = kExitNoAccess;
            device_.close();
        } else {
            bridge_ = std::make_unique<device::DeviceBridge>(*library, nullptr, device_.timing());
            if (bridge_->bringUp() <= 0) {
                err << "tavrixctl: no keyboard found (USB 0c45:5004)"
                    << (options.simulate ? "; the virtual keyboard is unplugged"
                                         : "; connect it, or use --simulate")
                    << "\n";
                // bridge_ stays set although the caller gets nullptr, so the destructor still
                // closes the library.
                bridgeExit_ = kExitNoKeyboard;
            }
        }
    }
    exitCode = bridgeExit_;
    return bridgeExit_ == kExitOk ? bridge_.get() : nullptr;
}

int VerbContext::transactionFailed(std::string_view what, device::DeviceResult result) {
    err << "tavrixctl: " << what << " failed: " << resultMeaning(result) << " (result " << result
        << ")\n";
    return result == device::kResultNoKeyboard ? kExitNoKeyboard : kExitTransaction;
}

// The views point at string literals, so they stay valid after the call.
std::string_view resultMeaning(device::DeviceResult result) {
    switch (result) {
    case device::kResultSuccess:
        return "success";
    case device::kResultNoKeyboard:
        return "no keyboard present, or the wait for its reply failed";
    case device::kResultSendRefused:
        return "the device library refused to send the packet";
    case device::kResultNoReply:
        return "no matching reply after three tries";
    case device::kResultStatusFF:
        return "the keyboard answered with status 0xFF";
    case device::kResultStatusFE:
        return "the keyboard answered with status 0xFE";
    case device::kResultBadProfile:
        return "profile number out of range";
    case device::kResultBadLength:
        return "length or offset out of range";
    default:
        return "unexpected result";
    }
}

} // namespace tavrix::cli
