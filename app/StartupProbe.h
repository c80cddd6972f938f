// A measuring aid for the start-up benchmarks: with TAVRIX_STARTUP_PROBE set, the program
// prints the CPU time it has used when its window first shows and when that first show has
// been painted, so start-up cost can be compared by CPU time rather than by wall time on a
// busy machine. With TAVRIX_STARTUP_PROBE=exit it then ends itself through shutDown, so a
// whole run measures exec to first paint (`perf stat`, `valgrind --tool=callgrind`).
// Unset (the normal case), nothing is installed.
#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace tavrix::app {

class StartupProbe : public QObject {
public:
    // Watches `window` when the environment asks for it; `end` ends the program.
    static void installIfAsked(QWidget& window, std::function<void()> end);

    // The process's CPU time (all threads) in milliseconds.
    static double processCpuMs();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StartupProbe(QWidget& window, bool exitAfterPaint, std::function<void()> end);

    QWidget& window_;
    bool exitAfterPaint_;
    std::function<void()> end_;
    bool shown_ = false;
    bool painted_ = false;
};

} // namespace tavrix::app
