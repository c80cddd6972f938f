#include "platform/InstanceChannel.h"

#include "platform/PlatformLog.h"
#include "platform/SingleInstanceLock.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace tavrix::platform {

namespace {

constexpr int kMaxOpenConnections = 8;
const char* const kBufferProperty = "tavrixFrameBuffer";

} // namespace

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
    if (server_ && server_->isListening()) return true;
    // Only the lock holder gets here, so whatever sits at the path belongs to a copy that is
    // gone; without removing it listen() would fail.
    QLocalServer::removeServer(path_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(kMaxOpenConnections);
    connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::onNewConnection);
    if (!server_->listen(path_)) {
        qCDebug(lcPlatform) << "instance channel cannot listen at" << path_ << ":"
                            << server_->errorString();
        delete server_;
        server_ = nullptr;
        return false;
    }
    return true;
}

void InstanceChannel::close() {
    if (!server_) return;
    server_->close(); // removes the socket file
    // Connections being served (close() may be called from the frame handler) keep their
    // sockets until control is back in the event loop, so they still get their answer.
    server_->deleteLater();
    server_ = nullptr;
}

bool InstanceChannel::isListening() const {
    return server_ && server_->isListening();
}

void InstanceChannel::onNewConnection() {
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket* socket = server_->nextPendingConnection();
        if (!socket) break;
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (open_ >= kMaxOpenConnections) {
            emit rejected(QStringLiteral("too many connections"));
            socket->abort();
            continue;
        }
        if (!socketPeerIsUser(socket->socketDescriptor(), ::getuid())) {
            emit rejected(QStringLiteral("peer is another user"));
            socket->abort();
            continue;
        }
        ++open_;
        connect(socket, &QObject::destroyed, this, [this] { --open_; });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // The peer went away before sending a whole frame.
            if (socket->property(kBufferProperty).isValid())
                emit rejected(QStringLiteral("frame too short"));
        });
        socket->setProperty(kBufferProperty, QByteArray());
        // A peer that connects and never finishes its frame must not hold the connection.
        QTimer::singleShot(frameTimeoutMs_, socket, [this, socket] {
            if (socket->property(kBufferProperty).isValid())
                finish(socket, false, QStringLiteral("timed out"));
        });
        if (socket->bytesAvailable() > 0) onReadyRead(socket);
    }
}

void InstanceChannel::onReadyRead(QLocalSocket* socket) {
    if (!socket->property(kBufferProperty).isValid()) {
        socket->readAll(); // already answered; anything more is ignored
        return;
    }
    QByteArray buffer = socket->property(kBufferProperty).toByteArray();
    buffer += socket->read(static_cast<qint64>(kInstanceFrameSize) + 1 - buffer.size());
    if (buffer.size() > static_cast<qsizetype>(kInstanceFrameSize)) {
        finish(socket, false, QStringLiteral("frame too long"));
        return;
    }
    if (buffer.size() < static_cast<qsizetype>(kInstanceFrameSize)) {
        socket->setProperty(kBufferProperty, buffer);
        return;
    }
    // Exactly one frame so far; anything that follows it in the same read makes it too long.
    if (socket->bytesAvailable() > 0) {
        finish(socket, false, QStringLiteral("frame too long"));
        return;
    }
    const auto frame = parseInstanceFrame(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(buffer.constData()),
                                      static_cast<std::size_t>(buffer.size())));
    if (!frame) {
        finish(socket, false, QStringLiteral("malformed frame"));
        return;
    }
    const InstanceRequest request = classifyInstanceFrame(*frame);
    if (request == InstanceRequest::Ignored) {
        finish(socket, false, QStringLiteral("wrong tag"));
        return;
    }
    socket->setProperty(kBufferProperty, QVariant());
    // The handler may close the channel (KILL shuts the program down) or even destroy it.
    const QPointer<InstanceChannel> self(this);
    const QPointer<QLocalSocket> peer(socket);
    if (handler_) {
        const Handler handler = handler_;
        handler(request, *frame);
    }
    if (!self || !peer) return;
    finish(socket, true);
}

void InstanceChannel::finish(QLocalSocket* socket, bool accepted, const QString& reason) {
    socket->setProperty(kBufferProperty, QVariant());
    if (!accepted) emit rejected(reason);
    const char answer = accepted ? 1 : 0;
    socket->write(&answer, 1);
    socket->flush();
    socket->disconnectFromServer();
}

std::optional<char> sendInstanceBytes(const QByteArray& bytes, const QString& socketPath,
                                      int timeoutMs) {
    const QString path = socketPath.isEmpty() ? InstanceChannel::defaultSocketPath() : socketPath;
    if (path.isEmpty()) return std::nullopt;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs)) return std::nullopt;
    socket.write(bytes);
    socket.flush();
    // waitForBytesWritten is false when the bytes already went out, so only the answer counts.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs)) return std::nullopt;
    if (socket.bytesAvailable() == 0) socket.waitForReadyRead(timeoutMs);
    const QByteArray answer = socket.read(1);
    socket.disconnectFromServer();
    if (answer.size() != 1) return std::nullopt;
    return answer.at(0);
}

bool sendToRunningInstance(const InstanceFrame& frame, const QString& socketPath, int timeoutMs) {
    const auto bytes = encodeInstanceFrame(frame);
    const auto answer = sendInstanceBytes(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<qsizetype>(bytes.size())),
                                          socketPath, timeoutMs);
    return answer && *answer == 1;
}

bool signalRunningInstance(int which, const QString& socketPath, int timeoutMs) {
    const InstanceFrame frame = which == 1 ? InstanceFrame{kKillMessage, kKillTag, 0}
                                           : InstanceFrame{kOpenMessage, kOpenTag, 0};
    return sendToRunningInstance(frame, socketPath, timeoutMs);
}

} // namespace tavrix::platform
