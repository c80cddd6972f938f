/*
 * Simulates a keyboard that is driven by fixed-size command frames and keeps its settings in a
 * Memory block. handleFrame logs a frame, applies any pending fault and lets answer read or write
 * the memory area the command selects. The same memory can be saved, loaded, dumped, poked and
 * reset from outside the protocol. One mutex guards the memory, plug state, fault, log and sinks;
 * the sinks are copied under it and called after it is released. Two rules hold across every way
 * of changing the memory: the active profile stays below kProfileCount, and the macro memory keeps
 * the size its capacity byte gives.
 */
#include "vkbd/VirtualKeyboard.h"

#include "base/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace tavrix {

namespace {

constexpr std::uint8_t kReportId = 0x04;
// Frame layout: report id in byte 0, checksum in 1 and 2, command in 3, length in 4, offset in 5
// and 6, status in 7, payload from 8. Requests and replies share it.
constexpr std::size_t kCommandByte = 3;
constexpr std::size_t kLengthByte = 4;
constexpr std::size_t kOffsetByte = 5;
constexpr std::size_t kStatusByte = 7;
constexpr std::size_t kPayloadByte = 8;

constexpr std::uint8_t kBootModeCommand = 0xEE;

constexpr std::size_t kInfoActiveProfile = 10;
// Counted in units of kMacroCapacityUnit bytes. loadState rejects a state whose macro memory has
// another size, so code that changes this byte alone would produce saves that can't be loaded.
constexpr std::size_t kInfoMacroCapacity = 11;
constexpr std::size_t kInfoModeList = 12;

// State file: magic, format version, macro memory size, then the areas in the order of
// the Memory struct with the macro memory last.
constexpr std::uint8_t kStateMagic[4] = {'T', 'V', 'K', 'S'};
// loadState accepts this number alone, so a change to the layout of the areas needs a new one.
constexpr std::uint16_t kStateVersion = 1;
// 4 bytes of magic, 2 of version, 2 of padding and 4 of macro memory size make 12.
constexpr std::size_t kStateHeaderSize = 12;

// Sums from the command byte to the end of the frame, leaving out the report id and the checksum
// itself. Run it after the last change to the frame. If the only nonzero bytes there are 0x05 and
// 0x38, the result is 0x003D.
void setChecksum(VirtualKeyboard::Frame& frame) {
    unsigned sum = 0;
    for (std::size_t i = kCommandByte; i < frame.size(); ++i)
        sum += frame[i];
    le::put16(frame, 1, static_cast<std::uint16_t>(sum));
}

// High nibble first: 0x2F is written as 2F.
void appendHex(std::string& out, std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out.reserve(out.size() + bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

template <typename Area> void append(std::vector<std::uint8_t>& out, const Area& area) {
    out.insert(out.end(), area.begin(), area.end());
}

// The area a read or write command addresses, and whether it may be written.
struct AreaRef {
    // A view into memory_, not a copy, so writing through it changes the keyboard. It is valid
    // just while the lock is held, because loadState and reset replace the macro vector.
    std::span<std::uint8_t> bytes;
    bool writable;
};

} // namespace

VirtualKeyboard::Memory VirtualKeyboard::factoryMemory() {
    Memory m;
    // Bytes 0..9 identify the firmware; the host keeps them as read.
    const std::uint8_t ident[10] = {'T', 'V', 'K', 'B', 0x01, 0x00, 0x45, 0x0C, 0x04, 0x50};
    std::copy(std::begin(ident), std::end(ident), m.info.begin());
    m.info[kInfoActiveProfile] = 0;
    m.info[kInfoMacroCapacity] = kFactoryMacroCapacityByte;
    // Entries 12 to 29 receive modes 1 to 18. The loop leaves slot at 30, where 20 goes, so 19 is
    // not in the list.
    std::size_t slot = kInfoModeList;
    for (std::uint8_t mode = 1; mode <= 18; ++mode)
        m.info[slot++] = mode;
    m.info[slot] = 20;

    // Each profile starts with its own effect so a host that mixes profiles up shows it.
    const std::uint8_t modes[kProfileCount] = {1, 2, 20};
    for (std::size_t p = 0; p < kProfileCount; ++p) {
        std::uint8_t* r = m.lighting.data() + p * kLightingRecordSize;
        r[0] = modes[p];
        r[1] = 4;    // brightness
        r[2] = 2;    // speed
        r[3] = 0x00; // direction
        r[4] = 0xFF; // multicolour on
        r[5] = r[6] = r[7] = 0xFF;
        r[9] = r[10] = r[11] = 0xFF; // base colour of user painting
        r[15] = 3;                   // fastest report rate
        r[25] = 0xFF;                // stone effect colour: red, multicolour
        r[28] = 1;
        r[32] = 0xFF; // ribbon effect colour: blue, multicolour
        r[33] = 1;
    }

    // A map has 126 positions of 3 bytes, 378 in all, so the second profile's copy starts at byte
    // 378.
    for (std::size_t p = 0; p < kProfileCount; ++p)
        std::copy(factoryKeyMap().begin(), factoryKeyMap().end(),
                  m.keyMaps.begin() + static_cast<std::ptrdiff_t>(p * kKeyMapSize));
    m.defaultMatrix = factoryKeyMap();

    // An empty macro list: magic 0x55AA, length 16, no entries, names included.
    m.macros.assign(std::size_t{kFactoryMacroCapacityByte} * kMacroCapacityUnit, 0);
    // Eight bytes are enough because assign has already zeroed the whole macro memory.
    const std::uint8_t emptyBlock[8] = {0xAA, 0x55, 16, 0, 0, 0, 1, 0};
    std::copy(std::begin(emptyBlock), std::end(emptyBlock), m.macros.begin());

    // Every one of the 126 lighting slots lit white.
    for (std::size_t p = 0; p < kProfileCount; ++p)
        std::fill_n(m.keyColours.begin() + static_cast<std::ptrdiff_t>(p * kKeyColourProfileSize),
                    126 * 3, std::uint8_t{0xFF});

    m.bankStatus = {0x05, 0x02};
    return m;
}

VirtualKeyboard::VirtualKeyboard() : memory_(factoryMemory()) {}

// Carries out one command and builds its complete reply. It uses memory_ without locking, so the
// caller must hold mutex_, as handleFrame does.
VirtualKeyboard::Frame VirtualKeyboard::answer(std::span<const std::uint8_t, kFrameSize> frame) {
    Frame reply{};
    reply[0] = kReportId;
    const std::uint8_t command = frame[kCommandByte];
    const std::size_t length = frame[kLengthByte];
    const std::size_t offset = le::get16(frame, kOffsetByte);
    // Command, length and offset are echoed even when the status reports an error.
    reply[kCommandByte] = command;
    reply[kLengthByte] = frame[kLengthByte];
    reply[kOffsetByte] = frame[kOffsetByte];
    reply[kOffsetByte + 1] = frame[kOffsetByte + 1];

    auto status = [&](std::uint8_t s) {
        reply[kStatusByte] = s;
        setChecksum(reply);
        return reply;
    };

    AreaRef area;
    bool isRead = false;
    switch (command) {
    // These commands are acknowledged without touching the memory.
    case 1:
    case 2:
    case 11:
    case 12:
    case 13:
    case 14:
        return status(kStatusOk);
    case 3:
    case 4:
        area = {memory_.info, true};
        isRead = command == 3;
        break;
    case 5:
    case 6:
        area = {memory_.lighting, true};
        isRead = command == 5;
        break;
    case 7:
    case 8:
        area = {memory_.keyMaps, true};
        isRead = command == 7;
        break;
    case 9:
    case 10:
        area = {memory_.macros, true};
        isRead = command == 9;
        break;
    case 15:
        area = {memory_.defaultMatrix, false};
        isRead = true;
        break;
    case 16:
    case 17:
        area = {memory_.keyColours, true};
        isRead = command == 16;
        break;
    default:
        return status(kStatusUnknownCommand);
    }

    // The length byte can go up to 255. This check keeps the payload slice inside the request and
    // the copy inside the reply.
    if (length > kPayloadSize) return status(kStatusOutOfRange);

    if (command == 5) {
        // The host reads each 42-byte record with length 56, so the last record's read runs
        // past the area; only the start has to lie inside, the rest reads as 0.
        if (offset >= area.bytes.size()) return status(kStatusOutOfRange);
        // The amount depends on the payload size and what is left of the area, not on the
        // requested length. With three records of 42 bytes, a read at offset 84 copies the last
        // 42, and the rest of the payload stays 0 from the initial Frame.
        const std::size_t n = std::min(kPayloadSize, area.bytes.size() - offset);
        std::copy_n(area.bytes.begin() + static_cast<std::ptrdiff_t>(offset), n,
                    reply.begin() + kPayloadByte);
        return status(kStatusOk);
    }

    // A write that would cross the end of the area is refused whole, not cut short.
    if (offset + length > area.bytes.size()) return status(kStatusOutOfRange);

    const auto target = area.bytes.subspan(offset, length);
    const auto payload = frame.subspan(kPayloadByte, length);
    if (isRead) {
        std::copy(target.begin(), target.end(), reply.begin() + kPayloadByte);
        return status(kStatusOk);
    }
    if (!area.writable) return status(kStatusOutOfRange);

    // The information block is changed in a copy first, so a write that names a missing profile
    // leaves nothing half done. The capacity byte is put back silently: a host can write the whole
    // block and still get an OK status, while the macro memory keeps its size.
    if (command == 4) {
        std::array<std::uint8_t, kInfoSize> updated = memory_.info;
        std::copy(payload.begin(), payload.end(),
                  updated.begin() + static_cast<std::ptrdiff_t>(offset));
        if (updated[kInfoActiveProfile] >= kProfileCount) return status(kStatusOutOfRange);
        updated[kInfoMacroCapacity] = memory_.info[kInfoMacroCapacity];
        memory_.info = updated;
        return status(kStatusOk);
    }
    std::copy(payload.begin(), payload.end(), target.begin());
    return status(kStatusOk);
}

std::optional<VirtualKeyboard::Frame>
VirtualKeyboard::handleFrame(std::span<const std::uint8_t, kFrameSize> frame) {
    std::lock_guard lock(mutex_);
    // An unplugged keyboard gives no reply, logs nothing and uses up no part of a pending fault.
    if (!plugged_) return std::nullopt;
    Frame copy;
    std::copy(frame.begin(), frame.end(), copy.begin());
    // Logged before the fault is chosen, so frames that go unanswered appear in the log too.
    log_.push_back(copy);

    FaultKind fault = FaultKind::None;
    // Refuse is left out of both branches because refuseNextSend does its counting. For the other
    // kinds, 2 packets after 1 means that the first frame is answered normally, the next two are
    // faulted and the fourth is normal again.
    if (faultPackets_ > 0 && fault_ != FaultKind::Refuse && faultDelay_ > 0) {
        --faultDelay_;
    } else if (faultPackets_ > 0 && fault_ != FaultKind::Refuse) {
        fault = fault_;
        if (--faultPackets_ == 0) fault_ = FaultKind::None;
    }

    // A boot mode frame has already been logged and counted against the fault by this point.
    if (fault == FaultKind::NoReply || frame[kCommandByte] == kBootModeCommand) return std::nullopt;

    Frame reply;
    switch (fault) {
    case FaultKind::StatusFF:
    case FaultKind::StatusFE:
        // answer is not called here, so a write that meets this fault leaves the memory unchanged.
        // Bytes 3 to 6 are echoed and the payload is zero.
        reply = Frame{};
        reply[0] = kReportId;
        std::copy_n(frame.begin() + kCommandByte, 4, reply.begin() + kCommandByte);
        reply[kStatusByte] =
            fault == FaultKind::StatusFF ? kStatusOutOfRange : kStatusUnknownCommand;
        break;
    case FaultKind::WrongCommand:
        // The command really runs, so a write takes effect although its reply looks wrong.
        // Flipping the top bit turns 0x05 into 0x85.
        reply = answer(frame);
        reply[kCommandByte] = static_cast<std::uint8_t>(reply[kCommandByte] ^ 0x80);
        break;
    default:
        reply = answer(frame);
        break;
    }
    // Needed although answer already set a checksum, since the fault cases change or build the
    // reply afterwards.
    setChecksum(reply);
    return reply;
}

// Asks whether the next send should fail, and spends one step of the delay or one packet of the
// fault in doing so. Call it once per send; a second call would shift the count.
bool VirtualKeyboard::refuseNextSend() {
    std::lock_guard lock(mutex_);
    if (fault_ != FaultKind::Refuse || faultPackets_ <= 0) return false;
    if (faultDelay_ > 0) {
        --faultDelay_;
        return false;
    }
    if (--faultPackets_ == 0) fault_ = FaultKind::None;
    return true;
}

void VirtualKeyboard::plug() {
    // The sink is copied under the lock and called outside it, so it can call back into this
    // object without waiting on a lock its own thread holds. Plugging in twice reports once.
    PresenceSink sink;
    {
        std::lock_guard lock(mutex_);
        if (plugged_) return;
        plugged_ = true;
        sink = presenceSink_;
    }
    if (sink) sink(true);
}

void VirtualKeyboard::unplug() {
    PresenceSink sink;
    {
        std::lock_guard lock(mutex_);
        if (!plugged_) return;
        plugged_ = false;
        sink = presenceSink_;
    }
    if (sink) sink(false);
}

bool VirtualKeyboard::plugged() const {
    std::lock_guard lock(mutex_);
    return plugged_;
}

void VirtualKeyboard::setPresenceSink(PresenceSink sink) {
    std::lock_guard lock(mutex_);
    // A plug or unplug already under way may still call the previous sink after this returns, so
    // whatever that sink refers to must live long enough.
    presenceSink_ = std::move(sink);
}

// Replaces any earlier fault together with its remaining counts. A negative delay counts as 0, and
// a packet count of 0 or less clears the fault.
void VirtualKeyboard::injectFault(FaultKind kind, int packets, int after) {
    std::lock_guard lock(mutex_);
    faultDelay_ = 0;
    if (kind == FaultKind::None || packets <= 0) {
        fault_ = FaultKind::None;
        faultPackets_ = 0;
        return;
    }
    fault_ = kind;
    faultPackets_ = packets;
    faultDelay_ = after > 0 ? after : 0;
}

VirtualKeyboard::FaultKind VirtualKeyboard::pendingFault() const {
    std::lock_guard lock(mutex_);
    // Reports the kind during its delay as well, and None once the last packet has been used.
    return fault_;
}

int VirtualKeyboard::pendingFaultPackets() const {
    std::lock_guard lock(mutex_);
    return faultPackets_;
}

void VirtualKeyboard::setLatencyMicroseconds(std::uint32_t us) {
    std::lock_guard lock(mutex_);
    // Stored for latencyMicroseconds to return; handleFrame does not wait.
    latencyUs_ = us;
}

std::uint32_t VirtualKeyboard::latencyMicroseconds() const {
    std::lock_guard lock(mutex_);
    return latencyUs_;
}

// False means the event was dropped, either because the keyboard is unplugged or because no sink
// is set. Events are not queued for later.
bool VirtualKeyboard::emitEvent(std::uint16_t code) {
    EventSink sink;
    {
        std::lock_guard lock(mutex_);
        if (!plugged_ || !sink_) return false;
        sink = sink_;
    }
    sink(code);
    return true;
}

void VirtualKeyboard::setEventSink(EventSink sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

void VirtualKeyboard::setBankStatus(std::span<const std::uint8_t> status) {
    // A status of any other size is ignored and the old one stays.
    if (status.size() != kBankStatusSize) return;
    std::lock_guard lock(mutex_);
    std::copy(status.begin(), status.end(), memory_.bankStatus.begin());
}

// Saves the memory but not the plug state, fault, latency or frame log. The areas carry no names
// or lengths, so their order here has to match the take calls in loadState.
std::vector<std::uint8_t> VirtualKeyboard::saveState() const {
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> out(std::begin(kStateMagic), std::end(kStateMagic));
    out.push_back(static_cast<std::uint8_t>(kStateVersion));
    out.push_back(static_cast<std::uint8_t>(kStateVersion >> 8));
    // Two zero bytes bring the macro size to offset 8, where loadState reads it.
    out.push_back(0);
    out.push_back(0);
    put32(out, static_cast<std::uint32_t>(memory_.macros.size()));
    append(out, memory_.info);
    append(out, memory_.lighting);
    append(out, memory_.keyMaps);
    append(out, memory_.defaultMatrix);
    append(out, memory_.keyColours);
    append(out, memory_.bankStatus);
    append(out, memory_.macros);
    return out;
}

// Builds and checks a separate Memory, and swaps it in after every test has passed, so a rejected
// state leaves the keyboard as it was.
bool VirtualKeyboard::loadState(std::span<const std::uint8_t> state) {
    constexpr std::size_t fixed = kInfoSize + kProfileCount * kLightingRecordSize +
                                  kProfileCount * kKeyMapSize + kKeyMapSize +
                                  kProfileCount * kKeyColourProfileSize + kBankStatusSize;
    // Comes first so that the header reads below stay in range.
    if (state.size() < kStateHeaderSize + fixed) return false;
    if (!std::equal(std::begin(kStateMagic), std::end(kStateMagic), state.begin())) return false;
    if (le::get16(state, 4) != kStateVersion) return false;
    const std::size_t macroSize = le::get32(state, 8);
    // An exact match is required: a truncated file and one with trailing bytes are both refused,
    // and the bytes left after the fixed areas are exactly the macro memory.
    if (state.size() != kStateHeaderSize + fixed + macroSize) return false;

    Memory m;
    std::size_t at = kStateHeaderSize;
    auto take = [&](auto& area) {
        std::copy_n(state.begin() + static_cast<std::ptrdiff_t>(at), area.size(), area.begin());
        at += area.size();
    };
    take(m.info);
    take(m.lighting);
    take(m.keyMaps);
    take(m.defaultMatrix);
    take(m.keyColours);
    take(m.bankStatus);
    m.macros.assign(state.begin() + static_cast<std::ptrdiff_t>(at), state.end());

    // The macro memory is as large as the information block says, and the active profile is
    // one the keyboard has; anything else is not a state this keyboard could have been in.
    if (macroSize != std::size_t{m.info[kInfoMacroCapacity]} * kMacroCapacityUnit) return false;
    if (m.info[kInfoActiveProfile] >= kProfileCount) return false;

    std::lock_guard lock(mutex_);
    memory_ = std::move(m);
    return true;
}

std::string VirtualKeyboard::dumpJson() const {
    std::lock_guard lock(mutex_);
    std::string out = "{\"plugged\":";
    out += plugged_ ? "true" : "false";
    // The names are the ones poke and area accept. Values are plain hex digits, so nothing needs
    // JSON escaping.
    auto field = [&](const char* name, std::span<const std::uint8_t> bytes) {
        out += ",\"";
        out += name;
        out += "\":\"";
        appendHex(out, bytes);
        out += '"';
    };
    field("info", memory_.info);
    field("lighting", memory_.lighting);
    field("keyMaps", memory_.keyMaps);
    field("defaultMatrix", memory_.defaultMatrix);
    field("macros", memory_.macros);
    field("keyColours", memory_.keyColours);
    field("bankStatus", memory_.bankStatus);
    out += '}';
    return out;
}

std::vector<VirtualKeyboard::Frame> VirtualKeyboard::frameLog() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller can go through it while new frames arrive. The log grows until
    // clearFrameLog is called.
    return log_;
}

void VirtualKeyboard::clearFrameLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

// Restores the memory alone; plug state, pending fault, latency, sinks and log stay as they are.
void VirtualKeyboard::reset() {
    Memory m = factoryMemory();
    std::lock_guard lock(mutex_);
    memory_ = std::move(m);
}

// Writes straight into a named area, including defaultMatrix and bankStatus, which no frame
// command can change. It stays within the current size and does not enlarge an area.
bool VirtualKeyboard::poke(const std::string& name, std::size_t offset,
                           std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    std::span<std::uint8_t> target;
    if (name == "info")
        target = memory_.info;
    else if (name == "lighting")
        target = memory_.lighting;
    else if (name == "keyMaps")
        target = memory_.keyMaps;
    else if (name == "defaultMatrix")
        target = memory_.defaultMatrix;
    else if (name == "macros")
        target = memory_.macros;
    else if (name == "keyColours")
        target = memory_.keyColours;
    else if (name == "bankStatus")
        target = memory_.bankStatus;
    else
        return false;
    // Subtracting instead of adding keeps a huge offset from wrapping around. In an area of 10
    // bytes, offset 8 leaves room for 2, so 3 bytes are refused.
    if (offset > target.size() || bytes.size() > target.size() - offset) return false;
    if (name == "info") {
        std::array<std::uint8_t, kInfoSize> updated = memory_.info;
        std::copy(bytes.begin(), bytes.end(),
                  updated.begin() + static_cast<std::ptrdiff_t>(offset));
        if (updated[kInfoActiveProfile] >= kProfileCount) return false;
        // Unlike a write by frame, which keeps the old capacity and succeeds, a poke that would
        // change it fails.
        if (updated[kInfoMacroCapacity] != memory_.info[kInfoMacroCapacity]) return false;
    }
    std::copy(bytes.begin(), bytes.end(), target.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

// Returns a copy of the area; an unknown name gives an empty vector, not an error.
std::vector<std::uint8_t> VirtualKeyboard::area(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto copy = [](const auto& a) { return std::vector<std::uint8_t>(a.begin(), a.end()); };
    if (name == "info") return copy(memory_.info);
    if (name == "lighting") return copy(memory_.lighting);
    if (name == "keyMaps") return copy(memory_.keyMaps);
    if (name == "defaultMatrix") return copy(memory_.defaultMatrix);
    if (name == "macros") return memory_.macros;
    if (name == "keyColours") return copy(memory_.keyColours);
    if (name == "bankStatus") return copy(memory_.bankStatus);
    return {};
}

std::size_t VirtualKeyboard::macroCapacity() const {
    std::lock_guard lock(mutex_);
    return memory_.macros.size();
}

// Names must match exactly, including case. "none" is a valid kind, so test for nullopt to detect
// an unknown name. Keep this list in step with faultKindName, its inverse.
std::optional<VirtualKeyboard::FaultKind> faultKindFromName(std::string_view name) {
    using K = VirtualKeyboard::FaultKind;
    if (name == "none") return K::None;
    if (name == "no-reply") return K::NoReply;
    if (name == "wrong-command") return K::WrongCommand;
    if (name == "status-ff") return K::StatusFF;
    if (name == "status-fe") return K::StatusFE;
    if (name == "refuse") return K::Refuse;
    return std::nullopt;
}

std::string_view faultKindName(VirtualKeyboard::FaultKind kind) {
    using K = VirtualKeyboard::FaultKind;
    switch (kind) {
    case K::None:
        return "none";
    case K::NoReply:
        return "no-reply";
    case K::WrongCommand:
        return "wrong-command";
    case K::StatusFF:
        return "status-ff";
    case K::StatusFE:
        return "status-fe";
    case K::Refuse:
        return "refuse";
    }
    // Reached just for a value outside the enumerators; with no default label, compilers can warn
    // when a new kind is not handled.
    return "none";
}

} // namespace tavrix
