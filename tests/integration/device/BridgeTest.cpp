// Bring-up order, registrations, the callback's dispatch and the bank status.
#include "DeviceLinkFixture.h"
#include "device/RequestKey.h"

#include <thread>

namespace tavrix::device {
namespace {

TEST(BridgeBringUpTest, RegistersInOrderAndHandsOverTheCount) {
    testsupport::InProcessDeviceLibrary lib;
    RecordingEvents events;
    DeviceBridge bridge(lib.table(), &events, testTiming());
    EXPECT_EQ(bridge.bringUp(), 1);
    // Each registration first deletes the request held before it, and id 0 means there is none
    // yet. The consumer read comes before the control read, and the device count is asked for
    // last.
    EXPECT_EQ(lib.callLog(),
              (std::vector<std::string>{"DeleteRequestFromUnitId(0)", "RequestAsyncRead(CONS)",
                                        "DeleteRequestFromUnitId(0)", "RequestAsyncRead(CTRL)",
                                        "RequestGetDeviceCount"}));
    EXPECT_EQ(lib.keyRefusals(), 0) << "every registration carried the right key";
    EXPECT_EQ(lib.liveUnitIds().size(), 2u);
    // The count returned by bringUp also reaches the handler as the first presence value.
    EXPECT_EQ(events.presence(), (std::vector<int>{1}));
    EXPECT_EQ(bridge.bankStatus(), (std::array<std::uint8_t, 2>{0x05, 0x02}));
}

TEST(BridgeBringUpTest, WithoutKeyboardHandsOverZero) {
    testsupport::InProcessDeviceLibrary lib;
    lib.unplug();
    RecordingEvents events;
    DeviceBridge bridge(lib.table(), &events, testTiming());
    EXPECT_EQ(bridge.bringUp(), 0);
    // Zero keyboards is reported like any other count, so the handler hears about the absence too.
    EXPECT_EQ(events.presence(), (std::vector<int>{0}));
}

TEST_F(DeviceLinkTest, ReRegistrationDeletesThePreviousRequest) {
    const auto before = lib.liveUnitIds();
    lib.clearCallLog();
    bridge.registerControlRead();
    const auto log = lib.callLog();
    ASSERT_EQ(log.size(), 2u);
    // An id other than 0 shows that the request made during bring-up is the one being deleted.
    EXPECT_NE(log[0], "DeleteRequestFromUnitId(0)");
    EXPECT_EQ(log[1], "RequestAsyncRead(CTRL)");
    // One id went and one came, so repeated registration does not pile up live requests.
    EXPECT_EQ(lib.liveUnitIds().size(), before.size());
    // Still answered through the new registration.
    EXPECT_EQ(bridge.beginAccess(), kResultSuccess);
}

TEST_F(DeviceLinkTest, BankFlipsAreWrittenToTheLedInterface) {
    bridge.setBank(1);
    EXPECT_EQ(bridge.writeBankStatus(), 1);
    // The first byte stays 0x05, and the lowest bit of the second carries the bank: 0x02 for bank
    // 0 and 0x03 for bank 1.
    EXPECT_EQ(keyboard().area("bankStatus"), (std::vector<std::uint8_t>{0x05, 0x03}));
    bridge.setBank(0);
    EXPECT_EQ(bridge.writeBankStatus(), 1);
    EXPECT_EQ(keyboard().area("bankStatus"), (std::vector<std::uint8_t>{0x05, 0x02}));
    const auto log = lib.callLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "RequestStatusWrite(0503)"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "RequestStatusWrite(0502)"), 1);
    // The three are the consumer read, the control read and one LED request; the second flip
    // replaced the request of the first.
    EXPECT_EQ(lib.liveUnitIds().size(), 3u) << "one LED registration at a time";
    EXPECT_EQ(lib.keyRefusals(), 0);
}

TEST_F(DeviceLinkTest, KeyboardCodesAndPresenceReachTheHandler) {
    keyboard().emitEvent(0x02FF);
    keyboard().emitEvent(0x1811);
    lib.unplug();
    lib.plug();
    // Lets the library finish delivering events before the recorded lists are compared.
    lib.waitIdle();
    EXPECT_EQ(events.codes(), (std::vector<std::uint16_t>{0x02FF, 0x1811}));
    // The library reports presence to both reads; only the control read's counts.
    EXPECT_EQ(events.presence(), (std::vector<int>{1, 0, 1}));
}

TEST_F(DeviceLinkTest, CallbackIgnoresWhatItDoesNotKnow) {
    // A consumer report too short to hold a code, an unknown tag, a presence event of the
    // consumer read and a record-less event all pass without effect.
    const std::uint8_t one[1] = {0xFF};
    UsbRelayReportRecord report{};
    report.data = one;
    UsbRelayRequestRecord consumer{};
    consumer.tag = kConsumerReadTag;
    consumer.count = 1;
    consumer.report = &report;
    UsbRelayEventRecord event{};
    event.kind = UsbRelayEventData;
    event.request = &consumer;
    EXPECT_EQ(deviceCallback(&event), 1);

    // Only one byte lies behind this count of 64, so the callback must not read the data of a
    // request whose tag it does not know.
    UsbRelayRequestRecord other{};
    other.tag = 0x4F544852;
    other.count = 64;
    other.data = one;
    event.request = &other;
    EXPECT_EQ(deviceCallback(&event), 1);

    // With 3 as its count the consumer record is no longer too short, which leaves the event kind
    // as the reason to ignore it.
    consumer.count = 3;
    event.kind = UsbRelayEventPresence;
    event.request = &consumer;
    EXPECT_EQ(deviceCallback(&event), 1);

    event.request = nullptr;
    EXPECT_EQ(deviceCallback(&event), 1);
    EXPECT_EQ(deviceCallback(nullptr), 1);

    EXPECT_TRUE(events.codes().empty());
    // The single 1 comes from bring-up in the fixture; none of the calls above added to it.
    EXPECT_EQ(events.presence(), (std::vector<int>{1}));
}

TEST_F(DeviceLinkTest, WrongKeyIsRefusedByTheLibrary) {
    const auto& d = controlDescriptor();
    // The key depends on the descriptor and the call's arguments, so it has to be computed for the
    // same values that are passed below.
    const std::uint32_t good = requestKeyOfCall(d, 0, 0);
    EXPECT_EQ(lib.table().RequestGetDeviceCount(d.data(), nullptr, 0, good, 0), 1);
    // A key that is off by one makes the call return 0 even though a keyboard is present, and the
    // refusal is counted.
    EXPECT_EQ(lib.table().RequestGetDeviceCount(d.data(), nullptr, 0, good + 1, 0), 0);
    EXPECT_EQ(lib.keyRefusals(), 1);
}

TEST(BridgeLifetimeTest, EventsAfterTheBridgeIsGoneAreIgnored) {
    testsupport::InProcessDeviceLibrary lib;
    RecordingEvents events;
    {
        DeviceBridge bridge(lib.table(), &events, testTiming());
        bridge.bringUp();
    }
    lib.keyboard().emitEvent(0x0401);
    lib.unplug();
    lib.waitIdle();
    EXPECT_TRUE(events.codes().empty());
    // Unplugging after the bridge is gone adds no 0, so the value from bring-up remains the only
    // entry.
    EXPECT_EQ(events.presence(), (std::vector<int>{1}));
}

} // namespace
} // namespace tavrix::device
