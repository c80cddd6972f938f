// The 210 named events other programs of the installation look for while the program runs.
// Here they are POSIX named semaphores, created with mode 0600 and an initial count of 0.
//
// Semaphore names are one namespace for the whole machine, while a copy of the program runs
// per user (the single-instance lock lives in the user's runtime folder). So each name ends in
// the user's id, "/Tavrix_Event_Main_09.1000", and a copy unlinks only the names it created
// itself: a name that was already there belongs to someone else (another copy of the same user
// in another session, or one left behind by a crash) and is used as it is and left in place.
#pragma once

#include <QString>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace tavrix::platform {

inline constexpr int kNamedEventCount = 210;
inline constexpr const char* kNamedEventPrefix = "/Tavrix_Event_Main_";

class NamedEvents {
public:
    // `prefix` is the semaphore name up to the number; the names are this process's user's.
    explicit NamedEvents(std::string prefix = kNamedEventPrefix);
    // The names of user `owner` (tests stand in for another user or session with it).
    NamedEvents(std::string prefix, uid_t owner);
    ~NamedEvents();
    NamedEvents(const NamedEvents&) = delete;
    NamedEvents& operator=(const NamedEvents&) = delete;

    // The event name of number n (1-based): "Tavrix_Event_Main_09", "Tavrix_Event_Main_100".
    static QString eventName(int n);
    // The semaphore name of number n: prefix, number, '.', owner ("/Tavrix_Event_Main_09.1000").
    std::string semaphoreName(int n) const;

    // Creates (or, when one is there already, opens) events 1..count; returns how many this
    // object holds (the rest are skipped quietly: the program itself never waits on them).
    int create(int howMany = kNamedEventCount);
    // The same on a thread of its own. Making 210 semaphores costs start-up several
    // milliseconds of file-system calls, and nothing in the program waits on them.
    void createInBackground(int howMany = kNamedEventCount);
    // Waits until a creation in the background has finished; returns count().
    int waitCreated();
    // Closes every event this object holds and unlinks those it created (after waiting for
    // the background).
    void close();
    // How many are held; read it after create(), waitCreated() or close().
    int count() const { return static_cast<int>(handles_.size()); }
    // How many of those this object created, and so will unlink.
    int createdCount() const;

private:
    struct Handle {
        std::string name;
        void* semaphore;
        bool created;
    };

    void open(int howMany);

    std::string prefix_;
    std::string suffix_;
    std::thread creator_;
    std::vector<Handle> handles_;
};

} // namespace tavrix::platform
