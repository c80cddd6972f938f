/*
 * Finds the hidraw nodes of one vendor and product through sysfs and tests whether each can be
 * opened for reading and writing. The lookup for a blocked node runs a fresh scan on each call,
 * and the path it returns can go into the message builder. No node is opened along the way.
 */
#include "platform/KeyboardNodeAccess.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tavrix::platform {

namespace {

// "HID_ID=0003:00000C45:00005004" from a hidraw parent's uevent file.
bool ueventNames(const std::filesystem::path& uevent, std::uint16_t vendor, std::uint16_t product) {
    std::ifstream in(uevent);
    std::string line;
    char want[32];
    // For 0C45 and 5004 this gives ":00000C45:00005004", 18 characters. The id must be those plus
    // the 4 bus digits, 22 in all, so the bus can be any value. The id is upper-cased first to
    // match %08X.
    std::snprintf(want, sizeof want, ":%08X:%08X", vendor, product);
    while (std::getline(in, line)) {
        if (line.rfind("HID_ID=", 0) != 0) continue;
        std::string id = line.substr(7);
        std::transform(id.begin(), id.end(), id.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        return id.size() == 4 + std::string(want).size() &&
               id.compare(4, std::string::npos, want) == 0;
    }
    return false;
}

} // namespace

std::vector<KeyboardNode> findKeyboardNodes(const KeyboardNodeScan& scan) {
    std::vector<KeyboardNode> nodes;
    std::error_code ec;
    // With the error code passed, a folder that cannot be opened gives an empty range and so an
    // empty result, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(scan.sysClassHidraw, ec)) {
        if (!ueventNames(entry.path() / "device" / "uevent", scan.vendor, scan.product)) continue;
        const std::string path = scan.devFolder + "/" + entry.path().filename().string();
        const bool openable =
            scan.openable ? scan.openable(path) : ::access(path.c_str(), R_OK | W_OK) == 0;
        nodes.push_back({path, openable});
    }
    // Directory order is unspecified. This order is textual, so hidraw10 comes before hidraw2.
    std::sort(nodes.begin(), nodes.end(),
              [](const KeyboardNode& a, const KeyboardNode& b) { return a.path < b.path; });
    return nodes;
}

std::optional<std::string> unopenableKeyboardNode(const KeyboardNodeScan& scan) {
    for (const KeyboardNode& node : findKeyboardNodes(scan))
        if (!node.openable) return node.path;
    return std::nullopt;
}

std::string keyboardAccessMessage(const std::string& node) {
    return "The keyboard is connected, but this user has no access to " + node +
           ".\nTo fix it, install the tavrix package (or copy the udev rule 70-tavrix.rules to " +
           kUdevRulePath + " or " + kLocalUdevRulePath +
           " and run 'sudo udevadm control --reload'), then unplug the keyboard and plug it in "
           "again.";
}

} // namespace tavrix::platform
