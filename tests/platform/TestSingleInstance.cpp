#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

// The listener of the running instance against clients that misbehave. The
// clients are other processes (this program in a client mode), as later
// starts of the application are.
namespace {

const QString Key = QStringLiteral("TestSingleInstance");

// Client modes: "--claim ARG" claims and exits with the role's number;
// "--flood N" opens N connections that never send, then waits to be killed.
int runClient(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.at(1) == QLatin1String("--claim")) {
        SingleInstance instance(Key);
        return static_cast<int>(instance.claim({QStringLiteral("vellora"), arguments.at(2)}));
    }
    SingleInstance instance(Key);
    std::vector<std::unique_ptr<QLocalSocket>> sockets;
    for (int i = 0; i < arguments.at(2).toInt(); ++i) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(instance.socketPath());
        socket->waitForConnected(1000);
        sockets.push_back(std::move(socket));
    }
    std::puts("flooding");
    std::fflush(stdout);
    ::pause();
    return 0;
}

} // namespace

class TestSingleInstance final : public QObject {
    Q_OBJECT

    std::unique_ptr<SingleInstance> m_instance;

    // A later start, as its own process; returns its role.
    static QProcess *startClaim(const QString &argument) {
        auto *client = new QProcess;
        client->start(QCoreApplication::applicationFilePath(), {"--claim", argument});
        return client;
    }

    static int claimedRole(QProcess *client, int timeoutMs = 20000) {
        const bool ended = QTest::qWaitFor([client] { return client->state() == QProcess::NotRunning; }, timeoutMs);
        const int role = ended ? client->exitCode() : -1;
        delete client;
        return role;
    }

private slots:
    void init() {
        m_instance = std::make_unique<SingleInstance>(Key);
        SingleInstance::ClientLimits limits;
        limits.idleMs = 1000;
        limits.maximumClients = 8;
        limits.listenCheckMs = 200;
        m_instance->setClientLimits(limits);
        QCOMPARE(m_instance->claim({"vellora"}), SingleInstance::Role::Primary);
    }

    void cleanup() { m_instance.reset(); }

    // More idle clients than this process has descriptors: the surplus is
    // turned away, the idle ones dropped, and a real start still gets through.
    void aFloodOfIdleClientsDoesNotSilenceTheListener() {
        rlimit original{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &original), 0);
        rlimit low = original;
        low.rlim_cur = 64;
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
        QProcess flood;
        flood.start(QCoreApplication::applicationFilePath(), {"--flood", "200"});
        QVERIFY(QTest::qWaitFor([&flood] { return flood.canReadLine(); }, 60000));
        QSignalSpy received(m_instance.get(), &SingleInstance::received);
        QCOMPARE(claimedRole(startClaim("--capture")), int(SingleInstance::Role::HandedOver));
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toStringList(), (QStringList{"vellora", "--capture"}));
        flood.kill();
        flood.waitForFinished();
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &original), 0);
    }

    // A client that sends a length it never fills, or a huge one, is dropped
    // without gathering it.
    void misbehavingClientsAreDropped_data() {
        QTest::addColumn<quint32>("announced");
        QTest::addColumn<int>("sent");
        QTest::newRow("silent") << quint32(0) << -1;
        QTest::newRow("a message that never ends") << quint32(100) << 10;
        QTest::newRow("100 MB announced") << quint32(100'000'000) << 1'000'000;
    }

    void misbehavingClientsAreDropped() {
        QFETCH(quint32, announced);
        QFETCH(int, sent);
        QLocalSocket client;
        client.connectToServer(m_instance->socketPath());
        QVERIFY(client.waitForConnected(2000));
        if (sent >= 0) {
            char header[4];
            qToBigEndian(announced, header);
            client.write(header, 4);
            client.write(QByteArray(sent, 'x'));
        }
        QSignalSpy received(m_instance.get(), &SingleInstance::received);
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 5000);
        QCOMPARE(received.size(), 0);
    }

    // A start that gave up while this instance was stopped has hung up; its
    // request is not carried out when the instance resumes.
    void aRequestWhoseClientGaveUpIsDropped() {
        QSignalSpy received(m_instance.get(), &SingleInstance::received);
        QProcess *client = startClaim("--open-settings-ai");
        QVERIFY(client->waitForStarted());
        // The instance does not look at its socket while the client waits and gives up.
        QVERIFY(client->waitForFinished(30000));
        QCOMPARE(client->exitCode(), int(SingleInstance::Role::OwnerNotAnswering));
        delete client;
        QTest::qWait(500);
        QCOMPARE(received.size(), 0);
        // A patient client still gets through.
        QCOMPARE(claimedRole(startClaim("--capture")), int(SingleInstance::Role::HandedOver));
        QCOMPARE(received.size(), 1);
    }
};

int main(int argc, char **argv) {
    if (argc == 3 && (qstrcmp(argv[1], "--claim") == 0 || qstrcmp(argv[1], "--flood") == 0))
        return runClient(argc, argv);
    QCoreApplication application(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestSingleInstance.moc"
