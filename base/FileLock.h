// An exclusive lock between processes (and threads) on a per-user file that is read, changed
// and written back, so that the window and any number of tavrixctl runs never lose each
// other's changes.
//
// The lock is flock() on the folder that holds the file, never on the file itself: the file
// is replaced by a rename at every write, so a lock on it would be on an inode that is no
// longer the file. The folder is the one thing beside the file that every writer shares and
// that is never replaced, and locking it adds no lock file to the person's folder, none to
// clean up and none that could be planted as a link or a pipe. One lock serves every file of
// the folder; a write holds it for milliseconds, so the coarser scope costs nothing.
// flock() locks of two descriptors conflict even inside one process, so threads are kept
// apart as well.
//
// The wait is bounded: a writer that cannot get the lock within the wait gives up with a
// message rather than freezing its caller (the window thread may be one).
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace tavrix {

class FileLock {
public:
    static constexpr std::chrono::milliseconds kDefaultWait{5000};

    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock of `file` (of its folder), waiting at most `wait`. On failure `locked()`
    // is false and `problem` says why, naming the file. A file system that has no flock()
    // for folders gives a lock that holds nothing (`locked()` true), so writes work as they
    // did without one.
    static FileLock acquire(const std::filesystem::path& file, std::string& problem,
                            std::chrono::milliseconds wait = kDefaultWait);

    bool locked() const;

private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace tavrix
