// A device service library inside the test process, with a VirtualKeyboard behind it.
//
// It fills the same twelve-entry table the real library's loader fills, and behaves like the
// real library where the tool can tell:
//  - every call's request key is recomputed from the values passed and a call with a wrong
//    key is refused (result 0, nothing sent, nothing registered);
//  - interfaces are found by vendor id, product id, usage page and usage of the descriptor;
//  - replies, keyboard event codes and presence changes arrive on the library's own delivery
//    thread through the registered callback, never on the caller's thread, so the bridge's
//    reply slot and its waits run for real;
//  - plugging and unplugging the keyboard is reported to every registered read as an event
//    of kind 0 with the new number of keyboards.
//
// Use:
//     tavrix::testsupport::InProcessDeviceLibrary lib;          // at most one at a time
//     tavrix::device::DeviceBridge bridge(lib.table(), &myEvents, fastTiming);
//     bridge.bringUp();
//     lib.keyboard().injectFault(VirtualKeyboard::FaultKind::NoReply, 3);
//     ... bridge.readInfoBlock(...) ...
//     lib.unplug();  lib.waitIdle();                       // presence event delivered
// Declare the library before the bridge, so the bridge (which detaches from the callback) is
// destroyed first and the delivery thread stops last.
// Link the test with tavrix_test_support.
#pragma once

#include "device/DeviceLibrary.h"
#include "vkbd/VirtualKeyboard.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace tavrix::testsupport {

class InProcessDeviceLibrary {
public:
    InProcessDeviceLibrary();
    ~InProcessDeviceLibrary();
    InProcessDeviceLibrary(const InProcessDeviceLibrary&) = delete;
    InProcessDeviceLibrary& operator=(const InProcessDeviceLibrary&) = delete;

    // The function table to hand to the bridge. Init has already been "called" in the sense
    // that the delivery thread runs; calling Init again is harmless and returns initResult().
    const device::DeviceLibrary& table() const { return table_; }
    VirtualKeyboard& keyboard() { return keyboard_; }

    // Plugs the virtual keyboard in or out; the change reaches the registered reads.
    void plug() { keyboard_.plug(); }
    void unplug() { keyboard_.unplug(); }

    // Blocks until every queued delivery (replies, codes, presence events) has been made.
    void waitIdle();

    // The keyboard sends a frame on the control interface although nobody asked.
    void deliverUnsolicited(std::span<const std::uint8_t> data);
    // Every reply is delivered with this many extra bytes behind its 64 (a misbehaving
    // transport); 0 by default.
    void setExtraReplyBytes(std::size_t extra);

    // What Init returns (default 1).
    void setInitResult(int result);
    int initResult() const;

    // Single writes whose key was valid (sent or refused by the keyboard side).
    int writeCalls() const;
    // Calls of any kind refused for a wrong request key.
    int keyRefusals() const;
    // Calls in order, e.g. "DeleteRequestFromUnitId(0)", "RequestAsyncRead(CONS)",
    // "RequestGetDeviceCount", "RequestWriteOne(03)" (command byte), "RequestStatusWrite(0503)".
    std::vector<std::string> callLog() const;
    void clearCallLog();
    // Unit ids of the registrations that are currently alive.
    std::vector<std::uint32_t> liveUnitIds() const;

private:
    enum class Interface { None, Control, Consumer, Led };
    struct Registration {
        Interface interface;
        UsbRelayCallback callback;
        std::uint32_t tag;
    };

    static Interface interfaceOf(const std::uint8_t* descriptor);
    static bool keyValid(const std::uint8_t* descriptor, UsbRelayCallback callback,
                         std::uint32_t tag, std::span<const std::uint8_t> data, std::uint32_t key);

    void enqueue(std::function<void()> job);
    void run();
    void deliverData(Interface target, std::span<const std::uint8_t> data);
    void deliverPresence(int count);
    void log(std::string entry);

    // C entry points of the table.
    static int cDebug(int);
    static int cInit(int);
    static int cEnd();
    static int cGetDeviceCount(const std::uint8_t*, UsbRelayCallback, std::uint32_t, std::uint32_t,
                               int);
    static int cDeleteFromUnitId(std::uint32_t);
    static int cDeleteFromHandle(UsbRelayCallback);
    static int cWrite(const std::uint8_t*, UsbRelayCallback, std::uint32_t, const std::uint8_t*,
                      int, std::uint32_t, int);
    static int cWriteOne(const std::uint8_t*, UsbRelayCallback, std::uint32_t, const std::uint8_t*,
                         int, std::uint32_t, int);
    static int send(const char* name, const std::uint8_t*, UsbRelayCallback, std::uint32_t,
                    const std::uint8_t*, int, std::uint32_t);
    static int cStatusWrite(const std::uint8_t*, UsbRelayCallback, std::uint32_t,
                            const std::uint8_t*, int, std::uint32_t, std::uint32_t*);
    static int cStatusGet(const std::uint8_t*, std::uint8_t*, int);
    static int cAsyncRead(const std::uint8_t*, UsbRelayCallback, std::uint32_t, std::uint32_t,
                          std::uint32_t*);
    static int cSetFeature(const std::uint8_t*, const std::uint8_t*, int);

    device::DeviceLibrary table_;
    VirtualKeyboard keyboard_;

    mutable std::mutex mutex_;
    std::map<std::uint32_t, Registration> registrations_;
    std::uint32_t nextUnitId_ = 1;
    std::vector<std::uint8_t> lastStatus_;
    std::size_t extraReplyBytes_ = 0;
    int initResult_ = 1;
    int writeCalls_ = 0;
    int keyRefusals_ = 0;
    std::vector<std::string> callLog_;

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<std::function<void()>> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace tavrix::testsupport
