// The firmware side of the keyboard's command protocol, as a plain object.
//
// VirtualKeyboard keeps the keyboard's configuration memory areas and answers the 64-byte
// command packets the configuration tool sends on the control interface, exactly as the
// keyboard does: same framing, same status bytes, same areas. It is the peer of the bridge in
// device/, so it deliberately shares no code with the tool's own key tables: its factory data
// is its own.
//
// Who uses it:
//  - tavrix-vkbd (vkbd/program/) serves it over a socket to the service library's virtual
//    back-end and keeps saveState() in a state file;
//  - tests put it behind an in-process device library table (tests/support/).
//
// Memory areas (sizes in bytes; offsets of commands address these directly):
//   info           44          commands 3 / 4
//   lighting       3 x 42      commands 5 / 6 (a read always returns 56 bytes: the tool reads
//                              each record with length 56, so a read only needs its offset
//                              inside the area and bytes past the end read as 0)
//   keyMaps        3 x 378     commands 7 / 8 (profile p at p * 378)
//   defaultMatrix  378         command 15 (read only)
//   macros         capacity    commands 9 / 10 (capacity = info byte 11 * 128)
//   keyColours     3 x 512     command 17 (profile * 512 + slot * 3)
//   bankStatus     2           the LED interface's status write (setBankStatus)
//
// A command whose offset + length leaves its area, or whose length exceeds the 56-byte
// payload, gets status 0xFF; a command number the keyboard does not know gets 0xFE.
// Commands 1 and 2 (access brackets) and 11..14 are answered with status 0 and change nothing;
// command 16 reads the per-key colours. The boot-mode frame (command 0xEE) gets no reply.
// Command 4 keeps byte 11 (the macro capacity belongs to the hardware) and refuses an active
// profile above 2 with 0xFF.
//
// Faults: NoReply, StatusFF and StatusFE packets are not carried out (the keyboard lost or
// rejected them); a WrongCommand packet is carried out and only its reply is garbled.
//
// Every public member is thread-safe: one mutex guards the whole object. The event sink is
// called after that mutex is released, so a sink may call back into the object.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

class VirtualKeyboard {
public:
    static constexpr std::size_t kFrameSize = 64;
    static constexpr std::size_t kPayloadSize = 56;
    static constexpr std::size_t kInfoSize = 44;
    static constexpr std::size_t kLightingRecordSize = 42;
    static constexpr std::size_t kProfileCount = 3;
    static constexpr std::size_t kKeyMapSize = 378;
    static constexpr std::size_t kKeyColourProfileSize = 512;
    static constexpr std::size_t kBankStatusSize = 2;
    // Info block byte 11 codes the macro capacity in units of 128 bytes.
    static constexpr std::size_t kMacroCapacityUnit = 128;
    static constexpr std::uint8_t kFactoryMacroCapacityByte = 32; // 4096 bytes

    static constexpr std::uint8_t kStatusOk = 0x00;
    static constexpr std::uint8_t kStatusOutOfRange = 0xFF;
    static constexpr std::uint8_t kStatusUnknownCommand = 0xFE;

    using Frame = std::array<std::uint8_t, kFrameSize>;

    // What the next packets suffer (see injectFault).
    enum class FaultKind {
        None,
        NoReply,      // the packet is taken but never answered
        WrongCommand, // the reply carries another command byte
        StatusFF,     // the reply carries status 0xFF
        StatusFE,     // the reply carries status 0xFE
        Refuse,       // the send itself fails; the packet never reaches the keyboard
    };

    // The keyboard's own 16-bit event codes (consumer-control interface).
    static constexpr std::uint16_t kEventBankKey = 0x02FF;
    static constexpr std::uint16_t kEventLightingChanged = 0x0401;
    static constexpr std::uint16_t kEventIndicatorOff = 0x1810;
    static constexpr std::uint16_t kEventIndicatorOn = 0x1811;

    using EventSink = std::function<void(std::uint16_t code)>;

    VirtualKeyboard(); // factory state, plugged in

    // Answers one command packet. nullopt when the keyboard gives no reply: it is unplugged,
    // or a NoReply fault is pending. Every frame handed in (also an unanswered one) is logged,
    // except while unplugged. A Refuse fault is not seen here: a transport asks
    // refuseNextSend() before delivering the frame.
    std::optional<Frame> handleFrame(std::span<const std::uint8_t, kFrameSize> frame);

    // Transports call this once per send before handleFrame; true means the send must fail
    // (write returns 0) and the frame is not delivered. Consumes one Refuse fault packet.
    bool refuseNextSend();

    // Plugging in or out. A change (not a repeated call) is reported to the presence sink,
    // so a transport can tell the library that the number of keyboards changed.
    void plug();
    void unplug();
    bool plugged() const;
    using PresenceSink = std::function<void(bool plugged)>;
    void setPresenceSink(PresenceSink sink);

    // The next `packets` packets suffer `kind`; FaultKind::None or packets <= 0 clears it.
    // With `after`, that many packets are first answered normally, so a fault can hit the
    // second step of a read-modify-write.
    void injectFault(FaultKind kind, int packets, int after = 0);
    FaultKind pendingFault() const;
    int pendingFaultPackets() const;

    // Per-packet latency a transport should add before replying (the model itself never
    // sleeps); kept here so all transports of one keyboard share it.
    void setLatencyMicroseconds(std::uint32_t us);
    std::uint32_t latencyMicroseconds() const;

    // The keyboard reports an event code on its consumer-control interface. Delivered to the
    // registered sink (if any) while plugged in; returns whether it was delivered.
    bool emitEvent(std::uint16_t code);
    void setEventSink(EventSink sink);

    // The LED interface's status write (05 02 / 05 03). Sizes other than 2 are ignored.
    void setBankStatus(std::span<const std::uint8_t> status);

    // All memory areas in a fixed binary layout (see VirtualKeyboard.cpp) for a state file.
    std::vector<std::uint8_t> saveState() const;
    // Replaces the memory areas; false (and nothing changed) when `state` is not a complete,
    // consistent state of this layout.
    bool loadState(std::span<const std::uint8_t> state);

    // {"plugged":true,"info":"..","lighting":"..","keyMaps":"..","defaultMatrix":"..",
    //  "macros":"..","keyColours":"..","bankStatus":".."} with upper-case hex strings.
    std::string dumpJson() const;

    // Every frame received (while plugged) since the last clear, oldest first.
    std::vector<Frame> frameLog() const;
    void clearFrameLog();

    // Factory memory; plug state, faults, latency, sink and log are kept.
    void reset();

    // Puts bytes straight into an area, as a keyboard's firmware or a factory could have left
    // them (a mode list with gaps, an odd lighting record), bypassing the protocol's rules.
    // Areas as in area(); false and nothing changed when the bytes leave the area, or when
    // they would give a memory that loadState() refuses (an active profile above 2, a changed
    // macro capacity).
    bool poke(const std::string& name, std::size_t offset, std::span<const std::uint8_t> bytes);

    // Read access to single areas, for tests and the dump.
    std::vector<std::uint8_t> area(const std::string& name) const;
    std::size_t macroCapacity() const;

    // The keyboard's factory key map (126 entries of 3 bytes).
    static const std::array<std::uint8_t, kKeyMapSize>& factoryKeyMap();

private:
    struct Memory {
        std::array<std::uint8_t, kInfoSize> info{};
        std::array<std::uint8_t, kProfileCount * kLightingRecordSize> lighting{};
        std::array<std::uint8_t, kProfileCount * kKeyMapSize> keyMaps{};
        std::array<std::uint8_t, kKeyMapSize> defaultMatrix{};
        std::vector<std::uint8_t> macros;
        std::array<std::uint8_t, kProfileCount * kKeyColourProfileSize> keyColours{};
        std::array<std::uint8_t, kBankStatusSize> bankStatus{};
    };

    static Memory factoryMemory();
    Frame answer(std::span<const std::uint8_t, kFrameSize> frame);

    mutable std::mutex mutex_;
    Memory memory_;
    bool plugged_ = true;
    FaultKind fault_ = FaultKind::None;
    int faultPackets_ = 0;
    int faultDelay_ = 0;
    std::uint32_t latencyUs_ = 0;
    EventSink sink_;
    PresenceSink presenceSink_;
    std::vector<Frame> log_;
};

// Text names used by the control commands: "no-reply", "wrong-command", "status-ff",
// "status-fe", "refuse" (and "none").
std::optional<VirtualKeyboard::FaultKind> faultKindFromName(std::string_view name);
std::string_view faultKindName(VirtualKeyboard::FaultKind kind);

} // namespace tavrix
