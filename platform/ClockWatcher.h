// Tells when the system clock is set (by hand, by time synchronisation, after a suspend that
// the clock catches up on). A timerfd armed on the real-time clock far in the future with
// TFD_TIMER_CANCEL_ON_SET wakes up only when the clock is set, so watching costs nothing while
// nothing happens: no polling, no periodic wake-up.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace tavrix::platform {

class ClockWatcher : public QObject {
    Q_OBJECT
public:
    explicit ClockWatcher(QObject* parent = nullptr);
    ~ClockWatcher() override;

    // False where the platform cannot watch the clock (the watcher then stays silent).
    bool isWatching() const { return fd_ >= 0; }

signals:
    void clockChanged();

private:
    bool arm();
    void onReadable();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tavrix::platform
