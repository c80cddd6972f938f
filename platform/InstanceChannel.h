// The running copy's per-user channel: another copy (or a script) connects to a local socket in
// the user's runtime folder and sends one frame (InstanceFrame.h); the running copy answers
// with one byte, 1 when it handled the frame and 0 when it refused it.
//
// The receiver accepts a frame only from a peer running as the same user, only when it is
// exactly one frame long, and only when its tag or command is one the main window takes.
// The socket is created only by the holder of the single-instance lock, so a second copy can
// never take the name over from the first.
//
// Nothing a peer does can keep the channel from the next one: a peer that has not sent its
// whole frame within the frame timeout is answered 0 and dropped, and when the table of open
// connections is full the one that has waited longest makes room for the newcomer, so idle
// connections never turn away a copy that sends its frame at once.
//
// Plain Unix sockets watched by QSocketNotifier rather than Qt's local sockets: the channel
// carries one 24-byte frame and one byte back, and Qt's network module would bring nine more
// libraries into every start of the program for it.
#pragma once

#include "platform/InstanceFrame.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QSocketNotifier;

namespace tavrix::platform {

class SingleInstanceLock;

// How long a connected peer may take to send its frame. A copy of the program sends it with the
// connection, so this only bounds peers that send nothing or too little.
inline constexpr int kInstanceFrameTimeoutMs = 1000;
// How long a sender waits for the running copy's answer (and for its socket to appear: the
// lock holder binds it a moment after it takes the lock). A running copy answers from its event
// loop, so this also covers one that is still starting under load.
inline constexpr int kInstanceAnswerTimeoutMs = 5000;
// Open connections served at once; one more pushes out the one that has waited longest.
inline constexpr int kInstanceChannelConnections = 16;

// How an exchange with the running copy ended.
enum class InstanceReply {
    Handled,    // it answered 1
    Refused,    // it answered 0: the frame was not one it takes
    NoAnswer,   // connected, but no answer came before the timeout (or the peer hung up)
    NoListener, // nobody listened at the socket before the timeout
};
// The reply in words for the person, with the socket and the wait for context.
QString describeInstanceReply(InstanceReply reply, const QString& socketPath, int timeoutMs);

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
    // Connections accepted and not yet answered.
    int openConnections() const;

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
    QList<Peer*> peers_; // waiting for their frame, oldest first
    int frameTimeoutMs_ = kInstanceFrameTimeoutMs;
};

// True when the process at the other end of the local socket `descriptor` runs as `uid`.
bool socketPeerIsUser(qintptr descriptor, uint uid);

// Sends `frame` to the copy listening at `socketPath` (empty: the default) and waits for its
// answer. Blocks the calling thread; for use before the caller has an event loop.
InstanceReply deliverToRunningInstance(const InstanceFrame& frame, const QString& socketPath = {},
                                       int timeoutMs = kInstanceAnswerTimeoutMs);
// The same, true only when the frame was handled.
bool sendToRunningInstance(const InstanceFrame& frame, const QString& socketPath = {},
                           int timeoutMs = kInstanceAnswerTimeoutMs);
// The frame that asks the running copy to show itself (which = 0, OPEN) or to exit (1, KILL).
InstanceFrame signalFrame(int which);
// Sends that frame; true when it was handled.
bool signalRunningInstance(int which, const QString& socketPath = {},
                           int timeoutMs = kInstanceAnswerTimeoutMs);
// The same for any bytes: the answer byte, or nothing when there was none.
std::optional<char> sendInstanceBytes(const QByteArray& bytes, const QString& socketPath,
                                      int timeoutMs = kInstanceAnswerTimeoutMs);

} // namespace tavrix::platform
