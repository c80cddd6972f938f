// The 210 named events other programs of the installation look for while the program runs.
// Here they are POSIX named semaphores, created with mode 0600 and an initial count of 0, and
// unlinked again when the program closes them, so none outlives the run.
#pragma once

#include <QString>
#include <string>
#include <thread>
#include <vector>

namespace tavrix::platform {

inline constexpr int kNamedEventCount = 210;

class NamedEvents {
public:
    // `prefix` is the semaphore name up to the number ("/Tavrix_Event_Main_" in the program).
    explicit NamedEvents(std::string prefix = "/Tavrix_Event_Main_");
    ~NamedEvents();
    NamedEvents(const NamedEvents&) = delete;
    NamedEvents& operator=(const NamedEvents&) = delete;

    // The event name of number n (1-based): "Tavrix_Event_Main_09", "Tavrix_Event_Main_100".
    static QString eventName(int n);
    // The semaphore name of number n with this object's prefix.
    std::string semaphoreName(int n) const;

    // Creates events 1..count; returns how many could be made (the rest are skipped quietly:
    // the program itself never waits on them).
    int create(int howMany = kNamedEventCount);
    // The same on a thread of its own. Making 210 semaphores costs start-up several
    // milliseconds of file-system calls, and nothing in the program waits on them.
    void createInBackground(int howMany = kNamedEventCount);
    // Waits until a creation in the background has finished; returns count().
    int waitCreated();
    // Closes and unlinks every event this object made (after waiting for the background).
    void close();
    // How many were made; read it after create(), waitCreated() or close().
    int count() const { return static_cast<int>(handles_.size()); }

private:
    void open(int howMany);

    std::string prefix_;
    std::thread creator_;
    std::vector<std::pair<std::string, void*>> handles_;
};

} // namespace tavrix::platform
