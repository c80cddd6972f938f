#include "platform/InstanceChannel.h"

#include "QtTestSupport.h"
#include "platform/SingleInstanceLock.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tavrix::platform {
namespace {

QByteArray bytesOf(const InstanceFrame& frame) {
    const auto b = encodeInstanceFrame(frame);
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

class InstanceChannelTest : public ::testing::Test {
protected:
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
        auto answer = std::async(std::launch::async, [&] {
            return sendInstanceBytes(bytes, channel.socketPath(), timeoutMs);
        });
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
    SingleInstanceLock notHeld{QStringLiteral("other"), dir.path()};
    EXPECT_FALSE(channel.listen(notHeld));
    EXPECT_FALSE(channel.isListening());
    EXPECT_TRUE(channel.listen(lock));
}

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
    EXPECT_FALSE(perms & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                          QFileDevice::ReadGroup | QFileDevice::WriteGroup));
}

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
    auto* channel = new InstanceChannel(dir.filePath(QStringLiteral("c")));
    ASSERT_TRUE(channel->listen(lock));
    bool destroyed = false;
    channel->setHandler([&](InstanceRequest, const InstanceFrame&) {
        delete channel;
        destroyed = true;
    });
    const QByteArray frame = bytesOf({kOpenMessage, kOpenTag, 0});
    auto answer = std::async(std::launch::async,
                             [&] { return sendInstanceBytes(frame, dir.filePath("c"), 10000); });
    test::processEventsUntil(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    answer.get(); // no answer can come from a destroyed channel; it must only not crash
    EXPECT_TRUE(destroyed);
}

TEST_F(InstanceChannelTest, RefusesAWrongTag) {
    ASSERT_TRUE(channel.listen(lock));
    EXPECT_EQ(send(bytesOf({kOpenMessage, kKillTag, 0})), char(0));
    EXPECT_EQ(send(bytesOf({kCommandMessage, 1006, 0})), char(0));
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(reasons, (QStringList{QStringLiteral("wrong tag"), QStringLiteral("wrong tag")}));
}

TEST_F(InstanceChannelTest, RefusesAFrameOfTheWrongSize) {
    ASSERT_TRUE(channel.listen(lock));
    const QByteArray frame = bytesOf({kOpenMessage, kOpenTag, 0});
    EXPECT_EQ(send(frame + QByteArray(1, '\0')), char(0));
    EXPECT_EQ(send(frame + frame), char(0));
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
    EXPECT_FALSE(result.get());
}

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

} // namespace
} // namespace tavrix::platform
