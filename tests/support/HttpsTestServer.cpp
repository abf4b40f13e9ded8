/*
 * Serves HTTPS on a loopback port for tests, either directly or behind an HTTP CONNECT proxy that
 * turns its tunnel into TLS. The constructor makes a throw-away CA and server certificate with the
 * openssl command, moves a listener onto its own thread and starts it listening there, blocking
 * until the port or an error is known. Each request is parsed on that thread, recorded, and
 * answered by the handler the test sets from its own thread; the handler and the request log share
 * one mutex. Answers can be withheld, sent without a length, redirected or dripped one byte at a
 * time.
 */
#include "HttpsTestServer.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

// Shared between the test's thread (setHandler, requests, clearRequests) and the server thread
// (onReadyRead). The mutex guards both fields and is mutable so the const requests() can lock it.
struct SharedState {
    mutable QMutex mutex;
    HttpsTestServer::Handler handler;
    QList<HttpsTestServer::Request> requests;
};

// Parse state for one socket. It is held by a shared_ptr captured in that socket's readyRead
// lambda, so it lives exactly as long as the connection. buffer collects bytes until a whole
// request has arrived. tunnelled flips once a CONNECT has been answered, and tunnelTarget is
// copied into each request that follows.
struct Connection {
    QByteArray buffer;
    bool tunnelled = false;
    QByteArray tunnelTarget;
};

// Codes outside this list get "Status", so the status line stays well-formed for any code a test
// chooses.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 401:
        return "Unauthorized";
    case 307:
        return "Temporary Redirect";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Runs openssl with arguments; returns its error output when it fails.
QString runOpenssl(const QString &workDir, const QStringList &arguments) {
    QProcess process;
    process.setWorkingDirectory(workDir);
    process.start(QStringLiteral("openssl"), arguments);
    // Fails on a 30 s timeout, a crash or a nonzero exit. The message names the openssl subcommand
    // (the first argument) and its error output; an empty string means success.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("openssl %1 failed: %2")
            .arg(arguments.value(0), QString::fromLocal8Bit(process.readAllStandardError()));
    return {};
}

} // namespace

class HttpsTestListener final : public QTcpServer {
public:
    HttpsTestListener(HttpsTestServer::Mode mode, QSslCertificate certificate, QSslKey key, SharedState *state)
        : m_mode(mode)
        , m_certificate(std::move(certificate))
        , m_key(std::move(key))
        , m_state(state) {}

protected:
    // Runs on the server thread. Each socket is parented to the listener, so deleting the listener
    // also deletes every open socket. In direct mode the TLS handshake starts at once; in proxy
    // mode the socket stays plain text until a CONNECT arrives.
    void incomingConnection(qintptr descriptor) override {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        auto connection = std::make_shared<Connection>();
        connect(socket, &QSslSocket::readyRead, socket,
                [this, socket, connection] { onReadyRead(socket, *connection); });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        if (m_mode == HttpsTestServer::Mode::direct)
            socket->startServerEncryption();
    }

private:
    void onReadyRead(QSslSocket *socket, Connection &connection) {
        connection.buffer += socket->readAll();
        // Before the tunnel opens, waits for the whole header block and checks only the request
        // line: it must be CONNECT followed by a target, or the answer is 405 and the connection
        // closes. After the 200 reply, TLS starts on the same socket, and the CONNECT bytes are
        // already cleared from the buffer.
        if (m_mode == HttpsTestServer::Mode::connectProxy && !connection.tunnelled) {
            const qsizetype end = connection.buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> requestLine = connection.buffer.left(connection.buffer.indexOf("\r\n")).split(' ');
            connection.buffer.clear();
            if (requestLine.size() < 2 || requestLine.at(0) != "CONNECT") {
                socket->write("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            connection.tunnelled = true;
            connection.tunnelTarget = requestLine.at(1);
            socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
            socket->startServerEncryption();
            return;
        }
        // Bytes arriving before the handshake has finished are not a request yet.
        if (!socket->isEncrypted())
            return;

        const qsizetype headerEnd = connection.buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Header names are lowercased, so lookups such as content-length work whatever case the
        // client sent.
        const QList<QByteArray> lines = connection.buffer.left(headerEnd).split('\n');
        HttpsTestServer::Request request;
        request.tunnelTarget = connection.tunnelTarget;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // Waits until the whole body is there. With the header block ending at index 120 and
        // Content-Length 15, at least 120 + 4 + 15 = 139 bytes are needed. The consumed request is
        // then removed from the buffer.
        if (connection.buffer.size() < headerEnd + 4 + length)
            return;
        request.body = connection.buffer.mid(headerEnd + 4, length);
        connection.buffer.remove(0, headerEnd + 4 + length);

        // The handler is copied under the lock and called outside it, so a slow handler never
        // blocks the test thread's calls to requests() or setHandler(). The request is recorded
        // even if it is never answered. Without a handler, a default Response is used.
        HttpsTestServer::Handler handler;
        {
            QMutexLocker locker(&m_state->mutex);
            m_state->requests.append(request);
            handler = m_state->handler;
        }
        const HttpsTestServer::Response response = handler ? handler(request) : HttpsTestServer::Response{};
        // Nothing is written and the connection stays open, so the client's own timeout is what
        // ends it.
        if (response.neverAnswer)
            return;
        // Every reply says Connection: close, and the socket disconnects after it, so each
        // connection serves one request.
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) +
                           "\r\nContent-Type: " + response.contentType + "\r\nConnection: close\r\n";
        if (!response.omitContentLength)
            reply += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        if (response.status == 401)
            reply += "WWW-Authenticate: Bearer\r\n";
        if (!response.location.isEmpty())
            reply += "Location: " + response.location + "\r\n";
        reply += "\r\n";
        // The timer is a child of the socket and dies with it. The body copy is consumed one byte
        // per tick: a 3-byte body at 100 ms has its last byte sent around 300 ms and the socket
        // disconnected on the fourth tick.
        if (response.dripMilliseconds > 0) {
            // The headers at once, then the body one byte at a time.
            socket->write(reply);
            auto *drip = new QTimer(socket);
            auto left = std::make_shared<QByteArray>(response.body);
            connect(drip, &QTimer::timeout, socket, [socket, drip, left] {
                if (left->isEmpty()) {
                    drip->stop();
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(left->first(1));
                left->remove(0, 1);
            });
            drip->start(response.dripMilliseconds);
            return;
        }
        socket->write(reply + response.body);
        socket->disconnectFromHost();
    }

    HttpsTestServer::Mode m_mode;
    QSslCertificate m_certificate;
    QSslKey m_key;
    // Points into Private::state, which outlives the listener because the destructor deletes the
    // listener first.
    SharedState *m_state;
};

// directory holds the keys and certificates and is removed with the server. port stays 0 until
// listen succeeds, and error stays empty on success.
struct HttpsTestServer::Private {
    QTemporaryDir directory;
    SharedState state;
    QThread thread;
    HttpsTestListener *listener = nullptr;
    quint16 port = 0;
    QString error;

    QString makeCertificates(const QStringList &hostNames) {
        if (!directory.isValid())
            return QStringLiteral("no temporary folder");
        const QString dir = directory.path();
        QStringList alternativeNames{QStringLiteral("IP:127.0.0.1"), QStringLiteral("DNS:localhost")};
        for (const QString &host : hostNames)
            alternativeNames.append(QStringLiteral("DNS:") + host);
        QFile extensions(QDir(dir).filePath(QStringLiteral("server.ext")));
        if (!extensions.open(QIODevice::WriteOnly))
            return extensions.errorString();
        extensions.write("basicConstraints=critical,CA:FALSE\n"
                         "keyUsage=critical,digitalSignature\n"
                         "extendedKeyUsage=serverAuth\n"
                         "subjectAltName=" +
                         alternativeNames.join(u',').toUtf8() + "\n");
        extensions.close();

        const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        QString failure = runOpenssl(
            dir, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
                     QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                 QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                 QStringLiteral("-subj"), QStringLiteral("/CN=Vellora Test CA"),
                                 QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                 QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
        if (failure.isEmpty())
            failure = runOpenssl(dir, QStringList{QStringLiteral("req")} + ecKey +
                                          QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                                                      QStringLiteral("-out"), QStringLiteral("server.csr"),
                                                      QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
        if (failure.isEmpty())
            failure =
                runOpenssl(dir, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                                 QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                                 QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                                 QStringLiteral("-out"), QStringLiteral("server.pem"), QStringLiteral("-days"),
                                 QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")});
        return failure;
    }
};

// Any failure returns early with error set and no listener, so isListening() reports false.
HttpsTestServer::HttpsTestServer(Mode mode, const QStringList &extraHostNames)
    : d(std::make_unique<Private>()) {
    d->error = d->makeCertificates(extraHostNames);
    if (!d->error.isEmpty())
        return;
    const QDir dir(d->directory.path());
    const QList<QSslCertificate> certificates =
        QSslCertificate::fromPath(dir.filePath(QStringLiteral("server.pem")), QSsl::Pem);
    QFile keyFile(dir.filePath(QStringLiteral("server.key")));
    if (certificates.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) {
        d->error = QStringLiteral("the generated server certificate could not be read");
        return;
    }
    // Read as an EC PEM key, to match the ec key that makeCertificates asks openssl for.
    const QSslKey key(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
    if (key.isNull()) {
        d->error = QStringLiteral("the generated server key could not be read");
        return;
    }

    d->listener = new HttpsTestListener(mode, certificates.first(), key, &d->state);
    // The listener must be moved before the thread starts. listen then runs on that thread through
    // a blocking call, so port or error is set before the constructor returns. Port 0 asks the
    // system for any free port.
    d->listener->moveToThread(&d->thread);
    d->thread.setObjectName(QStringLiteral("HttpsTestServer"));
    d->thread.start();
    QMetaObject::invokeMethod(
        d->listener,
        [this] {
            if (d->listener->listen(QHostAddress::LocalHost, 0))
                d->port = d->listener->serverPort();
            else
                d->error = d->listener->errorString();
        },
        Qt::BlockingQueuedConnection);
}

HttpsTestServer::~HttpsTestServer() {
    if (d->listener) {
        // Sockets and the listener belong to the server's thread; end them there.
        QMetaObject::invokeMethod(
            d->listener, [this] { delete d->listener; }, Qt::BlockingQueuedConnection);
        d->listener = nullptr;
    }
    d->thread.quit();
    d->thread.wait();
}

bool HttpsTestServer::isListening() const {
    // True only when setup reported no error and a port was assigned.
    return d->error.isEmpty() && d->port != 0;
}

QString HttpsTestServer::errorString() const {
    return d->error;
}

quint16 HttpsTestServer::port() const {
    return d->port;
}

QString HttpsTestServer::url(const QString &path) const {
    return QStringLiteral("https://127.0.0.1:%1").arg(d->port) + path;
}

QString HttpsTestServer::caCertificatePath() const {
    return QDir(d->directory.path()).filePath(QStringLiteral("ca.pem"));
}

void HttpsTestServer::setHandler(Handler handler) {
    // Takes effect for the next request parsed. A request already being handled keeps the copy it
    // took.
    QMutexLocker locker(&d->state.mutex);
    d->state.handler = std::move(handler);
}

void HttpsTestServer::setResponse(const Response &response) {
    // Every request gets the same response.
    setHandler([response](const Request &) { return response; });
}

QList<HttpsTestServer::Request> HttpsTestServer::requests() const {
    // Returns a copy taken under the lock. It includes requests whose handler has not answered
    // yet, since each request is recorded before its handler runs.
    QMutexLocker locker(&d->state.mutex);
    return d->state.requests;
}

void HttpsTestServer::clearRequests() {
    QMutexLocker locker(&d->state.mutex);
    d->state.requests.clear();
}

// Builds compact JSON of the form
// {"choices":[{"index":0,"message":{"role":"assistant","content":…}}]}.
QByteArray HttpsTestServer::completionBody(const QString &content) {
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                              {QStringLiteral("content"), content}};
    const QJsonObject choice{{QStringLiteral("index"), 0}, {QStringLiteral("message"), message}};
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
}

HttpsTestServer::Response HttpsTestServer::reply(int status, const QByteArray &body) {
    Response response;
    response.status = status;
    response.body = body;
    return response;
}

HttpsTestServer::Response HttpsTestServer::silence() {
    // Only neverAnswer is set; the request is still recorded.
    Response response;
    response.neverAnswer = true;
    return response;
}

// Sends the given status with a Location header, since the listener adds that header only when
// location is not empty.
HttpsTestServer::Response HttpsTestServer::redirect(int status, const QByteArray &location) {
    Response response;
    response.status = status;
    response.location = location;
    return response;
}
