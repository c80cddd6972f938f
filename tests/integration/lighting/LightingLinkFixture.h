// A bridge over the in-process virtual keyboard for the lighting tests, with helpers to put a
// known information block into the keyboard and to read back the frames it received.
#pragma once

#include "device/DeviceBridge.h"
#include "lighting/LightingLayout.h"
#include "tests/support/InProcessDeviceLibrary.h"

#include <chrono>
#include <gtest/gtest.h>
#include <vector>

namespace tavrix::lighting {

class LightingLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(bridge.bringUp(), 1);
        keyboard().clearFrameLog();
    }

    static device::TransactionTiming timing() {
        using namespace std::chrono_literals;
        // Generous reply waits so a loaded machine never turns a reply into a timeout; the
        // pauses are the tool's business, not what these tests look at.
        return {5000ms, 1001ms, 0ms, 0ms};
    }

    // Tests that expect every try to time out wait less, since nothing will arrive anyway.
    void shortWaits() {
        auto t = bridge.timing();
        t.replyWait = std::chrono::milliseconds(20);
        bridge.setTiming(t);
    }

    VirtualKeyboard& keyboard() { return lib.keyboard(); }

    // Writes an information block into the keyboard (it keeps its own capacity byte) and
    // forgets the frames that took.
    void putInfoBlock(std::array<std::uint8_t, kInfoBlockBytes> block) {
        ASSERT_EQ(bridge.writeInfoBlock(block), 1);
        keyboard().clearFrameLog();
    }

    // A block with an identity in bytes 0..9, profile `active` and the given mode list slots.
    static std::array<std::uint8_t, kInfoBlockBytes>
    infoBlock(int active, std::initializer_list<std::pair<std::size_t, std::uint8_t>> modes) {
        std::array<std::uint8_t, kInfoBlockBytes> block{};
        for (std::size_t i = 0; i < 10; ++i)
            block[i] = static_cast<std::uint8_t>(0xA0 + i);
        block[kInfoActiveProfile] = static_cast<std::uint8_t>(active);
        block[kInfoMacroCapacity] = 32;
        for (auto [slot, mode] : modes)
            block.at(kInfoModeListStart + slot) = mode;
        return block;
    }

    // Command bytes of the frames received since the last clear, in order.
    std::vector<int> commands() {
        std::vector<int> list;
        for (const auto& frame : keyboard().frameLog())
            list.push_back(frame[3]);
        return list;
    }

    testsupport::InProcessDeviceLibrary lib;
    device::DeviceBridge bridge{lib.table(), nullptr, timing()};
};

} // namespace tavrix::lighting
