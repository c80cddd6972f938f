// The running copy's per-user channel: another copy (or a script) connects to a local socket in
// the user's runtime folder and sends one frame (InstanceFrame.h); the running copy answers
// with one byte, 1 when it handled the frame and 0 when it refused it.
//
// The receiver accepts a frame only from a peer running as the same user, only when it is
// exactly one frame long, and only when its tag or command is one the main window takes.
// The socket is created only by the holder of the single-instance lock, so a second copy can
// never take the name over from the first.
//
// Plain Unix sockets watched by QSocketNotifier rather than Qt's local sockets: the channel
// carries one 24-byte frame and one byte back, and Qt's network module would bring nine more
// libraries into every start of the program for it.
#pragma once

#include "platform/InstanceFrame.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QSocketNotifier;

namespace tavrix::platform {

class SingleInstanceLock;

inline constexpr int kInstanceChannelTimeoutMs = 3000;

class InstanceChannel : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(InstanceRequest, const InstanceFrame&)>;

    // `socketPath` empty: runtimeFolder() + "/WR52T08C.channel".
    explicit InstanceChannel(QString socketPath = {}, QObject* parent = nullptr);
    ~InstanceChannel() override;

    static QString defaultSocketPath();
    QString socketPath() const { return path_; }

    // Starts listening. Refused unless `lock` is held; a socket file left at the path by a copy
    // that crashed is removed first.
    bool listen(const SingleInstanceLock& lock);
    void close();
    bool isListening() const;

    // Called on this object's thread for every accepted frame, before the answer is sent.
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // How long a peer may take to send its frame before it is answered 0 and dropped.
    void setFrameTimeout(int ms) { frameTimeoutMs_ = ms; }

signals:
    // A connection or frame that was turned away, with the reason (for diagnostics and tests).
    void rejected(const QString& reason);

private:
    class Peer;

    void onNewConnection();
    void onReadyRead(Peer* peer);
    void finish(Peer* peer, bool accepted, const QString& reason = {});

    QString path_;
    int listenFd_ = -1;
    QSocketNotifier* listenNotifier_ = nullptr;
    Handler handler_;
    int open_ = 0;
    int frameTimeoutMs_ = kInstanceChannelTimeoutMs;
};

// True when the process at the other end of the local socket `descriptor` runs as `uid`.
bool socketPeerIsUser(qintptr descriptor, uint uid);

// Sends `frame` to the copy listening at `socketPath` and waits for its answer: true when it
// handled the frame; false when nobody listens, it refused the frame, or it did not answer in
// time. Blocks the calling thread; for use before the caller has an event loop.
bool sendToRunningInstance(const InstanceFrame& frame, const QString& socketPath = {},
                           int timeoutMs = kInstanceChannelTimeoutMs);
// Asks the running copy to show itself (which = 0, OPEN) or to exit (which = 1, KILL); true when
// it handled the request.
bool signalRunningInstance(int which, const QString& socketPath = {},
                           int timeoutMs = kInstanceChannelTimeoutMs);
// The same for any bytes: the answer byte, or nothing when there was none.
std::optional<char> sendInstanceBytes(const QByteArray& bytes, const QString& socketPath,
                                      int timeoutMs = kInstanceChannelTimeoutMs);

} // namespace tavrix::platform
