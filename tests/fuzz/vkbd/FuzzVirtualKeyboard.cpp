// The virtual keyboard reads two kinds of outside input: its state file and the command frames
// a client sends. The first byte picks which one the rest of the input is.
//  - state: a state that loads must save back to the same bytes and survive a second load;
//    one that does not load must leave the keyboard as it was.
//  - frames: every 64-byte slice is answered (or not) without touching memory it does not own,
//    and an answer is always a whole frame echoing the command byte.
#include "vkbd/VirtualKeyboard.h"

#include <cstdlib>
#include <span>

using tavrix::VirtualKeyboard;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    VirtualKeyboard keyboard;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    if (data[0] & 1) {
        const auto before = keyboard.saveState();
        if (keyboard.loadState(rest)) {
            const auto saved = keyboard.saveState();
            VirtualKeyboard again;
            if (!again.loadState(saved) || again.saveState() != saved)
                std::abort();
        } else if (keyboard.saveState() != before) {
            std::abort();
        }
        return 0;
    }
    for (std::size_t at = 0; at + VirtualKeyboard::kFrameSize <= rest.size();
         at += VirtualKeyboard::kFrameSize) {
        const auto frame = rest.subspan(at).first<VirtualKeyboard::kFrameSize>();
        const auto reply = keyboard.handleFrame(frame);
        if (reply && (*reply)[3] != frame[3])
            std::abort();
    }
    return 0;
}
