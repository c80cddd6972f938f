/*
 * Turns keyboard commands into 64-byte frames, sends them through the device library and waits for
 * the replies that come back through one callback. A builder calls exchange(), directly or chunk
 * by chunk, which fills a packet and passes it to runTransaction(); that arms the reply slot,
 * sends and waits. Meanwhile the library's thread enters deviceCallback(), and handleEvent()
 * either fills the slot or notifies DeviceEvents. bringUp() has to run first, because without the
 * control read no reply reaches the slot.
 */
#include "device/DeviceBridge.h"

#include "base/LittleEndian.h"
#include "device/CommandPacket.h"
#include "device/RequestKey.h"

#include <algorithm>
#include <shared_mutex>
#include <thread>

namespace tavrix::device {

namespace {

// The bridge deviceCallback reports to. Callbacks hold the lock shared while they run, so a
// bridge being destroyed waits until no callback is inside it.
std::shared_mutex activeMutex;
// Null until a bridge is brought up and again once that bridge is destroyed; events arriving in
// between are dropped. A later bringUp() on another bridge takes the place over.
DeviceBridge* activeBridge = nullptr;

void pause(std::chrono::milliseconds d) {
    if (d.count() > 0) std::this_thread::sleep_for(d);
}

} // namespace

// The shared lock is held until handleEvent() returns, so the bridge cannot disappear while an
// event is being handled. Null events are ignored but still answered with 1.
int deviceCallback(const UsbRelayEventRecord* event) {
    if (event) {
        std::shared_lock lock(activeMutex);
        if (activeBridge) activeBridge->handleEvent(*event);
    }
    return 1;
}

// On a 64-bit build the cast drops the upper half of the address: 0x00007FF612345678 becomes
// 0x12345678.
std::uint32_t deviceCallbackWord() {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&deviceCallback));
}

DeviceBridge::DeviceBridge(const DeviceLibrary& library, DeviceEvents* events,
                           TransactionTiming timing)
    : library_(library), events_(events), timing_(timing) {}

DeviceBridge::~DeviceBridge() {
    {
        // Taking the lock exclusively waits for running callbacks to leave. The comparison matters
        // because another bridge may have been brought up since, and it must stay attached.
        std::unique_lock lock(activeMutex);
        if (activeBridge == this) activeBridge = nullptr;
    }
    // The program keeps one bridge for its whole run, but a bridge that does go away must take
    // its requests with it: a later bridge on the same library would otherwise receive every
    // reply once per registration and take the duplicates as answers to its next commands.
    for (std::uint32_t unit : {consumerUnit_, controlUnit_, ledUnit_})
        if (unit != 0 && library_.DeleteRequestFromUnitId) library_.DeleteRequestFromUnitId(unit);
}

int DeviceBridge::bringUp() {
    {
        // The bridge becomes active before any read is registered, so the first event of a new
        // registration already finds it.
        std::unique_lock lock(activeMutex);
        activeBridge = this;
    }
    {
        std::lock_guard lock(ledMutex_);
        bankStatus_ = {kBankStatusReport, kBankStatusBase};
        ledUnit_ = 0;
    }
    registerConsumerRead();
    // The slot is cleared before the control read exists, since replies are delivered through that
    // read and a later reset could discard one.
    slot_.reset();
    registerControlRead();
    const int count = countKeyboards();
    if (events_) events_->presenceChanged(count);
    return count;
}

int DeviceBridge::countKeyboards() {
    // The key is computed from the same zero callback and zero tag that the call below passes.
    const auto& d = controlDescriptor();
    const std::uint32_t key = requestKeyOfCall(d, 0, 0);
    return library_.RequestGetDeviceCount(d.data(), nullptr, 0, key, 0);
}

void DeviceBridge::registerConsumerRead() {
    std::lock_guard lock(consumerMutex_);
    // The earlier registration is withdrawn before the new one is made, so repeating this call
    // does not leave two reads reporting the same event. The library stores the new unit id in
    // consumerUnit_ for the next withdrawal.
    library_.DeleteRequestFromUnitId(consumerUnit_);
    const auto& d = consumerDescriptor();
    const std::uint32_t key = requestKeyOfCall(d, deviceCallbackWord(), kConsumerReadTag);
    library_.RequestAsyncRead(d.data(), &deviceCallback, kConsumerReadTag, key, &consumerUnit_);
}

void DeviceBridge::registerControlRead() {
    std::lock_guard lock(controlMutex_);
    // Same replacement as for the consumer read; this registration carries both command replies
    // and presence changes.
    library_.DeleteRequestFromUnitId(controlUnit_);
    const auto& d = controlDescriptor();
    const std::uint32_t key = requestKeyOfCall(d, deviceCallbackWord(), kControlReadTag);
    library_.RequestAsyncRead(d.data(), &deviceCallback, kControlReadTag, key, &controlUnit_);
}

int DeviceBridge::writeBankStatus() {
    std::lock_guard lock(ledMutex_);
    library_.DeleteRequestFromUnitId(ledUnit_);
    const auto& d = ledDescriptor();
    // The key covers the status bytes as well, so the lock is held from here through the send;
    // otherwise setBank() could change them in between and the key would no longer fit the data.
    const std::uint32_t key = requestKeyOfCall(d, deviceCallbackWord(), kLedStatusTag, bankStatus_);
    return library_.RequestStatusWrite(d.data(), &deviceCallback, kLedStatusTag, bankStatus_.data(),
                                       static_cast<int>(bankStatus_.size()), key, &ledUnit_);
}

std::array<std::uint8_t, 2> DeviceBridge::bankStatus() const {
    std::lock_guard lock(ledMutex_);
    return bankStatus_;
}

void DeviceBridge::setBank(int bank) {
    std::lock_guard lock(ledMutex_);
    // Only bit 0 changes and the other status bits are kept: from 02, bank 1 gives 03 and bank 0
    // gives 02 again. Only the lowest bit of the argument counts.
    bankStatus_[1] = static_cast<std::uint8_t>((bankStatus_[1] & ~1u) | (bank & 1));
}

int DeviceBridge::bank() const {
    std::lock_guard lock(ledMutex_);
    return bankStatus_[1] & 1;
}

// Sorts events by kind and tag. Data on the consumer read is a key code, data on the control read
// is a command reply, and presence is taken from the control read alone. Other combinations are
// ignored.
void DeviceBridge::handleEvent(const UsbRelayEventRecord& event) {
    const UsbRelayRequestRecord* request = event.request;
    if (!request) return;
    if (event.kind == UsbRelayEventData && request->tag == kConsumerReadTag) {
        // The code is the first two bytes of the report; a shorter report carries none.
        const UsbRelayReportRecord* report = request->report;
        if (!report || !report->data || request->count < 2) return;
        // The low byte comes first, so a report starting 34 12 gives code 0x1234.
        const std::uint16_t code = le::get16(std::span<const std::uint8_t>(report->data, 2), 0);
        if (events_) events_->keyboardCode(code);
    } else if (event.kind == UsbRelayEventData && request->tag == kControlReadTag) {
        if (request->data) slot_.deliver({request->data, request->count});
    } else if (event.kind == UsbRelayEventPresence && request->tag == kControlReadTag) {
        if (events_) events_->presenceChanged(static_cast<int>(request->count));
    }
}

TransactionTiming DeviceBridge::timing() const {
    std::lock_guard lock(timingMutex_);
    return timing_;
}

void DeviceBridge::setTiming(TransactionTiming timing) {
    std::lock_guard lock(timingMutex_);
    timing_ = timing;
}

// Every try sends the same frame with the same key. Timeouts, replies to other commands and failed
// statuses share one try counter, while a refused send ends the transaction at once.
DeviceResult DeviceBridge::runTransaction(std::span<const std::uint8_t> request,
                                          std::span<std::uint8_t> reply, std::size_t& delivered) {
    delivered = 0;
    std::lock_guard transaction(transactionMutex_);
    // The timing is copied once, so a setTiming() during this transaction takes effect from the
    // next one.
    const TransactionTiming t = timing();

    if (countKeyboards() <= 0) return kResultNoKeyboard;

    Frame frame{};
    std::copy_n(request.begin(), std::min(request.size(), frame.size()), frame.begin());
    const auto& d = controlDescriptor();
    const std::uint32_t key = requestKeyOfCall(d, 0, 0, frame);
    const std::uint8_t command = frame[CommandPacket::kCommandByte];

    int tries = 0;
    for (;;) {
        // A slot that is still busy gets one pause and is then cleared regardless, so leftover
        // state can delay a try but not block it.
        if (slot_.busy()) {
            pause(t.busyPause);
            slot_.clearBusy();
        }
        // Arming comes before sending because the reply arrives on the library's thread and may be
        // there before the send call returns.
        slot_.arm(reply);
        const int sent = library_.RequestWriteOne(d.data(), nullptr, 0, frame.data(),
                                                  static_cast<int>(frame.size()), key, 0);
        if (sent <= 0) {
            // Without this the next transaction would find the slot busy and pause for nothing.
            slot_.clearBusy();
            return kResultSendRefused;
        }

        // A condition variable has no failure other than the timeout, so the "wait failed"
        // outcome (result 0) cannot arise here.
        if (slot_.wait(t.replyWait) == ReplySlot::WaitResult::Signalled) {
            const std::size_t n = slot_.deliveredLength();
            // The length is checked first, so a reply too short to hold a command byte counts as
            // no match and leftover buffer content is not mistaken for one.
            const bool matches =
                n > CommandPacket::kCommandByte && reply[CommandPacket::kCommandByte] == command;
            if (matches) {
                // A matching reply that ends before the status byte is taken as status 0, meaning
                // not failed.
                const std::uint8_t status =
                    n > CommandPacket::kStatusByte ? reply[CommandPacket::kStatusByte] : 0;
                const bool failed = status == kStatusFailedFF || status == kStatusFailedFE;
                // A failed status is retried, but on the last try the reply is handed over as a
                // success with its status intact. After three replies of kStatusFailedFF the
                // result here is kResultSuccess, and exchange() turns it into kResultStatusFF.
                if (!failed || ++tries >= kTriesPerTransaction) {
                    delivered = n;
                    return kResultSuccess;
                }
                pause(t.retryPause);
                continue;
            }
        }
        // Timed out, or a reply to some other command: both cost one try.
        if (++tries >= kTriesPerTransaction) return kResultNoReply;
        pause(t.retryPause);
    }
}

int DeviceBridge::sendRaw(std::span<const std::uint8_t> bytes) {
    Frame frame{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), frame.size()), frame.begin());
    const auto& d = controlDescriptor();
    const std::uint32_t key = requestKeyOfCall(d, 0, 0, frame);
    return library_.RequestWriteOne(d.data(), nullptr, 0, frame.data(),
                                    static_cast<int>(frame.size()), key, 0);
}

// The common path of the builders that wait for a reply. The payload must not exceed kPayloadSize,
// which callers ensure by checking or chunking; shorter payloads leave the remaining bytes zero.
DeviceResult DeviceBridge::exchange(std::uint8_t command, std::uint8_t length, std::uint16_t offset,
                                    std::span<const std::uint8_t> payload, Frame& reply) {
    CommandPacket packet = CommandPacket::request(command, length, offset);
    std::copy(payload.begin(), payload.end(), packet.payload().begin());
    packetChecksum(packet);
    // Callers pass an uninitialised frame, or reuse one across chunks. Zeroing it keeps old bytes
    // from being read as the status or data of a short reply.
    reply.fill(0);
    std::size_t delivered = 0;
    const int result = runTransaction(packet.bytes, reply, delivered);
    if (result != kResultSuccess) return result;
    if (reply[CommandPacket::kStatusByte] == kStatusFailedFF) return kResultStatusFF;
    if (reply[CommandPacket::kStatusByte] == kStatusFailedFE) return kResultStatusFE;
    return kResultSuccess;
}

DeviceResult DeviceBridge::readChunked(std::uint8_t command, std::size_t base,
                                       std::span<std::uint8_t> data) {
    // Checks the offset of the last chunk before anything is sent. For 120 bytes the chunks start
    // at 0, 56 and 112, so base + 112 must fit 16 bits. The empty case is tested first because
    // size() - 1 would wrap around.
    if (!data.empty() && base + (data.size() - 1) / kPayloadSize * kPayloadSize > 0xFFFF)
        return kResultBadLength;
    Frame reply;
    for (std::size_t k = 0; k < data.size(); k += kPayloadSize) {
        const std::size_t n = std::min(kPayloadSize, data.size() - k);
        const int result = exchange(command, static_cast<std::uint8_t>(n),
                                    static_cast<std::uint16_t>(base + k), {}, reply);
        // Stops at the first failure; chunks read before it are already in `data`, so the buffer
        // is only complete on success.
        if (result != kResultSuccess) return result;
        std::copy_n(reply.begin() + CommandPacket::kPayloadByte, n, data.begin() + k);
    }
    return kResultSuccess;
}

DeviceResult DeviceBridge::writeChunked(std::uint8_t command, std::size_t base,
                                        std::span<const std::uint8_t> data) {
    if (!data.empty() && base + (data.size() - 1) / kPayloadSize * kPayloadSize > 0xFFFF)
        return kResultBadLength;
    Frame reply;
    for (std::size_t k = 0; k < data.size(); k += kPayloadSize) {
        const std::size_t n = std::min(kPayloadSize, data.size() - k);
        const int result =
            exchange(command, static_cast<std::uint8_t>(n), static_cast<std::uint16_t>(base + k),
                     data.subspan(k, n), reply);
        // Chunks sent before a failure are not undone, so the keyboard may then hold a mix of new
        // and old data.
        if (result != kResultSuccess) return result;
    }
    return kResultSuccess;
}

DeviceResult DeviceBridge::beginAccess() {
    Frame reply;
    return exchange(kCmdBeginAccess, 0, 0, {}, reply);
}

DeviceResult DeviceBridge::endAccess() {
    // The keyboard needs a moment after the last write of a group before it closes it.
    pause(timing().endAccessPause);
    Frame reply;
    return exchange(kCmdEndAccess, 0, 0, {}, reply);
}

DeviceResult DeviceBridge::readInfoBlock(std::span<std::uint8_t, kInfoBlockSize> data) {
    Frame reply;
    const int result = exchange(kCmdReadInfoBlock, kInfoBlockSize, 0, {}, reply);
    // On failure the caller's buffer is left as it was.
    if (result == kResultSuccess)
        std::copy_n(reply.begin() + CommandPacket::kPayloadByte, kInfoBlockSize, data.begin());
    return result;
}

DeviceResult DeviceBridge::writeInfoBlock(std::span<const std::uint8_t, kInfoBlockSize> data) {
    Frame reply;
    return exchange(kCmdWriteInfoBlock, kInfoBlockSize, 0, data, reply);
}

DeviceResult DeviceBridge::readLightingMemory(std::span<std::uint8_t, kPayloadSize> data,
                                              std::uint8_t length, std::uint16_t offset) {
    Frame reply;
    const int result = exchange(kCmdReadLightingMemory, length, offset, {}, reply);
    if (result == kResultSuccess)
        std::copy_n(reply.begin() + CommandPacket::kPayloadByte, kPayloadSize, data.begin());
    return result;
}

DeviceResult DeviceBridge::writeLightingMemory(std::span<const std::uint8_t> bytes,
                                               std::uint16_t offset) {
    // The upper limit also guarantees that the size fits the one-byte length field.
    if (bytes.empty() || bytes.size() > kPayloadSize) return kResultBadLength;
    Frame reply;
    return exchange(kCmdWriteLightingMemory, static_cast<std::uint8_t>(bytes.size()), offset, bytes,
                    reply);
}

DeviceResult DeviceBridge::readKeyMap(std::span<std::uint8_t, kKeyMapSize> data, int profile) {
    if (profile < 0 || profile >= kProfileCount) return kResultBadProfile;
    // The profiles' maps lie one after another, so profile 2 starts at 2 * kKeyMapSize.
    return readChunked(kCmdReadKeyMap, static_cast<std::size_t>(profile) * kKeyMapSize, data);
}

DeviceResult DeviceBridge::writeKeyMap(std::span<const std::uint8_t, kKeyMapSize> data,
                                       int profile) {
    if (profile < 0 || profile >= kProfileCount) return kResultBadProfile;
    return writeChunked(kCmdWriteKeyMap, static_cast<std::size_t>(profile) * kKeyMapSize, data);
}

DeviceResult DeviceBridge::readMacroMemory(std::span<std::uint8_t> data) {
    return readChunked(kCmdReadMacroMemory, 0, data);
}

DeviceResult DeviceBridge::writeMacroMemory(std::span<const std::uint8_t> data) {
    return writeChunked(kCmdWriteMacroMemory, 0, data);
}

DeviceResult DeviceBridge::readDefaultMatrix(std::span<std::uint8_t, kKeyMapSize> data) {
    return readChunked(kCmdReadDefaultMatrix, 0, data);
}

DeviceResult DeviceBridge::writeKeyColours(std::span<const std::uint8_t> bytes, int slot) {
    if (bytes.empty() || bytes.size() > kPayloadSize || slot < 0) return kResultBadLength;
    // A colour takes three bytes, so slot 10 lies 30 bytes into the shown profile's area. The sum
    // is checked against 16 bits before it is narrowed.
    const std::size_t offset = static_cast<std::size_t>(shownProfile()) * kKeyColourProfileStride +
                               static_cast<std::size_t>(slot) * 3;
    if (offset > 0xFFFF) return kResultBadLength;
    Frame reply;
    return exchange(kCmdWriteKeyColours, static_cast<std::uint8_t>(bytes.size()),
                    static_cast<std::uint16_t>(offset), bytes, reply);
}

int DeviceBridge::enterBootMode() {
    Frame frame{};
    frame[0] = CommandPacket::kReportId;
    frame[CommandPacket::kCommandByte] = kCmdEnterBootMode;
    frame[CommandPacket::kLengthByte] = kCmdEnterBootMode;
    // Going through sendRaw() skips the transaction lock, the keyboard count and the retries.
    return sendRaw(frame);
}

bool DeviceBridge::setShownProfile(int profile) {
    // This check keeps the stored value in range, so writeKeyColours() can convert it to an
    // unsigned offset without testing it again.
    if (profile < 0 || profile >= kProfileCount) return false;
    shownProfile_.store(profile);
    return true;
}

int DeviceBridge::shownProfile() const {
    return shownProfile_.load();
}

} // namespace tavrix::device
