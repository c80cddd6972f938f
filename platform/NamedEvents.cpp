/*
 * Holds a numbered set of POSIX named semaphores for the life of the object, made either on the
 * calling thread or on a background one. Both ways start by closing the previous set and share the
 * same opening loop. The handle list has no lock: joining the creator thread is what makes it safe
 * to read.
 */
#include "platform/NamedEvents.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::platform {

NamedEvents::NamedEvents(std::string prefix) : NamedEvents(std::move(prefix), ::getuid()) {}

NamedEvents::NamedEvents(std::string prefix, uid_t owner)
    : prefix_(std::move(prefix)), suffix_("." + std::to_string(owner)) {}

NamedEvents::~NamedEvents() {
    close();
}

QString NamedEvents::eventName(int n) {
    // Width 2 is a minimum: 9 becomes "09", while 100 keeps its three digits.
    return QStringLiteral("Tavrix_Event_Main_%1").arg(n, 2, 10, QLatin1Char('0'));
}

std::string NamedEvents::semaphoreName(int n) const {
    char number[16];
    std::snprintf(number, sizeof number, "%02d", n);
    return prefix_ + number + suffix_;
}

int NamedEvents::create(int howMany) {
    close();
    open(howMany);
    return count();
}

void NamedEvents::createInBackground(int howMany) {
    close();
    // The thread uses this object, so it must be joined before the members go; the destructor does
    // that through close().
    creator_ = std::thread([this, howMany] { open(howMany); });
}

int NamedEvents::waitCreated() {
    if (creator_.joinable()) creator_.join();
    return count();
}

int NamedEvents::createdCount() const {
    return static_cast<int>(
        std::count_if(handles_.begin(), handles_.end(), [](const Handle& h) { return h.created; }));
}

void NamedEvents::open(int howMany) {
    for (int n = 1; n <= howMany; ++n) {
        std::string name = semaphoreName(n);
        // O_EXCL tells a name made now from one that was there: only the first is ours to
        // unlink at the end.
        bool created = true;
        sem_t* sem = ::sem_open(name.c_str(), O_CREAT | O_EXCL, 0600, 0u);
        if (sem == SEM_FAILED && errno == EEXIST) {
            created = false;
            sem = ::sem_open(name.c_str(), 0);
        }
        // Also reached when the existing name vanished between the two calls or belongs to a user
        // who denies access.
        if (sem == SEM_FAILED) continue;
        handles_.push_back({std::move(name), sem, created});
    }
}

void NamedEvents::close() {
    // Joined first, as the thread may still be appending to handles_.
    waitCreated();
    for (const Handle& handle : handles_) {
        ::sem_close(static_cast<sem_t*>(handle.semaphore));
        if (handle.created) ::sem_unlink(handle.name.c_str());
    }
    handles_.clear();
}

} // namespace tavrix::platform
