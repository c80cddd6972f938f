// The tool's side of the device service library: the requests it registers, the callback
// through which everything comes back, and the command transactions on top of them.
//
// One DeviceBridge serves the process. bringUp() registers the reads with the library and
// makes this bridge the one deviceCallback() reports to; the destructor detaches it again
// (after that, events the library still delivers are ignored).
//
// Threads: transactions may be issued from any thread except the library's callback thread
// (the reply arrives on that thread, so a transaction started there would wait for itself).
// One transaction lock keeps them apart, because a reply is matched to its request only by
// the command byte. sendRaw() and the bank status write take no transaction lock.
//
// Results of runTransaction and of every builder are the kResult* values of
// device/DeviceConstants.h.
#pragma once

#include "device/DeviceConstants.h"
#include "device/DeviceLibrary.h"
#include "device/ReplySlot.h"
#include "device/RequestDescriptor.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

namespace tavrix::device {

// Where the bridge hands over what the keyboard reports by itself. Both are called on the
// library's thread (presenceChanged also on the bring-up caller's thread) while the bridge
// holds its callback registration: a handler must return quickly, must not issue a
// transaction and must not destroy the bridge; it queues the work for its own thread.
class DeviceEvents {
public:
    virtual ~DeviceEvents() = default;
    // The number of keyboards on the control interface, at bring-up and at every change.
    virtual void presenceChanged(int count) = 0;
    // A 16-bit event code the keyboard sent on its consumer-control interface.
    virtual void keyboardCode(std::uint16_t code) = 0;
};

// The function the library calls for every event of a registered request; always returns 1.
// Plain C-callable: no exceptions, no captured state; it forwards to the brought-up bridge.
int deviceCallback(const UsbRelayEventRecord* event);

// The callback reference as the request key counts it: the low 32 bits of its address.
std::uint32_t deviceCallbackWord();

class DeviceBridge {
public:
    explicit DeviceBridge(const DeviceLibrary& library, DeviceEvents* events = nullptr,
                          TransactionTiming timing = {});
    ~DeviceBridge();
    DeviceBridge(const DeviceBridge&) = delete;
    DeviceBridge& operator=(const DeviceBridge&) = delete;

    // The bring-up after the library is loaded and initialised, in this order: bank status
    // 05 02 and LED unit id 0; consumer read; reply slot cleared; control read; keyboard
    // count, handed to DeviceEvents::presenceChanged. Returns that count.
    int bringUp();

    // --- bridge operations
    int countKeyboards();
    void registerConsumerRead();
    void registerControlRead();
    // Re-registers the LED status write with the current bank status; returns the library's
    // result (callers do not act on it).
    int writeBankStatus();
    std::array<std::uint8_t, 2> bankStatus() const;
    // 0 = bank A, 1 = bank B; only changes the stored status, writeBankStatus() sends it.
    void setBank(int bank);
    int bank() const;

    // Called by deviceCallback on the library's thread.
    void handleEvent(const UsbRelayEventRecord& event);

    // --- transactions
    // Sends one packet (request padded with zeros to 64 bytes, or cut to 64) and waits for
    // the reply whose command byte matches, with up to three tries. The reply is copied into
    // `reply` (its size is the capacity) and `delivered` is set to the bytes copied.
    // Returns 1, 0 (no keyboard: nothing sent), -1 (send refused) or -2 (no matching reply).
    // On 1 the reply's status byte has not been judged.
    DeviceResult runTransaction(std::span<const std::uint8_t> request,
                                std::span<std::uint8_t> reply, std::size_t& delivered);
    // Sends a frame (padded or cut to 64 bytes) on the control interface without waiting and
    // without touching the reply slot; returns the library's send result.
    int sendRaw(std::span<const std::uint8_t> frame);

    // --- builders, one per command
    DeviceResult beginAccess();
    DeviceResult endAccess(); // pauses 10 ms before sending
    DeviceResult readInfoBlock(std::span<std::uint8_t, kInfoBlockSize> data);
    DeviceResult writeInfoBlock(std::span<const std::uint8_t, kInfoBlockSize> data);
    // Always returns the whole 56-byte payload in `data`, whatever `length` asked for.
    DeviceResult readLightingMemory(std::span<std::uint8_t, kPayloadSize> data, std::uint8_t length,
                                    std::uint16_t offset);
    // 1..56 bytes, else kResultBadLength and nothing is sent.
    DeviceResult writeLightingMemory(std::span<const std::uint8_t> bytes, std::uint16_t offset);
    // Profile 0..2, else kResultBadProfile and nothing is sent. `data` is that profile's map.
    DeviceResult readKeyMap(std::span<std::uint8_t, kKeyMapSize> data, int profile);
    DeviceResult writeKeyMap(std::span<const std::uint8_t, kKeyMapSize> data, int profile);
    // The count is data.size(); 0 sends nothing and returns 1. A count whose chunk offsets do
    // not fit 16 bits gives kResultBadLength.
    DeviceResult readMacroMemory(std::span<std::uint8_t> data);
    DeviceResult writeMacroMemory(std::span<const std::uint8_t> data);
    DeviceResult readDefaultMatrix(std::span<std::uint8_t, kKeyMapSize> data);
    // 1..56 bytes at colour slot `slot` of the shown profile (see setShownProfile).
    DeviceResult writeKeyColours(std::span<const std::uint8_t> bytes, int slot);
    // Puts the keyboard into its loader: 04 00 00 EE EE, rest 0, no checksum, no reply
    // awaited. Returns the library's send result.
    int enterBootMode();

    // The profile whose lighting the panel shows; the profile part of writeKeyColours'
    // offset. 0..2; false (unchanged) otherwise.
    bool setShownProfile(int profile);
    int shownProfile() const;

    ReplySlot& replySlot() { return slot_; }
    const DeviceLibrary& library() const { return library_; }
    TransactionTiming timing() const;
    void setTiming(TransactionTiming timing);

private:
    using Frame = std::array<std::uint8_t, kFrameSize>;
    DeviceResult exchange(std::uint8_t command, std::uint8_t length, std::uint16_t offset,
                          std::span<const std::uint8_t> payload, Frame& reply);
    DeviceResult readChunked(std::uint8_t command, std::size_t base, std::span<std::uint8_t> data);
    DeviceResult writeChunked(std::uint8_t command, std::size_t base,
                              std::span<const std::uint8_t> data);

    const DeviceLibrary library_;
    DeviceEvents* events_;
    mutable std::mutex timingMutex_;
    TransactionTiming timing_;

    ReplySlot slot_;
    std::mutex transactionMutex_;

    // One lock per registration kind, so a bank status write from the library's thread never
    // waits for a re-registration of a read that the library may be delivering on.
    std::mutex consumerMutex_;
    std::uint32_t consumerUnit_ = 0;
    std::mutex controlMutex_;
    std::uint32_t controlUnit_ = 0;
    mutable std::mutex ledMutex_;
    std::uint32_t ledUnit_ = 0;
    std::array<std::uint8_t, 2> bankStatus_{kBankStatusReport, kBankStatusBase};

    std::atomic<int> shownProfile_{0};
};

} // namespace tavrix::device
