// Whether the keyboard's hidraw nodes may be opened by this user, and what to say when they
// may not: a keyboard that is plugged in but unreadable is almost always a missing udev rule,
// and reporting it as "no keyboard" would send people looking in the wrong place.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::platform {

// Where the rule goes when installed by the package, and where a rule copied by hand goes.
inline constexpr const char* kUdevRulePath = "/usr/lib/udev/rules.d/70-tavrix.rules";
inline constexpr const char* kLocalUdevRulePath = "/etc/udev/rules.d/70-tavrix.rules";

struct KeyboardNode {
    std::string path; // "/dev/hidrawN"
    bool openable = false;
};

struct KeyboardNodeScan {
    std::string sysClassHidraw = "/sys/class/hidraw";
    std::string devFolder = "/dev";
    std::uint16_t vendor = 0x0C45;
    std::uint16_t product = 0x5004;
    // Whether this user may read and write the node; access(2) unless a test says otherwise.
    std::function<bool(const std::string& path)> openable;
};

// The keyboard's nodes, in name order, found through each node's HID_ID in sysfs.
std::vector<KeyboardNode> findKeyboardNodes(const KeyboardNodeScan& scan = {});

// The first node of a present keyboard that this user may not open; nullopt when there is no
// keyboard or every node opens.
std::optional<std::string> unopenableKeyboardNode(const KeyboardNodeScan& scan = {});

// The cause and the one fix, in a few lines, for the window and the command line alike.
std::string keyboardAccessMessage(const std::string& node);

} // namespace tavrix::platform
