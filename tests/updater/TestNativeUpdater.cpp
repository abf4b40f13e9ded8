/*
 * Tests the updater controller end to end: scheduling of automatic checks, prompts and their
 * once-a-day limit, status and button texts, download with verification and staging, and failures.
 * Failures covered include stalls, cancellation, size limits, a full disk and off-site redirects;
 * the file also tests progress rounding. initTestCase builds, signs and zips a bundle once, starts
 * the server, and sets TMPDIR and an extra CA path through the environment. init resets the served
 * manifest and archive and builds a fresh updater before every test. The server handler reads
 * m_manifest and m_download on each request, so a test can change what is served between steps.
 */
#include "NativeUpdater.h"

#include "BundleSignature.h"
#include "HttpsTestServer.h"
#include "NativeUpdateDownload.h"
#include "UpdateBundles.h"
#include "UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One presentation request: the prompt's texts and the completion the updater waits on. Calling
// answer(true) accepts the primary action, and answer(false) declines.
struct Shown {
    NativeUpdatePrompt prompt;
    NativeUpdater::Completion answer;
};

} // namespace

// The controller against an HTTPS server on 127.0.0.1 that serves a manifest
// and a real signed archive; prompts are caught by a presenter of the test's
// own, which answers when told to.
class TestNativeUpdater final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Generated once. Its public key is the only one configuration() trusts, and its secret key
    // signs the bundle that is served.
    BundleSignature::KeyPair m_team;
    // The zipped signed bundle. initTestCase requires it to exceed three chunks, so downloads pass
    // through intermediate progress steps and size limits of two chunks cut it off.
    QByteArray m_archive;
    std::unique_ptr<HttpsTestServer> m_server;
    QNetworkAccessManager m_network;
    // The updater is built from *m_defaults. makeUpdater therefore destroys the old updater before
    // replacing the defaults it was given.
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<NativeUpdater> m_updater;
    QList<Shown> m_shown;
    // The manifest and archive the server hands out.
    QByteArray m_manifest;
    // Response for the archive path. Tests change its status, body, drip rate or length header
    // before starting a download.
    HttpsTestServer::Response m_download;

    // The tests treat enabled false as a development build and packaged true as an installation
    // updated by a package manager. The manifest address uses the running server's port.
    NativeUpdateConfiguration configuration(bool enabled = true, bool packaged = false) const {
        NativeUpdateConfiguration result("vellora", "Vellora", "quorvel.vellora", "K7Q2W9X4ZP",
                                         QUrl(m_server->url("/downloads/update.json")), {"127.0.0.1"}, enabled,
                                         {m_team.publicKey});
        result.isUpdatedByPackageManager = packaged;
        return result;
    }

    // Builds through QJsonDocument, so the values are typed JSON. A build above the running build
    // set by makeUpdater (1 by default) makes the update newer; sha256 is normally the archive's
    // real digest, so verification passes.
    QByteArray manifest(qint64 build, const QByteArray &sha256, const QByteArray &product = "vellora") const {
        return QJsonDocument(QJsonObject{{"schemaVersion", 1},
                                         {"product", QString::fromUtf8(product)},
                                         {"version", "2.0"},
                                         {"build", build},
                                         {"downloadURL", m_server->url("/downloads/Vellora.zip")},
                                         {"sha256", QString::fromLatin1(sha256)},
                                         {"releaseNotes", "- faster"}})
            .toJson();
    }

    // The defaults file is named after the current milliseconds, so each updater starts with no
    // remembered prompt time and automatic checks registered as on. The running bundle is a folder
    // holding only bundle.json with the build number, placed inside m_dir so downloads staged
    // beside it show up in workFolders. The schedule is a 200 ms delay and a 600 ms interval
    // unless a test changes it. Any attempt to quit fails the test.
    void makeUpdater(bool enabled = true, qint64 runningBuild = 1, bool packaged = false) {
        m_updater.reset();
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults-%1.conf").arg(QDateTime::currentMSecsSinceEpoch())));
        m_defaults->registerDefaults({{NativeUpdater::automaticChecksKey("vellora"), true}});
        m_updater = std::make_unique<NativeUpdater>(configuration(enabled, packaged), *m_defaults, m_network);
        const QString running = m_dir.filePath(QStringLiteral("running-%1").arg(runningBuild));
        QDir().mkpath(running);
        UpdateBundles::write(running + "/bundle.json",
                             QJsonDocument(QJsonObject{{"CFBundleVersion", QString::number(runningBuild)}}).toJson());
        m_updater->setRunningBundle(AppBundle::open(running));
        m_updater->setPreferredLanguages(QStringList{"en"});
        m_updater->setSchedule(std::chrono::milliseconds(200), std::chrono::milliseconds(600));
        m_updater->setPromptPresenter([this](const NativeUpdatePrompt &prompt, NativeUpdater::Completion answer) {
            m_shown.append({prompt, std::move(answer)});
        });
        m_updater->setTermination([] { QFAIL("the test application was asked to quit"); });
    }

    // Counts only manifest requests in the server's log, which init clears before each test.
    int manifestRequests() const {
        int count = 0;
        for (const HttpsTestServer::Request &request : m_server->requests())
            count += request.path == "/downloads/update.json";
        return count;
    }

    // Work folders of downloads, in the folder beside the running bundle and in the temporary folder.
    QStringList workFolders() const {
        return QDir(m_dir.path()).entryList({"vellora-update-*"}, QDir::Dirs | QDir::Hidden);
    }

    // Prompt titles in the order they were presented.
    QStringList titles() const {
        QStringList result;
        for (const Shown &shown : m_shown)
            result.append(shown.prompt.title);
        return result;
    }

private slots:
    // TMPDIR and the CA path are set through the environment before any updater exists, so
    // temporary work lands in m_dir and the test server's certificate is accepted.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
        m_team = BundleSignature::generate();
        const QString bundle = UpdateBundles::make(m_dir.path(), {});
        QVERIFY(UpdateBundles::sign(bundle, m_team.secretKey));
        m_archive = UpdateBundles::zip(bundle);
        // Three chunks is the least that lets the download, cancel and size-limit tests see a
        // transfer in progress.
        QVERIFY(m_archive.size() > 3 * NativeUpdateDownload::ChunkSize);
        m_server = std::make_unique<HttpsTestServer>();
        QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
        qputenv("VELLORA_EXTRA_CA_CERTS", m_server->caCertificatePath().toUtf8());
        serve();
    }

    // Each test starts from a manifest for build 2 with the real digest, a 200 zip response, the
    // default routing and a new updater running build 1. The routing is reinstalled because some
    // tests replace the handler.
    void init() {
        m_shown.clear();
        m_server->clearRequests();
        m_manifest = manifest(2, UpdateBundles::sha256(m_archive));
        m_download = HttpsTestServer::reply(200, m_archive);
        m_download.contentType = "application/zip";
        serve();
        makeUpdater();
    }

    // Destroys the updater after each test, so its timers and transfers end before the next init;
    // the quitting test checks what that destruction removes.
    void cleanup() { m_updater.reset(); }

    // The delayed check and the periodic one are watched one at a time: with
    // both short, a test process that stalls for longer than both (a loaded
    // machine) finds them both overdue at once and never sees the count of one.
    void automaticChecksRunAfterTheDelayAndThenPeriodically() {
        using namespace std::chrono_literals;
        // After the delay, once: the interval is an hour.
        m_updater->setSchedule(200ms, 1h);
        // Nothing is requested at once; the first check waits for the 200 ms delay.
        m_updater->startAutomaticChecks();
        QCOMPARE(manifestRequests(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(manifestRequests(), 1, 5000);
        QTRY_COMPARE(m_updater->state(), NativeUpdateState::available("2.0"));
        // With an hour's interval, no second request may arrive within half a second.
        QTest::qWait(500);
        QCOMPARE(manifestRequests(), 1);

        // Then every interval, again and again.
        m_updater->setSchedule(1h, 200ms);
        // Switching off and on restarts the schedule with the new settings. With an hour's delay,
        // the four or more requests can only come from the 200 ms interval.
        m_updater->setAutomaticallyChecksForUpdates(false);
        m_updater->setAutomaticallyChecksForUpdates(true);
        QTRY_VERIFY_WITH_TIMEOUT(manifestRequests() >= 4, 10000);

        // Off: neither the pending check nor the timer runs.
        m_updater->setAutomaticallyChecksForUpdates(false);
        // The switch is persisted in the defaults under automaticChecksKey.
        QCOMPARE(m_defaults->boolean(NativeUpdater::automaticChecksKey("vellora")), false);
        // A check already sent still arrives.
        QTRY_COMPARE(m_updater->state(), NativeUpdateState::available("2.0"));
        const int before = manifestRequests();
        // 900 ms is longer than both 200 ms and 600 ms, so any timer still running would have
        // fired.
        QTest::qWait(900);
        QCOMPARE(manifestRequests(), before);
        // With checks off, the status still reports the last result.
        QCOMPARE(m_updater->statusText(), "Version 2.0 is available");
        // On again: the delay starts over.
        m_updater->setSchedule(200ms, 1h);
        m_updater->setAutomaticallyChecksForUpdates(true);
        QTRY_COMPARE_WITH_TIMEOUT(manifestRequests(), before + 1, 5000);
        QTest::qWait(500);
        QCOMPARE(manifestRequests(), before + 1);
    }

    // Switching checks off and on again, without startAutomaticChecks, schedules nothing, as the
    // zero count after half a second shows.
    void nothingIsScheduledBeforeTheHostAsksOrInADevelopmentBuildOrAPackage() {
        m_updater->setAutomaticallyChecksForUpdates(false);
        m_updater->setAutomaticallyChecksForUpdates(true);
        QCOMPARE(m_defaults->boolean(NativeUpdater::automaticChecksKey("vellora")), true);
        QTest::qWait(500);
        QCOMPARE(manifestRequests(), 0);

        // With enabled false, neither startAutomaticChecks nor an automatic check (first argument
        // false) sends a request or presents anything. A manual check only shows a notice and
        // leaves the state idle.
        makeUpdater(false);
        m_updater->startAutomaticChecks();
        m_updater->checkForUpdates(false, true);
        QTest::qWait(500);
        QCOMPARE(manifestRequests(), 0);
        QCOMPARE(m_shown.size(), 0);
        m_updater->checkForUpdates(true, true);
        QCOMPARE(titles(), QStringList{"Development builds do not check for production updates."});
        QCOMPARE(m_updater->state(), NativeUpdateState::idle());
        QCOMPARE(m_updater->statusText(), "Development builds do not update automatically");

        // An installation the package manager updates: no checks either, and
        // it says who updates it instead of calling itself a development build.
        m_shown.clear();
        makeUpdater(false, 1, true);
        m_updater->startAutomaticChecks();
        QTest::qWait(500);
        QCOMPARE(manifestRequests(), 0);
        QCOMPARE(m_shown.size(), 0);
        QCOMPARE(m_updater->statusText(), "Updated by the system's package manager");
        m_updater->checkForUpdates(true, true);
        QCOMPARE(titles(), QStringList{"Vellora is installed and updated by the system's package manager."});
        QCOMPARE(m_updater->state(), NativeUpdateState::idle());
        // The status is re-localized when the language changes, without a new check.
        m_updater->setPreferredLanguages(QStringList{"zh-Hant"});
        QCOMPARE(m_updater->statusText(), "由系統的套件管理工具更新");
    }

    void anAutomaticPromptComesOncePerDay() {
        m_updater->checkForUpdates(false, true);
        QTRY_COMPARE(m_updater->state(), NativeUpdateState::available("2.0"));
        QCOMPARE(titles(), QStringList{"Vellora 2.0 is available"});
        QCOMPARE(m_shown.first().prompt.releaseNotes, std::optional<QString>("- faster"));
        // The key is per product and build. It stores when the automatic prompt was shown, as
        // seconds since the epoch in a string, which is read back here and expected within a
        // minute of now.
        const QString key = NativeUpdater::promptKey("vellora", 2);
        const double shownAt = m_defaults->string(key).value_or("0").toDouble();
        QVERIFY(qAbs(shownAt - QDateTime::currentMSecsSinceEpoch() / 1000.0) < 60);

        // Within the same day, a second automatic check still requests the manifest but shows no
        // prompt.
        m_updater->checkForUpdates(false, true);
        QTRY_COMPARE(manifestRequests(), 2);
        QTRY_COMPARE(m_updater->state(), NativeUpdateState::available("2.0"));
        QCOMPARE(m_shown.size(), 1);
        // A manual check always asks.
        m_updater->checkForUpdates(true, true);
        QTRY_COMPARE(m_shown.size(), 2);
        // A day later the automatic check asks again.
        m_defaults->setString(key, QString::number(shownAt - 86401, 'f', 3));
        m_updater->checkForUpdates(false, true);
        QTRY_COMPARE(m_shown.size(), 3);
        // With the automatic switch off, an automatic check never asks.
        m_defaults->setString(key, "0");
        m_updater->setAutomaticallyChecksForUpdates(false);
        m_updater->checkForUpdates(false, true);
        QTRY_COMPARE(manifestRequests(), 5);
        QTest::qWait(100);
        QCOMPARE(m_shown.size(), 3);
    }

    void checksReportTheirOutcome() {
        // Nothing newer: a notice for a manual check only.
        makeUpdater(true, 2);
        m_updater->checkForUpdates(false, true);
        QTRY_COMPARE(m_updater->state(), NativeUpdateState::current());
        QCOMPARE(m_updater->statusText(), "You're up to date");
        QCOMPARE(m_shown.size(), 0);
        // A manual check presents the up-to-date notice, even with false as the second argument.
        m_updater->checkForUpdates(true, false);
        QTRY_COMPARE(titles(), QStringList{"Vellora is up to date."});
        m_updater->setAutomaticallyChecksForUpdates(false);
        QCOMPARE(m_updater->statusText(), "Automatic update checks are off");

        // A manifest for another product: the failure, with an alert for the menu's manual check only.
        m_manifest = manifest(3, UpdateBundles::sha256(m_archive), "other");
        m_updater->checkForUpdates(false, true);
        QTRY_COMPARE(m_updater->state().kind, NativeUpdateState::Kind::failed);
        const QString failed = "Update check failed: This update does not belong to the current app.";
        QCOMPARE(m_updater->statusText(), failed);
        QCOMPARE(m_shown.size(), 1);
        // In the failed state the primary action checks again; this is the fourth manifest
        // request, after the checks at 491, 495 and 502. Passing false presents no alert.
        m_updater->performPrimaryAction(false);
        QTRY_COMPARE(manifestRequests(), 4);
        QTRY_COMPARE(m_updater->state().kind, NativeUpdateState::Kind::failed);
        QCOMPARE(m_shown.size(), 1);
        // Only a manual check shows the failure as an alert, with a single OK button and no
        // secondary button.
        m_updater->checkForUpdates(true, true);
        QTRY_COMPARE(m_shown.size(), 2);
        QCOMPARE(m_shown.last().prompt.title, failed);
        QCOMPARE(m_shown.last().prompt.primary, "OK");
        QVERIFY(!m_shown.last().prompt.secondary);

        // Every part of the message in the updater's language.
        m_updater->setPreferredLanguages(QStringList{"zh-Hant"});
        m_updater->checkForUpdates(false, true);
        // Both the "Update check failed" prefix and the reason come out in Traditional Chinese.
        QTRY_COMPARE(m_updater->statusText(), "檢查更新失敗：更新套件不屬於目前的應用程式。");

        // A server error and a document that is no manifest.
        m_manifest = "<html>busy</html>";
        m_updater->setPreferredLanguages(QStringList{"en"});
        m_updater->checkForUpdates(false, true);
        QTRY_COMPARE(m_updater->statusText(),
                     "Update check failed: The data couldn't be read because it isn't in the correct format.");
        // Every request now gets a 503; serve() restores the routing for the tests that follow.
        m_server->setHandler([](const HttpsTestServer::Request &) { return HttpsTestServer::reply(503, "busy"); });
        m_updater->checkForUpdates(false, true);
        QTRY_COMPARE(m_updater->statusText(), "Update check failed: The server returned HTTP status 503.");
        serve();
    }

    void aDownloadIsVerifiedAndStaged() {
        // A manual check prompts; answering true starts the download at once, so the state is
        // already downloading on the next line.
        m_updater->checkForUpdates(true, true);
        QTRY_COMPARE(m_shown.size(), 1);
        // Records every downloadProgressChanged emission. Its argument is an optional<double>, and
        // the empty values are skipped below.
        QSignalSpy progress(m_updater.get(), &NativeUpdater::downloadProgressChanged);
        QStringList statuses;
        connect(m_updater.get(), &NativeUpdater::changed, this, [&] { statuses.append(m_updater->statusText()); });
        m_shown.takeFirst().answer(true);
        QCOMPARE(m_updater->state(), NativeUpdateState::downloading("2.0"));
        // While it arrives, the button cancels it.
        QCOMPARE(m_updater->actionTitle(), "Cancel Download");
        // A second request while it runs is refused silently.
        m_updater->checkForUpdates(true, true);
        // The second check sent no manifest request, as the count of 1 after reaching ready
        // confirms.
        QTRY_COMPARE_WITH_TIMEOUT(m_updater->state(), NativeUpdateState::ready("2.0"), 30000);
        QCOMPARE(manifestRequests(), 1);

        // Progress in whole percents, rising, ending at 1 and then absent.
        QList<double> values;
        for (const QList<QVariant> &change : progress) {
            const auto value = change.at(0).value<std::optional<double>>();
            if (value)
                values.append(*value);
        }
        // At least 0, one intermediate value and 1. At most 101 whole percents plus a final 1, the
        // same bound the chunk test checks with 101 + 1.
        QVERIFY(values.size() >= 3);
        QVERIFY(values.size() <= 102);
        QCOMPARE(values.first(), 0.0);
        QCOMPARE(values.last(), 1.0);
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QCOMPARE(m_updater->downloadProgress(), std::nullopt);
        QVERIFY(statuses.contains("Downloading 2.0… 0%"));
        QVERIFY(statuses.contains("Downloading 2.0… 100%"));

        // The staged application holds an executable named after the product identifier. Its
        // parent is a work folder directly inside m_dir, beside the running bundle, and the
        // update.zip there has the archive's full size.
        QVERIFY(m_updater->stagedApplication());
        QVERIFY(QFileInfo(*m_updater->stagedApplication() + "/vellora").isExecutable());
        // Staged beside the running bundle, from the archive as it was written to disk.
        const QString work = QFileInfo(*m_updater->stagedApplication()).path();
        QCOMPARE(QFileInfo(work).path(), m_dir.path());
        QCOMPARE(QFileInfo(work + "/update.zip").size(), m_archive.size());
        QCOMPARE(titles(), QStringList{"Vellora 2.0 is ready"});
        QCOMPARE(m_shown.first().prompt.primary, "Restart and Update");
        // Declined: still ready, and the button restarts without asking again.
        m_shown.takeFirst().answer(false);
        QCOMPARE(m_updater->state(), NativeUpdateState::ready("2.0"));
        QCOMPARE(m_updater->statusText(), "2.0 downloaded; restart to install");
        QCOMPARE(m_updater->actionTitle(), "Restart and Update");

        // This test runs from no installed bundle: starting the helper fails, and says so.
        m_updater->setRunningBundle(std::nullopt);
        bool hookCalled = false;
        m_updater->setRestartPreparationDidFail([&] { hookCalled = true; });
        m_updater->performPrimaryAction(false);
        QVERIFY(m_updater->isRestarting());
        QCOMPARE(m_updater->statusText(), "Preparing to restart…");
        QVERIFY(m_updater->actionDisabled());
        QTRY_VERIFY(!m_updater->isRestarting());
        QVERIFY(hookCalled);
        QCOMPARE(m_updater->statusText(), "Unable to start the update: This copy runs from no installed bundle.");
        QCOMPARE(titles(), QStringList{"Unable to start the update: This copy runs from no installed bundle."});
    }

    void aDownloadWithoutALengthShowsNoPercentage() {
        // The server sends no Content-Length header, so the updater cannot compute a fraction.
        m_download.omitContentLength = true;
        m_updater->checkForUpdates(true, true);
        QTRY_COMPARE(m_shown.size(), 1);
        QStringList statuses;
        connect(m_updater.get(), &NativeUpdater::changed, this, [&] { statuses.append(m_updater->statusText()); });
        m_shown.takeFirst().answer(true);
        QTRY_COMPARE_WITH_TIMEOUT(m_updater->state(), NativeUpdateState::ready("2.0"), 30000);
        // 0% until the response says it has no length; the base text from then on.
        const qsizetype told = statuses.indexOf("Downloading 2.0…");
        QVERIFY(told > 0);
        for (const QString &status : statuses.mid(told))
            QVERIFY2(!status.contains('%'), qPrintable(status));
        for (const QString &status : statuses.first(told))
            QVERIFY2(!status.contains('%') || status.endsWith(" 0%"), qPrintable(status));
    }

    // A flipped byte changes the digest, which is reported as a damaged archive. presentErrors
    // decides whether the failure is also shown as an alert; a 404 reports its HTTP status.
    void aFailedDownloadSaysWhy_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("tampered");
        QTest::addColumn<bool>("presentErrors");
        QTest::addColumn<QString>("message");
        QTest::newRow("tampered, from the menu") << 200 << true << true
                                                  << "Update download failed: The update archive is damaged. Download it again.";
        QTest::newRow("tampered, from the settings")
            << 200 << true << false << "Update download failed: The update archive is damaged. Download it again.";
        QTest::newRow("not found") << 404 << false << true << "Update download failed: The server returned HTTP status 404.";
    }

    void aFailedDownloadSaysWhy() {
        QFETCH(int, status);
        QFETCH(bool, tampered);
        QFETCH(bool, presentErrors);
        QFETCH(QString, message);
        QByteArray body = m_archive;
        if (tampered)
            body[body.size() / 2] = static_cast<char>(body[body.size() / 2] ^ 1);
        m_download = HttpsTestServer::reply(status, body);
        // An automatic check followed by the primary action, so after the clear the only prompt
        // can come from the download failure.
        m_updater->checkForUpdates(false, true);
        QTRY_COMPARE(m_updater->state(), NativeUpdateState::available("2.0"));
        QCOMPARE(m_updater->actionTitle(), "Download Update");
        m_shown.clear();
        m_updater->performPrimaryAction(presentErrors);
        QTRY_COMPARE_WITH_TIMEOUT(m_updater->state().kind, NativeUpdateState::Kind::failed, 30000);
        QCOMPARE(m_updater->statusText(), message);
        QCOMPARE(m_updater->downloadProgress(), std::nullopt);
        QCOMPARE(titles(), presentErrors ? QStringList{message} : QStringList());
        // After a failure the button checks again. Nothing is staged, and the work folder is gone;
        // QTRY allows its removal to finish after the state change.
        QCOMPARE(m_updater->actionTitle(), "Check for Updates");
        QVERIFY(!m_updater->stagedApplication());
        QTRY_COMPARE(workFolders(), QStringList());
    }

    // A server that stops sending, or sends a byte now and then, cannot keep
    // the updater busy: the check or download fails with its own reason and
    // the button works again.
    void stallsEndWithTheirReason_data() {
        // archive selects whether the manifest or the archive stalls. With drip, the body is sent
        // slowly instead of not at all, and both kinds of stall must end with the same message.
        QTest::addColumn<bool>("archive");
        QTest::addColumn<bool>("drip");
        QTest::addColumn<QString>("message");
        const QString stopped = "The server stopped responding. Try again later.";
        QTest::newRow("manifest never answered") << false << false << "Update check failed: " + stopped;
        QTest::newRow("manifest dripping") << false << true << "Update check failed: " + stopped;
        QTest::newRow("archive never answered") << true << false << "Update download failed: " + stopped;
        QTest::newRow("archive dripping") << true << true << "Update download failed: " + stopped;
    }

    void stallsEndWithTheirReason() {
        QFETCH(bool, archive);
        QFETCH(bool, drip);
        QFETCH(QString, message);
        // Limits of a few seconds let every row fail well inside the 15-second wait below.
        m_updater->setNetworkLimits(std::chrono::milliseconds(1500), std::chrono::milliseconds(3000),
                                    std::chrono::milliseconds(3000));
        HttpsTestServer::Response slow = HttpsTestServer::silence();
        if (drip) {
            // A byte every half second: never a stall, never the end.
            slow = HttpsTestServer::reply(200, archive ? m_archive : m_manifest);
            slow.dripMilliseconds = 500;
        }
        // slow is captured by value. When archive is true the manifest is served normally, so only
        // the download stalls.
        m_server->setHandler([this, archive, slow](const HttpsTestServer::Request &request) {
            if (request.path == "/downloads/update.json")
                return archive ? HttpsTestServer::reply(200, m_manifest) : slow;
            return slow;
        });
        m_updater->checkForUpdates(true, true);
        // For the archive rows, the available prompt must be accepted before any download starts.
        if (archive) {
            QTRY_COMPARE(m_shown.size(), 1);
            m_shown.takeFirst().answer(true);
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_updater->state().kind, NativeUpdateState::Kind::failed, 15000);
        QCOMPARE(m_updater->statusText(), message);
        // A manual check, so the failure is also presented. The button is usable again, and no
        // work folder is left behind.
        QCOMPARE(titles(), QStringList{message});
        QVERIFY(!m_updater->actionDisabled());
        QCOMPARE(workFolders(), QStringList());
    }

    // A server that accepts the download and then says nothing must still
    // leave the settings a working cancel button: what a listener of changed()
    // sees, as the Updates tab does, turns enabled without any data arriving.
    void aSilentDownloadCanBeCancelledFromTheSettings() {
        // The server accepts the connection but never replies. The listener records actionDisabled
        // at each changed() signal, and it must become false without any bytes arriving.
        m_download = HttpsTestServer::silence();
        m_updater->checkForUpdates(false, true);
        QTRY_COMPARE(m_updater->state(), NativeUpdateState::available("2.0"));
        m_shown.clear();
        bool shownDisabled = true;
        connect(m_updater.get(), &NativeUpdater::changed, this,
                [&] { shownDisabled = m_updater->actionDisabled(); });
        m_updater->performPrimaryAction(true);
        QTRY_VERIFY(!shownDisabled);
        QCOMPARE(m_updater->state(), NativeUpdateState::downloading("2.0"));
        QCOMPARE(m_updater->actionTitle(), "Cancel Download");
        // The second primary action cancels: the state goes back to available, with no prompt.
        m_updater->performPrimaryAction(true);
        QTRY_COMPARE(m_updater->state(), NativeUpdateState::available("2.0"));
        QCOMPARE(titles(), QStringList());
    }

    // The download can be stopped while it arrives: nothing is kept, nothing
    // is reported as failed, and the update can be downloaded again.
    void aDownloadCanBeCancelled() {
        // One byte every 200 ms keeps the transfer running long enough to inspect its work folder
        // and cancel it.
        HttpsTestServer::Response slow = HttpsTestServer::reply(200, m_archive);
        slow.dripMilliseconds = 200;
        m_download = slow;
        m_updater->checkForUpdates(false, true);
        QTRY_COMPARE(m_updater->state(), NativeUpdateState::available("2.0"));
        m_shown.clear();
        m_updater->performPrimaryAction(true);
        QCOMPARE(m_updater->state(), NativeUpdateState::downloading("2.0"));
        QTRY_VERIFY(!m_updater->actionDisabled());
        // The archive goes to a file beside the running bundle as it arrives.
        QCOMPARE(workFolders().size(), 1);
        QVERIFY(QFileInfo(m_dir.filePath(workFolders().constFirst() + "/update.zip")).isFile());
        m_updater->performPrimaryAction(true);
        QTRY_COMPARE(m_updater->state(), NativeUpdateState::available("2.0"));
        QCOMPARE(m_updater->downloadProgress(), std::nullopt);
        QCOMPARE(titles(), QStringList());
        QVERIFY(!m_updater->stagedApplication());
        QCOMPARE(workFolders(), QStringList());
        // Restores a full-speed response; the same update then downloads to ready, showing the
        // cancel left nothing blocking it.
        m_download = HttpsTestServer::reply(200, m_archive);
        m_updater->performPrimaryAction(true);
        QTRY_COMPARE_WITH_TIMEOUT(m_updater->state(), NativeUpdateState::ready("2.0"), 30000);
    }

    // An archive past the size limit is refused as soon as its announced
    // length or its bytes say so, and its partial file goes with it.
    void anArchiveTooLargeIsRefusedAndLeavesNothing_data() {
        // With announced true, the Content-Length exceeds the limit, and dripping at 100 ms per
        // byte would take hours, so only the length check can fail within the wait. With false
        // there is no length header, and full-speed bytes run past the limit.
        QTest::addColumn<bool>("announced");
        QTest::newRow("announced length") << true;
        QTest::newRow("no length, bytes past the limit") << false;
    }

    void anArchiveTooLargeIsRefusedAndLeavesNothing() {
        QFETCH(bool, announced);
        // Two chunks, below the archive, which initTestCase requires to exceed three chunks.
        m_updater->setMaximumArchiveBytes(2 * NativeUpdateDownload::ChunkSize);
        HttpsTestServer::Response large = HttpsTestServer::reply(200, m_archive);
        if (announced) {
            // Hours at this pace: only the announced length can end it in time.
            large.dripMilliseconds = 100;
        } else {
            large.omitContentLength = true;
        }
        m_download = large;
        m_updater->checkForUpdates(false, true);
        QTRY_COMPARE(m_updater->state(), NativeUpdateState::available("2.0"));
        m_shown.clear();
        m_updater->performPrimaryAction(true);
        QTRY_COMPARE_WITH_TIMEOUT(m_updater->state().kind, NativeUpdateState::Kind::failed, 15000);
        QCOMPARE(m_updater->statusText(), "Update download failed: The update archive is damaged. Download it again.");
        QCOMPARE(workFolders(), QStringList());
        QVERIFY(!m_updater->stagedApplication());
    }

    // Quitting while the archive arrives takes its partial file along.
    void quittingDuringADownloadLeavesNothing() {
        // The download is slowed so it is still in progress when the updater is destroyed.
        HttpsTestServer::Response slow = HttpsTestServer::reply(200, m_archive);
        slow.dripMilliseconds = 200;
        m_download = slow;
        m_updater->checkForUpdates(false, true);
        QTRY_COMPARE(m_updater->state(), NativeUpdateState::available("2.0"));
        m_updater->performPrimaryAction(true);
        QTRY_VERIFY(!m_updater->actionDisabled());
        QCOMPARE(workFolders().size(), 1);
        // The folder list is checked right after destruction with no wait, so the partial file
        // must be removed during teardown itself.
        m_updater.reset();
        QCOMPARE(workFolders(), QStringList());
    }

    // A disk that fills up while the archive arrives gives the disk's own
    // reason, and the partial file does not stay to fill it further.
    void aFullDiskSaysSo() {
        // A 128 KiB tmpfs, smaller than the archive as checked below. The running bundle is placed
        // on it, so the work folder is created on the small file system.
        const QString small = m_dir.filePath("small-disk");
        QVERIFY(QDir().mkpath(small));
        // A file system smaller than the archive; only root may mount one.
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=128k", "tmpfs", small}) != 0)
            QSKIP("cannot mount a small file system here");
        // Unmounts when the slot exits, on failure paths too.
        const auto unmount = qScopeGuard([&small] { QProcess::execute("umount", {small}); });
        QVERIFY(m_archive.size() > 128 * 1024);
        const QString running = small + "/running";
        QVERIFY(QDir().mkpath(running));
        UpdateBundles::write(running + "/bundle.json", QJsonDocument(QJsonObject{{"CFBundleVersion", "1"}}).toJson());
        m_updater->setRunningBundle(AppBundle::open(running));
        m_updater->checkForUpdates(false, true);
        QTRY_COMPARE(m_updater->state(), NativeUpdateState::available("2.0"));
        m_shown.clear();
        m_updater->performPrimaryAction(true);
        QTRY_COMPARE_WITH_TIMEOUT(m_updater->state().kind, NativeUpdateState::Kind::failed, 15000);
        QCOMPARE(m_updater->statusText(),
                 "Update download failed: There is not enough disk space to save the update.");
        QCOMPARE(QDir(small).entryList({"vellora-update-*"}, QDir::Dirs | QDir::Hidden), QStringList());
    }

    // A redirect may move the manifest or archive within the site, never to another one.
    void redirectsStayOnTheSite_data() {
        QTest::addColumn<bool>("archive");
        QTest::newRow("manifest") << false;
        QTest::newRow("archive") << true;
    }

    void redirectsStayOnTheSite() {
        QFETCH(bool, archive);
        // Another origin: the same server under another name.
        const QByteArray elsewhere = QStringLiteral("https://localhost:%1/moved").arg(m_server->port()).toUtf8();
        // /moved would answer properly. In the manifest row the manifest request is redirected; in
        // the archive row the manifest is served and the archive request is redirected. The test
        // passes only if /moved is never requested.
        m_server->setHandler([this, archive, elsewhere](const HttpsTestServer::Request &request) {
            if (request.path == "/moved")
                return archive ? m_download : HttpsTestServer::reply(200, m_manifest);
            if (request.path == "/downloads/update.json" && archive)
                return HttpsTestServer::reply(200, m_manifest);
            return HttpsTestServer::redirect(302, elsewhere);
        });
        m_updater->checkForUpdates(true, true);
        if (archive) {
            QTRY_COMPARE(m_shown.size(), 1);
            m_shown.takeFirst().answer(true);
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_updater->state().kind, NativeUpdateState::Kind::failed, 15000);
        bool movedAsked = false;
        for (const HttpsTestServer::Request &request : m_server->requests())
            movedAsked = movedAsked || request.path == "/moved";
        QVERIFY(!movedAsked);
    }

    // expected is the announced length, with 0 meaning none, and body is the number of bytes
    // appended in 1000-byte pieces. published lists the values returned by append and then finish.
    // With four chunks, each chunk end gives a quarter and finish adds another 1.0; when more
    // arrives than was announced, the fraction is capped at 1.0. With no length, nothing is
    // published.
    void progressIsPublishedOnWholePercentsAtChunkEnds_data() {
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<qint64>("body");
        QTest::addColumn<QList<double>>("published");
        constexpr qint64 chunk = NativeUpdateDownload::ChunkSize;
        QTest::newRow("four chunks") << 4 * chunk << 4 * chunk << QList<double>{0.25, 0.5, 0.75, 1.0, 1.0};
        QTest::newRow("more than announced: capped") << qint64(1000) << 3 * chunk / 2 << QList<double>{1.0, 1.0};
        QTest::newRow("no length") << qint64(0) << 3 * chunk << QList<double>{};
        // In the one-gibibyte row, the first chunk end publishes chunk / 2^30 and finish publishes
        // 1.0.
        QTest::newRow("a gibibyte announced") << (qint64(1) << 30) << 2 * chunk
                                              << QList<double>{double(chunk) / double(qint64(1) << 30), 1.0};
        QTest::newRow("a thousand small chunks") << 1000 * chunk << 1000 * chunk << QList<double>{};
    }

    void progressIsPublishedOnWholePercentsAtChunkEnds() {
        QFETCH(qint64, expected);
        QFETCH(qint64, body);
        QFETCH(QList<double>, published);
        // Creates a work folder in m_dir with the product prefix. Resetting the pointer below
        // removes it, as the empty workFolders check shows.
        Result<std::unique_ptr<NativeUpdateDownload>> started = NativeUpdateDownload::start("vellora", m_dir.path());
        QVERIFY(started.ok());
        NativeUpdateDownload &download = *started.value();
        download.setExpectedLength(expected);
        QList<double> seen;
        const QByteArray piece(1000, 'x');
        // The last piece is cut to body - sent, so exactly body bytes are written.
        for (qint64 sent = 0; sent < body; sent += piece.size()) {
            const Result<std::optional<double>> progress =
                download.append(QByteArrayView(piece).first(std::min<qint64>(piece.size(), body - sent)));
            QVERIFY(progress.ok());
            if (progress.value())
                seen.append(*progress.value());
        }
        const Result<std::optional<double>> last = download.finish();
        QVERIFY(last.ok());
        if (last.value())
            seen.append(*last.value());
        // The archive file holds every byte appended, even beyond the announced length.
        QCOMPARE(QFileInfo(NativeUpdateDownload::archivePath(download.workFolder())).size(), body);
        started.value().reset();
        QCOMPARE(workFolders(), QStringList());
        // A thousand chunks cross every whole percent; the full list is not spelled out, only its
        // size.
        if (expected == 1000 * NativeUpdateDownload::ChunkSize) {
            // Every whole percent once, never more, and 1 at the end.
            QCOMPARE(seen.size(), 101 + 1);
            return;
        }
        QCOMPARE(seen, published);
    }

    void theChangelogFollowsTheLanguage() {
        m_updater->setPreferredLanguages(QStringList{"zh-Hant"});
        // The path follows the language set most recently, with no new check needed.
        QCOMPARE(m_updater->updateHistoryURL().path(), "/zh-tw/changelog/");
        m_updater->setPreferredLanguages(QStringList{"en"});
        QCOMPARE(m_updater->updateHistoryURL().path(), "/changelog/");
    }

    // No progress gives the base text alone. Otherwise the fraction is rounded to a whole percent
    // and appended after a space: 0.416 gives 42% and 0.005 gives 1%. Values are clamped to 0–100,
    // so 1.7 shows 100% and -0.2 shows 0%.
    void downloadingStatusText_data() {
        QTest::addColumn<std::optional<double>>("progress");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << std::optional<double>() << "base";
        QTest::newRow("0.416") << std::optional<double>(0.416) << "base 42%";
        QTest::newRow("0.005 rounds away from zero") << std::optional<double>(0.005) << "base 1%";
        QTest::newRow("above 1") << std::optional<double>(1.7) << "base 100%";
        QTest::newRow("below 0") << std::optional<double>(-0.2) << "base 0%";
    }

    void downloadingStatusText() {
        QFETCH(std::optional<double>, progress);
        QFETCH(QString, text);
        QCOMPARE(NativeUpdater::downloadingStatusText("base", progress), text);
    }

private:
    // Reads m_manifest and m_download on each request, so a test changes them without reinstalling
    // the handler. Any other path gets a 404.
    void serve() {
        m_server->setHandler([this](const HttpsTestServer::Request &request) {
            if (request.path == "/downloads/update.json")
                return HttpsTestServer::reply(200, m_manifest);
            if (request.path == "/downloads/Vellora.zip")
                return m_download;
            return HttpsTestServer::reply(404, "not here");
        });
    }
};

// Provides main with a full application object; the network transfers and timers these tests wait
// on run on its event loop.
QTEST_MAIN(TestNativeUpdater)
#include "TestNativeUpdater.moc"
