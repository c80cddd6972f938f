/*
 * Turns device counts and key codes from the library into calls on the host. A count is queued to
 * the worker, which compares it with the last one handled, reads the reference data through the
 * bridge and then updates host, icon and stored count; a code is handled directly on the calling
 * thread. mutex_ guards the state the threads share and is released before bridge and host calls,
 * while the icon and bank locks are held across theirs to keep the order. attach() has to come
 * before the first count, or the reads are skipped.
 */
#include "device/KeyboardPresence.h"

#include "device/ActiveProfileCache.h"

#include <algorithm>

namespace tavrix::device {

KeyboardPresence::KeyboardPresence(PresenceHost& host) : host_(host) {}

KeyboardPresence::~KeyboardPresence() {
    stop();
}

void KeyboardPresence::stop() {
    {
        std::lock_guard lock(mutex_);
        // Changed under the lock, so a worker that has just tested its wait condition cannot fall
        // asleep and miss the notification.
        stopping_ = true;
    }
    initChanged_.notify_all();
    // The worker runs what is still queued; without a window to report to, those changes stop
    // at their wait for the initialisation.
    worker_.stop();
}

void KeyboardPresence::attach(DeviceBridge& bridge, ActiveProfileCache* activeProfile) {
    std::lock_guard lock(mutex_);
    bridge_ = &bridge;
    activeProfile_ = activeProfile;
}

void KeyboardPresence::onPresenceChange(int count) {
    // A negative count is handled as no keyboard.
    count = std::max(count, 0);
    {
        std::lock_guard lock(mutex_);
        if (!firstCountSeen_) {
            firstCountSeen_ = true;
            // No keyboard at start: one plugged in later must not pop the window up.
            if (count == 0) autoOpenSuppressed_ = true;
        }
    }
    worker_.post([this, count] { handlePresenceChange(count); });
}

void KeyboardPresence::handlePresenceChange(int count) {
    int previous = 0;
    DeviceBridge* bridge = nullptr;
    ActiveProfileCache* activeProfile = nullptr;
    {
        std::lock_guard lock(mutex_);
        // A repeated count ends here, as does a start-up count of 0, which equals the initial
        // value. Going from 1 to 2 runs the whole attach path again.
        if (count == presentCount_) return;
        previous = presentCount_;
        bridge = bridge_;
        activeProfile = activeProfile_;
    }

    if (count > 0) {
        if (bridge) {
            std::array<std::uint8_t, kKeyMapSize> matrix{};
            // Read into a local array without holding mutex_, because a transaction can wait for
            // its reply. A failed read leaves the earlier matrix in place.
            if (bridge->readDefaultMatrix(matrix) == kResultSuccess) {
                std::lock_guard lock(mutex_);
                reference_.defaultMatrix = matrix;
            } else {
                host_.notice("MAIN_DEFAULT_MATRIX_PROMPT");
            }
            std::array<std::uint8_t, kInfoBlockSize> info{};
            if (bridge->readInfoBlock(info) == kResultSuccess) {
                std::lock_guard lock(mutex_);
                // An info byte of 32 gives 32 * 128 = 4096 bytes.
                reference_.macroCapacity = info[kInfoMacroCapacityIndex] * kMacroCapacityUnitBytes;
            }
        }
        // The window handles the reload only once it exists.
        if (!waitForInit()) return;
        host_.keyboardDataAvailable();
    } else if (previous > 0) {
        // Done before the wait, so the profile is forgotten even when stop() makes this job give
        // up.
        if (activeProfile) activeProfile->forgetActiveProfile();
        if (!waitForInit()) return;
        host_.keyboardGone();
        host_.hideWindow();
    }

    // Both branches have waited already, so this returns at once; it catches a stop() that began
    // during the host calls above.
    if (!waitForInit()) return;
    showIcon(count > 0 ? kTrayIconKeyboard : kTrayIconNoKeyboard, true);

    bool open = false;
    {
        std::lock_guard lock(mutex_);
        // Stored only now, so a change given up at a wait leaves the old count standing.
        presentCount_ = count;
        if (!autoOpenSuppressed_) {
            open = count > 0;
            // The first change handled uses up the one automatic opening; a later replug does not
            // open the window again.
            autoOpenSuppressed_ = true;
        }
    }
    if (open) host_.openWindow();
}

bool KeyboardPresence::waitForInit() {
    std::unique_lock lock(mutex_);
    initChanged_.wait(lock, [this] { return initDone_ || stopping_; });
    // Stopping wins over a finished initialisation, so a job that gets here after stop() began
    // gives up even when the window is ready.
    return initDone_ && !stopping_;
}

void KeyboardPresence::onKeyboardCode(std::uint16_t code) {
    switch (code) {
    case kCodeBankKey: {
        DeviceBridge* bridge = nullptr;
        {
            std::lock_guard lock(mutex_);
            bridge = bridge_;
        }
        if (!bridge) return;
        // The bank lock keeps two quick presses from both reading the old bank.
        std::lock_guard bankLock(bankMutex_);
        // XOR with 1 swaps the banks: 0 becomes 1 and 1 becomes 0.
        const int bank = bridge->bank() ^ 1;
        bridge->setBank(bank);
        bridge->writeBankStatus();
        host_.bankChanged(bank);
        return;
    }
    case kCodeLightingChanged:
        host_.lightingChanged();
        return;
    case kCodeIndicatorOn:
        showIcon(kTrayIconPlaying, false);
        return;
    case kCodeIndicatorOff: {
        std::lock_guard lock(iconMutex_);
        // If the keyboard went while icon 142 was shown, the presence change has already put up
        // 128 and nothing is sent here.
        if (shownIcon_ != presenceIcon_) {
            shownIcon_ = presenceIcon_;
            host_.showTrayIcon(presenceIcon_);
        }
        return;
    }
    default:
        return; // 0x1801..0x1804 and anything else mean nothing to the tool
    }
}

void KeyboardPresence::showIcon(int iconId, bool remember) {
    std::lock_guard lock(iconMutex_);
    // Indicator icons are not remembered, so presenceIcon_ keeps the icon to return to.
    if (remember) presenceIcon_ = iconId;
    if (iconId == shownIcon_) return;
    shownIcon_ = iconId;
    host_.showTrayIcon(iconId);
}

void KeyboardPresence::setInitDone() {
    {
        std::lock_guard lock(mutex_);
        initDone_ = true;
    }
    initChanged_.notify_all();
}

void KeyboardPresence::setAutoOpenSuppressed() {
    std::lock_guard lock(mutex_);
    autoOpenSuppressed_ = true;
}

bool KeyboardPresence::autoOpenSuppressed() const {
    std::lock_guard lock(mutex_);
    return autoOpenSuppressed_;
}

int KeyboardPresence::presentCount() const {
    std::lock_guard lock(mutex_);
    return presentCount_;
}

int KeyboardPresence::presenceIcon() const {
    std::lock_guard lock(iconMutex_);
    return presenceIcon_;
}

KeyboardReference KeyboardPresence::reference() const {
    std::lock_guard lock(mutex_);
    return reference_;
}

void KeyboardPresence::waitIdle() {
    worker_.waitIdle();
}

} // namespace tavrix::device
