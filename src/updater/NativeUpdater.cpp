/*
 * Drives the application's self-update from manifest check to installation hand-off, as one state
 * machine on the GUI thread. A check fetches the manifest, validates it and, when the build is
 * newer, stores it and asks the user whether to download. The archive is streamed to disk through
 * a NativeUpdateDownload and verified and staged on a worker thread, and then the user is asked to
 * restart. m_requestInFlight lets only one check or download run at a time. Timed-out and
 * cancelled replies are marked with dynamic properties so that the finished handlers can tell the
 * updater's own aborts from other failures.
 */
#include "NativeUpdater.h"

#include "NativeUpdateDownload.h"
#include "NativeUpdateHelper.h"
#include "NativeUpdateInstaller.h"
#include "NativeUpdatePolicy.h"
#include "TrustedAuthorities.h"
#include "UpdaterLocalization.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <utility>

#include <unistd.h>

namespace {

// What the updater did and why, for whoever looks into an update that did not come.
Q_LOGGING_CATEGORY(lcUpdater, "vellora.updater", QtWarningMsg)

Error badServerResponse(int status) {
    // A server answer the updater cannot use. Status 0 stands for a reply that carried no HTTP
    // status at all.
    return Error{QStringLiteral("QNetworkReply"), QNetworkReply::UnknownServerError,
                 QStringLiteral("The server returned HTTP status %1.").arg(status)};
}

// Dynamic properties set on a reply just before the updater aborts it, read back once finished()
// arrives.
constexpr char TimedOutProperty[] = "velloraTimedOut";
constexpr char CancelledProperty[] = "velloraCancelled";

// The reply's own failure: a limit of ours, a transport error, or a status outside 200-299.
std::optional<Error> replyFailure(QNetworkReply *reply) {
    // Checked first: an abort from limit() would otherwise show up below as an ordinary cancelled
    // transfer.
    if (reply->property(TimedOutProperty).toBool())
        return Error{QStringLiteral("NativeUpdater"), QNetworkReply::TimeoutError,
                     updaterCopy(QStringLiteral("服务器长时间没有响应，请稍后再试。"))};
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A bad HTTP status is reported before the transport error, so an error page reads as the
    // server's status rather than as Qt's error string.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        return badServerResponse(status.toInt());
    if (reply->error() != QNetworkReply::NoError)
        return Error{QStringLiteral("QNetworkReply"), reply->error(), reply->errorString()};
    if (!status.isValid())
        return badServerResponse(0);
    return std::nullopt;
}

// Fractional seconds, the unit the prompt timestamps are stored and compared in.
double secondsSince1970() {
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

// The automatic-check switch defaults to off when nothing is stored. The default termination quits
// the event loop.
NativeUpdater::NativeUpdater(NativeUpdateConfiguration configuration, UserDefaults &userDefaults,
                             QNetworkAccessManager &network, QObject *parent)
    : QObject(parent)
    , m_automaticallyChecksForUpdates(
          userDefaults.boolean(automaticChecksKey(configuration.product)).value_or(false))
    , m_defaultPromptPresenter(std::make_unique<NativeUpdateAlertPresenter>())
    , m_configuration(std::move(configuration))
    , m_userDefaults(userDefaults)
    , m_network(network)
    , m_runningBundle(AppBundle::main())
    , m_terminate([] { QCoreApplication::quit(); }) {}

NativeUpdater::~NativeUpdater() {
    // A request still running ends without reaching an updater that is going.
    if (m_reply) {
        // Disconnected first because abort() emits finished() at once, and that would run
        // finishCheck or finishDownload on a half-destroyed updater.
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
    }
    // A staged update that was not installed ("Later", then quit) is downloaded again next time.
    if (!m_handedOver)
        discardStagedApplication();
}

void NativeUpdater::discardStagedApplication() {
    // The staged bundle sits inside its work folder, so removing the path's parent folder removes
    // both.
    if (m_stagedApplication)
        NativeUpdateInstaller::removeWorkFolder(QFileInfo(*m_stagedApplication).path());
    m_stagedApplication.reset();
}

QString NativeUpdater::workParent() const {
    // Beside the installed bundle, on its file system: the helper exchanges
    // the two in one step, and the staged executable runs where the app runs
    // even when the temporary folder is mounted noexec.
    return m_runningBundle ? QFileInfo(m_runningBundle->path()).path() : QString();
}

// For product "Foo" this gives "NativeUpdater.Foo.automaticallyChecksForUpdates".
QString NativeUpdater::automaticChecksKey(const QString &product) {
    return QStringLiteral("NativeUpdater.") + product + QStringLiteral(".automaticallyChecksForUpdates");
}

// For product "Foo" and build 42 this gives "NativeUpdater.Foo.prompt.42", so each build keeps its
// own prompt time.
QString NativeUpdater::promptKey(const QString &product, qint64 build) {
    return QStringLiteral("NativeUpdater.") + product + QStringLiteral(".prompt.") + QString::number(build);
}

void NativeUpdater::setAutomaticallyChecksForUpdates(bool on) {
    // A repeated value neither writes the defaults nor restarts the timers.
    if (on == m_automaticallyChecksForUpdates)
        return;
    m_automaticallyChecksForUpdates = on;
    m_userDefaults.setBoolean(automaticChecksKey(m_configuration.product), on);
    // Turning the switch off deletes both timers. Turning it on starts them again, but only once
    // startAutomaticChecks has run.
    refreshAutomaticChecks();
    emit automaticallyChecksForUpdatesChanged(on);
    emit changed();
}

void NativeUpdater::setPreferredLanguages(const std::optional<QStringList> &languages) {
    // Only stores and signals; a prompt already on screen keeps its language.
    if (languages == m_preferredLanguages)
        return;
    m_preferredLanguages = languages;
    emit preferredLanguagesChanged();
    emit changed();
}

void NativeUpdater::setSchedule(std::chrono::milliseconds firstCheckDelay, std::chrono::milliseconds interval) {
    // Running timers keep their old values; the new ones apply from the next
    // refreshAutomaticChecks.
    m_firstCheckDelay = firstCheckDelay;
    m_checkInterval = interval;
}

void NativeUpdater::removeLeftoversOfEarlierUpdates() {
    const QString installed = m_runningBundle ? m_runningBundle->path() : QString();
    const QString product = m_configuration.product;
    // The task captures copies of the path and product, so it never touches the updater and may
    // outlive it.
    QThreadPool::globalInstance()->start(
        [installed, product] {
            // A copy that runs from no bundle has nothing beside it to clean, only the temporary
            // folder.
            if (!installed.isEmpty())
                NativeUpdateHelper::removeLeftovers(installed, product);
            NativeUpdateHelper::removeAbandonedWorkFolders(QDir::tempPath(), product);
        },
        QThread::LowPriority);
}

void NativeUpdater::setNetworkLimits(std::chrono::milliseconds stall, std::chrono::milliseconds manifest,
                                     std::chrono::milliseconds archive) {
    // Read when a reply starts, so only later requests see new limits.
    m_stallTimeout = stall;
    m_manifestTimeout = manifest;
    m_archiveTimeout = archive;
}

void NativeUpdater::limit(QNetworkReply *reply, std::chrono::milliseconds overall) {
    // Children of the reply: they go with it.
    const auto expire = [reply] {
        if (reply->isRunning()) {
            reply->setProperty(TimedOutProperty, true);
            reply->abort();
        }
    };
    auto *stall = new QTimer(reply);
    stall->setSingleShot(true);
    connect(stall, &QTimer::timeout, reply, expire);
    stall->start(m_stallTimeout);
    // Restarting with no argument reuses the stall interval, so every sign of life (bytes,
    // headers, completed TLS handshake) gives the transfer another full period.
    const auto moved = [stall] { stall->start(); };
    connect(reply, &QNetworkReply::downloadProgress, stall, moved);
    connect(reply, &QNetworkReply::metaDataChanged, stall, moved);
    connect(reply, &QNetworkReply::encrypted, stall, moved);
    auto *whole = new QTimer(reply);
    whole->setSingleShot(true);
    connect(whole, &QTimer::timeout, reply, expire);
    // The overall limit is never restarted; with the defaults a manifest gets at most 60 s in
    // total and 20 s without progress.
    whole->start(overall);
}

void NativeUpdater::startAutomaticChecks() {
    m_automaticChecksRequested = true;
    refreshAutomaticChecks();
}

void NativeUpdater::refreshAutomaticChecks() {
    // Deleting first means a repeated call never leaves two sets of timers running.
    delete m_delayedCheck;
    m_delayedCheck = nullptr;
    delete m_timer;
    m_timer = nullptr;
    if (!m_configuration.isEnabled || !m_automaticChecksRequested || !m_automaticallyChecksForUpdates)
        return;
    // Children of the updater: they end with it, and so do their checks.
    m_delayedCheck = new QTimer(this);
    m_delayedCheck->setSingleShot(true);
    m_delayedCheck->setTimerType(Qt::PreciseTimer);
    // The first check fires once after the delay (4 s by default). Automatic checks run with
    // presentErrors true, but checkForUpdates alerts on failure only for manual checks.
    connect(m_delayedCheck, &QTimer::timeout, this, [this] { checkForUpdates(false, true); });
    m_delayedCheck->start(m_firstCheckDelay);
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] { checkForUpdates(false, true); });
    // The repeating timer starts at the same moment as the delayed one, so its first run comes one
    // interval after this call, not after the first check.
    m_timer->start(m_checkInterval);
}

void NativeUpdater::setState(const NativeUpdateState &state) {
    // Setters emit only on a real change, so listeners of changed() see no empty updates.
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(m_state);
    emit changed();
}

void NativeUpdater::setDownloadProgress(std::optional<double> progress) {
    if (progress == m_downloadProgress)
        return;
    m_downloadProgress = progress;
    emit downloadProgressChanged(progress);
    emit changed();
}

void NativeUpdater::setRestarting(bool restarting) {
    if (restarting == m_isRestarting)
        return;
    m_isRestarting = restarting;
    emit isRestartingChanged(restarting);
    emit changed();
}

void NativeUpdater::checkForUpdates(bool manual, bool presentErrors) {
    // Once restarting, the staged update must not be replaced by a new check.
    if (m_isRestarting)
        return;
    // A disabled updater answers only a manual request, with a note explaining why it does not
    // update.
    if (!m_configuration.isEnabled) {
        if (manual && m_configuration.isUpdatedByPackageManager)
            present(copy(QStringLiteral("%@ 由系统的软件包管理器安装和更新。"), {m_configuration.appName}),
                    NativeUpdateAlertStyle::informational);
        else if (manual)
            present(copy(QStringLiteral("开发版不检查正式更新。")), NativeUpdateAlertStyle::informational);
        return;
    }
    // Set from here until the reply is handled, including the wait for the TLS configuration, so a
    // second check in that window is dropped.
    if (m_requestInFlight)
        return;
    qCInfo(lcUpdater) << (manual ? "manual" : "automatic") << "update check of" << m_configuration.manifestURL;
    m_requestInFlight = true;
    setState(NativeUpdateState::checking());
    // The request waits for the trusted authorities; sendCheck then runs with them, or with Qt's
    // default TLS setup when none come.
    TrustedAuthorities::withConfiguration(this, [this, manual, presentErrors](const std::optional<QSslConfiguration> &tls) {
        sendCheck(manual, presentErrors, tls);
    });
}

void NativeUpdater::sendCheck(bool manual, bool presentErrors, const std::optional<QSslConfiguration> &tls) {
    QNetworkRequest request(m_configuration.manifestURL);
    // Always the published file, never a cached copy.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    // A redirect may move the file on the same site, never to another one.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    if (tls)
        request.setSslConfiguration(*tls);
    QNetworkReply *reply = m_network.get(request);
    // Parented to the updater so an unfinished reply is deleted with it; m_reply is a QPointer and
    // becomes null once the reply is gone.
    reply->setParent(this);
    m_reply = reply;
    limit(reply, m_manifestTimeout);
    // An abort here ends as a cancelled transfer, which replyFailure reports with Qt's error text.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > MaximumManifestBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, manual, presentErrors] { finishCheck(reply, manual, presentErrors); });
}

void NativeUpdater::finishCheck(QNetworkReply *reply, bool manual, bool presentErrors) {
    // Deferred, so the reply stays readable for the rest of this handler.
    reply->deleteLater();
    // Each step passes on the first error it meets: transport or status, then decoding, then the
    // policy check against the configuration.
    const auto decided = [&]() -> Result<NativeUpdateManifest> {
        if (const std::optional<Error> failure = replyFailure(reply))
            return *failure;
        Result<NativeUpdateManifest> manifest = NativeUpdateManifest::decode(reply->readAll());
        if (!manifest)
            return manifest;
        if (const Result<void> valid = NativeUpdatePolicy::validate(manifest.value(), m_configuration); !valid)
            return valid.error();
        return manifest;
    }();

    if (!decided) {
        qCInfo(lcUpdater) << "update check failed:" << decided.error().description;
        const QString message = copy(QStringLiteral("检查更新失败：%@"), {describe(decided.error())});
        setState(NativeUpdateState::failed(message));
        // Cleared before any alert so that the user can start a new check from it.
        m_requestInFlight = false;
        if (manual && presentErrors)
            present(message, NativeUpdateAlertStyle::warning);
        return;
    }
    const NativeUpdateManifest &manifest = decided.value();
    qCInfo(lcUpdater) << "update check found build" << manifest.build << "running build"
                      << NativeUpdatePolicy::runningBuild(m_runningBundle);
    if (NativeUpdatePolicy::isNewer(manifest, NativeUpdatePolicy::runningBuild(m_runningBundle))) {
        m_availableManifest = manifest;
        setState(NativeUpdateState::available(manifest.version));
        // Cleared before prompting, because accepting calls download(), which refuses while a
        // request is in flight.
        m_requestInFlight = false;
        if (manual) {
            presentAvailable(manifest, presentErrors);
        } else if (m_automaticallyChecksForUpdates) {
            const QString shown = m_userDefaults.string(promptKey(m_configuration.product, manifest.build)).value_or(QString());
            // The 24-hour rule: a prompt stored at 1000.000 s is shown again once now minus 1000
            // reaches 86400, that is, from 87400 s on.
            if (secondsSince1970() - shown.toDouble() >= static_cast<double>(PromptInterval.count()))
                presentAvailable(manifest, presentErrors);
        }
        return;
    }
    setState(NativeUpdateState::current());
    m_requestInFlight = false;
    if (manual)
        present(copy(QStringLiteral("%@ 已经是最新版本。"), {m_configuration.appName}),
                NativeUpdateAlertStyle::informational);
}

void NativeUpdater::presentAvailable(const NativeUpdateManifest &manifest, bool presentErrors) {
    // Recorded before the prompt appears, so a prompt the user leaves open still counts as shown.
    m_userDefaults.setString(promptKey(m_configuration.product, manifest.build),
                             QString::number(secondsSince1970(), 'f', 3));
    // The user may answer after the updater is gone; the guarded pointer then turns the answer
    // into nothing.
    QPointer<NativeUpdater> self(this);
    show(NativeUpdatePrompt::available(manifest, m_configuration.appName, m_preferredLanguages),
         NativeUpdateAlertStyle::informational, [self, manifest, presentErrors](bool accepted) {
             if (accepted && self)
                 self->download(manifest, presentErrors);
         });
}

void NativeUpdater::download(const NativeUpdateManifest &manifest, bool presentErrors) {
    // Also blocks a second download started from a second prompt or button press.
    if (m_requestInFlight)
        return;
    // An update that could never be installed is not downloaded.
    if (const QString parent = workParent();
        !parent.isEmpty() && ::access(QFile::encodeName(parent).constData(), W_OK | X_OK) != 0) {
        qCInfo(lcUpdater) << "the install folder" << parent << "is not writable:" << qt_error_string(errno);
        downloadFailed(NativeUpdateInstaller::error(NativeUpdateInstaller::Failure::installFolderNotWritable),
                       presentErrors);
        return;
    }
    // The archive goes to disk as it arrives, into the folder it is staged in.
    Result<std::unique_ptr<NativeUpdateDownload>> started = NativeUpdateDownload::start(m_configuration.product, workParent());
    if (!started) {
        downloadFailed(started.error(), presentErrors);
        return;
    }
    // Any refusal left from an earlier download is cleared so that it cannot be blamed on this
    // one.
    m_download = std::move(started).value();
    m_downloadFailure.reset();
    m_requestInFlight = true;
    // Progress starts at zero, then becomes absent if the server announces no length.
    setDownloadProgress(0.0);
    setState(NativeUpdateState::downloading(manifest.version));
    TrustedAuthorities::withConfiguration(
        this, [this, manifest, presentErrors](const std::optional<QSslConfiguration> &tls) {
            sendDownload(manifest, presentErrors, tls);
        });
}

void NativeUpdater::sendDownload(const NativeUpdateManifest &manifest, bool presentErrors,
                                 const std::optional<QSslConfiguration> &tls) {
    QNetworkRequest request(manifest.downloadURL);
    // No cache controls here, unlike the manifest request; the same-origin redirect rule still
    // applies.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    if (tls)
        request.setSslConfiguration(*tls);
    QNetworkReply *reply = m_network.get(request);
    reply->setParent(this);
    // What the network thread may hold for us before it stops reading from the
    // server: the disk, not memory, takes the archive.
    reply->setReadBufferSize(ReadBufferBytes);
    m_reply = reply;
    // The button turns into a cancel only now that there is a request to
    // cancel; a server that stays silent sends nothing else that would say so.
    emit changed();
    limit(reply, m_archiveTimeout);
    const auto succeeded = [reply] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return status.isValid() && status.toInt() >= 200 && status.toInt() <= 299;
    };
    // The reason is stored before abort(), because finishDownload prefers it to the
    // cancelled-transfer error that abort() produces.
    const auto refuse = [this, reply](const Error &failure) {
        m_downloadFailure = failure;
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, succeeded, refuse] {
        // A redirect's own headers come first; the length that counts is the final response's.
        if (!m_download || !succeeded() || m_download->size() > 0)
            return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // A missing Content-Length is taken as 0, and the announced-size limit then cannot refuse
        // it.
        const qint64 announced = length.isValid() ? length.toLongLong() : 0;
        if (announced > m_maximumArchiveBytes) {
            qCInfo(lcUpdater) << "update archive of" << announced << "bytes refused before it arrives";
            refuse(NativeUpdateInstaller::error(NativeUpdateInstaller::Failure::invalidArchive));
            return;
        }
        m_download->setExpectedLength(announced);
        // When the download reports that it knows no length, progress becomes absent instead of
        // staying at 0.0.
        if (!m_download->knowsLength())
            setDownloadProgress(std::nullopt);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, succeeded, refuse] {
        if (!m_download || m_downloadFailure || !succeeded()) {
            // An error page is judged when it ends; read, it does not fill the read buffer and stall.
            reply->skip(reply->bytesAvailable());
            return;
        }
        const Result<std::optional<double>> progress = m_download->append(reply->readAll());
        if (!progress) {
            refuse(progress.error());
            return;
        }
        // Checked after writing, so at most one chunk past the limit reaches the disk before the
        // transfer stops.
        if (m_download->size() > m_maximumArchiveBytes) {
            qCInfo(lcUpdater) << "update archive refused past" << m_maximumArchiveBytes << "bytes";
            refuse(NativeUpdateInstaller::error(NativeUpdateInstaller::Failure::invalidArchive));
            return;
        }
        // A step with no known fraction leaves the progress shown as it was.
        if (progress.value())
            setDownloadProgress(progress.value());
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, manifest, presentErrors] { finishDownload(reply, manifest, presentErrors); });
}

void NativeUpdater::finishDownload(QNetworkReply *reply, const NativeUpdateManifest &manifest, bool presentErrors) {
    reply->deleteLater();
    // Whatever ends here without being staged takes its work folder with it.
    std::unique_ptr<NativeUpdateDownload> received = std::move(m_download);
    // Taken and cleared together with the download, so nothing of this transfer remains for the
    // next one.
    const std::optional<Error> refused = std::exchange(m_downloadFailure, std::nullopt);
    // Tested before the refusal and reply errors, since a cancel also ends the reply in an abort.
    if (reply->property(CancelledProperty).toBool()) {
        // The user stopped it: nothing failed, and the update is still there to take.
        qCInfo(lcUpdater) << "update download cancelled";
        m_requestInFlight = false;
        setDownloadProgress(std::nullopt);
        // The stored manifest is still there, so the primary action offers the download again.
        setState(NativeUpdateState::available(manifest.version));
        return;
    }
    if (refused) {
        downloadFailed(*refused, presentErrors);
        return;
    }
    if (const std::optional<Error> failure = replyFailure(reply)) {
        downloadFailed(*failure, presentErrors);
        return;
    }
    if (!received) {
        downloadFailed(NativeUpdateInstaller::error(NativeUpdateInstaller::Failure::invalidArchive), presentErrors);
        return;
    }
    // The last bytes may come with finished() without a readyRead for them, and they go through
    // the same size limit.
    Result<std::optional<double>> progress = received->append(reply->readAll());
    if (progress && received->size() > m_maximumArchiveBytes)
        progress = NativeUpdateInstaller::error(NativeUpdateInstaller::Failure::invalidArchive);
    // finish() runs only when every byte has been written and was within the limit.
    if (progress)
        progress = received->finish();
    if (!progress) {
        downloadFailed(progress.error(), presentErrors);
        return;
    }
    if (progress.value())
        setDownloadProgress(progress.value());

    // Nothing to cancel from here on.
    emit changed();
    // Unpacking, hashing and the signature check wait on files and child
    // processes: off the GUI thread, touching nothing of the updater.
    const QString work = received->release();
    received.reset();
    // Runs in Qt's global thread pool; the continuation runs back on the updater's thread, with
    // the updater as its context.
    QtConcurrent::run(&NativeUpdateInstaller::prepare, work, manifest, m_configuration, BundleArchive::Limits{})
        .then(this, [this, manifest, presentErrors](const Result<QString> &staged) {
            if (!staged) {
                downloadFailed(staged.error(), presentErrors);
                return;
            }
            // A bundle staged by an earlier download is removed before the new one takes its
            // place.
            discardStagedApplication();
            m_stagedApplication = staged.value();
            setState(NativeUpdateState::ready(manifest.version));
            presentReady(manifest);
            // Cleared only after the prompt appears; restartAndInstall does not depend on it.
            m_requestInFlight = false;
            setDownloadProgress(std::nullopt);
        });
}

void NativeUpdater::downloadFailed(const Error &error, bool presentErrors) {
    qCInfo(lcUpdater) << "update download failed:" << error.domain << error.description;
    const QString message = copy(QStringLiteral("下载更新失败：%@"), {describe(error)});
    setState(NativeUpdateState::failed(message));
    // Unlike a failed check, a failed download is shown whenever presentErrors is set, manual or
    // not.
    if (presentErrors)
        present(message, NativeUpdateAlertStyle::warning);
    m_requestInFlight = false;
    setDownloadProgress(std::nullopt);
}

void NativeUpdater::presentReady(const NativeUpdateManifest &manifest) {
    QPointer<NativeUpdater> self(this);
    show(NativeUpdatePrompt::ready(manifest, m_configuration.appName, m_preferredLanguages),
         NativeUpdateAlertStyle::informational, [self](bool accepted) {
             if (accepted && self)
                 self->restartAndInstall();
         });
}

void NativeUpdater::restartAndInstall() {
    if (!m_stagedApplication || m_isRestarting)
        return;
    // Set before the deferred work, so checks and the primary action are refused from now on.
    setRestarting(true);
    // Deferred by one event-loop turn, so the restarting state reaches the UI before preparation
    // or launch begins.
    QTimer::singleShot(0, this, [this] {
        if (!m_prepareForRestart) {
            launchHelper({});
            return;
        }
        // An optional host preparation; its outcome is passed on, and a failure stops the launch.
        m_prepareForRestart().then(this, [this](const Result<void> &prepared) { launchHelper(prepared); });
    });
}

void NativeUpdater::launchHelper(const Result<void> &preparation) {
    // Each step runs only if all before it succeeded, and the first error reaches the failure
    // branch below.
    Result<void> started = preparation;
    if (started && !m_runningBundle)
        started = Error{QStringLiteral("NativeUpdater"), 1, QStringLiteral("This copy runs from no installed bundle.")};
    if (started)
        started = NativeUpdateInstaller::launchHelper(*m_stagedApplication, m_runningBundle->path());
    if (started) {
        // Marks the staged bundle as the helper's, so the destructor leaves it in place.
        m_handedOver = true;
        // After this task: the helper waits for this process to end.
        QMetaObject::invokeMethod(this, [this] { m_terminate(); }, Qt::QueuedConnection);
        return;
    }
    // The host hook is called before the state falls back to failed and before the alert.
    if (m_restartPreparationDidFail)
        m_restartPreparationDidFail();
    setRestarting(false);
    const QString message = copy(QStringLiteral("无法启动更新：%@"), {describe(started.error())});
    setState(NativeUpdateState::failed(message));
    // Shown regardless of presentErrors, since the user asked for the restart.
    present(message, NativeUpdateAlertStyle::warning);
}

void NativeUpdater::cancelDownload() {
    // Only a reply still receiving can be cancelled; once verification runs, the request has
    // finished and this does nothing.
    if (m_state.kind != NativeUpdateState::Kind::downloading || !m_reply || !m_reply->isRunning())
        return;
    // The mark makes finishDownload treat the abort as the user's, not as a failure.
    m_reply->setProperty(CancelledProperty, true);
    m_reply->abort();
}

void NativeUpdater::performPrimaryAction(bool presentErrors) {
    if (m_isRestarting)
        return;
    switch (m_state.kind) {
    case NativeUpdateState::Kind::downloading:
        cancelDownload();
        return;
    case NativeUpdateState::Kind::ready:
        restartAndInstall();
        return;
    case NativeUpdateState::Kind::available:
        // With no stored manifest this case does nothing.
        if (m_availableManifest)
            download(*m_availableManifest, presentErrors);
        return;
    default:
        // Covers idle, current, failed and checking; a check already running makes checkForUpdates
        // return at once.
        checkForUpdates(true, presentErrors);
    }
}

void NativeUpdater::openUpdateHistory() {
    QDesktopServices::openUrl(updateHistoryURL());
}

QUrl NativeUpdater::updateHistoryURL() const {
    return m_configuration.changelogURL(UpdaterLocalization::localeKey(UpdaterLocalization::language(m_preferredLanguages)));
}

QString NativeUpdater::statusText() const {
    using Kind = NativeUpdateState::Kind;
    // Restarting comes before everything else, and the disabled notes come before the state.
    if (m_isRestarting)
        return copy(QStringLiteral("正在准备重启…"));
    if (!m_configuration.isEnabled)
        return copy(m_configuration.isUpdatedByPackageManager ? QStringLiteral("由系统的软件包管理器更新")
                                                              : QStringLiteral("开发版不自动更新"));
    switch (m_state.kind) {
    case Kind::idle:
        return copy(m_automaticallyChecksForUpdates ? QStringLiteral("自动提示新版已开启")
                                                    : QStringLiteral("自动提示新版已关闭"));
    case Kind::checking:
        return copy(QStringLiteral("正在检查更新…"));
    case Kind::current:
        // With the switch off, current shows the same line as idle with the switch off.
        return copy(m_automaticallyChecksForUpdates ? QStringLiteral("已经是最新版本")
                                                    : QStringLiteral("自动提示新版已关闭"));
    case Kind::available:
        return copy(QStringLiteral("发现新版本 %@"), {m_state.text});
    case Kind::downloading:
        return downloadingStatusText(copy(QStringLiteral("正在下载 %@…"), {m_state.text}), m_downloadProgress);
    case Kind::ready:
        return copy(QStringLiteral("%@ 已下载，等待重启"), {m_state.text});
    case Kind::failed:
        return m_state.text;
    }
    return {};
}

QString NativeUpdater::actionTitle() const {
    switch (m_state.kind) {
    case NativeUpdateState::Kind::ready:
        return copy(QStringLiteral("重启并更新"));
    case NativeUpdateState::Kind::available:
        return copy(QStringLiteral("下载更新"));
    case NativeUpdateState::Kind::downloading:
        return copy(QStringLiteral("取消下载"));
    default:
        return copy(QStringLiteral("检查更新"));
    }
}

bool NativeUpdater::actionDisabled() const {
    // A download can be cancelled while it arrives, not once it is being verified.
    const bool arriving = m_state.kind == NativeUpdateState::Kind::downloading && m_reply && m_reply->isRunning();
    // Disabled while checking, while restarting, and while downloading once the reply no longer
    // runs.
    return m_isRestarting || m_state.kind == NativeUpdateState::Kind::checking
           || (m_state.kind == NativeUpdateState::Kind::downloading && !arriving);
}

QString NativeUpdater::downloadingStatusText(const QString &base, std::optional<double> progress) {
    if (!progress)
        return base;
    // 0.425 becomes 42.5, which rounds to 43, giving "base 43%". The clamp keeps values past 1,
    // such as 1.02, at 100%.
    const long long percent = std::clamp(std::llround(*progress * 100.0), 0LL, 100LL);
    return base + u' ' + QString::number(percent) + u'%';
}

void NativeUpdater::present(const QString &message, NativeUpdateAlertStyle style) {
    // A plain message whose answer is ignored.
    show(NativeUpdatePrompt::message(message, m_preferredLanguages), style, [](bool) {});
}

void NativeUpdater::show(const NativeUpdatePrompt &prompt, NativeUpdateAlertStyle style, Completion completion) {
    // A host presenter receives no alert style, only the prompt and its completion.
    if (m_promptPresenter)
        m_promptPresenter(prompt, std::move(completion));
    else
        m_defaultPromptPresenter->present(prompt, style, std::move(completion));
}

QString NativeUpdater::describe(const Error &error) const {
    // Matches the timeout error built in replyFailure, so it reads the same however it is
    // described.
    if (error.domain == QLatin1String("NativeUpdater") && error.code == QNetworkReply::TimeoutError)
        return copy(QStringLiteral("服务器长时间没有响应，请稍后再试。"));
    // The updater's own failures in the updater's language, like the message around them.
    if (error.domain == NativeUpdatePolicy::FailureDomain)
        return copy(NativeUpdatePolicy::failureKey(static_cast<NativeUpdatePolicy::Failure>(error.code)));
    if (error.domain == NativeUpdateInstaller::FailureDomain)
        return copy(NativeUpdateInstaller::failureKey(static_cast<NativeUpdateInstaller::Failure>(error.code)));
    // Failures from other domains, such as Qt's, keep their own description.
    return error.description;
}

QString NativeUpdater::copy(const QString &key) const {
    // With no preferred languages, the bundle's language is used.
    return updaterCopy(key, m_preferredLanguages);
}

QString NativeUpdater::copy(const QString &key, const QStringList &values) const {
    return updaterCopyFormat(key, m_preferredLanguages, values);
}
