// libUsbRelay.so through its exports: request keys, registrations, event delivery, and what
// the virtual back-end does when tavrix-vkbd is missing, unplugged, stopped or gone.
#include "device/UsbRelayInterface.h"

#include "device/RequestKey.h"
#include "tests/support/TempFolder.h"
#include "usbrelay/VkbdWire.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
// C linkage carries no parameter types, so a signature here that differs from the library's would
// still link and then pass wrong arguments.
int Init(int);
int End(void);
int RequestGetDeviceCount(const uint8_t*, UsbRelayCallback, uint32_t, uint32_t, int);
int DeleteRequestFromUnitId(uint32_t);
int DeleteRequestFromHandle(UsbRelayCallback);
int RequestWrite(const uint8_t*, UsbRelayCallback, uint32_t, const uint8_t*, int, uint32_t, int);
int RequestWriteOne(const uint8_t*, UsbRelayCallback, uint32_t, const uint8_t*, int, uint32_t, int);
int RequestStatusWrite(const uint8_t*, UsbRelayCallback, uint32_t, const uint8_t*, int, uint32_t,
                       uint32_t*);
int RequestStatusGet(const uint8_t*, uint8_t*, int);
int RequestAsyncRead(const uint8_t*, UsbRelayCallback, uint32_t, uint32_t, uint32_t*);
}

namespace {

using namespace std::chrono_literals;
using namespace tavrix::vkbdwire;

using Descriptor = std::array<std::uint8_t, 16>;
// The three descriptors agree in bytes 0 to 7 and differ only in bytes 8 to 10, which is what
// tells one interface of the keyboard from another.
constexpr Descriptor kControl{0x0F, 0,    0,    0, 0x45, 0x0C, 0x04, 0x50,
                              0x1C, 0xFF, 0x92, 0, 0,    0,    0,    0};
constexpr Descriptor kConsumer{0x0F, 0,    0,    0, 0x45, 0x0C, 0x04, 0x50,
                               0x0C, 0x00, 0x01, 0, 0,    0,    0,    0};
constexpr Descriptor kLed{0x0F, 0, 0, 0, 0x45, 0x0C, 0x04, 0x50, 0x08, 0x00, 0x89, 0, 0, 0, 0, 0};
// The tags are opaque to the library and come back in the event's request record, which lets a
// test tell which registration an event belongs to.
constexpr std::uint32_t kCtrlTag = 0x4354524C;
constexpr std::uint32_t kConsTag = 0x434F4E53;
constexpr std::uint32_t kLedTag = 0x004C4544;

// The key takes the callback as 32 bits, so on a 64-bit build only the low half of the address
// counts.
std::uint32_t word(UsbRelayCallback callback) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(callback));
}

// Calls without a payload leave data empty; the write calls must pass the very bytes they send,
// since those are part of the key.
std::uint32_t keyOf(const Descriptor& d, UsbRelayCallback callback, std::uint32_t tag,
                    std::span<const std::uint8_t> data = {}) {
    return tavrix::requestKeyOfCall(d, word(callback), tag, data);
}

// What the library's callback was given, copied out while the records are valid.
struct Seen {
    std::uint32_t kind;
    std::uint32_t tag;
    // For a presence event this is the number of keyboards, 0 or 1; for a data event it is the
    // length in bytes.
    std::uint32_t count;
    std::vector<std::uint8_t> data;   // through the record's data reference
    std::vector<std::uint8_t> report; // through the report record's data reference
    // The initializer runs where the record is built, inside the callback, so it names the thread
    // that delivered the event.
    std::thread::id thread = std::this_thread::get_id();
};

// Guards gSeen, which library threads append to while the test thread reads it.
std::mutex gSeenMutex;
std::condition_variable gSeenChanged;
std::vector<Seen> gSeen;

// Runs on the library's threads. The bytes are copied before the lock is taken, and the waiters
// are woken after it is released.
int recordEvent(const UsbRelayEventRecord* event) {
    const UsbRelayRequestRecord* r = event->request;
    Seen seen{event->kind, r->tag, r->count, {}, {}};
    // A null reference leaves the vector empty whatever the count says; the same count is the
    // length of the report bytes below.
    if (r->data) seen.data.assign(r->data, r->data + r->count);
    if (r->report && r->report->data)
        seen.report.assign(r->report->data, r->report->data + r->count);
    {
        std::lock_guard lock(gSeenMutex);
        gSeen.push_back(std::move(seen));
    }
    gSeenChanged.notify_all();
    return 1;
}

// Needed for its address alone: a key computed over it must not fit a call that passes
// recordEvent.
int otherCallback(const UsbRelayEventRecord*) {
    return 1;
}

// Records like recordEvent; a presence event then keeps its thread until a data event has
// been seen (at most 300 ms), so data delivered beside it would show up first.
int recordHoldingPresence(const UsbRelayEventRecord* event) {
    recordEvent(event);
    if (event->kind == UsbRelayEventPresence) {
        std::unique_lock lock(gSeenMutex);
        // The wait releases the mutex, so another thread can record a data event meanwhile and end
        // it early. If the data is queued behind this thread instead, the condition cannot come
        // true and the full 300 ms pass.
        gSeenChanged.wait_for(lock, 300ms, [] {
            return std::any_of(gSeen.begin(), gSeen.end(),
                               [](const Seen& s) { return s.kind == UsbRelayEventData; });
        });
    }
    return 1;
}

// The number is the total since SetUp, not the number of new events, so a test asks for 1, then 2,
// then 3. After 5 s it returns whatever is there, possibly too few, so callers check the size
// before they index.
std::vector<Seen> waitForEvents(std::size_t n) {
    std::unique_lock lock(gSeenMutex);
    gSeenChanged.wait_for(lock, 5s, [&] { return gSeen.size() >= n; });
    return gSeen;
}

// A scripted tavrix-vkbd: answers Attach and Count with `present`, Write with 64, records
// every message, and pushes what a test tells it to.
class FakeVkbd {
public:
    explicit FakeVkbd(std::string path, bool answer = true)
        : path_(std::move(path)), answer_(answer) {
        listenFd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path_.c_str());
        ::unlink(path_.c_str());
        // ASSERT macros cannot be used in a constructor, so a failure here is reported and
        // construction goes on.
        EXPECT_EQ(::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(listenFd_, 4), 0);
        // Started last, once the socket listens, and from the body rather than the initializer
        // list: mutex_, clientFd_ and received_ are declared after thread_ and must exist before
        // serve() touches them.
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeVkbd() { stop(); }

    void stop() {
        // Makes a second call harmless, such as the destructor after an explicit stop(). It also
        // matters when a new fake takes over the path: the old one is destroyed after the new one
        // has bound, and without this return it would unlink the new socket.
        if (!thread_.joinable()) return;
        // Set before the shutdowns, so that serve() finds it set when they wake it and does not go
        // back to waiting.
        stopping_ = true;
        ::shutdown(listenFd_, SHUT_RDWR);
        {
            // serve() closes the descriptor and resets it under the same mutex, so this cannot
            // shut down a number that was already closed and reused.
            std::lock_guard lock(mutex_);
            if (clientFd_ >= 0) ::shutdown(clientFd_, SHUT_RDWR);
        }
        // Joined without the mutex held: serve() takes it on its way out and would otherwise
        // deadlock with this thread.
        thread_.join();
        ::close(listenFd_);
        ::unlink(path_.c_str());
    }

    // Returns a copy, so a test can walk it while serve() goes on recording.
    std::vector<Message> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // Each message is recorded before it is answered, so once a write call has returned with its
    // result, that write is counted here.
    std::size_t writes() {
        std::size_t n = 0;
        for (const Message& m : received())
            n += m.type == MsgType::Write;
        return n;
    }
    // Needs a connection that serve() has already accepted. The mutex keeps the pushed message
    // from mixing with an answer being sent on the same socket. A failed ASSERT leaves this
    // function alone; the calling test runs on.
    void push(MsgType type, std::vector<std::uint8_t> body) {
        std::lock_guard lock(mutex_);
        ASSERT_GE(clientFd_, 0);
        sendMessage(clientFd_, type, body);
    }
    // Changes what later Attach and Count messages are answered and tells the library nothing by
    // itself; push() does that.
    void setPresent(int present) { present_ = present; }

private:
    // Serves one connection at a time and goes back to accept() when the library hangs up, so a
    // library that reconnects is served again.
    void serve() {
        while (!stopping_) {
            int fd = ::accept(listenFd_, nullptr, nullptr);
            // This is how the thread ends when stop() shuts down the listening socket while no
            // client is connected.
            if (fd < 0) return;
            {
                std::lock_guard lock(mutex_);
                clientFd_ = fd;
            }
            // One buffer serves all receive calls of a connection and is dropped with it, so
            // nothing carries over to the next client.
            MessageBuffer buffer;
            while (!stopping_) {
                auto message = receiveMessage(fd, buffer, 100);
                if (!message) {
                    char probe;
                    // No message can mean silence or a closed peer. Peeking takes nothing from the
                    // stream: 0 means the peer closed, -1 with nothing waiting means silence, and
                    // 1 means bytes are there for the next receive.
                    if (::recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
                        break; // the library closed the connection
                    continue;
                }
                // Held until the answer is sent, so recording and answering form one step and
                // push() cannot write in between.
                std::lock_guard lock(mutex_);
                received_.push_back(*message);
                if (!answer_) continue;
                std::vector<std::uint8_t> body;
                // The answer repeats the sequence number from the first four bytes of the request,
                // then gives the value. A write with sequence 7 gets 7 and 64, even when it
                // carried just a two-byte status.
                putU32(body, getU32(message->body, 0));
                putU32(body, message->type == MsgType::Write
                                 ? 64u
                                 : static_cast<std::uint32_t>(present_));
                sendMessage(fd, MsgType::Result, body);
            }
            // Closing and resetting under one lock means that push() and stop() see either an open
            // descriptor or -1.
            std::lock_guard lock(mutex_);
            ::close(fd);
            clientFd_ = -1;
        }
    }

    std::string path_;
    bool answer_;
    std::atomic<int> present_{1};
    std::atomic<bool> stopping_{false};
    int listenFd_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    // -1 while no client is connected. Guarded by mutex_, as is received_.
    int clientFd_ = -1;
    std::vector<Message> received_;
};

class UsbRelayTest : public ::testing::Test {
protected:
    // Runs before any Init, which picks the back-end from the environment. The variables are
    // process-wide and are overwritten here, so a value left by an earlier test does not carry
    // over.
    void SetUp() override {
        socket_ = folder_.file("vkbd.sock").string();
        ::setenv("TAVRIX_DEVICE", "virtual", 1);
        ::setenv("TAVRIX_VKBD_SOCKET", socket_.c_str(), 1);
        std::lock_guard lock(gSeenMutex);
        gSeen.clear();
    }
    void TearDown() override {
        // The library stops before the fake goes away; the other way round, the lost connection
        // would be reported to the registered callbacks as an unplug.
        End();
        fake_.reset();
    }
    void startFake(bool answer = true) {
        // The fake listens before Init runs, so the library can find it at its first attempt.
        fake_ = std::make_unique<FakeVkbd>(socket_, answer);
        ASSERT_EQ(Init(0), 1);
    }

    // Declared first and so destroyed last, after whatever still uses the socket inside it.
    tavrix::testsupport::TempFolder folder_;
    std::string socket_;
    std::unique_ptr<FakeVkbd> fake_;
};

// The bytes not set stay zero. The fake does not interpret the frame; the tests check that it
// arrives unchanged.
std::array<std::uint8_t, 64> infoRequest() {
    std::array<std::uint8_t, 64> frame{};
    frame[0] = 0x04;
    frame[1] = 0x2F;
    frame[3] = 0x03;
    frame[4] = 0x2C;
    return frame;
}

TEST_F(UsbRelayTest, ExactKeysAreAcceptedAndReachTheKeyboard) {
    startFake();
    EXPECT_EQ(RequestGetDeviceCount(kControl.data(), nullptr, 0, keyOf(kControl, nullptr, 0), 0),
              1);
    auto frame = infoRequest();
    // The key covers all 64 bytes of the frame, zeros included, not just the five at the front.
    EXPECT_EQ(RequestWriteOne(kControl.data(), nullptr, 0, frame.data(), 64,
                              keyOf(kControl, nullptr, 0, frame), 0),
              64);
    ASSERT_EQ(fake_->writes(), 1u);
    Message write;
    for (const Message& m : fake_->received())
        if (m.type == MsgType::Write) write = m;
    // seq, interface 0 (control), then the frame as given.
    ASSERT_EQ(write.body.size(), 4u + 1u + 64u);
    EXPECT_EQ(write.body[4], 0);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), write.body.begin() + 5));
}

// Every call that carries a key, once with a key computed over other values than passed.
struct WrongKeyCase {
    const char* name;
    // The delta is added to the correct key: 0 gives a valid call, 1 a wrong key, even if the sum
    // wraps. Calls that hand out no unit id ignore the second argument.
    int (*call)(std::uint32_t keyDelta, std::uint32_t* unit);
};

// Three of the five cases send a write (writeOne, write and statusWrite), and two register a
// callback (statusWrite and asyncRead). The counts in the test below depend on this.
const WrongKeyCase kWrongKeyCases[] = {
    {"count",
     [](std::uint32_t delta, std::uint32_t*) {
         return RequestGetDeviceCount(kControl.data(), nullptr, 0,
                                      keyOf(kControl, nullptr, 0) + delta, 0);
     }},
    {"writeOne",
     [](std::uint32_t delta, std::uint32_t*) {
         auto f = infoRequest();
         return RequestWriteOne(kControl.data(), nullptr, 0, f.data(), 64,
                                keyOf(kControl, nullptr, 0, f) + delta, 0);
     }},
    {"write",
     [](std::uint32_t delta, std::uint32_t*) {
         auto f = infoRequest();
         return RequestWrite(kControl.data(), nullptr, 0, f.data(), 64,
                             keyOf(kControl, nullptr, 0, f) + delta, 0);
     }},
    {"statusWrite",
     [](std::uint32_t delta, std::uint32_t* unit) {
         const std::uint8_t status[2] = {0x05, 0x02};
         return RequestStatusWrite(kLed.data(), &recordEvent, kLedTag, status, 2,
                                   keyOf(kLed, &recordEvent, kLedTag, status) + delta, unit);
     }},
    {"asyncRead",
     [](std::uint32_t delta, std::uint32_t* unit) {
         return RequestAsyncRead(kControl.data(), &recordEvent, kCtrlTag,
                                 keyOf(kControl, &recordEvent, kCtrlTag) + delta, unit);
     }},
};

TEST_F(UsbRelayTest, AWrongKeyIsRefusedAndNothingIsSentOrRegistered) {
    startFake();
    for (const WrongKeyCase& c : kWrongKeyCases) {
        SCOPED_TRACE(c.name);
        // A value that no call is expected to hand out, so any write to the unit shows even if the
        // call returned 0.
        std::uint32_t unit = 0xDEADBEEF;
        EXPECT_EQ(c.call(1, &unit), 0);
        EXPECT_EQ(unit, 0xDEADBEEFu) << "a unit id was handed out";
    }
    EXPECT_EQ(fake_->writes(), 0u);
    // Nothing registered: a report pushed now reaches no callback...
    fake_->push(MsgType::Data, {0, 0x04, 0x00, 0x00, 0x03});
    // ...while the same calls with the right key do work (and the read registered by the
    // last one gets the next report).
    for (const WrongKeyCase& c : kWrongKeyCases) {
        SCOPED_TRACE(c.name);
        std::uint32_t unit = 0;
        // The success values differ, for instance 1 for the count and 64 for a write, so the check
        // is just for more than 0.
        EXPECT_GT(c.call(0, &unit), 0);
    }
    EXPECT_EQ(fake_->writes(), 3u);
    // The first byte of a Data message is the interface, 0 for control and 1 for consumer; the
    // report follows, so the callback sees 04 11 00 05.
    fake_->push(MsgType::Data, {0, 0x04, 0x11, 0x00, 0x05});
    auto seen = waitForEvents(1);
    // Had a refused read been registered, the earlier push would have come first, with 04 00 00 03
    // as its data.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].data, (std::vector<std::uint8_t>{0x04, 0x11, 0x00, 0x05}));
}

TEST_F(UsbRelayTest, TheKeyCoversTheCallbackAndTheTag) {
    startFake();
    std::uint32_t unit = 0;
    // Key computed for another callback or another tag than the one passed.
    EXPECT_EQ(RequestAsyncRead(kControl.data(), &recordEvent, kCtrlTag,
                               keyOf(kControl, &otherCallback, kCtrlTag), &unit),
              0);
    EXPECT_EQ(RequestAsyncRead(kControl.data(), &recordEvent, kCtrlTag,
                               keyOf(kControl, &recordEvent, kConsTag), &unit),
              0);
    EXPECT_EQ(unit, 0u);
    // A descriptor that names none of the keyboard's interfaces is not a keyboard.
    Descriptor other = kControl;
    // The key is computed again for the changed descriptor, so the 0 comes from the unknown
    // interface and not from a key that fails to match.
    other[10] = 0x93;
    EXPECT_EQ(RequestGetDeviceCount(other.data(), nullptr, 0, keyOf(other, nullptr, 0), 0), 0);
}

TEST_F(UsbRelayTest, UnitIdsAndDeletion) {
    startFake();
    EXPECT_EQ(DeleteRequestFromUnitId(0), 1) << "a first registration deletes unit 0";
    EXPECT_EQ(DeleteRequestFromUnitId(12345), 0);

    std::uint32_t control = 0, consumer = 0;
    ASSERT_EQ(RequestAsyncRead(kControl.data(), &recordEvent, kCtrlTag,
                               keyOf(kControl, &recordEvent, kCtrlTag), &control),
              1);
    ASSERT_EQ(RequestAsyncRead(kConsumer.data(), &recordEvent, kConsTag,
                               keyOf(kConsumer, &recordEvent, kConsTag), &consumer),
              1);
    // 0 must not be handed out, because deleting unit 0 means there was no earlier registration.
    EXPECT_NE(control, 0u);
    EXPECT_NE(consumer, 0u);
    EXPECT_NE(control, consumer);

    EXPECT_EQ(DeleteRequestFromUnitId(control), 1);
    EXPECT_EQ(DeleteRequestFromUnitId(control), 0) << "already gone";
    // The deleted control read gets nothing; the consumer read still gets its code.
    fake_->push(MsgType::Data, {0, 0x04, 0x00, 0x00, 0x03});
    // Both reports travel over one stream, so the library has read the control report before this
    // one. An event for it would therefore show up ahead of the consumer event.
    fake_->push(MsgType::Data, {1, 0x01, 0x04});
    auto seen = waitForEvents(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].tag, kConsTag);
    EXPECT_EQ(seen[0].report, (std::vector<std::uint8_t>{0x01, 0x04}));

    // One registration is left for this callback, the consumer read, as the control read was
    // deleted by its id.
    EXPECT_EQ(DeleteRequestFromHandle(&recordEvent), 1);
}

TEST_F(UsbRelayTest, StatusWriteGoesToTheLedInterfaceAndIsKept) {
    startFake();
    const std::uint8_t status[2] = {0x05, 0x03};
    std::uint32_t unit = 0;
    EXPECT_GT(RequestStatusWrite(kLed.data(), &recordEvent, kLedTag, status, 2,
                                 keyOf(kLed, &recordEvent, kLedTag, status), &unit),
              0);
    EXPECT_NE(unit, 0u);
    auto received = fake_->received();
    ASSERT_FALSE(received.empty());
    const Message& last = received.back();
    EXPECT_EQ(last.type, MsgType::Write);
    // Skips the four bytes of the sequence number. What remains is the interface, 2 for the LEDs,
    // and the status as given.
    EXPECT_EQ(std::vector<std::uint8_t>(last.body.begin() + 4, last.body.end()),
              (std::vector<std::uint8_t>{2, 0x05, 0x03}));
    std::uint8_t back[8] = {};
    // The fake's answers carry no status bytes, so the value can come only from what the library
    // kept. The buffer holds 8 bytes and the result is the 2 that were filled.
    EXPECT_EQ(RequestStatusGet(kLed.data(), back, sizeof back), 2);
    EXPECT_EQ(back[1], 0x03);
}

TEST_F(UsbRelayTest, UnplugAndAVanishedKeyboardLookLikeARealUnplug) {
    startFake();
    std::uint32_t unit = 0;
    ASSERT_EQ(RequestAsyncRead(kControl.data(), &recordEvent, kCtrlTag,
                               keyOf(kControl, &recordEvent, kCtrlTag), &unit),
              1);
    // Unplug: an event of kind 0 with count 0, and the count says 0.
    fake_->setPresent(0);
    // The body is the count in four bytes, low byte first: 1, 0, 0, 0 means one keyboard. The
    // fake's answer was changed as well, so this test passes whether the library asks or
    // remembers; the next test tells the two apart.
    fake_->push(MsgType::Presence, {0, 0, 0, 0});
    auto seen = waitForEvents(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, static_cast<std::uint32_t>(UsbRelayEventPresence));
    EXPECT_EQ(seen[0].tag, kCtrlTag);
    EXPECT_EQ(seen[0].count, 0u);
    EXPECT_EQ(RequestGetDeviceCount(kControl.data(), nullptr, 0, keyOf(kControl, nullptr, 0), 0),
              0);

    // Plug: kind 0 with count 1.
    fake_->setPresent(1);
    fake_->push(MsgType::Presence, {1, 0, 0, 0});
    seen = waitForEvents(2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].kind, static_cast<std::uint32_t>(UsbRelayEventPresence));
    EXPECT_EQ(seen[1].count, 1u);

    // tavrix-vkbd goes away: the keyboard counts as pulled out.
    fake_->stop();
    // No message was pushed for this third event; it comes from the closed connection alone.
    seen = waitForEvents(3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].kind, static_cast<std::uint32_t>(UsbRelayEventPresence));
    EXPECT_EQ(seen[2].count, 0u);
    EXPECT_EQ(RequestGetDeviceCount(kControl.data(), nullptr, 0, keyOf(kControl, nullptr, 0), 0),
              0);
    auto frame = infoRequest();
    EXPECT_EQ(RequestWriteOne(kControl.data(), nullptr, 0, frame.data(), 64,
                              keyOf(kControl, nullptr, 0, frame), 0),
              0);

    // A new tavrix-vkbd on the same socket: the library finds it by itself and reports the
    // keyboard as plugged in again.
    fake_ = std::make_unique<FakeVkbd>(socket_);
    // There was no new Init or registration, so the old read outlived the lost connection. The new
    // fake pushes nothing either: the count of 1 comes from its answer to the attach. The library
    // has to reconnect within the 5 s of the wait.
    seen = waitForEvents(4);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[3].kind, static_cast<std::uint32_t>(UsbRelayEventPresence));
    EXPECT_EQ(seen[3].count, 1u);
    EXPECT_EQ(RequestGetDeviceCount(kControl.data(), nullptr, 0, keyOf(kControl, nullptr, 0), 0),
              1);
}

TEST_F(UsbRelayTest, TheCountIsWhatTavrixVkbdLastPushedWithoutAskingIt) {
    startFake(); // the attach answer says 1
    std::uint32_t unit = 0;
    ASSERT_EQ(RequestAsyncRead(kControl.data(), &recordEvent, kCtrlTag,
                               keyOf(kControl, &recordEvent, kCtrlTag), &unit),
              1);
    auto count = [] {
        return RequestGetDeviceCount(kControl.data(), nullptr, 0, keyOf(kControl, nullptr, 0), 0);
    };
    fake_->setPresent(0); // what the fake would answer if it were asked
    // Still 1, although a Count message would now be answered with 0.
    EXPECT_EQ(count(), 1);
    fake_->push(MsgType::Presence, {0, 0, 0, 0});
    // push() returns once the message is sent, so the event is awaited first; asking for the count
    // at once could still find the old value.
    ASSERT_EQ(waitForEvents(1).size(), 1u);
    EXPECT_EQ(count(), 0);
    fake_->push(MsgType::Presence, {1, 0, 0, 0});
    ASSERT_EQ(waitForEvents(2).size(), 2u);
    EXPECT_EQ(count(), 1);
    for (const Message& m : fake_->received())
        EXPECT_NE(m.type, MsgType::Count);
}

TEST_F(UsbRelayTest, AReplySkipsTheDispatcherButNeverOvertakesAnEarlierControlEvent) {
    startFake();
    std::uint32_t control = 0, consumer = 0;
    ASSERT_EQ(RequestAsyncRead(kControl.data(), &recordHoldingPresence, kCtrlTag,
                               keyOf(kControl, &recordHoldingPresence, kCtrlTag), &control),
              1);
    // An unplug, then a reply right behind it: the reply waits until the unplug was handled.
    fake_->push(MsgType::Presence, {0, 0, 0, 0});
    fake_->push(MsgType::Data, {0, 0x04, 0x00, 0x00, 0x01});
    auto seen = waitForEvents(2);
    // The presence callback keeps its thread for up to 300 ms, which gives a reply delivered on
    // another thread time to show up while the unplug is still being handled.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, static_cast<std::uint32_t>(UsbRelayEventPresence));
    EXPECT_EQ(seen[1].kind, static_cast<std::uint32_t>(UsbRelayEventData));
    EXPECT_EQ(seen[1].data, (std::vector<std::uint8_t>{0x04, 0x00, 0x00, 0x01}));

    // With nothing queued, a reply is handed over by the thread that read it, not by the
    // dispatcher that brings the keyboard's codes.
    ASSERT_EQ(RequestAsyncRead(kConsumer.data(), &recordEvent, kConsTag,
                               keyOf(kConsumer, &recordEvent, kConsTag), &consumer),
              1);
    fake_->push(MsgType::Data, {1, 0x01, 0x04});
    seen = waitForEvents(3);
    // The consumer event has to be seen before the next reply is pushed, or that reply could find
    // it still queued and take the dispatcher too.
    ASSERT_EQ(seen.size(), 3u);
    fake_->push(MsgType::Data, {0, 0x04, 0x00, 0x00, 0x02});
    seen = waitForEvents(4);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2].tag, kConsTag);
    EXPECT_EQ(seen[3].tag, kCtrlTag);
    EXPECT_EQ(seen[3].data, (std::vector<std::uint8_t>{0x04, 0x00, 0x00, 0x02}));
    // By now the list holds the unplug (0), the reply queued behind it (1), the consumer code (2)
    // and the direct reply (3). Entries 1 and 2 must share a thread and entry 3 must have another.
    EXPECT_EQ(seen[1].thread, seen[2].thread) << "the queued reply came through the dispatcher";
    EXPECT_NE(seen[3].thread, seen[2].thread);
}

TEST_F(UsbRelayTest, NoVirtualKeyboardRunningMeansNoKeyboard) {
    // A missing keyboard is no Init failure, unlike an unknown back-end; it shows up later as a
    // count of 0.
    ASSERT_EQ(Init(0), 1); // nothing listens on the socket
    EXPECT_EQ(RequestGetDeviceCount(kControl.data(), nullptr, 0, keyOf(kControl, nullptr, 0), 0),
              0);
    auto frame = infoRequest();
    // The key is correct, so the 0 means that there is no keyboard to write to.
    EXPECT_EQ(RequestWriteOne(kControl.data(), nullptr, 0, frame.data(), 64,
                              keyOf(kControl, nullptr, 0, frame), 0),
              0);
}

TEST_F(UsbRelayTest, AVirtualKeyboardThatStoppedAnsweringDoesNotHangTheCaller) {
    startFake(/*answer=*/false); // takes the connection, never answers (e.g. SIGSTOPped)
    // No time limit is checked here; a call that waited forever would show as a test that does not
    // finish.
    EXPECT_EQ(RequestGetDeviceCount(kControl.data(), nullptr, 0, keyOf(kControl, nullptr, 0), 0),
              0);
}

TEST_F(UsbRelayTest, CallsBeforeInitAndAfterEndDoNothing) {
    EXPECT_EQ(RequestGetDeviceCount(kControl.data(), nullptr, 0, keyOf(kControl, nullptr, 0), 0),
              0);
    startFake();
    EXPECT_EQ(RequestGetDeviceCount(kControl.data(), nullptr, 0, keyOf(kControl, nullptr, 0), 0),
              1);
    EXPECT_EQ(End(), 1);
    // The fake is still listening and would answer 1, so the 0 comes from the library having
    // stopped. TearDown then calls End a second time.
    EXPECT_EQ(RequestGetDeviceCount(kControl.data(), nullptr, 0, keyOf(kControl, nullptr, 0), 0),
              0);
}

std::atomic<bool> gEnded{false};
// End is called here on the library's own delivering thread. If it waited for that thread to
// finish, it would wait for itself and gEnded would stay false.
int endFromCallback(const UsbRelayEventRecord* event) {
    recordEvent(event);
    End();
    gEnded = true;
    return 1;
}

TEST_F(UsbRelayTest, EndFromInsideACallbackStopsTheLibrary) {
    startFake();
    std::uint32_t unit = 0;
    ASSERT_EQ(RequestAsyncRead(kConsumer.data(), &endFromCallback, kConsTag,
                               keyOf(kConsumer, &endFromCallback, kConsTag), &unit),
              1);
    fake_->push(MsgType::Data, {1, 0x01, 0x04});
    ASSERT_EQ(waitForEvents(1).size(), 1u);
    // The event is recorded before End is called, so seeing it does not mean that End has
    // returned. This waits for that, at most 500 times 10 ms, or 5 s.
    for (int i = 0; i < 500 && !gEnded; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(gEnded);
    EXPECT_EQ(RequestGetDeviceCount(kControl.data(), nullptr, 0, keyOf(kControl, nullptr, 0), 0),
              0);
}

TEST_F(UsbRelayTest, AnUnknownBackEndIsAnInitFailure) {
    ::setenv("TAVRIX_DEVICE", "carrier-pigeon", 1);
    // SetUp had chosen the virtual back-end, so this also relies on Init reading the variable when
    // it is called.
    EXPECT_EQ(Init(0), 0);
}

} // namespace

namespace {

TEST(SocketFolderTest, OnlyAFolderOfThisUserClosedToOthersIsPrivate) {
    namespace fs = std::filesystem;
    const tavrix::testsupport::TempFolder folder;
    const fs::path& base = folder.path();
    struct Case {
        const char* name;
        fs::perms mode; // fs::perms::unknown: no folder (a plain file when `file`)
        bool file;
        bool missingIsFine;
        bool privateExpected;
    };
    // Each refused case has one thing wrong. The file, for example, has owner-only permissions and
    // may be missing, so its type alone must get it refused.
    const Case cases[] = {
        {"owner-only", fs::perms::owner_all, false, false, true},
        {"group-readable", fs::perms::owner_all | fs::perms::group_read, false, false, false},
        {"world-writable", fs::perms::all, false, false, false},
        {"missing-for-a-client", fs::perms::unknown, false, true, true},
        {"missing-for-the-server", fs::perms::unknown, false, false, false},
        {"a-file", fs::perms::owner_all, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = base / c.name;
        if (c.file) {
            std::FILE* f = std::fopen(path.c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fclose(f);
            // Set explicitly, because the mode given at creation is narrowed by the umask; the
            // same goes for the folders below, where world-writable would otherwise come out as
            // less.
            fs::permissions(path, c.mode);
        } else if (c.mode != fs::perms::unknown) {
            fs::create_directory(path);
            fs::permissions(path, c.mode);
        }
        std::string error;
        EXPECT_EQ(folderIsPrivate(path.string(), c.missingIsFine, error), c.privateExpected);
        // The error text is part of the contract: empty when the folder is accepted, filled when
        // it is refused.
        EXPECT_EQ(error.empty(), c.privateExpected) << error;
    }
}

} // namespace
