// The twelve exports of the service library.
//
// Each call's request key is recomputed from exactly the values passed (descriptor, low 32
// bits of the callback pointer, tag, data) and a call whose key does not match is refused
// with result 0 before anything is sent or registered. Registered requests get unit ids; the
// events a back-end reports are queued and delivered to their callbacks on one dispatcher
// thread, so a callback may call back into the library (the bank flip writes the LED status
// from inside the callback) without deadlocking the thread that reads the keyboard. Replies on
// the control interface are the exception (see deliverReplyNow): their callbacks run on the
// reading thread and must not call back into the library.
#include "device/RequestKey.h"
#include "device/UsbRelayInterface.h"
#include "usbrelay/Backend.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>

#define USBRELAY_EXPORT extern "C" __attribute__((visibility("default")))

namespace tavrix::usbrelay {

std::optional<Interface> interfaceOf(const std::uint8_t descriptor[16]) {
    auto u16 = [&](int at) {
        return static_cast<std::uint16_t>(descriptor[at] | (descriptor[at + 1] << 8));
    };
    const std::uint32_t flags = static_cast<std::uint32_t>(descriptor[0]) |
                                (static_cast<std::uint32_t>(descriptor[1]) << 8) |
                                (static_cast<std::uint32_t>(descriptor[2]) << 16) |
                                (static_cast<std::uint32_t>(descriptor[3]) << 24);
    if ((flags & 1) && u16(4) != kVendorId) return std::nullopt;
    if ((flags & 2) && u16(6) != kProductId) return std::nullopt;
    std::optional<Interface> match;
    for (int i = 0; i < kInterfaceCount; ++i) {
        const InterfaceUsage usage = kInterfaceUsages[i];
        if ((flags & 4) && u16(8) != usage.usagePage) continue;
        if ((flags & 8) && u16(10) != usage.usage) continue;
        if (match) return std::nullopt; // ambiguous: a request addresses exactly one interface
        match = static_cast<Interface>(i);
    }
    return match;
}

namespace {

std::uint32_t low32(UsbRelayCallback callback) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(callback));
}

std::uint32_t keyOf(const std::uint8_t* descriptor, UsbRelayCallback callback, std::uint32_t tag,
                    const std::uint8_t* data = nullptr, std::size_t size = 0) {
    return requestKeyOfCall(std::span<const std::uint8_t, 16>(descriptor, 16), low32(callback), tag,
                            std::span<const std::uint8_t>(data, size));
}

class Relay final : public BackendEvents, public std::enable_shared_from_this<Relay> {
public:
    Relay(std::unique_ptr<Backend> backend, int debug)
        : backend_(std::move(backend)), debug_(debug) {}

    bool start() {
        if (!backend_->start(*this)) return false;
        // The thread keeps the relay alive: End called from inside a callback detaches it, and
        // it must still find its state when the callback returns.
        dispatcher_ = std::thread([self = shared_from_this()] { self->dispatchLoop(); });
        return true;
    }

    void stop() {
        backend_->stop();
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            requests_.clear();
            queue_.clear();
            controlInFlight_ = 0;
        }
        cv_.notify_all();
        // End may be called from inside a callback; that thread cannot wait for itself.
        if (dispatcher_.get_id() == std::this_thread::get_id())
            dispatcher_.detach();
        else if (dispatcher_.joinable())
            dispatcher_.join();
    }

    void setDebug(int level) { debug_ = level; }

    int count(Interface iface) { return backend_->count(iface); }

    int write(Interface iface, const std::uint8_t* data, std::size_t size) {
        const int result = backend_->write(iface, data, size);
        trace("write", iface, size, result);
        return result;
    }

    std::uint32_t registerRequest(Interface iface, UsbRelayCallback callback, std::uint32_t tag,
                                  bool read) {
        std::array<bool, kInterfaceCount> watched{};
        std::uint32_t unit;
        {
            std::lock_guard lock(mutex_);
            unit = nextUnit_++;
            if (nextUnit_ == 0) nextUnit_ = 1; // 0 means "never registered"
            requests_[unit] = Request{iface, callback, tag, read};
            watched = watchedLocked();
        }
        backend_->watch(watched);
        return unit;
    }

    bool remove(std::uint32_t unit) {
        std::array<bool, kInterfaceCount> watched{};
        {
            std::lock_guard lock(mutex_);
            if (requests_.erase(unit) == 0) return false;
            watched = watchedLocked();
        }
        backend_->watch(watched);
        return true;
    }

    int removeCallback(UsbRelayCallback callback) {
        int removed = 0;
        std::array<bool, kInterfaceCount> watched{};
        {
            std::lock_guard lock(mutex_);
            for (auto it = requests_.begin(); it != requests_.end();) {
                if (it->second.callback == callback) {
                    it = requests_.erase(it);
                    ++removed;
                } else {
                    ++it;
                }
            }
            watched = watchedLocked();
        }
        backend_->watch(watched);
        return removed;
    }

    void rememberStatus(Interface iface, const std::uint8_t* data, std::size_t size) {
        std::lock_guard lock(mutex_);
        lastStatus_[static_cast<int>(iface)].assign(data, data + size);
    }

    int lastStatus(Interface iface, std::uint8_t* data, int capacity) {
        std::lock_guard lock(mutex_);
        const auto& status = lastStatus_[static_cast<int>(iface)];
        const int n = std::min(capacity, static_cast<int>(status.size()));
        if (n > 0) std::memcpy(data, status.data(), static_cast<std::size_t>(n));
        return n;
    }

    void presenceChanged(Interface iface, std::uint32_t count) override {
        enqueue(iface, UsbRelayEventPresence, count, {});
    }

    void reportArrived(Interface iface, std::vector<std::uint8_t> bytes) override {
        if (iface == Interface::Control && deliverReplyNow(bytes)) return;
        const auto count = static_cast<std::uint32_t>(bytes.size());
        enqueue(iface, UsbRelayEventData, count, std::move(bytes));
    }

private:
    struct Request {
        Interface iface;
        UsbRelayCallback callback;
        std::uint32_t tag;
        bool read; // reads get events; status writes only hold a unit id
    };
    struct Pending {
        Interface iface;
        std::uint32_t unit;
        std::uint32_t kind;
        std::uint32_t count;
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    };

    std::array<bool, kInterfaceCount> watchedLocked() const {
        std::array<bool, kInterfaceCount> watched{};
        for (const auto& [unit, request] : requests_)
            if (request.read) watched[static_cast<int>(request.iface)] = true;
        return watched;
    }

    // A report on the control interface is the reply a transaction is waiting for. Handing it
    // to the dispatcher would wake one more sleeping thread before the waiting one, for every
    // packet; so it goes to its callbacks right here, on the back-end's thread, unless an
    // earlier control-interface event is still queued or being delivered (order is kept).
    // A control-read callback must therefore not call back into the library.
    bool deliverReplyNow(const std::vector<std::uint8_t>& bytes) {
        struct Target {
            UsbRelayCallback callback;
            std::uint32_t tag;
        };
        std::array<Target, 4> targets{};
        std::size_t n = 0;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return true;
            if (controlInFlight_ > 0) return false;
            for (const auto& [unit, request] : requests_) {
                if (!request.read || request.iface != Interface::Control) continue;
                if (n == targets.size()) return false; // more readers than a reply has: queue
                targets[n++] = Target{request.callback, request.tag};
            }
        }
        const std::uint8_t* data = bytes.empty() ? nullptr : bytes.data();
        for (std::size_t i = 0; i < n; ++i) {
            UsbRelayReportRecord report{};
            report.data = data;
            UsbRelayRequestRecord record{};
            record.tag = targets[i].tag;
            record.count = static_cast<std::uint32_t>(bytes.size());
            record.data = data;
            record.report = &report;
            UsbRelayEventRecord event{};
            event.kind = UsbRelayEventData;
            event.request = &record;
            if (debug_ > 0)
                std::fprintf(stderr, "usbrelay: reply to tag %08X, count %zu\n", targets[i].tag,
                             bytes.size());
            targets[i].callback(&event);
        }
        return true;
    }

    void enqueue(Interface iface, std::uint32_t kind, std::uint32_t count,
                 std::vector<std::uint8_t> bytes) {
        auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            for (const auto& [unit, request] : requests_)
                if (request.read && request.iface == iface) {
                    queue_.push_back(Pending{iface, unit, kind, count, shared});
                    if (iface == Interface::Control) ++controlInFlight_;
                }
        }
        cv_.notify_all();
    }

    void dispatchLoop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            Pending pending = std::move(queue_.front());
            queue_.pop_front();
            // Still counted while its callback runs, so a reply is not delivered beside it.
            const bool control = pending.iface == Interface::Control;
            // A request deleted after its event was queued gets nothing more.
            auto it = requests_.find(pending.unit);
            if (it == requests_.end()) {
                if (control && controlInFlight_ > 0) --controlInFlight_;
                continue;
            }
            const Request request = it->second;
            lock.unlock();

            const std::uint8_t* bytes = pending.bytes->empty() ? nullptr : pending.bytes->data();
            UsbRelayReportRecord report{};
            report.data = bytes;
            UsbRelayRequestRecord record{};
            record.tag = request.tag;
            record.count = pending.count;
            record.data = pending.kind == UsbRelayEventData ? bytes : nullptr;
            record.report = pending.kind == UsbRelayEventData ? &report : nullptr;
            UsbRelayEventRecord event{};
            event.kind = pending.kind;
            event.request = &record;
            if (debug_ > 0)
                std::fprintf(stderr, "usbrelay: event kind %u to unit %u (tag %08X), count %u\n",
                             pending.kind, pending.unit, request.tag, pending.count);
            request.callback(&event);

            lock.lock();
            if (control && controlInFlight_ > 0) --controlInFlight_;
        }
    }

    void trace(const char* what, Interface iface, std::size_t size, int result) const {
        if (debug_ > 0)
            std::fprintf(stderr, "usbrelay: %s interface %d, %zu bytes -> %d\n", what,
                         static_cast<int>(iface), size, result);
    }

    std::unique_ptr<Backend> backend_;
    std::atomic<int> debug_;
    std::thread dispatcher_;

    std::mutex mutex_; // everything below
    std::condition_variable cv_;
    bool stopping_ = false;
    std::uint32_t nextUnit_ = 1;
    std::map<std::uint32_t, Request> requests_;
    std::deque<Pending> queue_;
    // Control-interface events queued or being delivered by the dispatcher.
    std::size_t controlInFlight_ = 0;
    std::array<std::vector<std::uint8_t>, kInterfaceCount> lastStatus_;
};

// The library lives from Init to End. The holder is never destroyed: the configuration tool
// never calls End and exits with the library's threads still running, and a destructor at
// exit would tear the relay down under them.
struct Holder {
    std::mutex mutex;
    std::shared_ptr<Relay> relay;
    int debug = 0;
};

Holder& holder() {
    static Holder* instance = new Holder;
    return *instance;
}

std::shared_ptr<Relay> current() {
    std::lock_guard lock(holder().mutex);
    return holder().relay;
}

void refuse(const char* call) {
    if (holder().debug > 0)
        std::fprintf(stderr, "usbrelay: %s refused: request key does not match\n", call);
}

} // namespace

} // namespace tavrix::usbrelay

using namespace tavrix::usbrelay;

USBRELAY_EXPORT int Debug(int level) {
    std::lock_guard lock(holder().mutex);
    const int previous = holder().debug;
    holder().debug = level;
    if (holder().relay) holder().relay->setDebug(level);
    return previous;
}

USBRELAY_EXPORT int Init(int /*reserved*/) {
    std::lock_guard lock(holder().mutex);
    if (holder().relay) return 1;
    const char* device = std::getenv("TAVRIX_DEVICE");
    const std::string_view choice = device ? device : "";
    std::unique_ptr<Backend> backend;
    if (choice == "virtual") {
        backend = makeVirtualBackend(holder().debug > 0);
    } else if (choice.empty() || choice == "hidapi") {
        backend = makeHidapiBackend(holder().debug > 0);
    } else {
        std::fprintf(stderr, "usbrelay: unknown TAVRIX_DEVICE '%s' (use hidapi or virtual)\n",
                     device);
        return 0;
    }
    auto relay = std::make_shared<Relay>(std::move(backend), holder().debug);
    if (!relay->start()) return 0;
    holder().relay = std::move(relay);
    return 1;
}

USBRELAY_EXPORT int End(void) {
    std::shared_ptr<Relay> relay;
    {
        std::lock_guard lock(holder().mutex);
        relay = std::move(holder().relay);
    }
    if (relay) relay->stop();
    return 1;
}

USBRELAY_EXPORT int RequestGetDeviceCount(const uint8_t descriptor[16], UsbRelayCallback callback,
                                          uint32_t tag, uint32_t key, int /*reserved*/) {
    auto relay = current();
    if (!relay || !descriptor) return 0;
    if (key != keyOf(descriptor, callback, tag)) {
        refuse("RequestGetDeviceCount");
        return 0;
    }
    auto iface = interfaceOf(descriptor);
    return iface ? relay->count(*iface) : 0;
}

USBRELAY_EXPORT int DeleteRequestFromUnitId(uint32_t unitId) {
    if (unitId == 0) return 1; // a first registration deletes "nothing" before it registers
    auto relay = current();
    return relay && relay->remove(unitId) ? 1 : 0;
}

USBRELAY_EXPORT int DeleteRequestFromHandle(UsbRelayCallback callback) {
    auto relay = current();
    return relay && callback ? relay->removeCallback(callback) : 0;
}

namespace {

int writeChecked(const char* call, const uint8_t* descriptor, UsbRelayCallback callback,
                 uint32_t tag, const uint8_t* data, int length, uint32_t key) {
    auto relay = current();
    if (!relay || !descriptor || !data || length <= 0) return 0;
    if (key != keyOf(descriptor, callback, tag, data, static_cast<std::size_t>(length))) {
        refuse(call);
        return 0;
    }
    auto iface = interfaceOf(descriptor);
    return iface ? relay->write(*iface, data, static_cast<std::size_t>(length)) : 0;
}

} // namespace

USBRELAY_EXPORT int RequestWrite(const uint8_t descriptor[16], UsbRelayCallback callback,
                                 uint32_t tag, const uint8_t* data, int length, uint32_t key,
                                 int /*reserved*/) {
    return writeChecked("RequestWrite", descriptor, callback, tag, data, length, key);
}

USBRELAY_EXPORT int RequestWriteOne(const uint8_t descriptor[16], UsbRelayCallback callback,
                                    uint32_t tag, const uint8_t* data, int length, uint32_t key,
                                    int /*reserved*/) {
    return writeChecked("RequestWriteOne", descriptor, callback, tag, data, length, key);
}

USBRELAY_EXPORT int RequestStatusWrite(const uint8_t descriptor[16], UsbRelayCallback callback,
                                       uint32_t tag, const uint8_t* data, int length, uint32_t key,
                                       uint32_t* unitId) {
    auto relay = current();
    if (!relay || !descriptor || !data || length <= 0) return 0;
    if (key != keyOf(descriptor, callback, tag, data, static_cast<std::size_t>(length))) {
        refuse("RequestStatusWrite");
        return 0;
    }
    auto iface = interfaceOf(descriptor);
    if (!iface) return 0;
    const int sent = relay->write(*iface, data, static_cast<std::size_t>(length));
    relay->rememberStatus(*iface, data, static_cast<std::size_t>(length));
    const std::uint32_t unit = relay->registerRequest(*iface, callback, tag, false);
    if (unitId) *unitId = unit;
    return sent;
}

USBRELAY_EXPORT int RequestStatusGet(const uint8_t descriptor[16], uint8_t* data, int capacity) {
    auto relay = current();
    if (!relay || !descriptor || !data || capacity <= 0) return 0;
    auto iface = interfaceOf(descriptor);
    return iface ? relay->lastStatus(*iface, data, capacity) : 0;
}

USBRELAY_EXPORT int RequestAsyncRead(const uint8_t descriptor[16], UsbRelayCallback callback,
                                     uint32_t tag, uint32_t key, uint32_t* unitId) {
    auto relay = current();
    if (!relay || !descriptor || !callback) return 0;
    if (key != keyOf(descriptor, callback, tag)) {
        refuse("RequestAsyncRead");
        return 0;
    }
    auto iface = interfaceOf(descriptor);
    if (!iface) return 0;
    const std::uint32_t unit = relay->registerRequest(*iface, callback, tag, true);
    if (unitId) *unitId = unit;
    return 1;
}

USBRELAY_EXPORT int RequestStatusSetFeature(const uint8_t* /*descriptor*/, const uint8_t* /*data*/,
                                            int /*length*/) {
    return 0;
}
