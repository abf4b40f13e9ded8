#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <poll.h>

namespace {

constexpr int ConnectTimeoutMs = 2000;
constexpr int ReplyTimeoutMs = 3000;
// How long a start waits for a live instance that has not answered yet (it may
// be starting itself) before it gives up.
constexpr int ClaimTimeoutMs = 6000;
constexpr int RetryIntervalMs = 100;
constexpr char Acknowledgement = '\x06';

QString socketFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

} // namespace

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent)
{
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    m_socketPath = QDir(socketFolder()).filePath(QStringLiteral("vellora-") + QString::fromLatin1(digest));
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::claim(const QStringList &arguments)
{
    QDeadlineTimer deadline(ClaimTimeoutMs);
    bool delivered = false;
    for (;;) {
        // The lock is free only when no instance lives: the socket, if any, is
        // a dead one's and may go.
        m_lock = FileLock::tryLock(QFile::encodeName(lockPath()), true);
        if (m_lock)
            return listen() ? Role::Primary : Role::Failed;
        // An instance that is still starting has no socket yet: try again. One
        // that took the message without answering gets it only once.
        if (!delivered) {
            switch (sendToRunning(arguments)) {
            case Delivery::Acknowledged:
                return Role::HandedOver;
            case Delivery::NotAcknowledged:
                delivered = true;
                break;
            case Delivery::NoListener:
                break;
            }
        }
        if (deadline.hasExpired())
            return Role::OwnerNotAnswering;
        QThread::msleep(RetryIntervalMs);
    }
}

SingleInstance::Delivery SingleInstance::sendToRunning(const QStringList &arguments)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return Delivery::NoListener;
    QByteArray message;
    {
        QDataStream stream(&message, QIODevice::WriteOnly);
        stream << arguments;
    }
    QByteArray framed;
    {
        QDataStream stream(&framed, QIODevice::WriteOnly);
        stream << message;
    }
    socket.write(framed);
    // The running instance confirms, so a dying one does not swallow the start.
    if (!socket.waitForBytesWritten(ReplyTimeoutMs) || !socket.waitForReadyRead(ReplyTimeoutMs)) {
        // Hung up on without an answer (the instance turned the connection
        // away, or is ending): nothing was done, so the start may try again.
        return socket.state() == QLocalSocket::UnconnectedState && socket.bytesAvailable() == 0
                   ? Delivery::NoListener
                   : Delivery::NotAcknowledged;
    }
    return socket.read(1) == QByteArray(1, Acknowledgement) ? Delivery::Acknowledged : Delivery::NotAcknowledged;
}

bool SingleInstance::listen()
{
    // Another check of the listener, once a while: one failed accept() (out
    // of descriptors, say) closes a QLocalServer for good.
    auto *check = new QTimer(this);
    connect(check, &QTimer::timeout, this, &SingleInstance::keepListening);
    check->start(m_limits.listenCheckMs);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        // A socket left behind by an instance that ended without removing it:
        // this process holds the lock, so nobody else owns it.
        QLocalServer::removeServer(m_socketPath);
        if (!m_server->listen(m_socketPath))
            return false;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return true;
}

void SingleInstance::keepListening()
{
    if (!m_server || m_server->isListening())
        return;
    // This process holds the lock: the socket file, if any is left, is ours.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath))
        qWarning("vellora: cannot listen on %s again: %s", qPrintable(m_socketPath), qPrintable(m_server->errorString()));
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // A flood of clients cannot use up the descriptors, and with them the
        // listener: at the cap the client waiting longest makes room. A real
        // start sends at once and is served before it could be the oldest.
        m_clients.removeIf([](const QPointer<QLocalSocket> &client) { return client.isNull(); });
        while (m_clients.size() >= m_limits.maximumClients) {
            const QPointer<QLocalSocket> oldest = m_clients.takeFirst();
            if (oldest) {
                oldest->abort();
                oldest->deleteLater();
            }
        }
        m_clients.append(socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A client that sends nothing whole in time is dropped.
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        idle->start(m_limits.idleMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, idle] {
            // A QDataStream byte array: its length (big-endian, all ones for
            // none), then its bytes. The length is checked before anything is
            // gathered, so a huge message costs nothing.
            if (socket->bytesAvailable() < 4)
                return;
            const QByteArray header = socket->peek(4);
            const quint32 length = qFromBigEndian<quint32>(header.constData());
            if (length != 0xffffffffu && length > m_limits.maximumMessageBytes) {
                socket->abort();
                socket->deleteLater();
                return;
            }
            const qint64 whole = 4 + (length == 0xffffffffu ? 0 : qint64(length));
            if (socket->bytesAvailable() < whole)
                return; // wait for the rest
            const QByteArray framed = socket->read(whole);
            idle->stop();
            QDataStream stream(framed);
            QByteArray message;
            stream >> message;
            QStringList arguments;
            QDataStream payload(message);
            payload >> arguments;
            if (payload.status() != QDataStream::Ok) {
                socket->abort();
                socket->deleteLater();
                return;
            }
            // A client that gave up waiting (this instance was stopped, or
            // busy) has hung up: its request is not carried out late.
            pollfd peer{static_cast<int>(socket->socketDescriptor()), POLLRDHUP, 0};
            if (::poll(&peer, 1, 0) > 0 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
                socket->abort();
                socket->deleteLater();
                return;
            }
            socket->write(QByteArray(1, Acknowledgement));
            socket->flush();
            emit received(arguments);
        });
    }
}
