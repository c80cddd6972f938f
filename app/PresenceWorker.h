// Follows the keyboard for the main window: the presence counts and event codes the device
// library reports arrive here on the library's thread and are handled one at a time, in
// arrival order, on one worker thread of their own; the window's side of each (PROF, the
// keyboard-gone message, the tray icon, OPEN) reaches the window as a queued or blocking
// queued call. Device work the window asks for (Apply) runs on the same worker, so the
// window never waits for the keyboard.
#pragma once

#include "device/DeviceBridge.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>

namespace tavrix::app {

class CTavrixDlg;

class PresenceWorker : public QObject, public device::DeviceEvents {
    Q_OBJECT
public:
    PresenceWorker(CTavrixDlg& window, std::atomic<bool>& autoOpenSuppressed);
    ~PresenceWorker() override;

    void setBridge(device::DeviceBridge* bridge) { bridge_ = bridge; }
    // Reads done on attach before PROF (the key map and information block); optional.
    void setAttachReads(std::function<void()> reads) { attachReads_ = std::move(reads); }

    void start();
    // Ends the worker thread; the window's event loop is kept turning meanwhile, so a call
    // the worker is waiting on still completes.
    void stop();

    int presentCount() const { return presentCount_.load(); }
    // Runs `job` on the worker thread after everything queued before it.
    void post(std::function<void()> job);

    // device::DeviceEvents, on the library's thread.
    void presenceChanged(int count) override;
    void keyboardCode(std::uint16_t code) override;

private:
    void handlePresence(int count);

    CTavrixDlg& window_;
    std::atomic<bool>& autoOpenSuppressed_;
    device::DeviceBridge* bridge_ = nullptr;
    std::function<void()> attachReads_;
    std::atomic<int> presentCount_{0};
    std::atomic<bool> stopping_{false};
    QThread thread_;
};

// The keyboard's own event codes the program acts on.
inline constexpr std::uint16_t kCodeBankKey = 0x02FF;
inline constexpr std::uint16_t kCodeLightingChanged = 0x0401;
inline constexpr std::uint16_t kCodePlayingOn = 0x1811;
inline constexpr std::uint16_t kCodePlayingOff = 0x1810;

} // namespace tavrix::app
