// The hidapi back-end's own logic, over a scripted HID layer: which interface is which, the
// presence poll, the udev watcher over a scripted monitor, the readers, writes that fail when
// the keyboard is pulled, and the hint when the keyboard is there but may not be opened.
#include "usbrelay/Backend.h"
#include "usbrelay/HidLayer.h"
#include "usbrelay/HotplugMonitor.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <utility>
#include <set>

namespace {

using namespace std::chrono_literals;
using namespace tavrix::usbrelay;

// The two numbers after each path are the usage page and the usage, which are what the back-end
// tells the interfaces apart by.
const HidInterfaceInfo kControlNode{"/dev/hidraw3", 0xFF1C, 0x92};
const HidInterfaceInfo kConsumerNode{"/dev/hidraw2", 0x0C, 0x01};
const HidInterfaceInfo kLedNode{"/dev/hidraw1", 0x08, 0x89};
const HidInterfaceInfo kKeyboardNode{"/dev/hidraw0", 0x01, 0x06}; // the boot keyboard

// An open node: its path, and an eventfd that is readable while a report waits on it or the
// node is gone, as a hidraw descriptor is.
struct FakeHandle {
    std::string path;
    // Non-blocking, so that clear() on an eventfd that holds nothing returns at once. A blocking
    // read there would hang while FakeLayer::read holds the keyboard's mutex.
    int event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~FakeHandle() { ::close(event); }
    void signal() const {
        const std::uint64_t one = 1;
        // Each write adds 1 to the eventfd's counter, and a single read takes the whole sum. Three
        // signals therefore need only one clear().
        EXPECT_EQ(::write(event, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    }
    void clear() const {
        std::uint64_t count;
        // The result is ignored because a failed read just means the counter was already zero.
        [[maybe_unused]] const ssize_t n = ::read(event, &count, sizeof count);
    }
};

// Shared by the test and the layer the back-end owns.
struct FakeKeyboard {
    // Guards the node list, queues and counters, which the test and the back-end's threads both
    // touch. Tests that look at the fields directly take it first.
    std::mutex mutex;
    std::condition_variable changed;
    bool initOk = true;
    std::vector<HidInterfaceInfo> nodes;
    std::set<std::string> locked; // nodes this user may not open
    std::map<std::string, std::deque<std::vector<std::uint8_t>>> pending; // reports to read
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> written;
    // Not owned here: open() creates a handle and close() deletes it. The set only lets unplug()
    // and push() reach the handles to wake their readers.
    std::set<FakeHandle*> handles; // open ones
    int opens = 0;
    int enumerations = 0;
    int reads = 0;
    int longestReadWaitMs = 0;

    // The caller must already hold the mutex. It cannot be locked here, since the callers have it
    // and std::mutex may not be locked twice by one thread.
    bool present(const std::string& path) {
        for (const auto& node : nodes)
            if (node.path == path) return true;
        return false;
    }
    // Wakes nobody. The back-end has to notice the new nodes through its poll or through a monitor
    // event.
    void plug() {
        std::lock_guard lock(mutex);
        nodes = {kKeyboardNode, kLedNode, kConsumerNode, kControlNode};
    }
    // Signals every open handle, so a reader asleep on its descriptor wakes, calls read() and gets
    // -1. Waiters on changed are not notified here; the tests do that themselves where needed.
    void unplug() {
        std::lock_guard lock(mutex);
        nodes.clear();
        for (FakeHandle* handle : handles) handle->signal();
    }
    void push(const std::string& path, std::vector<std::uint8_t> report) {
        std::lock_guard lock(mutex);
        // The report is queued even when no handle is open on the path, and open() then signals
        // the new handle.
        pending[path].push_back(std::move(report));
        for (FakeHandle* handle : handles)
            if (handle->path == path) handle->signal();
    }
};

class FakeLayer final : public HidLayer {
public:
    explicit FakeLayer(std::shared_ptr<FakeKeyboard> keyboard) : kb_(std::move(keyboard)) {}
    bool init() override { return kb_->initOk; }
    void exit() override {}
    std::vector<HidInterfaceInfo> enumerate(std::uint16_t vendor, std::uint16_t product) override {
        // Checked on each lookup: the back-end must ask for the keyboard's own vendor and product.
        EXPECT_EQ(vendor, 0x0C45);
        EXPECT_EQ(product, 0x5004);
        std::lock_guard lock(kb_->mutex);
        ++kb_->enumerations;
        // Locked nodes are listed too, so a keyboard that may not be opened still counts as
        // present.
        return kb_->nodes;
    }
    Handle open(const std::string& path) override {
        std::lock_guard lock(kb_->mutex);
        // An absent node and a locked one fail alike here. accessible() is what tells the two
        // apart.
        if (!kb_->present(path) || kb_->locked.count(path)) return nullptr;
        ++kb_->opens;
        auto* handle = new FakeHandle{path};
        kb_->handles.insert(handle);
        // Reports queued before the reader came are there to read.
        if (!kb_->pending[path].empty()) handle->signal();
        return handle;
    }
    bool accessible(const std::string& path) override {
        std::lock_guard lock(kb_->mutex);
        return !kb_->locked.count(path);
    }
    int write(Handle handle, const std::uint8_t* data, std::size_t size) override {
        std::lock_guard lock(kb_->mutex);
        const std::string& path = static_cast<FakeHandle*>(handle)->path;
        // The handle outlives the node, as a real descriptor does after a pull, so presence is
        // checked again on every write.
        if (!kb_->present(path)) return -1;
        kb_->written.push_back({path, std::vector<std::uint8_t>(data, data + size)});
        return static_cast<int>(size);
    }
    int read(Handle handle, std::uint8_t* data, std::size_t size, int timeoutMs) override {
        std::unique_lock lock(kb_->mutex);
        ++kb_->reads;
        kb_->longestReadWaitMs = std::max(kb_->longestReadWaitMs, timeoutMs);
        const auto* node = static_cast<FakeHandle*>(handle);
        // Gives up the mutex while it waits, so push() and unplug() can get in. With a timeout of
        // 0 the condition is simply checked once.
        kb_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            return !kb_->present(node->path) || !kb_->pending[node->path].empty();
        });
        // Comes before the queue is looked at, so reports still queued on a node that has gone are
        // not delivered.
        if (!kb_->present(node->path)) return -1;
        auto& queue = kb_->pending[node->path];
        if (queue.empty()) {
            // With nothing queued, the descriptor must stop being readable, or a reader polling it
            // would spin.
            node->clear();
            return 0;
        }
        const std::vector<std::uint8_t> report = queue.front();
        queue.pop_front();
        // Cleared only when the last report is taken. With two reports queued, the first read
        // leaves the descriptor readable and the reader comes back for the second.
        if (queue.empty()) node->clear();
        // A report longer than the buffer is cut; a 4-byte report read into a 64-byte buffer
        // returns 4.
        const std::size_t n = std::min(size, report.size());
        std::copy_n(report.begin(), n, data);
        return static_cast<int>(n);
    }
    int descriptor(Handle handle) override { return static_cast<FakeHandle*>(handle)->event; }
    void close(Handle handle) override {
        auto* node = static_cast<FakeHandle*>(handle);
        {
            // Once the handle is out of the set under the lock, unplug() and push() can no longer
            // signal it, so it can be deleted after the lock is released.
            std::lock_guard lock(kb_->mutex);
            kb_->handles.erase(node);
        }
        delete node;
    }

private:
    std::shared_ptr<FakeKeyboard> kb_;
};

// What the back-end has told the sink, in order of arrival. The callbacks write it and the test
// thread reads it, so both sides take the mutex.
struct Recorded {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<Interface, std::uint32_t>> presence;
    std::vector<std::pair<Interface, std::vector<std::uint8_t>>> reports;
};

// Copies each back-end event into Recorded and wakes waitFor(). It holds only a reference, so the
// Recorded must outlive it.
class Sink final : public BackendEvents {
public:
    explicit Sink(Recorded& r) : r_(r) {}
    void presenceChanged(Interface iface, std::uint32_t count) override {
        std::lock_guard lock(r_.mutex);
        r_.presence.push_back({iface, count});
        r_.changed.notify_all();
    }
    void reportArrived(Interface iface, std::vector<std::uint8_t> bytes) override {
        std::lock_guard lock(r_.mutex);
        r_.reports.push_back({iface, std::move(bytes)});
        r_.changed.notify_all();
    }

private:
    Recorded& r_;
};

class HidapiBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The keyboard is in before the start, so the tests begin with all four nodes present.
        keyboard_->plug();
        backend_ = makeHidapiBackend(false, std::make_unique<FakeLayer>(keyboard_), 5ms);
        ASSERT_TRUE(backend_->start(sink_));
    }
    // Stops the back-end while the sink and the recorded events it reports into still exist.
    void TearDown() override { backend_->stop(); }

    // Waits (bounded) until `done` holds for the recorded events.
    template <typename Done> bool waitFor(Done done) {
        // `done` runs with this mutex held, so it must not lock it again. After 5 seconds without
        // success the result is false and the test fails instead of hanging.
        std::unique_lock lock(recorded_.mutex);
        return recorded_.changed.wait_for(lock, 5s, [&] { return done(recorded_); });
    }
    void pushReport(const std::string& path, std::vector<std::uint8_t> report) {
        keyboard_->push(path, std::move(report));
        // push() signals only the descriptors; this wakes a read() that is waiting out its timeout
        // on the condition variable.
        keyboard_->changed.notify_all();
    }

    std::shared_ptr<FakeKeyboard> keyboard_ = std::make_shared<FakeKeyboard>();
    Recorded recorded_;
    Sink sink_{recorded_};
    // Declared last and so destroyed first, before the sink it was started with.
    std::unique_ptr<Backend> backend_;
};

TEST_F(HidapiBackendTest, InterfacesAreToldApartByUsagePageAndUsage) {
    EXPECT_EQ(backend_->count(Interface::Control), 1);
    EXPECT_EQ(backend_->count(Interface::Consumer), 1);
    EXPECT_EQ(backend_->count(Interface::Led), 1);
    // The remaining 60 bytes are zero; a whole 64-byte frame is written.
    const std::uint8_t frame[64] = {0x04, 0x01, 0x00, 0x01};
    const std::uint8_t status[2] = {0x05, 0x03};
    EXPECT_EQ(backend_->write(Interface::Control, frame, 64), 64);
    EXPECT_EQ(backend_->write(Interface::Led, status, 2), 2);
    // Taken only after the writes, because FakeLayer::write locks the same mutex and would block
    // for good if the test held it.
    std::lock_guard lock(keyboard_->mutex);
    ASSERT_EQ(keyboard_->written.size(), 2u);
    EXPECT_EQ(keyboard_->written[0].first, kControlNode.path);
    EXPECT_EQ(keyboard_->written[1].first, kLedNode.path);
    EXPECT_EQ(keyboard_->written[1].second, (std::vector<std::uint8_t>{0x05, 0x03}));
}

TEST_F(HidapiBackendTest, PresenceChangesReachWatchedInterfacesOnly) {
    backend_->watch({true, false, false});
    // Let the poll see the keyboard once, so the change below is a change.
    pushReport(kControlNode.path, {0x04, 0x00});
    ASSERT_TRUE(waitFor([](Recorded& r) { return !r.reports.empty(); }));

    keyboard_->unplug();
    keyboard_->changed.notify_all();
    ASSERT_TRUE(waitFor([](Recorded& r) { return !r.presence.empty(); }));
    EXPECT_EQ(backend_->count(Interface::Control), 0);
    keyboard_->plug();
    ASSERT_TRUE(waitFor([](Recorded& r) { return r.presence.size() >= 2; }));
    std::lock_guard lock(recorded_.mutex);
    // All four nodes went and came back, but only Control is watched, so exactly one change for
    // the unplug and one for the plug may be recorded.
    ASSERT_EQ(recorded_.presence.size(), 2u);
    EXPECT_EQ(recorded_.presence[0], std::make_pair(Interface::Control, 0u));
    EXPECT_EQ(recorded_.presence[1], std::make_pair(Interface::Control, 1u));
}

TEST_F(HidapiBackendTest, ReportsArriveFromTheWatchedInterfacesReaders) {
    backend_->watch({true, true, false});
    pushReport(kConsumerNode.path, {0x01, 0x04});
    pushReport(kControlNode.path, {0x04, 0x2F, 0x00, 0x03});
    ASSERT_TRUE(waitFor([](Recorded& r) { return r.reports.size() >= 2; }));
    std::lock_guard lock(recorded_.mutex);
    // Keyed by interface because the two reports come from different nodes and their order of
    // arrival is not fixed.
    std::map<Interface, std::vector<std::uint8_t>> byInterface(recorded_.reports.begin(),
                                                               recorded_.reports.end());
    EXPECT_EQ(byInterface[Interface::Consumer], (std::vector<std::uint8_t>{0x01, 0x04}));
    EXPECT_EQ(byInterface[Interface::Control], (std::vector<std::uint8_t>{0x04, 0x2F, 0x00, 0x03}));
}

TEST_F(HidapiBackendTest, AWriteAfterTheKeyboardWasPulledFailsAndTheNextPlugIsReopened) {
    const std::uint8_t frame[64] = {0x04};
    ASSERT_EQ(backend_->write(Interface::Control, frame, 64), 64);
    keyboard_->unplug();
    // The layer's -1 reaches the caller as 0 bytes written, and a second attempt with the keyboard
    // still out gives the same.
    EXPECT_EQ(backend_->write(Interface::Control, frame, 64), 0);
    EXPECT_EQ(backend_->write(Interface::Control, frame, 64), 0);
    keyboard_->plug();
    EXPECT_EQ(backend_->write(Interface::Control, frame, 64), 64);
    std::lock_guard lock(keyboard_->mutex);
    // One open for the first write and one after the new plug. The failed writes in between add
    // none, since FakeLayer::open counts only successes, and only the two good frames are in
    // written.
    EXPECT_EQ(keyboard_->opens, 2);
    EXPECT_EQ(keyboard_->written.size(), 2u);
}

TEST_F(HidapiBackendTest, AKeyboardThatMayNotBeOpenedIsCountedAndExplainedOnce) {
    {
        std::lock_guard lock(keyboard_->mutex);
        // Locking affects later opens only, so it has to happen before the first write opens the
        // node.
        keyboard_->locked.insert(kControlNode.path);
    }
    const std::uint8_t frame[64] = {0x04};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(backend_->count(Interface::Control), 1) << "it is there, so it is not 'no keyboard'";
    EXPECT_EQ(backend_->write(Interface::Control, frame, 64), 0);
    EXPECT_EQ(backend_->write(Interface::Control, frame, 64), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    const auto first = said.find("has no access to");
    ASSERT_NE(first, std::string::npos) << said;
    // Both writes fail for the same reason, but the hint may appear only once, so a search after
    // the first match must find nothing.
    EXPECT_EQ(said.find("has no access to", first + 1), std::string::npos) << "said once";
    EXPECT_NE(said.find("70-tavrix.rules"), std::string::npos) << said;
    EXPECT_NE(said.find(kControlNode.path), std::string::npos);
}

// A scripted udev: the test queues events and makes the descriptor readable once per batch, so
// a burst reaches the back-end as one read.
struct ScriptedUdev {
    std::mutex mutex;
    std::vector<HotplugEvent> queued;
    // Read end first, write end second. Non-blocking, so the drain loop in receive() ends when the
    // pipe is empty.
    int pipe[2] = {-1, -1};

    ScriptedUdev() {
        if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) ADD_FAILURE() << "pipe2";
    }
    ~ScriptedUdev() {
        ::close(pipe[0]);
        ::close(pipe[1]);
    }
    void send(std::vector<HotplugEvent> events) {
        {
            std::lock_guard lock(mutex);
            // The events go in before the byte is written, so a back-end woken by that byte finds
            // the whole batch.
            queued.insert(queued.end(), events.begin(), events.end());
        }
        const char byte = 1;
        EXPECT_EQ(::write(pipe[1], &byte, 1), 1);
    }
};

class ScriptedMonitor final : public HotplugMonitor {
public:
    explicit ScriptedMonitor(std::shared_ptr<ScriptedUdev> udev) : udev_(std::move(udev)) {}
    int descriptor() const override { return udev_->pipe[0]; }
    std::vector<HotplugEvent> receive() override {
        char drain[16];
        // The pipe is drained before the queue is taken. If send() runs in between, its byte stays
        // in the pipe and causes another wake-up, at worst with an empty batch. The other way
        // round, the byte could be swallowed while its events stayed queued with nothing left to
        // announce them.
        while (::read(udev_->pipe[0], drain, sizeof drain) > 0) {
        }
        std::lock_guard lock(udev_->mutex);
        // Hands over the whole batch and leaves an empty queue behind, so no event is delivered
        // twice.
        return std::exchange(udev_->queued, {});
    }

private:
    std::shared_ptr<ScriptedUdev> udev_;
};

using Action = HotplugEvent::Action;

// What udev says when the keyboard's four hidraw nodes come or go.
std::vector<HotplugEvent> keyboardEvents(Action action) {
    // One plug or unplug is four events, one for each node, with Control last. The tests expect a
    // single Control change from them.
    std::vector<HotplugEvent> events;
    for (const auto* node : {&kKeyboardNode, &kLedNode, &kConsumerNode, &kControlNode})
        events.push_back({action, node->path, 0x0C45, 0x5004});
    return events;
}

// Runs the back-end with a scripted monitor in place of the quick poll. SetUp() replaces the base
// version without calling it, because that one would start a back-end with no monitor; TearDown()
// is inherited.
class HidapiHotplugTest : public HidapiBackendTest {
protected:
    void SetUp() override {
        keyboard_->plug();
        // An hour between polls: a presence change seen here came from the monitor.
        backend_ = makeHidapiBackend(false, std::make_unique<FakeLayer>(keyboard_),
                                     std::make_unique<ScriptedMonitor>(udev_), 1h);
        ASSERT_TRUE(backend_->start(sink_));
        backend_->watch({true, false, false});
        // A report read means the back-end has looked at the keyboard and runs its reader.
        pushReport(kControlNode.path, {0x04, 0x00});
        ASSERT_TRUE(waitFor([](Recorded& r) { return !r.reports.empty(); }));
    }
    // Changes only the HID layer. The matching udev events are sent separately, so a test can let
    // the two disagree.
    void unplug() {
        keyboard_->unplug();
        keyboard_->changed.notify_all();
    }
    std::vector<std::pair<Interface, std::uint32_t>> presence() {
        // Returns a copy, so the comparison in the test runs without holding up the sink.
        std::lock_guard lock(recorded_.mutex);
        return recorded_.presence;
    }

    std::shared_ptr<ScriptedUdev> udev_ = std::make_shared<ScriptedUdev>();
};

TEST_F(HidapiHotplugTest, UnplugAndPlugReachThePresenceSinkFromTheMonitor) {
    unplug();
    udev_->send(keyboardEvents(Action::Remove));
    ASSERT_TRUE(waitFor([](Recorded& r) { return r.presence.size() >= 1; }));
    // The nodes return before the Add events go out, so a lookup made on those events finds them.
    keyboard_->plug();
    udev_->send(keyboardEvents(Action::Add));
    ASSERT_TRUE(waitFor([](Recorded& r) { return r.presence.size() >= 2; }));
    EXPECT_EQ(presence(), (std::vector<std::pair<Interface, std::uint32_t>>{
                              {Interface::Control, 0u}, {Interface::Control, 1u}}));
    // The reader comes back with the keyboard.
    pushReport(kControlNode.path, {0x04, 0x01});
    // One report was already recorded in SetUp(), so the second one proves that Control is being
    // read again after the plug.
    EXPECT_TRUE(waitFor([](Recorded& r) { return r.reports.size() >= 2; }));
}

TEST_F(HidapiHotplugTest, EventsOfOtherDevicesAndOtherActionsAreIgnored) {
    // The nodes stay in the scripted HID layer throughout, so the reader never restarts and
    // any enumeration below comes from the events alone.
    udev_->send(keyboardEvents(Action::Remove));
    // The HID layer still lists every node, so this change can only stem from the Remove events.
    ASSERT_TRUE(waitFor([](Recorded& r) { return !r.presence.empty(); }));
    int enumerationsBefore;
    {
        // The lock is released before more events are sent, because enumerate() needs it to answer
        // the back-end.
        std::lock_guard lock(keyboard_->mutex);
        enumerationsBefore = keyboard_->enumerations;
    }
    // Another device whose node has the keyboard's name, a change on the keyboard's node, an
    // event without a node: taken for plugs, each would bring the keyboard back.
    udev_->send({{Action::Add, kControlNode.path, 0x046D, 0xC52B},
                 {Action::Remove, kControlNode.path, 0x046D, 0xC52B},
                 {Action::Other, kControlNode.path, 0x0C45, 0x5004},
                 {Action::Add, "", 0x0C45, 0x5004}});
    // Then the real plug: the only change after the unplug.
    udev_->send(keyboardEvents(Action::Add));
    ASSERT_TRUE(waitFor([](Recorded& r) { return r.presence.size() >= 2; }));
    EXPECT_EQ(presence(), (std::vector<std::pair<Interface, std::uint32_t>>{
                              {Interface::Control, 0u}, {Interface::Control, 1u}}));
    std::lock_guard lock(keyboard_->mutex);
    // Each of the four Add events for the keyboard costs one enumeration. The Remove events and
    // the four ignored ones cost none, so any extra lookup shows up in this count.
    EXPECT_EQ(keyboard_->enumerations, enumerationsBefore + 4)
        << "only the plug's four added nodes are looked up";
}

TEST_F(HidapiHotplugTest, ABurstGivesOnePresenceChangePerPlugInOrder) {
    // Four plugs and unplugs read in one go, the keyboard back at the end.
    std::vector<HotplugEvent> burst;
    // Four rounds of four nodes make 16 events in one batch. The HID layer lists the keyboard all
    // the time, so comparing only the state at the end would show no change; the back-end has to
    // follow the events one after another.
    for (Action action : {Action::Remove, Action::Add, Action::Remove, Action::Add}) {
        const auto events = keyboardEvents(action);
        burst.insert(burst.end(), events.begin(), events.end());
    }
    udev_->send(burst);
    ASSERT_TRUE(waitFor([](Recorded& r) { return r.presence.size() >= 4; }));
    EXPECT_EQ(presence(), (std::vector<std::pair<Interface, std::uint32_t>>{
                              {Interface::Control, 0u},
                              {Interface::Control, 1u},
                              {Interface::Control, 0u},
                              {Interface::Control, 1u}}));
}

TEST_F(HidapiHotplugTest, ReadersSleepOnTheNodeAndReadOnlyWhatHasCome) {
    // Reports one at a time and several together: each is read once, and no read is made, or
    // waits, for a report that is not there (a reader that woke on a timer to look would).
    backend_->watch({true, true, false});
    pushReport(kConsumerNode.path, {0x01, 0x04});
    // Two reports: the one from SetUp() and this one from Consumer. Waiting here keeps it apart
    // from the burst that follows.
    ASSERT_TRUE(waitFor([](Recorded& r) { return r.reports.size() >= 2; }));
    // Three reports on one node, with i as the second byte to show their order. They may pile up
    // before the reader wakes, and then it must go on until the queue is empty.
    for (std::uint8_t i = 0; i < 3; ++i) pushReport(kControlNode.path, {0x04, i});
    ASSERT_TRUE(waitFor([](Recorded& r) { return r.reports.size() >= 5; }));
    {
        std::lock_guard lock(recorded_.mutex);
        ASSERT_EQ(recorded_.reports.size(), 5u);
        // Reports from one node keep their order, so the last one pushed, with i = 2, is also the
        // last to arrive.
        EXPECT_EQ(recorded_.reports.back(),
                  std::make_pair(Interface::Control, std::vector<std::uint8_t>{0x04, 0x02}));
    }
    std::lock_guard lock(keyboard_->mutex);
    // Five reports and five reads: a read that found the queue empty would make it six.
    EXPECT_EQ(keyboard_->reads, 5);
    // A timeout of 0 on every read shows that the waiting is done on the descriptor and not inside
    // read().
    EXPECT_EQ(keyboard_->longestReadWaitMs, 0);
}

TEST(HotplugDevpathTest, VendorAndProductComeFromTheHidParentInThePath) {
    struct Case {
        const char* devpath;
        // Empty when the path must give no ids.
        std::optional<std::pair<int, int>> ids;
    };
    // The ids are taken from a path part of the form bus:vendor:product.instance, all in hex:
    // 0003:0C45:5004.0007 gives 0x0C45 and 0x5004. Lower-case digits and another bus number are
    // accepted. A PCI name such as 0000:00:14.0 has colons and a dot too, but must not match.
    const Case cases[] = {
        {"/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.1/0003:0C45:5004.0007/hidraw/hidraw3",
         std::make_pair(0x0C45, 0x5004)},
        {"/devices/virtual/misc/uhid/0003:046D:C52B.000A/hidraw/hidraw12", std::make_pair(0x046D, 0xC52B)},
        {"/devices/platform/i8042/0005:0c45:5004.1/hidraw/hidraw0", std::make_pair(0x0C45, 0x5004)},
        {"/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.1", std::nullopt}, // PCI names are not HID
        {"/devices/x/0003:0C45:5004/hidraw/hidraw3", std::nullopt},          // no instance
        {"/devices/x/0003:0C45:50G4.0001/hidraw/hidraw3", std::nullopt},     // not hex
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto ids = hidIdsFromDevpath(c.devpath);
        // An assertion that ends the test, because the lines below read c.ids without checking it
        // again.
        ASSERT_EQ(ids.has_value(), c.ids.has_value()) << c.devpath;
        if (!ids) continue;
        EXPECT_EQ(ids->vendor, c.ids->first) << c.devpath;
        EXPECT_EQ(ids->product, c.ids->second) << c.devpath;
    }
}

TEST(HidapiBackendStartTest, AHidLayerThatDoesNotStartFailsTheStart) {
    auto keyboard = std::make_shared<FakeKeyboard>();
    // Makes FakeLayer::init report failure, which start() must pass on as false.
    keyboard->initOk = false;
    auto backend = makeHidapiBackend(false, std::make_unique<FakeLayer>(keyboard), 5ms);
    Recorded recorded;
    Sink sink(recorded);
    EXPECT_FALSE(backend->start(sink));
}

} // namespace
