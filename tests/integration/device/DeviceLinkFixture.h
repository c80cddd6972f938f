// A bridge brought up over the in-process device library with its virtual keyboard.
#pragma once

#include "device/DeviceBridge.h"
#include "tests/support/InProcessDeviceLibrary.h"

#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace tavrix::device {

class RecordingEvents : public DeviceEvents {
public:
    void presenceChanged(int count) override {
        std::lock_guard lock(mutex_);
        presence_.push_back(count);
    }
    void keyboardCode(std::uint16_t code) override {
        std::lock_guard lock(mutex_);
        codes_.push_back(code);
    }
    std::vector<int> presence() const {
        std::lock_guard lock(mutex_);
        return presence_;
    }
    std::vector<std::uint16_t> codes() const {
        std::lock_guard lock(mutex_);
        return codes_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<int> presence_;
    std::vector<std::uint16_t> codes_;
};

// Replies of the in-process keyboard arrive within microseconds; the waits stay generous so
// a loaded machine does not turn a reply into a timeout. Tests that expect timeouts shorten
// the reply wait with shortWaits(), since nothing will arrive anyway.
inline TransactionTiming testTiming() {
    using namespace std::chrono_literals;
    TransactionTiming t;
    t.replyWait = 5000ms;
    t.busyPause = 1001ms;
    t.retryPause = 1ms;
    t.endAccessPause = 1ms;
    return t;
}

class DeviceLinkTest : public ::testing::Test {
protected:
    testsupport::InProcessDeviceLibrary lib;
    RecordingEvents events;
    DeviceBridge bridge{lib.table(), &events, testTiming()};

    void SetUp() override { ASSERT_EQ(bridge.bringUp(), 1); }

    void shortWaits() {
        auto t = bridge.timing();
        t.replyWait = std::chrono::milliseconds(20);
        bridge.setTiming(t);
    }

    VirtualKeyboard& keyboard() { return lib.keyboard(); }
    std::vector<VirtualKeyboard::Frame> frames() { return keyboard().frameLog(); }
};

} // namespace tavrix::device
