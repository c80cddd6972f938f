/*
 * Plays the part of the USB relay library inside the test process: it fills a table of C entry
 * points whose calls end at a virtual keyboard. The entry points get no object, so they find it
 * through one process-wide pointer. An accepted write is queued; a worker thread passes the frame
 * to the keyboard and hands the reply to the callbacks registered for the control interface.
 * mutex_ guards registrations, counters and logs, queueMutex_ guards the queue, and callbacks run
 * with neither held, so they may call the entry points again.
 */
#include "tests/support/InProcessDeviceLibrary.h"

#include "device/RequestKey.h"

#include <atomic>
#include <cassert>
#include <chrono>
#include <cstdio>

namespace tavrix::testsupport {

namespace {

// Set by the constructor and cleared by the destructor. Entry points that need the object return 0
// while it is null.
std::atomic<InProcessDeviceLibrary*> instance{nullptr};

constexpr std::uint16_t kVendor = 0x0C45;
constexpr std::uint16_t kProduct = 0x5004;

// Reads the low byte first: 45 0C gives 0x0C45. The caller must make sure that two bytes exist at
// the offset.
std::uint16_t field16(const std::uint8_t* d, std::size_t at) {
    return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}

std::string hex(std::span<const std::uint8_t> bytes) {
    std::string out;
    char buf[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        out += buf;
    }
    return out;
}

// Spells a tag as text from its highest byte down and skips zero bytes: 0x4B424400 gives "KBD".
std::string tagName(std::uint32_t tag) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((tag >> shift) & 0xFF);
        if (c) out += c;
    }
    return out;
}

} // namespace

InProcessDeviceLibrary::InProcessDeviceLibrary() {
    InProcessDeviceLibrary* expected = nullptr;
    // Claims the pointer only while it is null, so a second object alive at the same time trips
    // the assert instead of taking over the calls of the first.
    const bool first = instance.compare_exchange_strong(expected, this);
    assert(first && "only one in-process device library may exist at a time");
    (void)first;

    table_.Debug = &cDebug;
    table_.Init = &cInit;
    table_.End = &cEnd;
    table_.RequestGetDeviceCount = &cGetDeviceCount;
    table_.DeleteRequestFromUnitId = &cDeleteFromUnitId;
    table_.DeleteRequestFromHandle = &cDeleteFromHandle;
    table_.RequestWrite = &cWrite;
    table_.RequestWriteOne = &cWriteOne;
    table_.RequestStatusWrite = &cStatusWrite;
    table_.RequestStatusGet = &cStatusGet;
    table_.RequestAsyncRead = &cAsyncRead;
    table_.RequestStatusSetFeature = &cSetFeature;

    // Both sinks only queue a job, so callbacks run on the worker thread and not inside the
    // keyboard call that raised the event.
    keyboard_.setPresenceSink(
        [this](bool plugged) { enqueue([this, plugged] { deliverPresence(plugged ? 1 : 0); }); });
    keyboard_.setEventSink([this](std::uint16_t code) {
        enqueue([this, code] {
            const std::uint8_t report[2] = {static_cast<std::uint8_t>(code),
                                            static_cast<std::uint8_t>(code >> 8)};
            deliverData(Interface::Consumer, report);
        });
    });
    // Started last, when the table and the sinks are in place.
    thread_ = std::thread([this] { run(); });
}

// The order matters. The sinks go first so that the keyboard queues no further jobs for this
// object. The worker is joined before the pointer is cleared, since a job still running may call
// an entry point from its callback. Jobs not yet started are dropped, because run() tests
// stopping_ before it takes one.
InProcessDeviceLibrary::~InProcessDeviceLibrary() {
    keyboard_.setPresenceSink({});
    keyboard_.setEventSink({});
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    queueChanged_.notify_all();
    thread_.join();
    instance.store(nullptr);
}

void InProcessDeviceLibrary::enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(std::move(job));
    }
    // The worker and waitIdle() wait on the same condition, so waking just one thread could reach
    // the wrong one.
    queueChanged_.notify_all();
}

// Holds the queue lock except while a job runs, so that a job can queue further jobs. busy_ is set
// before the lock is released; otherwise waitIdle() could find the queue empty and return while
// the job is still at work.
void InProcessDeviceLibrary::run() {
    std::unique_lock lock(queueMutex_);
    for (;;) {
        queueChanged_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        auto job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        queueChanged_.notify_all();
    }
}

// Not for use inside a callback: busy_ stays true until the job that made the callback returns, so
// the worker would wait for itself.
void InProcessDeviceLibrary::waitIdle() {
    std::unique_lock lock(queueMutex_);
    queueChanged_.wait(lock, [this] { return stopping_ || (queue_.empty() && !busy_); });
}

// Copies the matching registrations under the lock and calls them after releasing it, because a
// callback may register or delete and needs the same lock. A registration deleted in between can
// thus still get this one call. The records live on the stack, so what the event points to is
// valid only during the callback.
void InProcessDeviceLibrary::deliverData(Interface target, std::span<const std::uint8_t> data) {
    std::vector<std::pair<Registration, std::uint32_t>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [unit, reg] : registrations_)
            if (reg.interface == target && reg.callback) targets.emplace_back(reg, unit);
    }
    for (const auto& [reg, unit] : targets) {
        UsbRelayReportRecord report{};
        report.data = data.data();
        UsbRelayRequestRecord request{};
        request.tag = reg.tag;
        request.count = static_cast<std::uint32_t>(data.size());
        request.data = data.data();
        request.report = &report;
        UsbRelayEventRecord event{};
        event.kind = UsbRelayEventData;
        event.request = &request;
        reg.callback(&event);
    }
}

// The count is 1 for plugged in and 0 for unplugged. Registrations for the LED interface are
// passed over.
void InProcessDeviceLibrary::deliverPresence(int count) {
    std::vector<Registration> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [unit, reg] : registrations_)
            if (reg.interface != Interface::Led && reg.callback) targets.push_back(reg);
    }
    for (const auto& reg : targets) {
        UsbRelayRequestRecord request{};
        request.tag = reg.tag;
        request.count = static_cast<std::uint32_t>(count);
        UsbRelayEventRecord event{};
        event.kind = UsbRelayEventPresence;
        event.request = &request;
        reg.callback(&event);
    }
}

void InProcessDeviceLibrary::deliverUnsolicited(std::span<const std::uint8_t> data) {
    // The worker runs later, when the caller's bytes may be gone, so the job keeps its own copy.
    std::vector<std::uint8_t> copy(data.begin(), data.end());
    enqueue([this, copy] { deliverData(Interface::Control, copy); });
}

void InProcessDeviceLibrary::setExtraReplyBytes(std::size_t extra) {
    std::lock_guard lock(mutex_);
    extraReplyBytes_ = extra;
}

void InProcessDeviceLibrary::setInitResult(int result) {
    std::lock_guard lock(mutex_);
    initResult_ = result;
}

int InProcessDeviceLibrary::initResult() const {
    std::lock_guard lock(mutex_);
    return initResult_;
}

int InProcessDeviceLibrary::writeCalls() const {
    std::lock_guard lock(mutex_);
    return writeCalls_;
}

int InProcessDeviceLibrary::keyRefusals() const {
    std::lock_guard lock(mutex_);
    return keyRefusals_;
}

std::vector<std::string> InProcessDeviceLibrary::callLog() const {
    std::lock_guard lock(mutex_);
    return callLog_;
}

void InProcessDeviceLibrary::clearCallLog() {
    std::lock_guard lock(mutex_);
    callLog_.clear();
}

std::vector<std::uint32_t> InProcessDeviceLibrary::liveUnitIds() const {
    std::lock_guard lock(mutex_);
    std::vector<std::uint32_t> ids;
    for (const auto& entry : registrations_)
        ids.push_back(entry.first);
    return ids;
}

void InProcessDeviceLibrary::log(std::string entry) {
    std::lock_guard lock(mutex_);
    callLog_.push_back(std::move(entry));
}

// Reads vendor, product, usage page and usage from offsets 4, 6, 8 and 10 of the descriptor. A
// null descriptor or an unknown combination gives None, which the callers treat as a refusal.
InProcessDeviceLibrary::Interface InProcessDeviceLibrary::interfaceOf(const std::uint8_t* d) {
    if (!d || field16(d, 4) != kVendor || field16(d, 6) != kProduct) return Interface::None;
    const std::uint16_t page = field16(d, 8);
    const std::uint16_t usage = field16(d, 10);
    if (page == 0xFF1C && usage == 0x92) return Interface::Control;
    if (page == 0x0C && usage == 0x01) return Interface::Consumer;
    if (page == 0x08 && usage == 0x89) return Interface::Led;
    return Interface::None;
}

// Works out the key again from the 16 descriptor bytes, the low 32 bits of the callback address,
// the tag and the payload, and compares it with the one passed in. Calls without a payload pass an
// empty span.
bool InProcessDeviceLibrary::keyValid(const std::uint8_t* descriptor, UsbRelayCallback callback,
                                      std::uint32_t tag, std::span<const std::uint8_t> data,
                                      std::uint32_t key) {
    if (!descriptor) return false;
    const auto word = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(callback));
    return requestKeyOfCall(std::span<const std::uint8_t, 16>(descriptor, 16), word, tag, data) ==
           key;
}

int InProcessDeviceLibrary::cDebug(int) {
    return 1;
}

int InProcessDeviceLibrary::cInit(int) {
    InProcessDeviceLibrary* self = instance.load();
    return self ? self->initResult() : 0;
}

int InProcessDeviceLibrary::cEnd() {
    return 1;
}

int InProcessDeviceLibrary::cGetDeviceCount(const std::uint8_t* descriptor,
                                            UsbRelayCallback callback, std::uint32_t tag,
                                            std::uint32_t key, int) {
    InProcessDeviceLibrary* self = instance.load();
    if (!self) return 0;
    self->log("RequestGetDeviceCount");
    // A result of 0 can mean a wrong key, an unknown interface or an unplugged keyboard; only the
    // first raises the refusal count.
    if (!keyValid(descriptor, callback, tag, {}, key)) {
        std::lock_guard lock(self->mutex_);
        ++self->keyRefusals_;
        return 0;
    }
    if (interfaceOf(descriptor) == Interface::None) return 0;
    return self->keyboard_.plugged() ? 1 : 0;
}

int InProcessDeviceLibrary::cDeleteFromUnitId(std::uint32_t unitId) {
    InProcessDeviceLibrary* self = instance.load();
    if (!self) return 0;
    self->log("DeleteRequestFromUnitId(" + std::to_string(unitId) + ")");
    std::lock_guard lock(self->mutex_);
    // Erasing an unknown id does nothing, and the call still returns 1.
    self->registrations_.erase(unitId);
    return 1;
}

int InProcessDeviceLibrary::cDeleteFromHandle(UsbRelayCallback callback) {
    InProcessDeviceLibrary* self = instance.load();
    if (!self) return 0;
    std::lock_guard lock(self->mutex_);
    // Removes all registrations that share this callback, whatever their interface or tag.
    std::erase_if(self->registrations_,
                  [callback](const auto& entry) { return entry.second.callback == callback; });
    return 1;
}

int InProcessDeviceLibrary::cWrite(const std::uint8_t* descriptor, UsbRelayCallback callback,
                                   std::uint32_t tag, const std::uint8_t* data, int length,
                                   std::uint32_t key, int) {
    return send("RequestWrite", descriptor, callback, tag, data, length, key);
}

int InProcessDeviceLibrary::cWriteOne(const std::uint8_t* descriptor, UsbRelayCallback callback,
                                      std::uint32_t tag, const std::uint8_t* data, int length,
                                      std::uint32_t key, int) {
    return send("RequestWriteOne", descriptor, callback, tag, data, length, key);
}

// Returns the length as soon as the frame is queued, before the keyboard has seen it; a reply
// arrives later through the callbacks.
int InProcessDeviceLibrary::send(const char* name, const std::uint8_t* descriptor,
                                 UsbRelayCallback callback, std::uint32_t tag,
                                 const std::uint8_t* data, int length, std::uint32_t key) {
    InProcessDeviceLibrary* self = instance.load();
    if (!self || !data || length <= 0) return 0;
    const std::span<const std::uint8_t> bytes(data, static_cast<std::size_t>(length));
    // Logs just the command byte at index 3, as in "RequestWrite(08)"; a payload of three bytes or
    // fewer leaves the brackets empty.
    self->log(std::string(name) + "(" + hex(length > 3 ? bytes.subspan(3, 1) : bytes.first(0)) +
              ")");
    if (!keyValid(descriptor, callback, tag, bytes, key)) {
        std::lock_guard lock(self->mutex_);
        ++self->keyRefusals_;
        return 0;
    }
    if (interfaceOf(descriptor) != Interface::Control) return 0;
    {
        std::lock_guard lock(self->mutex_);
        // Counted after the key and interface checks but before the plug check, so a write to an
        // unplugged keyboard still counts.
        ++self->writeCalls_;
    }
    if (!self->keyboard_.plugged() || self->keyboard_.refuseNextSend()) return 0;

    VirtualKeyboard::Frame frame{};
    // Shorter data is filled up with zeros and longer data is cut to the frame size. The job
    // captures the frame by value, since the data belongs to the caller.
    std::copy_n(bytes.begin(), std::min(bytes.size(), frame.size()), frame.begin());
    self->enqueue([self, frame] {
        const std::uint32_t latency = self->keyboard_.latencyMicroseconds();
        // Sleeps on the worker thread, so the latency also holds back the jobs queued behind this
        // one.
        if (latency) std::this_thread::sleep_for(std::chrono::microseconds(latency));
        const auto reply = self->keyboard_.handleFrame(frame);
        if (!reply) return;
        std::vector<std::uint8_t> delivered(reply->begin(), reply->end());
        {
            // The extra length is read when the reply is made, not when the write was accepted.
            // The lock ends with this block because deliverData() takes it again.
            std::lock_guard lock(self->mutex_);
            delivered.resize(delivered.size() + self->extraReplyBytes_, 0xA5);
        }
        self->deliverData(Interface::Control, delivered);
    });
    return length;
}

// Besides storing the status, this registers the callback under a new unit id, even while the
// keyboard is unplugged. The callback may be null here, which the delivery functions filter out.
int InProcessDeviceLibrary::cStatusWrite(const std::uint8_t* descriptor, UsbRelayCallback callback,
                                         std::uint32_t tag, const std::uint8_t* data, int length,
                                         std::uint32_t key, std::uint32_t* unitId) {
    InProcessDeviceLibrary* self = instance.load();
    if (!self || !data || length <= 0) return 0;
    const std::span<const std::uint8_t> bytes(data, static_cast<std::size_t>(length));
    self->log("RequestStatusWrite(" + hex(bytes) + ")");
    if (!keyValid(descriptor, callback, tag, bytes, key)) {
        std::lock_guard lock(self->mutex_);
        ++self->keyRefusals_;
        return 0;
    }
    const Interface target = interfaceOf(descriptor);
    if (target == Interface::None) return 0;
    {
        std::lock_guard lock(self->mutex_);
        const std::uint32_t unit = self->nextUnitId_++;
        self->registrations_[unit] = {target, callback, tag};
        self->lastStatus_.assign(bytes.begin(), bytes.end());
        if (unitId) *unitId = unit;
    }
    if (target == Interface::Led && self->keyboard_.plugged()) self->keyboard_.setBankStatus(bytes);
    return 1;
}

int InProcessDeviceLibrary::cStatusGet(const std::uint8_t*, std::uint8_t* data, int capacity) {
    InProcessDeviceLibrary* self = instance.load();
    if (!self || !data || capacity <= 0) return 0;
    std::lock_guard lock(self->mutex_);
    // Copies no more than the caller has room for. Before the first status write the stored status
    // is empty and the result is 0.
    const std::size_t n = std::min(self->lastStatus_.size(), static_cast<std::size_t>(capacity));
    std::copy_n(self->lastStatus_.begin(), n, data);
    return static_cast<int>(n);
}

int InProcessDeviceLibrary::cAsyncRead(const std::uint8_t* descriptor, UsbRelayCallback callback,
                                       std::uint32_t tag, std::uint32_t key,
                                       std::uint32_t* unitId) {
    InProcessDeviceLibrary* self = instance.load();
    if (!self) return 0;
    self->log("RequestAsyncRead(" + tagName(tag) + ")");
    if (!keyValid(descriptor, callback, tag, {}, key)) {
        std::lock_guard lock(self->mutex_);
        ++self->keyRefusals_;
        return 0;
    }
    const Interface target = interfaceOf(descriptor);
    if (target == Interface::None || !callback) return 0;
    std::lock_guard lock(self->mutex_);
    const std::uint32_t unit = self->nextUnitId_++;
    self->registrations_[unit] = {target, callback, tag};
    // Written while the lock is held, and delivery needs that lock to find the registration, so
    // the caller has its id before the first callback for it.
    if (unitId) *unitId = unit;
    return 1;
}

int InProcessDeviceLibrary::cSetFeature(const std::uint8_t*, const std::uint8_t*, int) {
    return 0;
}

} // namespace tavrix::testsupport
