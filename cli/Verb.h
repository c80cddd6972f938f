// One verb of tavrixctl, and what a verb gets to work with.
//
// A verb is a small class behind the registry (cli/verbs/VerbRegistry.cpp): adding one is one
// file in cli/verbs/ plus one row there. Verbs print through the context's streams only, so a test
// runs them in-process against a device library table and compares their exact output.
#pragma once

#include "base/Prompts.h"
#include "device/DeviceBridge.h"
#include "device/DeviceLibrary.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::cli {

// Exit codes every verb shares.
enum ExitCode : int {
    kExitOk = 0,
    kExitFailure = 1,     // anything else that went wrong (a file, bad data)
    kExitUsage = 2,       // wrong command line
    kExitNoKeyboard = 3,  // no keyboard present
    kExitTransaction = 4, // a keyboard transaction failed; the message has its result code
    kExitLibraryLoad = 5, // the device library cannot be loaded or initialised
    kExitNoAccess = 6,    // the keyboard is there but this user may not open it
};

struct GlobalOptions {
    bool simulate = false;
    bool yes = false;
    bool json = false;
};

// Where the device library comes from: the program loads libUsbRelay.so, tests hand in a
// table. Called at most once per run, and only by verbs that talk to the keyboard.
class DeviceAccess {
public:
    virtual ~DeviceAccess() = default;
    // The loaded and initialised library, or nullptr with one line in `error` and the exit
    // code in `exitCode` (kExitLibraryLoad, or kExitFailure when --simulate could not start
    // a virtual keyboard).
    virtual const device::DeviceLibrary* open(const GlobalOptions& options, std::string& error,
                                              int& exitCode) = 0;
    // Called after the bridge is gone, before the program ends.
    virtual void close() {}
    // A node of a present keyboard that this user may not open ("/dev/hidrawN"), asked once
    // the library is loaded; nullopt when there is none or the keyboard is a virtual one.
    virtual std::optional<std::string> unopenableKeyboardNode() { return std::nullopt; }
    // The pacing of transactions; the keyboard's own for the program, shorter in tests.
    virtual device::TransactionTiming timing() const { return {}; }
};

class VerbContext {
public:
    VerbContext(std::ostream& out, std::ostream& err, Prompts& prompts,
                const GlobalOptions& options, DeviceAccess& device);
    ~VerbContext();
    VerbContext(const VerbContext&) = delete;
    VerbContext& operator=(const VerbContext&) = delete;

    std::ostream& out;
    std::ostream& err;
    Prompts& prompts;
    const GlobalOptions& options;

    // Loads the library and brings the bridge up, once. nullptr when that failed, no keyboard
    // is present or it may not be opened: the message is printed and `exitCode` says why
    // (3, 5 or 6).
    device::DeviceBridge* bridge(int& exitCode);

    // Prints "<what> failed: <meaning> (result N)" and returns the exit code for `result`:
    // 3 when it means no keyboard, 4 for every other failed transaction.
    int transactionFailed(std::string_view what, device::DeviceResult result);

private:
    DeviceAccess& device_;
    std::unique_ptr<device::DeviceBridge> bridge_;
    bool tried_ = false;
    int bridgeExit_ = kExitOk;
};

class Verb {
public:
    virtual ~Verb() = default;
    // `args` are the words after the verb, global options removed.
    virtual int run(VerbContext& context, const std::vector<std::string>& args) = 0;
};

struct VerbInfo {
    std::string_view name;
    std::string_view summary; // one line for the general help
    std::string_view usage;   // shown by "tavrixctl VERB --help" and on a usage error
    std::unique_ptr<Verb> (*make)();
};

std::span<const VerbInfo> registeredVerbs();
const VerbInfo* findVerb(std::string_view name);

// Text of a transaction result code, for messages.
std::string_view resultMeaning(device::DeviceResult result);

} // namespace tavrix::cli
