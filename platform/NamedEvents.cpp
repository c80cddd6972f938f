#include "platform/NamedEvents.h"

#include <cstdio>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>

namespace tavrix::platform {

NamedEvents::NamedEvents(std::string prefix) : prefix_(std::move(prefix)) {}

NamedEvents::~NamedEvents() {
    close();
}

QString NamedEvents::eventName(int n) {
    return QStringLiteral("Tavrix_Event_Main_%1").arg(n, 2, 10, QLatin1Char('0'));
}

std::string NamedEvents::semaphoreName(int n) const {
    char number[16];
    std::snprintf(number, sizeof number, "%02d", n);
    return prefix_ + number;
}

int NamedEvents::create(int howMany) {
    close();
    open(howMany);
    return count();
}

void NamedEvents::createInBackground(int howMany) {
    close();
    creator_ = std::thread([this, howMany] { open(howMany); });
}

int NamedEvents::waitCreated() {
    if (creator_.joinable()) creator_.join();
    return count();
}

void NamedEvents::open(int howMany) {
    for (int n = 1; n <= howMany; ++n) {
        const std::string name = semaphoreName(n);
        sem_t* sem = ::sem_open(name.c_str(), O_CREAT, 0600, 0u);
        if (sem == SEM_FAILED) continue;
        handles_.emplace_back(name, sem);
    }
}

void NamedEvents::close() {
    waitCreated();
    for (auto& [name, handle] : handles_) {
        ::sem_close(static_cast<sem_t*>(handle));
        ::sem_unlink(name.c_str());
    }
    handles_.clear();
}

} // namespace tavrix::platform
