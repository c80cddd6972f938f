/*
 * Runs the channel over real Unix sockets and checks which frames reach the handler, which are
 * refused, and what the sender is told. The channel is served by the test thread's Qt event loop
 * while the sending functions block, so a send runs in a std::async thread and the test thread
 * processes events until its future is ready. The fixture takes the instance lock first, because
 * listen needs it, and then collects accepted frames in handled and refusals in reasons. Peers
 * that stay silent are made with plain socket calls instead.
 */
#include "platform/InstanceChannel.h"

#include "QtTestSupport.h"
#include "platform/SingleInstanceLock.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <random>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace tavrix::platform {
namespace {

// Gives the encoded frame as a QByteArray, which tests can then cut, extend or alter before
// sending.
QByteArray bytesOf(const InstanceFrame& frame) {
    const auto b = encodeInstanceFrame(frame);
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// The struct starts zeroed, and that supplies the terminator: only the name's own bytes are copied
// into sun_path.
sockaddr_un addressOf(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    return address;
}

// A connection that sends nothing, as a stuck or hostile peer's would; -1 when none was made.
int connectIdle(const QString& path) {
    // The socket is non-blocking because this thread also serves the channel. A connect that
    // waited here for room in the queue would wait for itself.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_un address = addressOf(path);
    // A failed connect is tried again after events have run, which gives the channel a chance to
    // accept queued peers. EISCONN on a later try means the connection is already made.
    const bool connected = test::processEventsUntil([&] {
        return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
               errno == EISCONN;
    });
    // The caller owns the descriptor and has to close it.
    if (connected) return fd;
    ::close(fd);
    return -1;
}

// What the channel sent back on `fd`: the answer byte, or -1 for a close without one. Waits
// (serving the channel) until one of the two comes.
int answerOn(int fd) {
    // -2 stands for nothing seen yet. It must differ from 0, which is a real answer, and from -1,
    // which reports a close.
    int result = -2;
    test::processEventsUntil([&] {
        char byte = 0;
        // The read must not block, or the channel on this same thread could never send the byte.
        // EAGAIN just means another round of events.
        const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
        if (n == 1)
            result = byte;
        else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            result = -1;
        return result != -2;
    });
    return result;
}

// Member order matters: dir comes first because lock and channel build their paths from it, and
// since destruction runs backwards the directory is removed after both are gone.
class InstanceChannelTest : public ::testing::Test {
protected:
    // Takes the lock but does not listen, so a test can first set a timeout, leave a stale file or
    // try another lock.
    void SetUp() override {
        test::qtApplication();
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(lock.tryLock(), SingleInstanceLock::Result::Acquired);
        channel.setHandler([this](InstanceRequest request, const InstanceFrame& frame) {
            handled.emplace_back(request, frame);
        });
        QObject::connect(&channel, &InstanceChannel::rejected,
                         [this](const QString& reason) { reasons << reason; });
    }

    // Sends from another thread, as another process would, while this thread serves.
    std::optional<char> send(const QByteArray& bytes, int timeoutMs = 10000) {
        // The lambda may capture by reference because this function collects the future before it
        // returns.
        auto answer = std::async(std::launch::async, [&] {
            return sendInstanceBytes(bytes, channel.socketPath(), timeoutMs);
        });
        // Calling get straight away would stop the event loop, and the sender would run into its
        // timeout with no answer. Polling with a zero wait keeps events flowing.
        test::processEventsUntil(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return answer.get();
    }

    QTemporaryDir dir;
    SingleInstanceLock lock{QStringLiteral("WR52T08C"), dir.path()};
    InstanceChannel channel{dir.filePath(QStringLiteral("WR52T08C.channel"))};
    std::vector<std::pair<InstanceRequest, InstanceFrame>> handled;
    QStringList reasons;
};

TEST_F(InstanceChannelTest, ListensOnlyWhileHoldingTheLock) {
    // This lock is constructed but tryLock is never called on it, so listen has to look at whether
    // the lock is held and not just accept the object.
    SingleInstanceLock notHeld{QStringLiteral("other"), dir.path()};
    EXPECT_FALSE(channel.listen(notHeld));
    EXPECT_FALSE(channel.isListening());
    EXPECT_TRUE(channel.listen(lock));
}

// Anything left at the path, here a plain file, would make bind fail with the address in use. The
// answered OPEN shows that a working socket took its place.
TEST_F(InstanceChannelTest, RemovesAStaleSocketBeforeListening) {
    QFile stale(channel.socketPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    ASSERT_TRUE(channel.listen(lock));
    EXPECT_EQ(send(bytesOf({kOpenMessage, kOpenTag, 0})), char(1));
}

TEST_F(InstanceChannelTest, SocketIsOnlyForTheUser) {
    ASSERT_TRUE(channel.listen(lock));
    const auto perms = QFileInfo(channel.socketPath()).permissions();
    // The mask covers reading and writing for group and others; a single one of these bits fails
    // the test.
    EXPECT_FALSE(perms & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                          QFileDevice::ReadGroup | QFileDevice::WriteGroup));
}

// Each send waits for its answer before the next begins, so the order in handled is the order of
// sending.
TEST_F(InstanceChannelTest, HandsOverOpenKillAndCommandsAndAnswersOne) {
    ASSERT_TRUE(channel.listen(lock));
    EXPECT_EQ(send(bytesOf({kOpenMessage, kOpenTag, 0})), char(1));
    EXPECT_EQ(send(bytesOf({kKillMessage, kKillTag, 0})), char(1));
    EXPECT_EQ(send(bytesOf({kCommandMessage, kLanguageResetCommand, 0})), char(1));
    ASSERT_EQ(handled.size(), 3u);
    EXPECT_EQ(handled[0].first, InstanceRequest::Open);
    EXPECT_EQ(handled[1].first, InstanceRequest::Kill);
    EXPECT_EQ(handled[2].first, InstanceRequest::Command);
    EXPECT_EQ(handled[2].second.wParam, kLanguageResetCommand);
    EXPECT_TRUE(reasons.isEmpty()) << reasons.join(QLatin1Char(',')).toStdString();
}

// The handler closes the channel while the request's connection is still waiting for its answer.
// The sender must get 1 all the same, so closing may not discard that reply, and the socket file
// must be gone afterwards.
TEST_F(InstanceChannelTest, AHandlerThatClosesTheChannelStillAnswers) {
    ASSERT_TRUE(channel.listen(lock));
    channel.setHandler([this](InstanceRequest request, const InstanceFrame&) {
        if (request == InstanceRequest::Kill) channel.close(); // as shutting down does
    });
    EXPECT_EQ(send(bytesOf({kKillMessage, kKillTag, 0})), char(1));
    EXPECT_FALSE(channel.isListening());
    EXPECT_FALSE(QFileInfo::exists(channel.socketPath()));
}

TEST(InstanceChannelLifetime, AHandlerMayDestroyTheChannel) {
    test::qtApplication();
    QTemporaryDir dir;
    SingleInstanceLock lock{QStringLiteral("WR52T08C"), dir.path()};
    ASSERT_EQ(lock.tryLock(), SingleInstanceLock::Result::Acquired);
    // The handler deletes this object, so the pointer must not be used once the request has been
    // served.
    auto* channel = new InstanceChannel(dir.filePath(QStringLiteral("c")));
    ASSERT_TRUE(channel->listen(lock));
    bool destroyed = false;
    channel->setHandler([&](InstanceRequest, const InstanceFrame&) {
        delete channel;
        destroyed = true;
    });
    const QByteArray frame = bytesOf({kOpenMessage, kOpenTag, 0});
    // The path is built from dir and not asked of the channel, which may already be gone when the
    // sender's thread runs.
    auto answer = std::async(std::launch::async,
                             [&] { return sendInstanceBytes(frame, dir.filePath("c"), 10000); });
    test::processEventsUntil(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    answer.get(); // no answer can come from a destroyed channel; it must only not crash
    EXPECT_TRUE(destroyed);
}

// Message and tag must belong together: an OPEN with the KILL tag is refused, and so is a command
// with the value 1006. Both are answered 0 and never reach the handler.
TEST_F(InstanceChannelTest, RefusesAWrongTag) {
    ASSERT_TRUE(channel.listen(lock));
    EXPECT_EQ(send(bytesOf({kOpenMessage, kKillTag, 0})), char(0));
    EXPECT_EQ(send(bytesOf({kCommandMessage, 1006, 0})), char(0));
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(reasons, (QStringList{QStringLiteral("wrong tag"), QStringLiteral("wrong tag")}));
}

// A frame is 24 bytes. One byte more and two frames in a row are both too long, 23 bytes wait for
// the missing one until the timeout, and a full-sized frame with a nonzero byte at offset 4 is
// malformed. Each is answered 0.
TEST_F(InstanceChannelTest, RefusesAFrameOfTheWrongSize) {
    ASSERT_TRUE(channel.listen(lock));
    const QByteArray frame = bytesOf({kOpenMessage, kOpenTag, 0});
    EXPECT_EQ(send(frame + QByteArray(1, '\0')), char(0));
    EXPECT_EQ(send(frame + frame), char(0));
    // Well below the sender's 10 seconds, so the channel gives up on the short frame first and its
    // 0 still arrives in time.
    channel.setFrameTimeout(200);
    EXPECT_EQ(send(frame.left(23)), char(0)); // never completed: answered 0 when it times out
    QByteArray reserved = frame;
    reserved[4] = 1;
    EXPECT_EQ(send(reserved), char(0));
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(reasons.count(QStringLiteral("frame too long")), 2);
    EXPECT_EQ(reasons.count(QStringLiteral("timed out")), 1);
    EXPECT_EQ(reasons.count(QStringLiteral("malformed frame")), 1);
}

TEST_F(InstanceChannelTest, SignalRunningInstanceSendsOpenOrKill) {
    ASSERT_TRUE(channel.listen(lock));
    // 0 has to produce the OPEN frame and 1 the KILL frame; the comparisons below cover the
    // complete frames.
    for (const int which : {0, 1}) {
        auto sent = std::async(std::launch::async, [&] {
            return signalRunningInstance(which, channel.socketPath(), 10000);
        });
        test::processEventsUntil(
            [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        EXPECT_TRUE(sent.get());
    }
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[0].second, (InstanceFrame{kOpenMessage, kOpenTag, 0}));
    EXPECT_EQ(handled[1].second, (InstanceFrame{kKillMessage, kKillTag, 0}));
}

TEST_F(InstanceChannelTest, SendToRunningInstanceIsFalseWithoutAListener) {
    auto result = std::async(std::launch::async, [&] {
        return sendToRunningInstance({kOpenMessage, kOpenTag, 0}, channel.socketPath(), 500);
    });
    // Waiting without processing events is fine here: listen was never called, so the sender needs
    // nothing from this thread and ends by its own 500 ms limit.
    EXPECT_FALSE(result.get());
}

// Both ends of a socketpair belong to this process, so the peer's user is our own. Asking for the
// next user id stands in for a foreign peer, and a descriptor that cannot be queried counts as not
// matching.
TEST(InstanceChannelPeer, OnlyAPeerOfTheSameUserPasses) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    EXPECT_TRUE(socketPeerIsUser(fds[0], ::getuid()));
    EXPECT_FALSE(socketPeerIsUser(fds[0], ::getuid() + 1));
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_FALSE(socketPeerIsUser(-1, ::getuid()));
}

TEST_F(InstanceChannelTest, CloseRemovesTheSocket) {
    ASSERT_TRUE(channel.listen(lock));
    EXPECT_TRUE(QFileInfo::exists(channel.socketPath()));
    channel.close();
    EXPECT_FALSE(QFileInfo::exists(channel.socketPath()));
}

// Fills the channel with 16 silent peers, then shows that a real request still gets in because the
// oldest of them is dismissed with a 0. With 40 more idle peers a KILL must get through as well,
// and the number of open connections stays within 16.
TEST_F(InstanceChannelTest, SixteenIdleConnectionsDoNotKeepOutAnOpen) {
    // Idle peers are not timed out during the test: what lets the OPEN in must be the room the
    // longest-waiting idle peer makes, not the clock.
    channel.setFrameTimeout(600000);
    ASSERT_TRUE(channel.listen(lock));
    std::vector<int> idle;
    for (int i = 0; i < 16; ++i)
        idle.push_back(connectIdle(channel.socketPath()));
    ASSERT_EQ(std::count(idle.begin(), idle.end(), -1), 0);
    // A connect succeeds as soon as the kernel has queued it, before the channel has accepted it.
    // Without this wait the OPEN could arrive while there was still room and nobody would be
    // crowded out.
    ASSERT_TRUE(test::processEventsUntil([&] { return channel.openConnections() == 16; }))
        << channel.openConnections();

    EXPECT_EQ(send(bytesOf({kOpenMessage, kOpenTag, 0})), char(1));
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].first, InstanceRequest::Open);
    // Exactly one peer may go, since the OPEN needs just one place.
    EXPECT_EQ(reasons.count(QStringLiteral("crowded out")), 1);
    EXPECT_LE(channel.openConnections(), 16);
    EXPECT_EQ(answerOn(idle.front()), 0) << "the oldest idle peer is the one answered 0";

    // Any number more of them does not change that.
    for (int i = 0; i < 40; ++i)
        idle.push_back(connectIdle(channel.socketPath()));
    EXPECT_EQ(send(bytesOf({kKillMessage, kKillTag, 0})), char(1));
    EXPECT_EQ(handled.size(), 2u);
    EXPECT_LE(channel.openConnections(), 16);
    for (const int fd : idle)
        ::close(fd);
}

// A peer that never sends anything gets a 0 when the 100 ms are over, and its connection is then
// released, with one timeout reported.
TEST_F(InstanceChannelTest, AnIdleConnectionIsDroppedAfterTheFrameTimeout) {
    channel.setFrameTimeout(100);
    ASSERT_TRUE(channel.listen(lock));
    const int fd = connectIdle(channel.socketPath());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(answerOn(fd), 0);
    // The answer can be read before the channel has finished dropping the connection, so the count
    // is awaited rather than checked once.
    EXPECT_TRUE(test::processEventsUntil([&] { return channel.openConnections() == 0; }));
    EXPECT_EQ(reasons, QStringList{QStringLiteral("timed out")});
    ::close(fd);
}

TEST_F(InstanceChannelTest, GarbageIsDroppedWithoutHarm) {
    ASSERT_TRUE(channel.listen(lock));
    channel.setFrameTimeout(200); // the short pieces would otherwise wait out the default
    // The fixed seed produces the same pieces in every run, and the failure message prints it with
    // the index of the piece.
    const unsigned seed = 20261218;
    std::mt19937 random(seed);
    std::vector<QByteArray> pieces;
    for (int i = 0; i < 60; ++i) {
        // Lengths run from 0 to 79, so there are pieces both shorter and longer than the 24 bytes
        // of a frame.
        QByteArray piece(static_cast<qsizetype>(random() % 80), '\0');
        for (char& c : piece)
            c = static_cast<char>(random());
        pieces.push_back(piece);
    }
    pieces.push_back(QByteArray(1 << 16, '\xff')); // far more than a frame
    pieces.push_back(QByteArray(24, '\0'));        // a frame of nothing: message 0
    // All at once, as a storm of writers would.
    std::vector<std::future<std::optional<char>>> answers;
    for (const QByteArray& piece : pieces)
        answers.push_back(std::async(std::launch::async, [&, piece] {
            return sendInstanceBytes(piece, channel.socketPath(), 10000);
        }));
    // All 62 senders need this thread to serve them, so it processes events until the last one is
    // done.
    test::processEventsUntil([&] {
        return std::all_of(answers.begin(), answers.end(), [](auto& a) {
            return a.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
    });
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const std::optional<char> answer = answers[i].get();
        // No answer at all is accepted as well as 0, for example when the connection closes while
        // a long piece is still being written. Only a 1 would mean that garbage was taken for a
        // request.
        EXPECT_NE(answer, std::optional<char>(char(1))) << "piece " << i << " seed " << seed;
    }
    EXPECT_TRUE(handled.empty());
    EXPECT_TRUE(channel.isListening());
    // The channel still serves.
    EXPECT_EQ(send(bytesOf({kOpenMessage, kOpenTag, 0})), char(1));
    EXPECT_EQ(handled.size(), 1u);
    EXPECT_TRUE(test::processEventsUntil([&] { return channel.openConnections() == 0; }));
}

TEST(InstanceReplies, TheSenderTellsHandledRefusedSilentAndAbsentApart) {
    test::qtApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c"));
    // Nobody there at all.
    EXPECT_EQ(deliverToRunningInstance(signalFrame(0), path, 300), InstanceReply::NoListener);
    // A copy that hangs: its socket takes the connection (the kernel does) but nobody ever
    // reads it.
    const int hung = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    ASSERT_EQ(::bind(hung, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // The backlog lets the kernel complete connections although accept is never called. The sender
    // therefore connects and writes but hears nothing, which has to be told apart from finding no
    // listener.
    ASSERT_EQ(::listen(hung, 4), 0);
    EXPECT_EQ(deliverToRunningInstance(signalFrame(0), path, 300), InstanceReply::NoAnswer);
    ::close(hung);
    ::unlink(QFile::encodeName(path).constData());

    SingleInstanceLock lock{QStringLiteral("WR52T08C"), dir.path()};
    ASSERT_EQ(lock.tryLock(), SingleInstanceLock::Result::Acquired);
    InstanceChannel channel(path);
    ASSERT_TRUE(channel.listen(lock));
    for (const auto& [frame, expected] :
         {std::pair{signalFrame(0), InstanceReply::Handled},
          std::pair{InstanceFrame{kOpenMessage, kKillTag, 0}, InstanceReply::Refused}}) {
        // The two calls above could run on this thread because no channel was involved. From here
        // on the channel needs the event loop, so the sender moves to a thread of its own.
        auto reply = std::async(std::launch::async,
                                [&] { return deliverToRunningInstance(frame, path, 10000); });
        test::processEventsUntil(
            [&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        EXPECT_EQ(reply.get(), expected);
    }
    // Each failure text has to mention the running copy, and the one for a missing answer also has
    // to name the socket path.
    for (const InstanceReply r :
         {InstanceReply::Refused, InstanceReply::NoAnswer, InstanceReply::NoListener})
        EXPECT_TRUE(describeInstanceReply(r, path, 5000).contains(QStringLiteral("running copy")));
    EXPECT_TRUE(describeInstanceReply(InstanceReply::NoAnswer, path, 5000).contains(path));
}

TEST_F(InstanceChannelTest, ASenderWaitsForASocketThatIsBoundLate) {
    // A copy started at the same moment as the lock holder may find the lock taken before the
    // holder has bound its socket.
    auto reply = std::async(std::launch::async, [&] {
        return deliverToRunningInstance(signalFrame(0), channel.socketPath(), 30000);
    });
    // Wait until the sender is in its retry loop (the socket is not there yet) before binding.
    QEventLoop pause;
    // The pause of 50 ms gives the sender time to find no socket, and is tiny beside its limit of
    // 30 seconds. The result must be Handled, so a missing socket has to be retried and not
    // reported at once as no listener.
    QTimer::singleShot(50, &pause, &QEventLoop::quit);
    pause.exec();
    ASSERT_TRUE(channel.listen(lock));
    test::processEventsUntil(
        [&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_EQ(reply.get(), InstanceReply::Handled);
}

} // namespace
} // namespace tavrix::platform
