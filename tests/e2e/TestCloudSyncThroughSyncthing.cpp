// Two machines whose settings folders a real sync client keeps in step: two
// Syncthing instances on 127.0.0.1 (no discovery, relays or NAT) share a
// folder, and two instances of the real application use their own copy of it
// as the cloud drive. Their settings windows are driven through the
// accessibility bus; their preferences are read from their own settings files.
// Covers a change travelling both ways (timed), a change that arrives while the
// other machine's own change still waits to be written, and changes made while
// Syncthing's conflict copy stands.
#include "AccessibilityBus.h"
#include "FileLock.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// Asks the system for an unused loopback port by listening on port 0 and returns the port it
// picked; the server closes when it leaves scope, so the port is free again for Syncthing to bind.
// Returns 0 if listening fails, which startSyncthing rejects.
quint16 freePort() {
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

// One Syncthing instance: its home, the folder it shares, its REST API.
struct Syncthing {
    QString home;
    QString folder;
    // Read from the config.xml that `syncthing generate` writes; the peer's PUT calls and the
    // connection check key on it.
    QString deviceId;
    // Written into config.xml before `serve`, so every REST call's X-API-Key header matches it.
    QString apiKey;
    // The REST API port; api() builds its URLs from it.
    quint16 guiPort = 0;
    // The peer-to-peer listen port; the other instance is given it as this device's static
    // address.
    quint16 syncPort = 0;
    QProcess process;
};

// One machine: its folders, its Syncthing, its application and window.
struct Machine {
    QString name;
    QString home;
    Syncthing syncthing;
    QProcess process;
    // Empty until startVellora finds the application on the accessibility bus; press, inStep and
    // showsConflict dereference it, so they need startVellora to have run first.
    std::optional<AccessibilityBus::Node> root;

    // The shared settings file inside the Syncthing folder, which VELLORA_CLOUD_DRIVE points the
    // application at.
    QString cloudFile() const { return syncthing.folder + "/Vellora/config.json"; }
    // The application's own INI file, under the XDG_CONFIG_HOME that startVellora sets to
    // home/config.
    QString settingsFile() const { return home + "/config/Vellora/Vellora.conf"; }
    QString preference(const QString &key) const {
        // Opened fresh on each call, so QTRY polling sees whatever the application last wrote.
        QSettings settings(settingsFile(), QSettings::IniFormat);
        return settings.value(key).toString();
    }
    QJsonValue fileValue(const QString &key) const {
        // A missing or unparsable file gives a null document, whose empty object yields an
        // undefined value; callers then compare against an empty string or false.
        return QJsonDocument::fromJson(TestSupport::fileContents(cloudFile())).object().value(key);
    }
    QStringList conflictCopies() const {
        // Syncthing puts "sync-conflict" in the names of the copies it keeps; hidden files are
        // listed as well.
        return QDir(syncthing.folder + "/Vellora").entryList({"*sync-conflict*"}, QDir::Files | QDir::Hidden);
    }
};

} // namespace

class TestCloudSyncThroughSyncthing final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    AccessibilityBus m_accessibility;
    QNetworkAccessManager m_network;
    Machine m_machines[2];
    Machine &a() { return m_machines[0]; }
    Machine &b() { return m_machines[1]; }

    // A REST call to a Syncthing instance; the reply's body, or nothing on failure.
    std::optional<QByteArray> api(Syncthing &syncthing, const QByteArray &method, const QString &path,
                                  const QJsonObject &body = {}) {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(syncthing.guiPort).arg(path)));
        request.setRawHeader("X-API-Key", syncthing.apiKey.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        const QByteArray data = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
        // The reply is owned here and deleted when the function returns, on success or on timeout.
        std::unique_ptr<QNetworkReply> reply(m_network.sendCustomRequest(request, method, data));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // The spy runs the event loop for up to 10 s; a timeout or any reply error, HTTP error
        // statuses included, returns nothing, and callers only check whether a body came back.
        if (!finished.wait(10000) || reply->error() != QNetworkReply::NoError)
            return std::nullopt;
        return reply->readAll();
    }

    void startSyncthing(Syncthing &syncthing, const QString &home) {
        syncthing.home = home + "/syncthing";
        syncthing.folder = home + "/cloud";
        QVERIFY(QDir().mkpath(syncthing.home));
        QVERIFY(QDir().mkpath(syncthing.folder));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // HOME points at the machine's temporary home, so neither Syncthing run reads or writes
        // the real user's files.
        environment.insert("HOME", home);
        environment.insert("STNOUPGRADE", "1");
        QProcess generate;
        generate.setProcessEnvironment(environment);
        generate.start("syncthing", {"generate", "--home=" + syncthing.home, "--no-default-folder"});
        // generate creates this instance's keys and config.xml without a default folder; the only
        // shared folder is the one pairSyncthings adds.
        QVERIFY2(generate.waitForFinished(60000) && generate.exitCode() == 0, generate.readAllStandardError());
        QByteArray config = TestSupport::fileContents(syncthing.home + "/config.xml");
        const QRegularExpressionMatch device =
            QRegularExpression("<device id=\"([A-Z0-9-]+)\"").match(QString::fromUtf8(config));
        QVERIFY(device.hasMatch());
        syncthing.deviceId = device.captured(1);
        // The object's address makes the two keys differ, since each machine's Syncthing is a
        // separate member of m_machines.
        syncthing.apiKey = "vellora-test-" + QString::number(quintptr(&syncthing));
        syncthing.guiPort = freePort();
        syncthing.syncPort = freePort();
        // Both ports must be found and must differ, or the GUI and the sync listener would clash.
        QVERIFY(syncthing.guiPort && syncthing.syncPort && syncthing.guiPort != syncthing.syncPort);
        // Everything stays on this machine: no announcements, relays, NAT, reports or upgrades.
        QString text = QString::fromUtf8(config);
        text.replace(QRegularExpression("<address>127\\.0\\.0\\.1:\\d+</address>"),
                     QStringLiteral("<address>127.0.0.1:%1</address>").arg(syncthing.guiPort));
        text.replace(QRegularExpression("<apikey>[^<]*</apikey>"), "<apikey>" + syncthing.apiKey + "</apikey>");
        text.replace("<listenAddress>default</listenAddress>",
                     QStringLiteral("<listenAddress>tcp://127.0.0.1:%1</listenAddress>").arg(syncthing.syncPort));
        for (const char *option : {"globalAnnounceEnabled", "localAnnounceEnabled", "relaysEnabled", "natEnabled",
                                   "startBrowser", "crashReportingEnabled"})
            text.replace(QStringLiteral("<%1>true</%1>").arg(QLatin1String(option)),
                         QStringLiteral("<%1>false</%1>").arg(QLatin1String(option)));
        text.replace("<urAccepted>0</urAccepted>", "<urAccepted>-1</urAccepted>");
        text.replace(QRegularExpression("<autoUpgradeIntervalH>\\d+</autoUpgradeIntervalH>"),
                     "<autoUpgradeIntervalH>0</autoUpgradeIntervalH>");
        QFile file(syncthing.home + "/config.xml");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        // The file must be written before `serve` starts, since `serve` reads it once at startup.
        syncthing.process.setProcessEnvironment(environment);
        syncthing.process.setStandardOutputFile(home + "/syncthing.log");
        // Merged channels send stderr to the same log file as stdout.
        syncthing.process.setProcessChannelMode(QProcess::MergedChannels);
        syncthing.process.start("syncthing", {"serve", "--home=" + syncthing.home, "--no-browser", "--no-restart"});
        QVERIFY(syncthing.process.waitForStarted());
        // Success means Syncthing is up and has taken both the GUI port and the API key from the
        // edited file.
        QTRY_VERIFY_WITH_TIMEOUT(api(syncthing, "GET", "/rest/system/ping").has_value(), 60000);
    }

    // Each instance knows the other and shares the folder; changes are passed
    // on one second after they are seen.
    void pairSyncthings() {
        for (Syncthing *self : {&a().syncthing, &b().syncthing}) {
            // The peer of whichever instance this iteration is configuring.
            Syncthing &other = self == &a().syncthing ? b().syncthing : a().syncthing;
            QVERIFY(api(*self, "PUT", "/rest/config/devices/" + other.deviceId,
                        {{"deviceID", other.deviceId},
                         {"name", other.folder},
                         {"addresses", QJsonArray{QStringLiteral("tcp://127.0.0.1:%1").arg(other.syncPort)}}}));
            // The same folder id on both sides is what makes Syncthing treat the two directories
            // as one shared folder.
            QVERIFY(api(*self, "PUT", "/rest/config/folders/vellora-cloud",
                        {{"id", "vellora-cloud"},
                         {"label", "cloud"},
                         {"path", self->folder},
                         {"type", "sendreceive"},
                         {"rescanIntervalS", 10},
                         {"fsWatcherEnabled", true},
                         {"fsWatcherDelayS", 1},
                         {"devices", QJsonArray{QJsonObject{{"deviceID", a().syncthing.deviceId}},
                                                QJsonObject{{"deviceID", b().syncthing.deviceId}}}}}));
        }
        const auto connected = [this] {
            const std::optional<QByteArray> answer = api(a().syncthing, "GET", "/rest/system/connections");
            return answer && QJsonDocument::fromJson(*answer)
                                 .object()["connections"]
                                 .toObject()[b().syncthing.deviceId]
                                 .toObject()["connected"]
                                 .toBool();
        };
        // Checked from A's side only: waits up to 60 s until A reports a live connection to B.
        QTRY_VERIFY_WITH_TIMEOUT(connected(), 60000);
    }

    void setPaused(Machine &machine, bool paused) {
        // The PATCH body holds only "paused", so the folder's other settings stay as
        // pairSyncthings set them.
        QVERIFY(api(machine.syncthing, "PATCH", "/rest/config/folders/vellora-cloud", {{"paused", paused}}));
    }

    void startVellora(Machine &machine) {
        for (const char *folder : {"config/Vellora", "runtime", "data"})
            QVERIFY(QDir().mkpath(machine.home + '/' + folder));
        // XDG_RUNTIME_DIR must be owned by the user and have mode 0700 under the XDG base
        // directory rules.
        QVERIFY(
            QFile::setPermissions(machine.home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile settings(machine.settingsFile());
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // QFile's WriteOnly truncates, so every run starts from English with cloud sync already
        // on.
        settings.write("[General]\nlanguage=en\niCloudSyncEnabled=true\n");
        settings.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removed so the test's own platform choice isn't passed to the application it starts.
        environment.remove("QT_QPA_PLATFORM");
        environment.insert("XDG_CONFIG_HOME", machine.home + "/config");
        environment.insert("XDG_RUNTIME_DIR", machine.home + "/runtime");
        environment.insert("XDG_DATA_HOME", machine.home + "/data");
        environment.insert("VELLORA_CLOUD_DRIVE", machine.syncthing.folder);
        AccessibilityBus::addTo(environment);
        machine.process.setProcessEnvironment(environment);
        machine.process.setProcessChannelMode(QProcess::ForwardedChannels);
        machine.process.start(TestSupport::velloraExecutable(), {"--open-settings"});
        QVERIFY(machine.process.waitForStarted());
        // The assignment inside the condition stores the root node once the bus shows an
        // application with this process id; the check passes when the optional holds a value.
        QTRY_VERIFY_WITH_TIMEOUT((machine.root = m_accessibility.application(machine.process.processId())), 60000);
    }

    void press(Machine &machine, const QString &name) {
        const std::optional<AccessibilityBus::Node> control =
            m_accessibility.find(*machine.root, [&name](const QString &found, quint32 role) {
                // Labels are skipped, so a caption with the same text as a button or switch is
                // never the one pressed.
                return found == name && role != AccessibilityBus::LabelRole;
            });
        QVERIFY2(control, qPrintable(machine.name + " has no control named " + name));
        QVERIFY(m_accessibility.press(*control));
    }

    // The status line says that the file and the settings are in step.
    bool inStep(Machine &machine) {
        const QStringList labels = m_accessibility.names(*machine.root, AccessibilityBus::LabelRole);
        for (const QString &label : labels) {
            // Either message counts as in step: a label starting with "Synced" or exactly "Cloud
            // sync is on".
            if (label.startsWith("Synced") || label == "Cloud sync is on")
                return true;
        }
        return false;
    }
    bool showsConflict(Machine &machine) {
        const QStringList labels = m_accessibility.names(*machine.root, AccessibilityBus::LabelRole);
        for (const QString &label : labels) {
            if (label.contains("conflicting copies"))
                return true;
        }
        return false;
    }

    // Both machines' files and settings hold `value` for a setting.
    void verifyEverywhere(const QString &fileKey, const QString &settingsKey, const QString &value) {
        for (Machine &machine : m_machines) {
            // toVariant turns a JSON true into "true", which matches the INI text that QSettings
            // reads back as a string.
            QTRY_COMPARE_WITH_TIMEOUT(machine.fileValue(fileKey).toVariant().toString(), value, 20000);
            // The file is checked first and the settings after it, with 20 s and then 10 s for
            // each machine in turn.
            QTRY_COMPARE_WITH_TIMEOUT(machine.preference(settingsKey), value, 10000);
        }
    }

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable("syncthing").isEmpty())
            QFAIL("syncthing is missing: run scripts/setup");
        QVERIFY(m_dir.isValid());
        QVERIFY(m_accessibility.connect());
        a().name = "A";
        b().name = "B";
        for (Machine &machine : m_machines) {
            machine.home = m_dir.filePath(machine.name);
            startSyncthing(machine.syncthing, machine.home);
        }
        // The settings both machines start from, before Syncthing shares the folder.
        QVERIFY(QDir().mkpath(a().syncthing.folder + "/Vellora"));
        QFile file(a().cloudFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(TestSupport::SharedSettingsFile);
        file.close();
        pairSyncthings();
        // Waits for B's copy to equal the seed byte for byte before either application starts, so
        // both begin from the same file.
        QTRY_COMPARE_WITH_TIMEOUT(TestSupport::fileContents(b().cloudFile()), TestSupport::SharedSettingsFile, 60000);
        for (Machine &machine : m_machines)
            startVellora(machine);
        for (Machine &machine : m_machines) {
            QTRY_VERIFY_WITH_TIMEOUT(inStep(machine), 20000);
            // The value comes from the shared file, so it shows that each application imported the
            // file into its own settings.
            QTRY_COMPARE(machine.preference("aiModel"), QString("shared-model"));
        }
    }

    void cleanupTestCase() {
        for (Machine &machine : m_machines) {
            // Each machine's application stops before its Syncthing; whatever won't end within 20
            // s of terminate is killed.
            for (QProcess *process : {&machine.process, &machine.syncthing.process}) {
                if (process->state() != QProcess::NotRunning) {
                    process->terminate();
                    if (!process->waitForFinished(20000))
                        process->kill();
                }
            }
        }
    }

    // A switch turned on one machine reaches the other's settings, and back
    // (VELLORA_PROPAGATION_ROUNDS times: bench/cloud-sync-propagation asks for more).
    void aChangeTravelsBothWays() {
        // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so at
        // least one round always runs.
        const int rounds = std::max(1, qEnvironmentVariableIntValue("VELLORA_PROPAGATION_ROUNDS"));
        for (int round = 0; round < rounds; ++round) {
            for (const auto &[from, to, value] :
                 {std::tuple{&a(), &b(), QStringLiteral("false")}, std::tuple{&b(), &a(), QStringLiteral("true")}}) {
                QElapsedTimer clock;
                clock.start();
                press(*from, "Hide taskbar entry");
                QTRY_COMPARE_WITH_TIMEOUT(to->preference("hideDockIcon"), value, 20000);
                // Measures from the press to the value showing in the other machine's settings;
                // the bench reads these lines.
                qInfo("%s -> %s through Syncthing: %.2f s", qPrintable(from->name), qPrintable(to->name),
                      double(clock.elapsed()) / 1000);
                // Both status lines must settle before the next press, so presses don't overlap a
                // sync still in progress.
                QTRY_VERIFY_WITH_TIMEOUT(inStep(*from) && inStep(*to), 10000);
            }
        }
    }

    // B's palette change still waits to be written (another program holds
    // B's settings folder) when Syncthing brings A's change: both end up on
    // both machines, without a conflict, and B goes on syncing.
    void aChangeArrivingWhileOneWaits() {
        std::optional<FileLock> held;
        {
            // Waits up to 5 s for an exclusive lock on B's Vellora folder; the result must succeed
            // and hold a lock.
            Result<std::optional<FileLock>> lock = FileLock::lockDirectory(
                b().syncthing.folder + "/Vellora", FileLock::Mode::Exclusive, std::chrono::milliseconds(5000));
            QVERIFY(lock && lock.value());
            // Moved out of the block so the lock lives on until held.reset() releases it.
            held = std::move(*lock.value());
        }
        press(b(), "Ocean icon color");
        // Gives B's press time to become a pending write before A's change is made.
        QTest::qWait(600);
        press(a(), "Hide tray icon");
        // B's file shows A's change while B's own change is still held back by the lock.
        QTRY_COMPARE_WITH_TIMEOUT(b().fileValue("hideMenuBarIcon").toBool(), true, 20000);
        held.reset();
        verifyEverywhere("accentPalette", "vellora.accentPalette", "ocean");
        verifyEverywhere("hideMenuBarIcon", "hideMenuBarIcon", "true");
        // Only A's folder is checked for conflict copies here.
        QVERIFY(a().conflictCopies().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(inStep(a()) && inStep(b()), 10000);
        // Not stuck: B's next change reaches A.
        press(b(), "Amber icon color");
        verifyEverywhere("accentPalette", "vellora.accentPalette", "amber");
    }

    // Both change while B's folder is paused: Syncthing leaves a conflict
    // copy. Changes made while it stands are on both machines once the user
    // deletes the copy, and both status lines say they are in step again.
    void changesDuringAConflict() {
        // With B's folder paused, each side changes config.json without seeing the other's
        // version.
        setPaused(b(), true);
        press(a(), "Hide taskbar entry");
        // 2.5 s covers the 1 s watcher delay, so A's version is scanned before B changes its copy.
        QTest::qWait(2500);
        press(b(), "Ocean icon color");
        QTest::qWait(1000);
        setPaused(b(), false);
        // When B resumes, both sides hold a different newer config.json, so Syncthing keeps a
        // conflict copy on each.
        QTRY_VERIFY_WITH_TIMEOUT(!a().conflictCopies().isEmpty() && !b().conflictCopies().isEmpty(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(showsConflict(a()) && showsConflict(b()), 10000);
        press(a(), "Hide tray icon");
        press(b(), "Violet icon color");
        QTest::qWait(1500);
        for (const QString &copy : a().conflictCopies())
            QVERIFY(QFile::remove(a().syncthing.folder + "/Vellora/" + copy));
        // The previous test turned this switch on; A's press during the conflict turns it off.
        verifyEverywhere("hideMenuBarIcon", "hideMenuBarIcon", "false");
        verifyEverywhere("accentPalette", "vellora.accentPalette", "violet");
        QTRY_VERIFY_WITH_TIMEOUT(a().conflictCopies().isEmpty() && b().conflictCopies().isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(inStep(a()) && inStep(b()), 20000);
    }
};

// A guiless main: the windows under test belong to the applications it starts.
QTEST_GUILESS_MAIN(TestCloudSyncThroughSyncthing)
#include "TestCloudSyncThroughSyncthing.moc"
