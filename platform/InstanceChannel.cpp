#include "platform/InstanceChannel.h"

#include "platform/PlatformLog.h"
#include "platform/SingleInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tavrix::platform {

namespace {

// The kernel keeps this many connections waiting for accept(): the event loop takes them all
// at each wake, so the queue only has to bridge one busy moment of the window's thread.
constexpr int kListenBacklog = 64;
using Clock = std::chrono::steady_clock;

// The socket address of `path`, or nothing when the path is too long for one.
std::optional<sockaddr_un> socketAddress(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || static_cast<std::size_t>(name.size()) >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    return address;
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool waitUntil(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd watched{fd, events, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

// One connected peer: its socket, the part of the frame it has sent so far, and whether it is
// still owed an answer.
class InstanceChannel::Peer : public QObject {
public:
    Peer(int fd, QObject* parent)
        : QObject(parent), fd(fd), notifier(fd, QSocketNotifier::Read, this) {}
    ~Peer() override {
        notifier.setEnabled(false);
        ::close(fd);
    }

    const int fd;
    QSocketNotifier notifier;
    QByteArray buffer;
    bool waiting = true;
};

bool socketPeerIsUser(qintptr descriptor, uint uid) {
    if (descriptor < 0) return false;
#ifdef SO_PEERCRED
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return len == sizeof cred && cred.uid == uid;
#else
    uid_t peer = 0;
    gid_t group = 0;
    if (::getpeereid(static_cast<int>(descriptor), &peer, &group) != 0) return false;
    return peer == uid;
#endif
}

InstanceChannel::InstanceChannel(QString socketPath, QObject* parent)
    : QObject(parent), path_(socketPath.isEmpty() ? defaultSocketPath() : std::move(socketPath)) {
    connect(this, &InstanceChannel::rejected, this, [](const QString& reason) {
        qCDebug(lcPlatform) << "instance channel refused a connection or frame:" << reason;
    });
}

InstanceChannel::~InstanceChannel() {
    close();
}

QString InstanceChannel::defaultSocketPath() {
    const QString folder = runtimeFolder();
    if (folder.isEmpty()) return {};
    return QDir(folder).filePath(QString::fromLatin1(kSingleInstanceName) +
                                 QStringLiteral(".channel"));
}

bool InstanceChannel::listen(const SingleInstanceLock& lock) {
    if (!lock.isHeld() || path_.isEmpty()) return false;
    if (listenFd_ >= 0) return true;
    const auto address = socketAddress(path_);
    if (!address) {
        qCDebug(lcPlatform) << "instance channel path is too long for a socket:" << path_;
        return false;
    }
    // Only the lock holder gets here, so whatever sits at the path belongs to a copy that is
    // gone; left there it would make the bind fail.
    ::unlink(address->sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // The socket file takes the socket's own mode when it is bound, so it is the user's alone
    // from its first moment; the chmod after the bind covers systems that do not do that.
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    const bool bound =
        ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
    if (!bound || ::chmod(address->sun_path, S_IRUSR | S_IWUSR) != 0 ||
        ::listen(fd, kListenBacklog) != 0) {
        qCDebug(lcPlatform) << "instance channel cannot listen at" << path_ << ":"
                            << std::strerror(errno);
        if (bound) ::unlink(address->sun_path);
        ::close(fd);
        return false;
    }
    listenFd_ = fd;
    listenNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(listenNotifier_, &QSocketNotifier::activated, this, &InstanceChannel::onNewConnection);
    return true;
}

void InstanceChannel::close() {
    if (listenFd_ < 0) return;
    // close() may run inside a handler called while a connection is being accepted, so the
    // notifier goes once control is back in the event loop. Connections being served keep
    // their sockets and still get their answer.
    listenNotifier_->setEnabled(false);
    listenNotifier_->deleteLater();
    listenNotifier_ = nullptr;
    ::close(listenFd_);
    listenFd_ = -1;
    if (const auto address = socketAddress(path_)) ::unlink(address->sun_path);
}

bool InstanceChannel::isListening() const {
    return listenFd_ >= 0;
}

int InstanceChannel::openConnections() const {
    return static_cast<int>(peers_.size());
}

void InstanceChannel::onNewConnection() {
    while (listenFd_ >= 0) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) break; // none left (or the peer gave up before it was taken)
        if (!socketPeerIsUser(fd, ::getuid())) {
            emit rejected(QStringLiteral("peer is another user"));
            ::close(fd);
            continue;
        }
        // The newcomer is served; the peer that has waited longest without finishing its frame
        // makes room. Turning the newcomer away instead would let a handful of idle
        // connections refuse every later OPEN.
        if (peers_.size() >= kInstanceChannelConnections)
            finish(peers_.front(), false, QStringLiteral("crowded out"));
        auto* peer = new Peer(fd, this);
        // Every way a peer ends takes it out of the table before it goes (finish, a peer that
        // hung up, a handled frame), so the table never holds a peer being deleted.
        peers_.append(peer);
        connect(&peer->notifier, &QSocketNotifier::activated, this,
                [this, peer] { onReadyRead(peer); });
        // A peer that connects and never finishes its frame must not hold the connection.
        QTimer::singleShot(frameTimeoutMs_, peer, [this, peer] {
            if (peer->waiting) finish(peer, false, QStringLiteral("timed out"));
        });
        // The frame may have arrived with the connection.
        const QPointer<InstanceChannel> self(this);
        onReadyRead(peer);
        if (!self) return;
    }
}

void InstanceChannel::onReadyRead(Peer* peer) {
    if (!peer->waiting) return;
    std::array<char, kInstanceFrameSize + 1> chunk{};
    const auto wanted = static_cast<std::size_t>(kInstanceFrameSize + 1 - peer->buffer.size());
    const ssize_t got = ::recv(peer->fd, chunk.data(), wanted, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (got <= 0) {
        // The peer went away before sending a whole frame; nobody is left to answer.
        peer->waiting = false;
        peers_.removeOne(peer);
        emit rejected(QStringLiteral("frame too short"));
        peer->deleteLater();
        return;
    }
    peer->buffer.append(chunk.data(), static_cast<qsizetype>(got));
    if (peer->buffer.size() > static_cast<qsizetype>(kInstanceFrameSize)) {
        finish(peer, false, QStringLiteral("frame too long"));
        return;
    }
    if (peer->buffer.size() < static_cast<qsizetype>(kInstanceFrameSize)) return;
    // Exactly one frame so far; anything already following it makes it too long.
    char next = 0;
    if (::recv(peer->fd, &next, 1, MSG_PEEK | MSG_DONTWAIT) > 0) {
        finish(peer, false, QStringLiteral("frame too long"));
        return;
    }
    const auto frame = parseInstanceFrame(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(peer->buffer.constData()),
        static_cast<std::size_t>(peer->buffer.size())));
    if (!frame) {
        finish(peer, false, QStringLiteral("malformed frame"));
        return;
    }
    const InstanceRequest request = classifyInstanceFrame(*frame);
    if (request == InstanceRequest::Ignored) {
        finish(peer, false, QStringLiteral("wrong tag"));
        return;
    }
    peer->waiting = false;
    peers_.removeOne(peer);
    // The handler may close the channel (KILL shuts the program down) or even destroy it.
    const QPointer<InstanceChannel> self(this);
    const QPointer<Peer> alive(peer);
    if (handler_) {
        const Handler handler = handler_;
        handler(request, *frame);
    }
    if (!self || !alive) return;
    finish(peer, true);
}

void InstanceChannel::finish(Peer* peer, bool accepted, const QString& reason) {
    peer->waiting = false;
    peers_.removeOne(peer);
    if (!accepted) emit rejected(reason);
    // A socket that has sent nothing back yet always has room for one byte.
    const char answer = accepted ? 1 : 0;
    (void)::send(peer->fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    peer->notifier.setEnabled(false);
    peer->deleteLater();
}

namespace {

struct Exchange {
    InstanceReply reply = InstanceReply::NoListener;
    char answer = 0;
};

Exchange exchange(const QByteArray& bytes, const QString& socketPath, int timeoutMs) {
    const QString path = socketPath.isEmpty() ? InstanceChannel::defaultSocketPath() : socketPath;
    const auto address = socketAddress(path);
    if (!address) return {};
    const FdCloser socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (socket.fd < 0) return {};
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // A listener with a full queue answers EAGAIN. No socket yet (or a refused connection) is
    // tried again too: the copy that holds the lock binds its socket a moment after taking it,
    // and a copy started at the same instant as this one may be in that moment.
    while (::connect(socket.fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) !=
           0) {
        const bool worthRetrying =
            errno == EAGAIN || errno == EINTR || errno == ENOENT || errno == ECONNREFUSED;
        if (!worthRetrying || Clock::now() >= deadline) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(socket.fd, bytes.constData() + sent,
                                 static_cast<std::size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitUntil(socket.fd, POLLOUT, deadline)) return {InstanceReply::NoAnswer};
        } else {
            // The receiver dropped the connection while it was being sent to (too much, or it
            // has gone away); whatever answer it left is still worth reading.
            break;
        }
    }
    for (;;) {
        char answer = 0;
        const ssize_t n = ::recv(socket.fd, &answer, 1, 0);
        if (n == 1) return {answer == 1 ? InstanceReply::Handled : InstanceReply::Refused, answer};
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) return {InstanceReply::NoAnswer};
        if (!waitUntil(socket.fd, POLLIN, deadline)) return {InstanceReply::NoAnswer};
    }
}

} // namespace

QString describeInstanceReply(InstanceReply reply, const QString& socketPath, int timeoutMs) {
    const QString path = socketPath.isEmpty() ? InstanceChannel::defaultSocketPath() : socketPath;
    const QString seconds = QString::number(timeoutMs / 1000.0, 'g', 3);
    switch (reply) {
    case InstanceReply::Handled:
        return QStringLiteral("the running copy took the request");
    case InstanceReply::Refused:
        return QStringLiteral("the running copy refused the request");
    case InstanceReply::NoAnswer:
        return QStringLiteral("the running copy did not answer within %1 s on %2 (it may hang)")
            .arg(seconds, path);
    case InstanceReply::NoListener:
        return QStringLiteral("the running copy holds the lock but nothing listened on %1 "
                              "within %2 s")
            .arg(path, seconds);
    }
    return {};
}

std::optional<char> sendInstanceBytes(const QByteArray& bytes, const QString& socketPath,
                                      int timeoutMs) {
    const Exchange result = exchange(bytes, socketPath, timeoutMs);
    if (result.reply == InstanceReply::Handled || result.reply == InstanceReply::Refused)
        return result.answer;
    return std::nullopt;
}

InstanceReply deliverToRunningInstance(const InstanceFrame& frame, const QString& socketPath,
                                       int timeoutMs) {
    const auto bytes = encodeInstanceFrame(frame);
    return exchange(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                               static_cast<qsizetype>(bytes.size())),
                    socketPath, timeoutMs)
        .reply;
}

bool sendToRunningInstance(const InstanceFrame& frame, const QString& socketPath, int timeoutMs) {
    return deliverToRunningInstance(frame, socketPath, timeoutMs) == InstanceReply::Handled;
}

InstanceFrame signalFrame(int which) {
    return which == 1 ? InstanceFrame{kKillMessage, kKillTag, 0}
                      : InstanceFrame{kOpenMessage, kOpenTag, 0};
}

bool signalRunningInstance(int which, const QString& socketPath, int timeoutMs) {
    return sendToRunningInstance(signalFrame(which), socketPath, timeoutMs);
}

} // namespace tavrix::platform
