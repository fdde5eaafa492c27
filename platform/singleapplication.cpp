/*
 * Keeps one instance per user. The constructor tries the lock file without waiting; if another
 * process holds it, the instance only sends: sendMessage() connects to the socket, writes one
 * framed message and waits for an acknowledging byte. The owner listens on the socket, drops peers
 * of other users, reads one framed message per connection, acknowledges it and emits
 * messageReceived, which can raise the activation window.
 */
#include "singleapplication.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
// The owner writes this after it has read a whole message; sendMessage() succeeds only when the
// first byte it reads back is this one.
const char ackByte = '\x06';

// The credentials of the process at the other end of a local socket.
bool peerIsSameUser(qintptr descriptor)
{
    struct ucred credentials
    {
    };
    socklen_t length = sizeof(credentials);
    // A failed credential query counts as another user.
    if (getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return false;
    }
    return credentials.uid == geteuid();
}
} // namespace

class SingleApplicationPrivate
{
public:
    explicit SingleApplicationPrivate(SingleApplication *q);

    void acceptConnections();
    void readFromPeer(QLocalSocket *socket);

    SingleApplication *const q;
    QString socketPath;
    QLockFile lockFile;
    bool running = false;
    QLocalServer *server = nullptr;
    QPointer<QWidget> activationWindow;
    QMetaObject::Connection activationConnection;
};

SingleApplicationPrivate::SingleApplicationPrivate(SingleApplication *q)
    : q(q)
    , socketPath(SingleApplication::instanceDirectory() + QStringLiteral("/instance.socket"))
    , lockFile(SingleApplication::instanceDirectory() + QStringLiteral("/instance.lock"))
{
}

void SingleApplicationPrivate::acceptConnections()
{
    // One newConnection signal may stand for several pending connections, so all of them are
    // taken.
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        if (!peerIsSameUser(socket->socketDescriptor())) {
            qWarning("Refused a single-instance connection from another user!");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A peer that never completes its message is dropped after a while.
        auto *timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        // The timer is the socket's child and dies with it.
        QObject::connect(timeout, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        timeout->start(SingleApplication::peerTimeoutMs);
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, q, [this, socket] { readFromPeer(socket); });
        // Called at once as well, since bytes may already be buffered before readyRead is
        // connected.
        readFromPeer(socket);
    }
}

// A message is a 32-bit big-endian length followed by that many bytes of UTF-8.
void SingleApplicationPrivate::readFromPeer(QLocalSocket *socket)
{
    // After one whole message, later bytes are discarded, so a connection yields at most one
    // messageReceived.
    if (socket->property("done").toBool()) {
        socket->readAll();
        return;
    }
    if (socket->bytesAvailable() < qint64(sizeof(quint32))) {
        return;
    }
    quint32 length = 0;
    // Peeked, not read: the header stays buffered until the whole message has arrived, so a length
    // of 10 waits for 14 bytes.
    const QByteArray header = socket->peek(sizeof(quint32));
    QDataStream(header) >> length;
    // An announced length above the limit drops the peer at once, without waiting for the bytes.
    if (length > quint32(SingleApplication::maxMessageSize)) {
        qWarning("Dropped an oversized single-instance message!");
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (socket->bytesAvailable() < qint64(sizeof(quint32) + length)) {
        return;
    }
    socket->read(sizeof(quint32));
    const QString message = QString::fromUtf8(socket->read(length));
    socket->setProperty("done", true);
    socket->write(&ackByte, 1);
    socket->flush();
    Q_EMIT q->messageReceived(message);
}

SingleApplication::SingleApplication(int &argc, char **argv)
    : QApplication(argc, argv)
    , d(new SingleApplicationPrivate(this))
{
    QDir().mkpath(instanceDirectory());
    d->lockFile.setStaleLockTime(0);
    // Held lock: another instance owns the socket, and this one only sends.
    d->running = !d->lockFile.tryLock(0);
    if (d->running) {
        return;
    }
    d->server = new QLocalServer(this);
    d->server->setSocketOptions(QLocalServer::UserAccessOption);
    // Removes a socket left by an earlier owner; done only after the lock is taken, so a live
    // owner's socket is never removed.
    QLocalServer::removeServer(d->socketPath);
    if (!d->server->listen(d->socketPath)) {
        qWarning("Failed to listen for single-instance messages: %s!", qPrintable(d->server->errorString()));
    }
    connect(d->server, &QLocalServer::newConnection, this, [this] { d->acceptConnections(); });
}

SingleApplication::~SingleApplication()
{
    if (d->server) {
        d->server->close();
    }
    delete d;
}

QString SingleApplication::instanceDirectory()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        // Per-user fallback when there is no runtime directory.
        runtime = QDir::tempPath() + QStringLiteral("/runtime-") + QString::number(geteuid());
    }
    return runtime + QStringLiteral("/vesk-notifications");
}

bool SingleApplication::isRunning() const
{
    return d->running;
}

bool SingleApplication::sendMessage(const QString &message, int timeoutMs)
{
    // The owner has no one to send to.
    if (!d->running) {
        return false;
    }
    const QByteArray payload = message.toUtf8();
    if (payload.size() > maxMessageSize) {
        return false;
    }
    QLocalSocket socket;
    QElapsedTimer elapsed;
    elapsed.start();
    // The running instance may still be starting its server: retry until the time-out.
    forever
    {
        socket.connectToServer(d->socketPath);
        if (socket.waitForConnected(qMax(1, timeoutMs - int(elapsed.elapsed())))) {
            break;
        }
        if (elapsed.elapsed() >= timeoutMs) {
            return false;
        }
        QThread::msleep(50);
    }
    QByteArray frame;
    // QDataStream writes big-endian by default, matching the length readFromPeer() reads.
    QDataStream(&frame, QIODevice::WriteOnly) << quint32(payload.size());
    frame += payload;
    socket.write(frame);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(qMax(1, timeoutMs - int(elapsed.elapsed())))) {
            return false;
        }
    }
    if (!socket.waitForReadyRead(qMax(1, timeoutMs - int(elapsed.elapsed())))) {
        return false;
    }
    const bool acknowledged = socket.read(1) == QByteArray(1, ackByte);
    socket.disconnectFromServer();
    return acknowledged;
}

void SingleApplication::setActivationWindow(QWidget *window, bool activateOnMessage)
{
    d->activationWindow = window;
    // Drops the earlier connection, so repeated calls never activate twice per message.
    disconnect(d->activationConnection);
    if (activateOnMessage) {
        d->activationConnection = connect(this, &SingleApplication::messageReceived, this, &SingleApplication::activateWindow);
    }
}

QWidget *SingleApplication::activationWindow() const
{
    return d->activationWindow;
}

void SingleApplication::activateWindow()
{
    QWidget *window = d->activationWindow;
    // A hidden window is left hidden: showing it is up to the message's own action.
    if (!window || !window->isVisible()) {
        return;
    }
    // Clears only the minimized bit and keeps the others, such as maximized.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->QWidget::activateWindow();
}
