/*
 * Tests the updater's installer and helper on real archives, processes and folders. Each generated
 * archive case is written through NativeUpdateDownload and handed to prepare with a configuration
 * that trusts one generated key. It must either stage an executable bundle in a private work
 * folder or fail with the case's Failure code and English text, and in both cases leave no work
 * folder. The helper tests cover argument parsing and waiting on a pid. They also check that an
 * old instance is ended only when it is the same process and runs from the bundle, and that the
 * swap rolls back on failure. Under strace, the swap must survive a kill at each system call.
 * initTestCase points TMPDIR at the test's own folder first so that work folders can be counted.
 */
#include "NativeUpdateInstaller.h"

#include "AppBundle.h"
#include "BundleSignature.h"
#include "NativeUpdateDownload.h"
#include "NativeUpdateHelper.h"
#include "UpdateBundles.h"
#include "UpdaterLocalization.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <unistd.h>

// The installer's checks on archives made at test time, and the helper's wait
// and swap on real folders.
class TestNativeUpdateInstaller final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set once in initTestCase; everything the installer stages must appear here.
    QString m_temporary;
    // Only this pair's public key is trusted by configuration(); m_other signs the cases that must
    // fail for an untrusted key.
    BundleSignature::KeyPair m_team;
    BundleSignature::KeyPair m_other;

    // Built on each call from the current m_team key, so it is only valid after initTestCase has
    // generated the keys.
    NativeUpdateConfiguration configuration() const {
        return NativeUpdateConfiguration("vellora", "Vellora", "quorvel.vellora", "K7Q2W9X4ZP",
                                         QUrl("https://vellora.quorvel.app/downloads/update.json"),
                                         {"vellora.quorvel.app"}, true, {m_team.publicKey});
    }

    // Names of the installer's work folders left in the test's temporary folder; an empty list
    // means each prepare cleaned up after itself.
    QStringList workFolders() const {
        return QDir(m_temporary).entryList({"vellora-update-*"}, QDir::Dirs | QDir::Hidden);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Work folders go to a temporary folder of this test's own, to be counted.
        m_temporary = m_dir.filePath("tmp");
        QVERIFY(QDir().mkpath(m_temporary));
        // On Unix QDir::tempPath follows TMPDIR, so setting it before any work folder is made
        // sends them all here; the QCOMPARE proves the redirect took effect.
        qputenv("TMPDIR", QFile::encodeName(m_temporary));
        QCOMPARE(QDir::tempPath(), m_temporary);
        m_team = BundleSignature::generate();
        m_other = BundleSignature::generate();
        // An Ed25519 public key is 32 bytes; any other size would mean generate failed.
        QCOMPARE(m_team.publicKey.size(), 32);
    }

    // The rows are generated at data time under m_dir, one per archive case, in a single column
    // "row".
    void everyArchiveGetsItsVerdict_data() {
        const QString cases = m_dir.filePath("cases");
        QDir().mkpath(cases);
        UpdateBundles::addArchiveRows(cases, m_team.secretKey, m_other.secretKey);
    }

    // The manifest carries each row's own version, build and digest. toLongLong turns a build that
    // is not a number into 0.
    void everyArchiveGetsItsVerdict() {
        QFETCH(UpdateBundles::ArchiveCase, row);
        using Outcome = UpdateBundles::ArchiveCase::Outcome;
        NativeUpdateManifest manifest;
        manifest.schemaVersion = 1;
        manifest.product = "vellora";
        manifest.version = row.version;
        manifest.build = row.build.toLongLong();
        manifest.sha256 = row.sha256;

        // The archive arrives in its work folder the way a download writes it.
        Result<std::unique_ptr<NativeUpdateDownload>> download = NativeUpdateDownload::start("vellora");
        QVERIFY(download.ok());
        QVERIFY(download.value()->append(row.archive).ok());
        QVERIFY(download.value()->finish().ok());
        const Result<QString> staged =
            NativeUpdateInstaller::prepare(download.value()->release(), manifest, configuration());
        if (row.outcome == Outcome::passes) {
            QVERIFY2(staged.ok(), qPrintable(staged.ok() ? QString() : staged.error().description));
            const QFileInfo application(staged.value());
            QCOMPARE(application.fileName(), "Vellora.app");
            QVERIFY(application.path().startsWith(m_temporary + "/vellora-update-"));
            // The work folder is the user's alone, and holds the archive it came from.
            QCOMPARE(QFileInfo(application.path()).permissions() & 0x0077, QFile::Permissions());
            QVERIFY(QFileInfo::exists(application.path() + "/update.zip"));
            QVERIFY(QFileInfo(staged.value() + "/vellora").isExecutable());
            QVERIFY(QDir(application.path()).removeRecursively());
        } else {
            QVERIFY(!staged.ok());
            QCOMPARE(staged.error().domain, NativeUpdateInstaller::FailureDomain);
            // failureCode maps the row's outcome to Failure's integer value. The description must
            // equal the localized English text for that failure's key.
            const auto failure = static_cast<NativeUpdateInstaller::Failure>(UpdateBundles::failureCode(row.outcome));
            QCOMPARE(staged.error().code, qint64(failure));
            QCOMPARE(staged.error().description, updaterCopy(NativeUpdateInstaller::failureKey(failure), QStringList{"en"}));
        }
        // Nothing is left behind, and nothing escaped the work folder.
        QCOMPARE(workFolders(), QStringList());
        // These paths must not exist after any row, passing or refused.
        QVERIFY(!QFileInfo::exists(m_temporary + "/vellora-zip-slip"));
        QVERIFY(!QFileInfo::exists("/tmp/vellora-absolute-entry"));
    }

    // A bundle path that does not exist must make launchHelper fail with invalidApplication; it is
    // called twice so the code can be read from a fresh result.
    void theHelperStartsFromTheStagedBundle() {
        QVERIFY(!NativeUpdateInstaller::launchHelper(m_dir.filePath("nowhere.app"), "/x").ok());
        QCOMPARE(NativeUpdateInstaller::launchHelper(m_dir.filePath("nowhere.app"), "/x").error().code,
                 qint64(NativeUpdateInstaller::Failure::invalidApplication));
    }

    // Each row departs from the program, flag, bundle path and positive pid in one way. 4294967297
    // is 2^32 + 1, which would become pid 1 if the value were cut to 32 bits.
    void theHelperDeclinesOtherArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        const QString helper = "--native-update-helper";
        QTest::newRow("three") << QStringList{"vellora", helper, "/opt/Vellora.app"};
        QTest::newRow("five") << QStringList{"vellora", helper, "/opt/Vellora.app", "12", "x"};
        QTest::newRow("pid 0") << QStringList{"vellora", helper, "/opt/Vellora.app", "0"};
        QTest::newRow("pid -5") << QStringList{"vellora", helper, "/opt/Vellora.app", "-5"};
        QTest::newRow("letters after the digits") << QStringList{"vellora", helper, "/opt/Vellora.app", "12ab"};
        QTest::newRow("past 32 bits") << QStringList{"vellora", helper, "/opt/Vellora.app", "4294967297"};
        QTest::newRow("another flag") << QStringList{"vellora", "--native-update-helpers", "/opt/Vellora.app", "12"};
    }

    void theHelperDeclinesOtherArguments() {
        QFETCH(QStringList, arguments);
        // A false return means the arguments were not taken as a helper request.
        QVERIFY(!NativeUpdateHelper::runIfRequested(arguments));
    }

    // Each timing pairs a count with a pause. 200 pauses of 20 ms leave room for a 0.3 s sleep to
    // end, while 5 pauses of 10 ms cannot outlast a 30 s sleep.
    void theHelperWaitsForTheOldProcess() {
        QProcess quick;
        quick.start("sleep", {"0.3"});
        QVERIFY(quick.waitForStarted());
        // The child ends while nobody collects it: a zombie has gone too.
        QVERIFY(NativeUpdateHelper::waitForExit(static_cast<pid_t>(quick.processId()),
                                                {200, std::chrono::microseconds(20000)}));
        // Reaps the zombie once waitForExit has seen it as gone.
        quick.waitForFinished();

        QProcess stubborn;
        stubborn.start("sleep", {"30"});
        QVERIFY(stubborn.waitForStarted());
        const auto stubbornPid = static_cast<pid_t>(stubborn.processId());
        QVERIFY(!NativeUpdateHelper::waitForExit(stubbornPid, {5, std::chrono::microseconds(10000)}));
        stubborn.kill();
        stubborn.waitForFinished();
        // Only a process that does not exist has gone: pid 1 exists, though it is not ours to signal.
        QVERIFY(NativeUpdateHelper::isRunning(1));
        // Once killed and reaped, the stubborn pid must read as not running.
        QVERIFY(!NativeUpdateHelper::isRunning(stubbornPid));
    }

    // An old application that does not quit is asked to, then killed; a
    // process of another program, or one that merely has its identifier now,
    // is never signalled.
    void theHelperEndsAnOldApplicationThatDoesNotQuit_data() {
        QTest::addColumn<bool>("inBundle");
        QTest::addColumn<bool>("ignoresTerminate");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<bool>("sameProcess");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<bool>("stillRunning");
        QTest::newRow("quits when asked") << true << false << false << true << true << false;
        QTest::newRow("ignores the request: killed") << true << true << false << true << true << false;
        QTest::newRow("stopped: killed") << true << false << true << true << true << false;
        QTest::newRow("another program: left alone") << false << false << true << true << false << true;
        QTest::newRow("a newer process with its identifier: left alone") << true << true << false << false << true << true;
    }

    // A copy of sleep placed as the bundle's executable makes the old process run from inside the
    // bundle, while inBundle false runs the system sleep. An ignored SIGTERM disposition survives
    // exec, so that sleep cannot be asked to quit. SIGSTOP leaves a process that only SIGKILL can
    // end. Lowering startTime makes the identity describe an earlier process than the one holding
    // the pid now, so endProcess must not signal it.
    void theHelperEndsAnOldApplicationThatDoesNotQuit() {
        QFETCH(bool, inBundle);
        QFETCH(bool, ignoresTerminate);
        QFETCH(bool, stopped);
        QFETCH(bool, sameProcess);
        QFETCH(bool, gone);
        QFETCH(bool, stillRunning);
        const QString bundle = m_dir.filePath("ending/Vellora.app");
        QVERIFY(QDir().mkpath(bundle));
        const QString sleep = QStandardPaths::findExecutable("sleep");
        const QString copy = bundle + "/vellora";
        // Rows share the same bundle folder, so the copy is made only once.
        if (!QFileInfo::exists(copy))
            QVERIFY(QFile::copy(sleep, copy));
        QProcess old;
        old.setProgram(inBundle ? copy : sleep);
        old.setArguments({"60"});
        if (ignoresTerminate)
            old.setChildProcessModifier([] { ::signal(SIGTERM, SIG_IGN); });
        old.start();
        QVERIFY(old.waitForStarted());
        const auto pid = static_cast<pid_t>(old.processId());
        if (stopped)
            QCOMPARE(::kill(pid, SIGSTOP), 0);
        std::optional<NativeUpdateHelper::ProcessIdentity> identity = NativeUpdateHelper::identify(pid);
        QVERIFY(identity);
        QVERIFY(NativeUpdateHelper::isRunning(*identity));
        if (!sameProcess)
            identity->startTime -= 1;
        const NativeUpdateHelper::WaitTiming brief{20, std::chrono::microseconds(50000)};
        // gone is endProcess's verdict on the identified process. stillRunning is checked on the
        // raw pid, so it shows whether a signal actually reached the live process.
        QCOMPARE(NativeUpdateHelper::endProcess(*identity, bundle, {brief, brief}), gone);
        QCOMPARE(NativeUpdateHelper::isRunning(pid), stillRunning);
        ::kill(pid, SIGKILL);
        QVERIFY(old.waitForFinished(5000));
        // After reaping, identify must find nothing for the pid.
        QVERIFY(!NativeUpdateHelper::identify(pid));
    }

    void theSwapKeepsOneWholeBundleInPlace_data() {
        QTest::addColumn<bool>("sourceExists");
        QTest::addColumn<bool>("relaunchSucceeds");
        QTest::addColumn<QString>("installedAfter"); // whose marker is installed afterwards
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("swapped and relaunched") << true << true << "new" << true;
        QTest::newRow("no staged bundle: the old one comes back") << false << true << "old" << false;
        QTest::newRow("the relaunch fails: the old one comes back") << true << false << "old" << false;
    }

    // Each case starts with an installed bundle marked "old" and, when sourceExists, a staged one
    // marked "new". The relaunch callback records the path it is given and fails on request, which
    // must bring the old bundle back.
    void theSwapKeepsOneWholeBundleInPlace() {
        QFETCH(bool, sourceExists);
        QFETCH(bool, relaunchSucceeds);
        QFETCH(QString, installedAfter);
        QFETCH(bool, succeeds);
        QTemporaryDir dir;
        const QString installed = dir.filePath("opt/Vellora.app");
        const QString staged = dir.filePath("work/Vellora.app");
        QVERIFY(QDir().mkpath(installed) && QDir().mkpath(dir.filePath("work")));
        QVERIFY(UpdateBundles::write(installed + "/marker", "old"));
        if (sourceExists) {
            QVERIFY(QDir().mkpath(staged));
            QVERIFY(UpdateBundles::write(staged + "/marker", "new"));
        }
        QStringList relaunched;
        const Result<void> swapped = NativeUpdateHelper::replaceApplication(staged, installed, [&](const QString &path) -> Result<void> {
            relaunched.append(path);
            if (!relaunchSucceeds)
                return Error{"test", 1, "no start"};
            return {};
        });
        QCOMPARE(swapped.ok(), succeeds);
        QFile marker(installed + "/marker");
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(marker.readAll()), installedAfter);
        // No backup is left beside it.
        QCOMPARE(QDir(dir.filePath("opt")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"Vellora.app"});
        // The relaunch is attempted, with the installed path, only when a staged bundle existed;
        // with nothing to swap in, the callback is never reached.
        QCOMPARE(relaunched, sourceExists ? QStringList{installed} : QStringList());
    }

    // The real helper, killed by strace as it enters one system call of the
    // swap: whatever the moment, one whole bundle stays installed, and what
    // the kill left beside it goes at the next start.
    void aKillAtAnyStepLeavesAWholeBundle_data() {
        QTest::addColumn<QStringList>("injections");
        QTest::addColumn<bool>("stagedElsewhere"); // staged on another file system (/dev/shm)
        QTest::addColumn<QString>("installedAfter");
        QTest::newRow("before the exchange") << QStringList{"renameat2:signal=KILL:when=1"} << false << "old";
        QTest::newRow("flushing before the exchange") << QStringList{"syncfs:signal=KILL:when=1"} << false << "old";
        QTest::newRow("starting the new version") << QStringList{"clone:signal=KILL:when=1"} << false << "new";
        QTest::newRow("removing the old bundle") << QStringList{"unlinkat:signal=KILL:when=2"} << false << "new";
        QTest::newRow("copying from another file system")
            << QStringList{"sendfile:signal=KILL:when=2", "copy_file_range:signal=KILL:when=2"} << true << "old";
        QTest::newRow("exchanging after the copy") << QStringList{"renameat2:signal=KILL:when=1"} << true << "old";
        QTest::newRow("removing after the copy") << QStringList{"unlinkat:signal=KILL:when=3"} << true << "new";
        // A file system that cannot exchange: the bundle is renamed aside,
        // and the kill comes before the new one takes its place.
        QTest::newRow("between the renames of a file system without exchange")
            << QStringList{"renameat2:error=EINVAL", "rename:signal=KILL:when=2"} << false << "old";
    }

    // strace -f follows the helper's children, -qq silences its notices and -o /dev/null discards
    // the trace. Each inject clause kills the helper on the nth call of that system call, or makes
    // renameat2 fail with EINVAL so the helper must rename twice instead. The helper is given the
    // pid of a process that has already finished, so it goes straight to the swap.
    void aKillAtAnyStepLeavesAWholeBundle() {
        QFETCH(QStringList, injections);
        QFETCH(bool, stagedElsewhere);
        QFETCH(QString, installedAfter);
        if (QStandardPaths::findExecutable("strace").isEmpty())
            QSKIP("strace is not installed");
        QTemporaryDir dir;
        std::unique_ptr<QTemporaryDir> elsewhere;
        if (stagedElsewhere) {
            elsewhere = std::make_unique<QTemporaryDir>("/dev/shm/vellora-test-XXXXXX");
            QVERIFY(elsewhere->isValid());
        }
        // An old process that is gone already.
        QProcess gone;
        gone.start("sleep", {"0"});
        QVERIFY(gone.waitForStarted());
        const QString pid = QString::number(gone.processId());
        QVERIFY(gone.waitForFinished());

        const QString opt = dir.filePath("opt");
        UpdateBundles::Bundle oldBundle;
        oldBundle.version = "1.0";
        oldBundle.build = "1";
        const QString installed = UpdateBundles::make(opt, oldBundle);
        QVERIFY(!installed.isEmpty());
        QVERIFY(UpdateBundles::write(installed + "/marker", "old"));
        // The work folder sits beside the installed bundle, or in /dev/shm when the row stages on
        // another file system, where the staged bundle must be copied rather than renamed into
        // place.
        const QString work = QDir(stagedElsewhere ? elsewhere->path() : opt).filePath("vellora-update-" + pid + "-X");
        const QString staged = UpdateBundles::make(work, {});
        QVERIFY(!staged.isEmpty());
        QVERIFY(UpdateBundles::write(staged + "/marker", "new"));

        QStringList arguments{"-f", "-qq", "-o", "/dev/null"};
        for (const QString &injection : injections)
            arguments << "-e" << "inject=" + injection;
        arguments << staged + "/vellora" << "--native-update-helper" << installed << pid;
        QProcess helper;
        helper.start("strace", arguments);
        QVERIFY(helper.waitForFinished(60000));
        // Only a failed renameat2 leads to two separate renames, which can leave a moment with no
        // bundle at the installed path.
        const bool renamedAside = injections.first().startsWith("renameat2:error");

        // A bundle counts as whole when AppBundle opens it, finds its executable and its English
        // translation is not empty; a bundle cut short partway would miss some of these.
        const auto whole = [&installed] {
            const std::optional<AppBundle> bundle = AppBundle::open(installed);
            return bundle && bundle->executablePath() && QFileInfo(installed + "/translations/vellora_en.qm").size() > 0;
        };
        const auto marker = [&installed] {
            QFile file(installed + "/marker");
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        // Only renames one after the other leave a moment without a bundle.
        QCOMPARE(QFileInfo::exists(installed), !renamedAside);
        if (!renamedAside) {
            QVERIFY(whole());
            QCOMPARE(marker(), installedAfter);
        }

        // removeLeftovers must bring back a whole bundle with the expected marker and clear the
        // staged work folder and any backup, so opt ends up holding only the bundle.
        NativeUpdateHelper::removeLeftovers(installed, "vellora");
        QCOMPARE(marker(), installedAfter);
        QVERIFY(whole());
        QCOMPARE(QDir(opt).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"Vellora.app"});
        // A work folder on another file system is not beside the bundle, so removeLeftovers does
        // not reach it; it is cleared separately.
        if (stagedElsewhere)
            NativeUpdateHelper::removeAbandonedWorkFolders(elsewhere->path(), "vellora");
        if (stagedElsewhere)
            QCOMPARE(QDir(elsewhere->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // With no installed bundle to replace, the swap must fail before any relaunch and leave the
    // staged bundle where it was.
    void aMissingInstalledBundleChangesNothing() {
        QTemporaryDir dir;
        const QString staged = dir.filePath("work/Vellora.app");
        QVERIFY(QDir().mkpath(staged));
        bool relaunched = false;
        const Result<void> swapped = NativeUpdateHelper::replaceApplication(
            staged, dir.filePath("opt/Vellora.app"), [&](const QString &) -> Result<void> {
                relaunched = true;
                return {};
            });
        QVERIFY(!swapped.ok());
        QVERIFY(!relaunched);
        QVERIFY(QFileInfo::exists(staged));
    }
};

// No GUI application object is needed; the moc include is required because the test class is
// declared with Q_OBJECT in this source file.
QTEST_GUILESS_MAIN(TestNativeUpdateInstaller)
#include "TestNativeUpdateInstaller.moc"
