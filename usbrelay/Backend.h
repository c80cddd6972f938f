// What the service library needs from a way of reaching the keyboard.
//
// The exports (UsbRelay.cpp) check keys, keep the registered requests and call the callbacks;
// a back-end only knows the keyboard's three interfaces: how many keyboards show each one, how
// to send a report to one, and it reports presence changes and incoming reports.
#pragma once

#include "usbrelay/VkbdWire.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tavrix::usbrelay {

using vkbdwire::Interface;
using vkbdwire::kInterfaceCount;

constexpr std::uint16_t kVendorId = 0x0C45;
constexpr std::uint16_t kProductId = 0x5004;

struct InterfaceUsage {
    std::uint16_t usagePage;
    std::uint16_t usage;
};
// Indexed by Interface.
constexpr std::array<InterfaceUsage, kInterfaceCount> kInterfaceUsages{{
    {0xFF1C, 0x92}, // control: command packets and their replies
    {0x000C, 0x01}, // consumer control: the keyboard's own event codes
    {0x0008, 0x89}, // LED: the bank status
}};

// The interface a 16-byte descriptor selects. Bytes 0..3 are the match flags (bit 0 vendor,
// bit 1 product, bit 2 usage page, bit 3 usage); a field whose bit is clear matches anything.
// nullopt when the descriptor selects none of the keyboard's interfaces, or more than one.
std::optional<Interface> interfaceOf(const std::uint8_t descriptor[16]);

// Sink for what a back-end observes; called on the back-end's threads, never while the
// back-end holds a lock that its own request paths take.
class BackendEvents {
public:
    virtual ~BackendEvents() = default;
    virtual void presenceChanged(Interface iface, std::uint32_t count) = 0;
    virtual void reportArrived(Interface iface, std::vector<std::uint8_t> bytes) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // false when the back-end cannot work at all (the HID library does not initialise).
    virtual bool start(BackendEvents& events) = 0;
    // Stops every thread; no event is reported after it returns.
    virtual void stop() = 0;
    virtual int count(Interface iface) = 0;
    // > 0 when the report was sent.
    virtual int write(Interface iface, const std::uint8_t* data, std::size_t size) = 0;
    // Which interfaces have registered reads, so reports and presence changes of those are
    // watched.
    virtual void watch(std::array<bool, kInterfaceCount> interfaces) = 0;
};

std::unique_ptr<Backend> makeVirtualBackend(bool debug);
std::unique_ptr<Backend> makeHidapiBackend(bool debug);

} // namespace tavrix::usbrelay
