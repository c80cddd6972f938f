// One thread that runs queued jobs one after another, in the order they were queued.
//
// The presence changes of the keyboard arrive on the library's thread and may come close
// together (a quick unplug and replug); running them on one worker keeps the comparison with
// the last count and its update from interleaving, and keeps the library's thread free.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tavrix::device {

class SerialWorker {
public:
    SerialWorker();
    // Runs the jobs still queued, then ends the thread (as stop()).
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // Runs the jobs still queued, then ends the thread and returns once it has ended. Jobs
    // queued from then on are dropped. An owner calls it before it destroys what the jobs use;
    // a second call does nothing. Must not be called from a job.
    void stop();

    // Queues a job; returns at once. Jobs queued after stop() or the destructor began are
    // dropped.
    void post(std::function<void()> job);
    // Blocks until every job queued so far has finished. Must not be called from a job.
    void waitIdle();
    // True on the worker's own thread.
    bool onWorkerThread() const;

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace tavrix::device
