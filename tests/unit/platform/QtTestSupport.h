// A QCoreApplication for tests that need Qt's event loop or application paths.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace tavrix::test {

inline QCoreApplication& qtApplication() {
    static int argc = 1;
    static char name[] = "tavrix-platform-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

// Runs the event loop until `done` is true; gives up after `maxRounds` rounds of 20 ms
// (a bound against a hang, not a timing check).
inline bool processEventsUntil(const std::function<bool()>& done, int maxRounds = 1000) {
    for (int i = 0; i < maxRounds; ++i) {
        if (done()) return true;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

} // namespace tavrix::test
