#include "app/PresenceWorker.h"

#include "app/AppLog.h"
#include "app/CTavrixDlg.h"
#include "app/MainWindowIds.h"

#include <QCoreApplication>

namespace tavrix::app {

PresenceWorker::PresenceWorker(CTavrixDlg& window, std::atomic<bool>& autoOpenSuppressed)
    : window_(window), autoOpenSuppressed_(autoOpenSuppressed) {
    thread_.setObjectName(QStringLiteral("presence"));
}

PresenceWorker::~PresenceWorker() {
    stop();
}

void PresenceWorker::start() {
    moveToThread(&thread_);
    thread_.start();
}

void PresenceWorker::stop() {
    if (!thread_.isRunning()) return;
    stopping_ = true;
    thread_.quit();
    // The worker may be waiting for the window (a blocking call): keep the window's queue
    // moving until the thread has ended.
    while (!thread_.wait(10))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void PresenceWorker::post(std::function<void()> job) {
    QMetaObject::invokeMethod(this, std::move(job), Qt::QueuedConnection);
}

void PresenceWorker::presenceChanged(int count) {
    post([this, count] { handlePresence(count); });
}

void PresenceWorker::handlePresence(int count) {
    if (stopping_) return;
    const int before = presentCount_.load();
    if (count == before) return;
    qCInfo(lcApp, "keyboards present: %d", count);
    if (count > 0) {
        if (attachReads_) attachReads_();
        window_.sendMessage(kMsgProfiles, kTagProfiles);
    } else if (before > 0) {
        window_.sendMessage(kMsgKeyboardGone);
        QMetaObject::invokeMethod(&window_, [w = &window_] { w->hideWindow(); },
                                  Qt::BlockingQueuedConnection);
    }
    // The window takes the icon and OPEN only once it has its tray (INIT).
    while (!window_.initDone() && !stopping_)
        QThread::msleep(50);
    const int icon = count > 0 ? kIconKeyboard : kIconNoKeyboard;
    QMetaObject::invokeMethod(&window_, [w = &window_, icon] { w->setTrayIcon(0, icon); },
                              Qt::QueuedConnection);
    presentCount_ = count;
    if (!autoOpenSuppressed_.exchange(true) && count > 0)
        window_.postMessage(kMsgOpen, kTagOpen);
}

void PresenceWorker::keyboardCode(std::uint16_t code) {
    switch (code) {
    case kCodeBankKey:
        // The bank belongs to the keyboard: flip it, tell the keyboard's LED interface, and let
        // the window redraw. The window is told by a queued message: this thread also delivers
        // the replies a window transaction may be waiting for, so it must never wait for the
        // window.
        if (bridge_) {
            bridge_->setBank(bridge_->bank() ^ 1);
            bridge_->writeBankStatus();
        }
        window_.postMessage(kMsgBank, kTagBank);
        break;
    case kCodeLightingChanged:
        QMetaObject::invokeMethod(&window_, [w = &window_] { w->startLightingReread(); },
                                  Qt::QueuedConnection);
        break;
    case kCodePlayingOn:
        QMetaObject::invokeMethod(&window_, [w = &window_] { w->setTrayIcon(1, 0); },
                                  Qt::QueuedConnection);
        break;
    case kCodePlayingOff:
        QMetaObject::invokeMethod(&window_, [w = &window_] { w->setTrayIcon(0, 0); },
                                  Qt::QueuedConnection);
        break;
    default: break; // the keyboard's other codes mean nothing to the program
    }
}

} // namespace tavrix::app
