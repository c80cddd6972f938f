// The virtual back-end: the keyboard is tavrix-vkbd, reached over a per-user Unix socket.
//
// One connection carries both the requests (count, write) and the events the keyboard pushes
// (replies, event codes, plug/unplug). An I/O thread reads it and hands results to the waiting
// caller and events to the library; when the connection drops (tavrix-vkbd stopped or died)
// the keyboard counts as unplugged, exactly as a real one pulled from its port, and the thread
// tries to reconnect every 500 ms. Every wait is bounded, so a stopped tavrix-vkbd never
// blocks a caller for more than a couple of seconds.
#include "usbrelay/Backend.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tavrix::usbrelay {

namespace {

using namespace vkbdwire;
using namespace std::chrono_literals;

constexpr int kConnectTimeoutMs = 1000;
constexpr auto kRequestTimeout = 2000ms;
constexpr auto kReconnectPeriod = 500ms;

class VirtualBackend final : public Backend {
public:
    explicit VirtualBackend(bool debug) : debug_(debug), path_(defaultSocketPath()) {}
    ~VirtualBackend() override { stop(); }

    bool start(BackendEvents& events) override {
        events_ = &events;
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        // A first connection now, so the count right after Init is already known; failing is
        // fine (no keyboard yet).
        tryConnect(false);
        io_ = std::thread([this] { ioLoop(); });
        return true;
    }

    void stop() override {
        {
            std::lock_guard lock(mutex_);
            if (stopping_ || !io_.joinable()) return;
            stopping_ = true;
        }
        wake();
        io_.join();
        std::lock_guard lock(mutex_);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        ++generation_;
        cv_.notify_all();
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    int count(Interface) override {
        // The connection already knows the count: the attach answer carries it and tavrix-vkbd
        // pushes every plug and unplug to each attached connection (all three interfaces come
        // and go together). Asking again cost every transaction, which starts with this probe,
        // a round trip to tavrix-vkbd before its packet could leave.
        if (!tryConnect(true)) return 0;
        std::lock_guard lock(mutex_);
        return fd_ >= 0 ? static_cast<int>(count_) : 0;
    }

    int write(Interface iface, const std::uint8_t* data, std::size_t size) override {
        std::vector<std::uint8_t> body{static_cast<std::uint8_t>(iface)};
        body.insert(body.end(), data, data + size);
        auto value = request(MsgType::Write, body);
        return value ? std::max(*value, 0) : 0;
    }

    void watch(std::array<bool, kInterfaceCount>) override {
        // tavrix-vkbd pushes everything to every attached connection; nothing to start.
    }

private:
    void log(const char* what) {
        if (debug_) std::fprintf(stderr, "usbrelay[virtual]: %s (%s)\n", what, path_.c_str());
    }

    void wake() {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_[1], &byte, 1);
    }

    // Opens a connection and attaches it, unless one is open. Runs on callers' threads and on
    // the I/O thread; connectMutex_ keeps two of them from attaching twice.
    bool tryConnect(bool report) {
        std::lock_guard connecting(connectMutex_);
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return false;
            if (fd_ >= 0) return true;
        }
        std::string untrusted;
        if (!socketFolderTrusted(path_, untrusted)) {
            if (!warnedUntrusted_.exchange(true))
                std::fprintf(stderr, "usbrelay: not connecting to the virtual keyboard: %s\n",
                             untrusted.c_str());
            return false;
        }
        int fd = connectTo(path_, kConnectTimeoutMs);
        if (fd < 0) return false;
        MessageBuffer buffer;
        std::vector<std::uint8_t> body;
        putU32(body, 0);
        std::optional<Message> reply;
        if (sendMessage(fd, MsgType::Attach, body))
            reply = receiveMessage(fd, buffer, static_cast<int>(kRequestTimeout.count()));
        if (!reply || reply->type != MsgType::Result || reply->body.size() < 8) {
            ::close(fd);
            log("tavrix-vkbd did not answer the attach");
            return false;
        }
        const std::uint32_t present = getU32(reply->body, 4);
        {
            std::lock_guard lock(mutex_);
            fd_ = fd;
            buffer_ = std::move(buffer);
            ++generation_;
        }
        log("attached");
        wake();
        setCount(present, report);
        return true;
    }

    // Sends a request and waits for its result; nullopt when there is no keyboard
    // connection, it broke, or the answer did not come in time.
    std::optional<int> request(MsgType type, std::vector<std::uint8_t> payload) {
        if (!tryConnect(true)) return std::nullopt;
        std::unique_lock lock(mutex_);
        if (fd_ < 0) return std::nullopt;
        const std::uint32_t seq = nextSeq_++;
        const std::uint64_t generation = generation_;
        const int fd = fd_;
        results_[seq] = std::nullopt;
        std::vector<std::uint8_t> body;
        putU32(body, seq);
        body.insert(body.end(), payload.begin(), payload.end());
        lock.unlock();
        bool sent;
        {
            std::lock_guard sending(sendMutex_);
            sent = sendMessage(fd, type, body);
        }
        lock.lock();
        if (!sent) {
            results_.erase(seq);
            dropConnection(generation);
            return std::nullopt;
        }
        const bool answered = cv_.wait_for(lock, kRequestTimeout, [&] {
            return generation_ != generation || results_[seq].has_value();
        });
        std::optional<int> value = results_[seq];
        results_.erase(seq);
        if (!answered) {
            log("tavrix-vkbd did not answer in time; dropping the connection");
            dropConnection(generation);
        }
        return value;
    }

    // Asks the I/O thread to close the connection (only it closes, so a descriptor number is
    // never reused under its poll). Called with mutex_ held.
    void dropConnection(std::uint64_t generation) {
        if (generation_ == generation && fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    }

    void setCount(std::uint32_t count, bool report) {
        std::uint32_t previous;
        {
            std::lock_guard lock(mutex_);
            previous = count_;
            count_ = count;
        }
        if (report && previous != count) {
            for (int i = 0; i < kInterfaceCount; ++i)
                events_->presenceChanged(static_cast<Interface>(i), count);
        }
    }

    void ioLoop() {
        for (;;) {
            int fd;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
                fd = fd_;
            }
            if (fd < 0) {
                if (!tryConnect(true)) {
                    pollfd pfd{wake_[0], POLLIN, 0};
                    ::poll(&pfd, 1, static_cast<int>(kReconnectPeriod.count()));
                    drainWake();
                }
                continue;
            }
            // Connected, nothing needs a timeout: the keyboard's messages, a dropped
            // connection (shutdown makes the socket readable), a new attach and stop all wake
            // this poll, so an idle program never wakes here.
            pollfd pfds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            ::poll(pfds, 2, -1);
            if (pfds[1].revents) drainWake();
            const bool readable = pfds[0].revents & (POLLIN | POLLHUP | POLLERR);
            std::vector<Message> messages;
            bool alive = true;
            {
                std::lock_guard lock(mutex_);
                // The attach exchange may have buffered messages already, so the buffer is
                // parsed even when nothing new came in.
                if (readable) alive = buffer_.readFrom(fd);
                bool broken = false;
                while (auto message = buffer_.next(broken))
                    messages.push_back(std::move(*message));
                alive = alive && !broken;
            }
            for (Message& message : messages)
                handle(message);
            if (!alive) closeConnection(fd);
        }
    }

    void drainWake() {
        char bytes[64];
        while (::read(wake_[0], bytes, sizeof bytes) > 0) {
        }
    }

    void closeConnection(int fd) {
        {
            std::lock_guard lock(mutex_);
            if (fd_ != fd) return;
            ::close(fd_);
            fd_ = -1;
            buffer_ = MessageBuffer();
            ++generation_;
            cv_.notify_all();
        }
        log("connection to tavrix-vkbd lost");
        setCount(0, true);
    }

    void handle(Message& message) {
        switch (message.type) {
        case MsgType::Result:
            if (message.body.size() >= 8) {
                std::lock_guard lock(mutex_);
                auto it = results_.find(getU32(message.body, 0));
                if (it != results_.end()) {
                    it->second = static_cast<int>(getU32(message.body, 4));
                    cv_.notify_all();
                }
            }
            break;
        case MsgType::Data:
            if (!message.body.empty() && message.body[0] < kInterfaceCount) {
                events_->reportArrived(
                    static_cast<Interface>(message.body[0]),
                    std::vector<std::uint8_t>(message.body.begin() + 1, message.body.end()));
            }
            break;
        case MsgType::Presence:
            if (message.body.size() >= 4) setCount(getU32(message.body, 0), true);
            break;
        default:
            break;
        }
    }

    const bool debug_;
    const std::string path_;
    BackendEvents* events_ = nullptr;
    std::thread io_;
    int wake_[2] = {-1, -1};
    std::atomic<bool> warnedUntrusted_{false};

    std::mutex connectMutex_;
    std::mutex sendMutex_;
    std::mutex mutex_; // everything below
    std::condition_variable cv_;
    bool stopping_ = false;
    int fd_ = -1;
    MessageBuffer buffer_;
    std::uint64_t generation_ = 0;
    std::uint32_t nextSeq_ = 1;
    std::map<std::uint32_t, std::optional<int>> results_;
    std::uint32_t count_ = 0;
};

} // namespace

std::unique_ptr<Backend> makeVirtualBackend(bool debug) {
    return std::make_unique<VirtualBackend>(debug);
}

} // namespace tavrix::usbrelay
