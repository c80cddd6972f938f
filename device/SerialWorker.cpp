/*
 * Runs posted jobs in order on one thread. One condition variable serves both directions: it wakes
 * the thread for a job or a stop, and wakes waitIdle() when a job has finished.
 */
#include "device/SerialWorker.h"

#include <utility>

namespace tavrix::device {

SerialWorker::SerialWorker() : thread_([this] { run(); }) {}

SerialWorker::~SerialWorker() {
    stop();
}

void SerialWorker::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // After the first join the thread is no longer joinable, so the destructor can follow an
    // explicit stop().
    if (thread_.joinable()) thread_.join();
}

void SerialWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        queue_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void SerialWorker::waitIdle() {
    std::unique_lock lock(mutex_);
    // The last job leaves the queue before it runs, so an empty queue alone does not mean idle.
    changed_.wait(lock, [this] { return queue_.empty() && !running_; });
}

bool SerialWorker::onWorkerThread() const {
    return std::this_thread::get_id() == thread_.get_id();
}

void SerialWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return; // stopping, and everything queued has run
        std::function<void()> job = std::move(queue_.front());
        queue_.pop_front();
        running_ = true;
        // Unlocked so that post() need not wait for a running job, and a job can itself post.
        lock.unlock();
        job();
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}

} // namespace tavrix::device
