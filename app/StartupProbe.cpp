#include "app/StartupProbe.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace tavrix::app {

double StartupProbe::processCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void StartupProbe::installIfAsked(QWidget& window, std::function<void()> end) {
    const QByteArray asked = qgetenv("TAVRIX_STARTUP_PROBE");
    if (asked.isEmpty()) return;
    // Parented to the window, so it goes with it.
    window.installEventFilter(new StartupProbe(window, asked == "exit", std::move(end)));
}

StartupProbe::StartupProbe(QWidget& window, bool exitAfterPaint, std::function<void()> end)
    : QObject(&window), window_(window), exitAfterPaint_(exitAfterPaint), end_(std::move(end)) {}

bool StartupProbe::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_) return false;
    // A show the window undoes at once (before its initialisation) is not the first open.
    if (event->type() == QEvent::Show && !shown_) {
        QTimer::singleShot(0, this, [this] {
            if (shown_ || !window_.isVisible()) return;
            shown_ = true;
            std::fprintf(stderr, "startup-probe: shown cpu_ms=%.1f\n", processCpuMs());
        });
    } else if (event->type() == QEvent::Paint && shown_ && !painted_) {
        painted_ = true;
        // After this paint event has been handled, so its cost is counted.
        QTimer::singleShot(0, this, [this] {
            std::fprintf(stderr, "startup-probe: painted cpu_ms=%.1f\n", processCpuMs());
            if (exitAfterPaint_ && end_) end_();
        });
    }
    return false;
}

} // namespace tavrix::app
