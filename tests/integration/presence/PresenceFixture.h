// The presence worker, Apply and the profile side over the in-process virtual keyboard, with a
// window stand-in that records every notice in order.
#pragma once

#include "device/ActiveProfileCache.h"
#include "device/ApplyChanges.h"
#include "device/DeviceBridge.h"
#include "device/KeyboardPresence.h"
#include "device/PresenceHost.h"
#include "keys/KeyCode.h"
#include "lighting/InfoBlockProfileCache.h"
#include "profiles/OnBoardProfiles.h"
#include "profiles/PendingChanges.h"
#include "profiles/ProfileStore.h"
#include "tests/support/InProcessDeviceLibrary.h"
#include "tests/support/FakeTexts.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/TempFolder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tavrix::presencetest {

namespace fs = std::filesystem;

// The tool's own active-profile cache, counting how often presence makes it forget.
class CountingProfileCache : public lighting::InfoBlockProfileCache {
public:
    using InfoBlockProfileCache::InfoBlockProfileCache;
    void forgetActiveProfile() override {
        ++forgotten;
        InfoBlockProfileCache::forgetActiveProfile();
    }
    std::atomic<int> forgotten{0};
};

// The main window as the model sees it: every notice becomes one line of `log`.
class RecordingWindow : public device::PresenceHost,
                        public device::ApplyListener,
                        public ProfileWindow {
public:
    // --- PresenceHost
    void keyboardDataAvailable() override {
        add("PROF");
        if (onProf) onProf();
    }
    void keyboardGone() override { add("gone"); }
    void hideWindow() override { add("hide"); }
    void openWindow() override { add("open"); }
    void showTrayIcon(int iconId) override { add("icon " + std::to_string(iconId)); }
    void bankChanged(int bank) override { add("bank " + std::to_string(bank)); }
    void lightingChanged() override { add("timer 1051"); }
    void notice(std::string_view key) override { add("notice " + std::string(key)); }
    // --- ApplyListener
    void busyStarted() override { add("busy on"); }
    void busyStopped() override { add("busy off"); }
    void applyFinished(device::ApplyResult result) override {
        static constexpr const char* names[] = {"nothing", "applied", "failed"};
        add(std::string("apply ") + names[static_cast<int>(result)]);
    }
    // --- ProfileWindow
    bool editorOpen() const override { return editor; }
    bool managerHasUnappliedChanges() const override { return managerUnapplied; }
    void managerSwitched(int profile) override { add("manager " + std::to_string(profile)); }
    void refreshKeyButtons() override { add("keys"); }
    void profileMenuChanged(const ProfileMenu& menu) override {
        std::lock_guard lock(mutex_);
        lastMenu = menu;
        log_.push_back("menu");
        changed_.notify_all();
    }
    void profileButtonsChanged(int profile) override { add("buttons " + std::to_string(profile)); }
    void lightingShowProfile(int profile) override { add("shown " + std::to_string(profile)); }
    void lightingReload() override { add("lighting"); }
    void report(const std::string& text) override { add("report " + text); }

    std::vector<std::string> log() const {
        std::lock_guard lock(mutex_);
        return log_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        log_.clear();
    }
    // Waits (at most a generous while) until `line` has been logged; false if it never was.
    bool waitFor(const std::string& line) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
            return std::find(log_.begin(), log_.end(), line) != log_.end();
        });
    }
    ProfileMenu menu() const {
        std::lock_guard lock(mutex_);
        return lastMenu;
    }

    std::function<void()> onProf;
    std::atomic<bool> editor{false};
    std::atomic<bool> managerUnapplied{false};

private:
    void add(std::string line) {
        std::lock_guard lock(mutex_);
        log_.push_back(std::move(line));
        changed_.notify_all();
    }
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> log_;
    ProfileMenu lastMenu;
};

inline device::TransactionTiming fastTiming() {
    device::TransactionTiming t;
    t.replyWait = std::chrono::milliseconds(5000);
    t.retryPause = std::chrono::milliseconds(0);
    t.endAccessPause = std::chrono::milliseconds(0);
    return t;
}

// Prompts whose file choice is set by the test.
class FilePrompts : public testsupport::RecordingPrompts {
public:
    std::optional<std::string> file;
    std::optional<std::string> chooseFile(bool, std::string_view) override { return file; }
};

// Runs `onWrite` with the number of each single write (1, 2, ...) before the library sends
// it, so a test can act at an exact point of a transfer (unplug the keyboard, edit, inject a
// fault) without racing it.
class WriteHook {
public:
    static device::DeviceLibrary wrap(const device::DeviceLibrary& table) {
        real() = table.RequestWriteOne;
        device::DeviceLibrary wrapped = table;
        wrapped.RequestWriteOne = &writeOne;
        return wrapped;
    }
    static void arm(std::function<void(int)> onWrite) {
        std::lock_guard lock(mutex());
        count() = 0;
        action() = std::move(onWrite);
    }
    static void disarm() { arm({}); }

private:
    static int writeOne(const uint8_t descriptor[16], UsbRelayCallback callback, uint32_t tag,
                        const uint8_t* data, int length, uint32_t key, int reserved) {
        std::function<void(int)> act;
        int n = 0;
        {
            std::lock_guard lock(mutex());
            n = ++count();
            act = action();
        }
        if (act) act(n);
        return real()(descriptor, callback, tag, data, length, key, reserved);
    }
    static UsbRelayRequestWriteOneFn& real() {
        static UsbRelayRequestWriteOneFn fn = nullptr;
        return fn;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static int& count() {
        static int n = 0;
        return n;
    }
    static std::function<void(int)>& action() {
        static std::function<void(int)> f;
        return f;
    }
};

// Everything wired as the application wires it: presence reports to the window, and the
// window's PROF runs the profile side's reload on the presence worker.
class PresenceTest : public ::testing::Test {
protected:
    testsupport::InProcessDeviceLibrary lib;
    RecordingWindow window;
    FilePrompts prompts;
    testsupport::FakeTexts texts;
    std::unique_ptr<device::KeyboardPresence> presence;
    std::unique_ptr<device::DeviceBridge> bridge;
    std::unique_ptr<lighting::InfoBlockAccess> infoBlock;
    std::unique_ptr<CountingProfileCache> active;
    std::unique_ptr<ProfileStore> store = std::make_unique<ProfileStore>();
    PendingChanges pending;
    std::unique_ptr<OnBoardProfiles> profiles;
    // The profile folder, not there yet: the profile side makes it.
    testsupport::TempFolder scratch;
    fs::path folder = scratch.file("profiles");

    void SetUp() override { initStore(*store); }
    void TearDown() override {
        WriteHook::disarm();
        // The bridge first (no more events), then the worker, then the library.
        bridge.reset();
        presence.reset();
        profiles.reset();
    }

    // Builds the chain as the application does. bringUp reports the start-up count; the
    // window's PROF runs the profile side's reload on the presence worker.
    void start(bool initDone = true, bool suppressed = false) {
        presence = std::make_unique<device::KeyboardPresence>(window);
        bridge = std::make_unique<device::DeviceBridge>(WriteHook::wrap(lib.table()), presence.get(),
                                                        fastTiming());
        infoBlock = std::make_unique<lighting::InfoBlockAccess>(*bridge);
        active = std::make_unique<CountingProfileCache>(*infoBlock);
        presence->attach(*bridge, active.get());
        profiles = std::make_unique<OnBoardProfiles>(
            *store, pending,
            ProfileDevice{*bridge, *active, [this] { return presence->reference(); }}, window,
            prompts, texts, folder.string());
        profiles->setApplyListener(&window);
        window.onProf = [this] { profiles->handleProf(); };
        if (suppressed) presence->setAutoOpenSuppressed();
        ASSERT_GE(bridge->bringUp(), 0);
        if (initDone) presence->setInitDone();
    }
    // Lets every queued delivery and presence change finish.
    void settle() {
        lib.waitIdle();
        presence->waitIdle();
        lib.waitIdle();
    }
    std::vector<std::uint8_t> commands() const {
        std::vector<std::uint8_t> out;
        for (const auto& frame : const_cast<testsupport::InProcessDeviceLibrary&>(lib).keyboard().frameLog())
            out.push_back(frame[3]);
        return out;
    }
    KeyAssignment& record(int profile, KeyCode key) {
        return store->content.header.tables[static_cast<std::size_t>(profile)][keyRowFromCode(key)];
    }
    // An edit as the windows make it: under the store lock, then pending. Key `key` of
    // `profile` now sends `target`.
    void edit(int profile, KeyCode key, KeyCode target) {
        {
            std::lock_guard lock(store->lock);
            record(profile, key) = KeyAssignment{AssignmentKind::SingleKey, 0, target, 0, 0};
        }
        pending.set();
    }
    std::string cachePath() const { return profileCachePath(folder.string()); }
    // Replies that never come end a try after this wait instead of the tool's second.
    void shortWaits() {
        auto t = bridge->timing();
        t.replyWait = std::chrono::milliseconds(30);
        bridge->setTiming(t);
    }
    std::vector<std::string> linesStartingWith(const std::vector<std::string>& prefixes) const {
        std::vector<std::string> out;
        for (const std::string& line : window.log())
            for (const std::string& prefix : prefixes)
                if (line.rfind(prefix, 0) == 0) {
                    out.push_back(line);
                    break;
                }
        return out;
    }
};

} // namespace tavrix::presencetest
