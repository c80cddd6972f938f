#include "base/FileLock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace tavrix {

namespace {
constexpr int kNoLockHere = -2; // locked() without a descriptor: see acquire
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_); // closing the last descriptor releases the lock
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool FileLock::locked() const {
    return fd_ >= 0 || fd_ == kNoLockHere;
}

FileLock FileLock::acquire(const std::filesystem::path& file, std::string& problem,
                           std::chrono::milliseconds wait) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        problem = "cannot write " + file.string() + ": its folder cannot be opened (" +
                  std::strerror(errno) + ")";
        return FileLock();
    }
    // A blocking flock() cannot be given up on, so the lock is tried in short, growing steps
    // until the wait is over.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::chrono::microseconds pause{100};
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return FileLock(fd);
        const int error = errno;
        if (error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == EBADF) {
            // A network file system may not lock folders; writing unlocked is what every
            // write did before the lock existed.
            ::close(fd);
            return FileLock(kNoLockHere);
        }
        if (error != EWOULDBLOCK && error != EINTR) {
            problem = "cannot lock the folder of " + file.string() + ": " + std::strerror(error);
            ::close(fd);
            return FileLock();
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
    }
    problem = file.string() + " is being changed by another program (its folder stayed " +
              "locked); nothing was written";
    ::close(fd);
    return FileLock();
}

} // namespace tavrix
