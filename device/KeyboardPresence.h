// Keeping the tool in step with the keyboard: plug-in and removal, the reference data read at
// attach, and the event codes the keyboard sends by itself.
//
// Set-up (the bridge reports to this object, and this object issues its reads through the
// bridge):
//     KeyboardPresence presence(host);
//     DeviceBridge bridge(library, &presence);
//     presence.attach(bridge, &activeProfileCache);   // the cache reads through the bridge
//     bridge.bringUp();           // the start-up count arrives through presenceChanged
//     ... window initialised ...
//     presence.setInitDone();     // the worker waits for this before touching the window
//
// Presence changes are handled one at a time, in arrival order, on one worker thread of this
// object; the library's thread only queues them. The worker runs the attach reads (factory key
// map, information block) and then calls PresenceHost::keyboardDataAvailable and waits for it.
// Keyboard codes are handled on the library's thread and only queue notices to the window.
#pragma once

#include "device/DeviceBridge.h"
#include "device/DeviceConstants.h"
#include "device/PresenceHost.h"
#include "device/SerialWorker.h"

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

namespace tavrix::device {

class ActiveProfileCache;

// Event codes the keyboard sends on its consumer-control interface.
inline constexpr std::uint16_t kCodeBankKey = 0x02FF;
inline constexpr std::uint16_t kCodeLightingChanged = 0x0401;
inline constexpr std::uint16_t kCodeIndicatorOn = 0x1811;
inline constexpr std::uint16_t kCodeIndicatorOff = 0x1810;

inline constexpr std::size_t kInfoMacroCapacityIndex = 11;
inline constexpr std::size_t kMacroCapacityUnitBytes = 128;

// What the keyboard told the tool when it was attached.
struct KeyboardReference {
    // The keyboard's factory key map; nothing until one was read.
    std::optional<std::array<std::uint8_t, kKeyMapSize>> defaultMatrix;
    // Bytes of macro memory (information block byte 11 x 128); 0 until read.
    std::size_t macroCapacity = 0;
};

class KeyboardPresence : public DeviceEvents {
public:
    explicit KeyboardPresence(PresenceHost& host);
    // As stop(). Destroy the bridge first, so no new events arrive.
    ~KeyboardPresence() override;
    KeyboardPresence(const KeyboardPresence&) = delete;
    KeyboardPresence& operator=(const KeyboardPresence&) = delete;

    // The bridge the attach reads and the bank status write go through, and the active-profile
    // cache to forget when the keyboard goes (may be null); before bringUp().
    void attach(DeviceBridge& bridge, ActiveProfileCache* activeProfile);

    // --- DeviceEvents (the library's thread)
    void presenceChanged(int count) override { onPresenceChange(count); }
    void keyboardCode(std::uint16_t code) override { onKeyboardCode(code); }

    // Queues a presence change for the worker and returns. The first count this object is
    // given is the one found at start-up: when it is 0, the window will not open by itself
    // when a keyboard comes later.
    void onPresenceChange(int count);
    // The keyboard's event code (bank key, lighting changed, indicator on/off; others ignored).
    void onKeyboardCode(std::uint16_t code);

    // The window finished its initialisation; presence changes may now reach it.
    void setInitDone();
    // "/Start" given: never open the window by itself.
    void setAutoOpenSuppressed();
    bool autoOpenSuppressed() const;

    // The number of keyboards last handled (0 at start).
    int presentCount() const;
    // The presence icon the window shows when no indicator code is active (128 at start).
    int presenceIcon() const;
    KeyboardReference reference() const;

    // Blocks until every queued presence change has been handled (tests, shutdown).
    void waitIdle();
    // Finishes the presence changes already queued (an unfinished wait for setInitDone() is
    // given up, and nothing more reaches the host), ends the worker and returns once it has
    // ended; later changes are dropped. The host calls it before it destroys what its
    // PresenceHost calls use (the attach reload runs inside keyboardDataAvailable).
    void stop();

private:
    void handlePresenceChange(int count);
    void showIcon(int iconId, bool remember);
    bool waitForInit();

    PresenceHost& host_;
    ActiveProfileCache* activeProfile_ = nullptr;
    DeviceBridge* bridge_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable initChanged_;
    bool initDone_ = false;
    bool stopping_ = false;
    bool autoOpenSuppressed_ = false;
    bool firstCountSeen_ = false;
    int presentCount_ = 0;
    KeyboardReference reference_;

    // The icon lock keeps the worker's presence icon and the library thread's indicator icons
    // from crossing; the window gets them in the order they were decided.
    mutable std::mutex iconMutex_;
    int presenceIcon_ = kTrayIconNoKeyboard;
    int shownIcon_ = kTrayIconNoKeyboard;

    std::mutex bankMutex_;

    // Last member: its destructor runs the remaining jobs while everything above still lives.
    SerialWorker worker_;
};

} // namespace tavrix::device
