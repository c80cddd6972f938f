#include "platform/ClockWatcher.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tavrix::platform {

ClockWatcher::ClockWatcher(QObject* parent) : QObject(parent) {
    fd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) return;
    if (!arm()) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ClockWatcher::onReadable);
}

ClockWatcher::~ClockWatcher() {
    if (fd_ >= 0) ::close(fd_);
}

bool ClockWatcher::arm() {
    // An absolute expiry far beyond any real date: the timer itself never fires, only the
    // cancellation a clock change brings.
    itimerspec spec{};
    spec.it_value.tv_sec = static_cast<time_t>(INT32_MAX);
    return ::timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
}

void ClockWatcher::onReadable() {
    std::uint64_t expirations = 0;
    const ssize_t n = ::read(fd_, &expirations, sizeof expirations);
    // ECANCELED is the clock change; the timer must be armed again to see the next one.
    const bool changed = n < 0 && errno == ECANCELED;
    arm();
    if (changed) emit clockChanged();
}

} // namespace tavrix::platform
