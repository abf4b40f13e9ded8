#include "VelloraCloudSettings.h"

#include "NativeAppAppearance.h"
#include "SecureConfigurationFileMonitor.h"
#include "SecureConfigurationRepository.h"
#include "UserDefaults.h"
#include "VelloraDefaultPrompt.h"
#include "VelloraLocalization.h"
#include "VelloraPreferences.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QUuid>
#include <QtConcurrent>

#include <type_traits>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcCloud, "vellora.cloud", QtWarningMsg)

const QString enabledKey = QStringLiteral("iCloudSyncEnabled");
// The local changes not yet in the file, kept across sessions.
const QString unsyncedKey = QStringLiteral("vellora.cloudSync.unsyncedChanges");
const QString fileName = QStringLiteral("config.json");
const QString folderName = QStringLiteral("Vellora");
// The longest wait between tries of a write that keeps failing.
constexpr std::chrono::milliseconds LongestRetry{30000};

// What is at a path: false also when it cannot be checked.
bool exists(const QString &path) {
    return QFileInfo::exists(path);
}

Error unavailableError() {
    return SecureConfiguration::error(SecureConfigurationError::unavailable);
}

bool isCase(const Error &error, SecureConfigurationError which) {
    return SecureConfiguration::errorCase(error) == which;
}

qint64 now() {
    return QDateTime::currentMSecsSinceEpoch();
}

// Whether a status key says that the file and the local settings are in step.
bool isInStep(const QString &key) {
    for (const char *inStep : {"已启用 iCloud 同步", "已同步到 iCloud", "已从 iCloud 同步",
                               "已与其它设备的更改合并；两边都改过的设置保留了较新的更改。",
                               "已从 iCloud 同步；忽略了无法使用的值：%@"}) {
        if (key == QString::fromUtf8(inStep))
            return true;
    }
    return false;
}

} // namespace

// Where the configuration file is, once its folder exists.
struct VelloraCloudSettings::Prepared {
    // No cloud folder exists.
    bool noCloudDrive = false;
    QString path;
    // Made once the folder exists, and kept even when reading the file failed.
    std::shared_ptr<SecureConfigurationRepository> repository;
    std::optional<Error> error;
};

// What the file work of switching on found.
struct VelloraCloudSettings::SwitchedOn : Prepared {
    // The settings in the file (already read and adopted); nothing when the
    // file was created from the local settings.
    std::optional<Configuration> file;
    // Conflict copies stand beside the file: nothing was read or written.
    bool conflict = false;
};

// What a synchronisation's file work found and did.
struct VelloraCloudSettings::Synced {
    enum class Outcome {
        // The file holds what was last read or written, and nothing waits to be written.
        InStep,
        // The file was read and merged with the local changes; written when they were not in it.
        Merged,
        // Written from the local settings where there was no file.
        Created,
        // No file, and nothing that stands for one being downloaded.
        Missing,
        // No file, but a sync client is downloading it.
        Downloading,
        Failed,
    };
    Outcome outcome = Outcome::Failed;
    // What the file held when read (during a conflict: what the sync client kept as the file).
    std::optional<Configuration> file;
    std::optional<Merge> merge;
    bool written = false;
    std::optional<Error> error;
};

VelloraCloudSettings::Locations VelloraCloudSettings::Locations::standard() {
    Locations locations;
    locations.cloudDriveCandidates =
        cloudDriveCandidatesFor(qEnvironmentVariable("VELLORA_CLOUD_DRIVE"), QDir::homePath());
    locations.backupFolder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                 .filePath(QStringLiteral("Vellora/Configuration Backups"));
    return locations;
}

QStringList VelloraCloudSettings::Locations::cloudDriveCandidatesFor(const QString &environmentValue,
                                                                     const QString &home) {
    QStringList candidates;
    if (!environmentValue.isEmpty())
        candidates.append(environmentValue);
    const QDir homeFolder(home);
    for (const char *name :
         {"Library/Mobile Documents/com~apple~CloudDocs", "Nextcloud", "Dropbox", "Sync", "OneDrive"})
        candidates.append(homeFolder.filePath(QLatin1StringView(name)));
    return candidates;
}

std::optional<QString> VelloraCloudSettings::cloudDriveRoot(const QStringList &candidates) {
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isDir())
            return candidate;
    }
    return std::nullopt;
}

QStringList VelloraCloudSettings::placeholderNames() {
    // iCloud's placeholder; Nextcloud's and ownCloud's virtual files; the file
    // Syncthing downloads into before it moves it in place.
    return {QStringLiteral(".config.json.icloud"), QStringLiteral("config.json.nextcloud"),
            QStringLiteral("config.json.owncloud"), QStringLiteral(".syncthing.config.json.tmp")};
}

bool VelloraCloudSettings::downloadPending(const QString &path, std::chrono::milliseconds staleAfter) {
    const QDir folder = QFileInfo(path).dir();
    for (const QString &name : placeholderNames()) {
        const QFileInfo placeholder(folder.filePath(name));
        if (!placeholder.exists())
            continue;
        // Placeholders stand until the file is downloaded. A download file is
        // written to while it downloads; one nobody wrote to for long is what a
        // sync client left behind when it stopped.
        if (!name.endsWith(QStringLiteral(".tmp")))
            return true;
        if (placeholder.lastModified().msecsTo(QDateTime::currentDateTime()) < staleAfter.count())
            return true;
    }
    return false;
}

VelloraCloudSettings::VelloraCloudSettings(VelloraPreferences &preferences, NativeAppAppearance &appearance,
                                           UserDefaults &defaults, Locations locations, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_appearance(appearance)
    , m_defaults(defaults)
    , m_locations(std::move(locations))
    , m_enabled(defaults.boolean(enabledKey).value_or(false))
    , m_status{VELLORA_L10N_KEY("仅保存在本机"), std::nullopt}
    , m_inStepStatus{VELLORA_L10N_KEY("已从 iCloud 同步"), std::nullopt} {
    m_fileQueue = std::make_unique<FileQueue>();
    m_fileQueue->pool.setMaxThreadCount(1);
    m_pendingSave.setSingleShot(true);
    connect(&m_pendingSave, &QTimer::timeout, this, &VelloraCloudSettings::persist);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] { synchronizeNow(std::exchange(m_retryCreates, false)); });
    connect(&m_poll, &QTimer::timeout, this, &VelloraCloudSettings::reload);
    m_noticeDue.setSingleShot(true);
    m_noticeDue.setTimerType(Qt::PreciseTimer);
    connect(&m_noticeDue, &QTimer::timeout, this, &VelloraCloudSettings::updateNotice);
    setTimings(Timings());
    m_localSnapshot = current();
    if (m_enabled)
        loadUnsynced();
    else
        forgetUnsynced();
}

void VelloraCloudSettings::setTimings(const Timings &timings) {
    m_timings = timings;
    m_pendingSave.setInterval(m_timings.saveDelay);
    m_poll.setInterval(m_timings.pollInterval);
}

VelloraCloudSettings::~VelloraCloudSettings() {
    m_pendingSave.stop();
    m_retry.stop();
    m_poll.stop();
    m_monitor.reset();
    delete m_choice;
    waitForFileWork(FileWorkEndWait);
}

QString VelloraCloudSettings::status() const {
    return m_status.detail ? QString(m_status.key).replace(QStringLiteral("%@"), *m_status.detail) : m_status.key;
}

QString VelloraCloudSettings::statusText(const QString &language) const {
    if (!m_status.detail)
        return velloraLocalized(m_status.key, language);
    return velloraLocalizedFormatIn(language, m_status.key, velloraLocalizedDescription(*m_status.detail, language));
}

void VelloraCloudSettings::setStatus(const QString &key, std::optional<QString> detail) {
    if (m_status.key == key && m_status.detail == detail)
        return;
    m_status = Status{key, std::move(detail)};
    qCInfo(lcCloud).noquote() << "status:" << status();
    emit statusChanged();
}

namespace {

// A file queue whose thread is stuck in the file system. Destroying the pool
// would wait for that thread, so it is kept (reachable, never destroyed) and
// the process ends with the thread still in its call; the work holds no
// pointer to the settings, and its result is dropped with them.
template <typename Queue> void abandonFileQueue(std::unique_ptr<Queue> queue) {
    static auto *const abandoned = new std::vector<std::unique_ptr<Queue>>;
    abandoned->push_back(std::move(queue));
}

} // namespace

template <typename Work, typename Done> void VelloraCloudSettings::runFileWork(Work work, Done done) {
    // Work asked for after the queue was given up (the application is ending) is dropped.
    if (!m_fileQueue)
        return;
    using Outcome = std::invoke_result_t<Work>;
    const quint64 session = m_session;
    QtConcurrent::run(&m_fileQueue->pool, std::move(work))
        .then(&m_fileQueue->receiver, [self = QPointer(this), session, done = std::move(done)](Outcome result) {
            if (self && session == self->m_session)
                done(std::move(result));
        });
}

VelloraCloudSettings::Configuration VelloraCloudSettings::current() const {
    Configuration configuration;
    configuration.aiBaseURL = m_preferences.aiBaseURL();
    configuration.aiModel = m_preferences.aiModel();
    configuration.polishPrompt = m_preferences.polishPrompt();
    configuration.hideMenuBarIcon = m_preferences.hideMenuBarIcon();
    configuration.hideDockIcon = m_preferences.hideDockIcon();
    configuration.shortcut = m_preferences.shortcut();
    configuration.colorMode = m_preferences.colorMode();
    configuration.language = m_preferences.language();
    configuration.accentPalette = m_appearance.selection().rawValue();
    return configuration;
}

void VelloraCloudSettings::apply(const Configuration &configuration) {
    // Values equal to the current ones are left alone: assigning them again
    // would only re-register the hot key or restyle the application.
    m_applying = true;
    VelloraPreferences &preferences = m_preferences;
    if (preferences.aiBaseURL() != configuration.aiBaseURL)
        preferences.setAiBaseURL(configuration.aiBaseURL);
    if (preferences.aiModel() != configuration.aiModel)
        preferences.setAiModel(configuration.aiModel);
    const QString prompt = VelloraDefaultPrompt::migrate(configuration.polishPrompt, configuration.language);
    if (preferences.polishPrompt() != prompt)
        preferences.setPolishPrompt(prompt);
    if (preferences.hideMenuBarIcon() != configuration.hideMenuBarIcon)
        preferences.setHideMenuBarIcon(configuration.hideMenuBarIcon);
    const bool hideDockIcon = configuration.hideDockIcon.value_or(!configuration.hideMenuBarIcon);
    if (preferences.hideDockIcon() != hideDockIcon)
        preferences.setHideDockIcon(hideDockIcon);
    if (preferences.shortcut() != configuration.shortcut)
        preferences.setShortcut(configuration.shortcut);
    if (preferences.colorMode() != configuration.colorMode)
        preferences.setColorMode(configuration.colorMode);
    if (preferences.language() != configuration.language)
        preferences.setLanguage(configuration.language);
    // A palette this version does not know leaves the current one.
    if (const auto palette = NativeAccentPalette::fromRawValue(configuration.accentPalette))
        m_appearance.select(*palette);
    m_applying = false;
    m_localSnapshot = current();
}

void VelloraCloudSettings::applyMerged(const Configuration &merged, const Configuration &sent) {
    // A setting changed here while the file work ran keeps that newer change;
    // it is recorded and written with the next save.
    const Configuration here = current();
    Configuration target = here;
    for (const QString &name : Configuration::settingNames()) {
        if (here.setting(name) == sent.setting(name))
            target.setSetting(name, merged.setting(name));
    }
    if (!(target == here))
        apply(target);
}

VelloraCloudSettings::Prepared VelloraCloudSettings::prepare(const QStringList &candidates) {
    Prepared prepared;
    const std::optional<QString> root = cloudDriveRoot(candidates);
    if (!root) {
        prepared.noCloudDrive = true;
        return prepared;
    }
    const QString folder = QDir(*root).filePath(folderName);
    prepared.path = QDir(folder).filePath(fileName);
    if (const Result<void> made = SecureConfigurationRepository::createDirectory(folder); !made) {
        prepared.error = made.error();
        return prepared;
    }
    prepared.repository = std::make_shared<SecureConfigurationRepository>(prepared.path);
    return prepared;
}


VelloraCloudSettings::Synced VelloraCloudSettings::synchronize(SecureConfigurationRepository &repository,
                                                              const Configuration &local,
                                                              const UnsyncedChanges &unsynced, bool create,
                                                              std::chrono::milliseconds staleDownload) {
    const QString path = repository.path();
    // A file that changes between the read and the guarded write is read again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Synced synced;
        if (!exists(path)) {
            if (downloadPending(path, staleDownload)) {
                synced.outcome = Synced::Outcome::Downloading;
                return synced;
            }
            if (!create) {
                synced.outcome = Synced::Outcome::Missing;
                return synced;
            }
            const Result<QByteArray> bytes = local.encoded();
            if (!bytes) {
                synced.error = bytes.error();
                return synced;
            }
            // A repository that expects nothing writes only where there is no
            // file: one that arrived meanwhile is read on the next round.
            SecureConfigurationRepository fresh(path);
            if (const Result<void> written = fresh.write(bytes.value()); !written) {
                if (isCase(written.error(), SecureConfigurationError::externalChange))
                    continue;
                synced.error = written.error();
                return synced;
            }
            [[maybe_unused]] const Result<QByteArray> adopted = repository.adopt(bytes.value());
            synced.outcome = Synced::Outcome::Created;
            synced.file = local;
            synced.written = true;
            return synced;
        }
        const Result<QByteArray> bytes = SecureConfigurationRepository::readData(path);
        if (!bytes) {
            // A sync client that stopped between deleting the old file and moving
            // the new one in: the file is missing for a moment.
            if (bytes.error().domain == u"POSIX" && !exists(path))
                continue;
            synced.error = bytes.error();
            if (isCase(bytes.error(), SecureConfigurationError::conflict)) {
                // What the sync client kept as the file while it waits for the
                // user: the value a change made meanwhile replaces.
                if (const Result<QByteArray> kept = SecureConfigurationRepository::readKeptData(path); kept) {
                    if (const Result<Configuration> decoded = Configuration::decode(kept.value()); decoded)
                        synced.file = decoded.value();
                }
            }
            return synced;
        }
        const bool known = repository.isCurrent(bytes.value());
        const Result<Configuration> decoded = Configuration::decode(bytes.value());
        if (!decoded) {
            // Not adopted: a file this version cannot read (a newer format, a
            // broken edit) must not become one that writes may replace.
            synced.error = decoded.error();
            return synced;
        }
        synced.file = decoded.value();
        const qint64 changedAt = QFileInfo(path).lastModified().toMSecsSinceEpoch();
        Merge merged = merge(local, unsynced, decoded.value(), changedAt);
        if (known && !merged.needsWrite) {
            synced.outcome = Synced::Outcome::InStep;
            return synced;
        }
        if (!known) {
            if (const Result<QByteArray> adopted = repository.adopt(bytes.value()); !adopted) {
                synced.error = adopted.error();
                return synced;
            }
        }
        synced.outcome = Synced::Outcome::Merged;
        if (merged.needsWrite) {
            const Result<QByteArray> encoded = merged.settings.encoded();
            if (!encoded) {
                synced.error = encoded.error();
                synced.outcome = Synced::Outcome::Failed;
                return synced;
            }
            if (const Result<void> written = repository.write(encoded.value()); !written) {
                if (isCase(written.error(), SecureConfigurationError::externalChange))
                    continue;
                synced.error = written.error();
                synced.outcome = Synced::Outcome::Failed;
                return synced;
            }
            synced.written = true;
        }
        synced.merge = std::move(merged);
        return synced;
    }
    Synced busy;
    busy.error = SecureConfiguration::error(SecureConfigurationError::externalChange);
    return busy;
}

void VelloraCloudSettings::startIfEnabled() {
    if (!m_enabled)
        return;
    endSession();
    const QStringList candidates = m_locations.cloudDriveCandidates;
    runFileWork([candidates] { return prepare(candidates); },
                [this](Prepared prepared) {
                    if (prepared.noCloudDrive)
                        prepared.error = unavailableError();
                    m_repository = prepared.repository;
                    m_configurationPath = prepared.path;
                    if (prepared.error) {
                        m_failing = true;
                        setStatus(VELLORA_L10N_KEY("iCloud 配置暂不可用：%@"), prepared.error->description);
                        updateNotice();
                    }
                    // Watched also after a failure once the folder exists, so that a
                    // resolved conflict or a repaired file is picked up.
                    if (!m_repository)
                        return;
                    startMonitoring();
                    if (!prepared.error)
                        synchronizeNow();
                });
}

void VelloraCloudSettings::setEnabled(bool on) {
    if (m_switching) {
        // Switching off while switching on abandons it.
        if (!on) {
            closeChoice();
            const bool wasEnabled = std::exchange(m_enabled, false);
            endSession();
            m_switching = false;
            m_awaitingChoice = false;
            if (wasEnabled) {
                m_defaults.setBoolean(enabledKey, false);
                setStatus(VELLORA_L10N_KEY("仅保存在本机"));
            }
            emit enabledChanged(false);
            updateNotice();
        }
        return;
    }
    if (on == m_enabled)
        return;

    if (!on) {
        // The pending write still goes out, while sync is still on.
        flushPendingSave();
        endSession();
        m_enabled = false;
        m_awaitingChoice = false;
        forgetUnsynced();
        m_defaults.setBoolean(enabledKey, false);
        setStatus(VELLORA_L10N_KEY("仅保存在本机"));
        emit enabledChanged(false);
        updateNotice();
        return;
    }
    beginSwitchingOn(false);
}

void VelloraCloudSettings::beginSwitchingOn(bool resumed) {
    m_switching = true;
    if (!resumed)
        endSession();
    const QStringList candidates = m_locations.cloudDriveCandidates;
    const Result<QByteArray> local = current().encoded();
    const std::chrono::milliseconds stale = m_timings.staleDownload;
    runFileWork(
        [candidates, local, stale] {
            SwitchedOn result{prepare(candidates), std::nullopt, false};
            if (result.noCloudDrive || result.error)
                return result;
            if (exists(result.path)) {
                const Result<QByteArray> bytes = result.repository->read();
                if (!bytes) {
                    if (isCase(bytes.error(), SecureConfigurationError::conflict))
                        result.conflict = true;
                    result.error = bytes.error();
                    return result;
                }
                const Result<Configuration> configuration = Configuration::decode(bytes.value());
                if (!configuration) {
                    result.error = configuration.error();
                    return result;
                }
                result.file = configuration.value();
                return result;
            }
            // In the cloud but not on this machine yet: it must not be overwritten.
            if (downloadPending(result.path, stale)) {
                result.error = unavailableError();
                return result;
            }
            if (!local) {
                result.error = local.error();
                return result;
            }
            if (const Result<void> written = result.repository->write(local.value()); !written)
                result.error = written.error();
            return result;
        },
        [this, resumed](SwitchedOn result) {
            if (result.conflict) {
                // Sync goes on, and the choice waits until the user has kept one
                // of the copies; the file is watched meanwhile.
                m_switching = false;
                m_conflict = true;
                m_repository = result.repository;
                m_configurationPath = result.path;
                setStatus(VELLORA_L10N_KEY("iCloud 配置暂不可用：%@"), result.error->description);
                if (!resumed) {
                    m_awaitingChoice = true;
                    m_enabled = true;
                    m_defaults.setBoolean(enabledKey, true);
                    startMonitoring();
                    emit enabledChanged(true);
                }
                updateNotice();
                return;
            }
            if (result.noCloudDrive)
                return failEnabling(VELLORA_L10N_KEY("未找到 iCloud Drive，请先在系统设置中开启。"), std::nullopt);
            if (result.error) {
                if (resumed) {
                    // Still on and waiting; the next change of the file tries again.
                    m_switching = false;
                    setStatus(VELLORA_L10N_KEY("iCloud 配置暂不可用：%@"), result.error->description);
                    return;
                }
                return failEnabling(VELLORA_L10N_KEY("iCloud 配置不可用：%@"), result.error->description);
            }
            if (result.file && !(*result.file == current()))
                return askForChoice(result.repository, result.path, *result.file);
            finishEnabling(result.repository, result.path);
        });
}

void VelloraCloudSettings::finishEnabling(std::shared_ptr<SecureConfigurationRepository> repository,
                                          const QString &path) {
    const bool wasEnabled = m_enabled;
    m_switching = false;
    m_awaitingChoice = false;
    m_conflict = false;
    m_failing = false;
    m_repository = std::move(repository);
    m_configurationPath = path;
    m_enabled = true;
    // Whichever side was kept, the file and the settings are the same now.
    forgetUnsynced();
    m_localSnapshot = current();
    m_fileSettings = m_localSnapshot;
    m_defaults.setBoolean(enabledKey, true);
    setInStepStatus(VELLORA_L10N_KEY("已启用 iCloud 同步"));
    if (!m_monitor)
        startMonitoring();
    if (!wasEnabled)
        emit enabledChanged(true);
    updateNotice();
}

void VelloraCloudSettings::failEnabling(const QString &key, std::optional<QString> detail) {
    m_switching = false;
    const bool wasEnabled = std::exchange(m_enabled, false);
    m_awaitingChoice = false;
    endSession();
    if (wasEnabled)
        m_defaults.setBoolean(enabledKey, false);
    setStatus(key, std::move(detail));
    emit enabledChanged(false);
    updateNotice();
}

void VelloraCloudSettings::askForChoice(std::shared_ptr<SecureConfigurationRepository> repository, const QString &path,
                                        const Configuration &fromFile) {
    const QString language = m_preferences.language();
    auto *dialog = new QMessageBox(QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("cloudChoiceDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setIcon(QMessageBox::Information);
    dialog->setWindowTitle(QStringLiteral("Vellora"));
    dialog->setText(velloraLocalized(QStringLiteral("iCloud 中已有 Vellora 配置"), language));
    dialog->setInformativeText(
        velloraLocalized(QStringLiteral("选择要保留的配置。API Key、授权和屏幕录制权限不会同步。"), language));
    QPushButton *useCloud =
        dialog->addButton(velloraLocalized(QStringLiteral("使用 iCloud 配置"), language), QMessageBox::AcceptRole);
    useCloud->setObjectName(QStringLiteral("useCloudConfiguration"));
    QPushButton *useLocal = dialog->addButton(velloraLocalized(QStringLiteral("用当前配置替换 iCloud"), language),
                                              QMessageBox::DestructiveRole);
    useLocal->setObjectName(QStringLiteral("replaceCloudConfiguration"));
    QPushButton *cancel =
        dialog->addButton(velloraLocalized(QStringLiteral("取消"), language), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelCloudChoice"));
    dialog->setDefaultButton(useCloud);
    dialog->setEscapeButton(cancel);
    m_choice = dialog;

    const quint64 session = m_session;
    connect(
        dialog, &QMessageBox::finished, this, [this, dialog, session, useCloud, useLocal, repository, path, fromFile] {
            if (session != m_session || m_choice != dialog)
                return;
            m_choice = nullptr;
            QAbstractButton *clicked = dialog->clickedButton();
            if (clicked == useCloud) {
                apply(fromFile);
                finishEnabling(repository, path);
            } else if (clicked == useLocal) {
                const Result<QByteArray> local = current().encoded();
                if (!local)
                    return failEnabling(VELLORA_L10N_KEY("iCloud 配置不可用：%@"), local.error().description);
                const QString backup = QDir(m_locations.backupFolder)
                                           .filePath(QStringLiteral("icloud-") +
                                                     QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                                     QStringLiteral(".json"));
                runFileWork([repository, bytes = local.value(), backup] { return repository->replace(bytes, backup); },
                            [this, repository, path](const Result<void> &replaced) {
                                if (!replaced)
                                    return failEnabling(VELLORA_L10N_KEY("iCloud 配置不可用：%@"),
                                                        replaced.error().description);
                                finishEnabling(repository, path);
                            });
            } else if (m_enabled) {
                // Asked once a conflict was resolved, after sync was switched on
                // during it: cancelling switches it off again.
                m_switching = false;
                m_awaitingChoice = false;
                m_conflict = false;
                endSession();
                m_enabled = false;
                m_defaults.setBoolean(enabledKey, false);
                setStatus(VELLORA_L10N_KEY("仅保存在本机"));
                emit enabledChanged(false);
                updateNotice();
            } else {
                // Cancelled: sync stays off and the status as it was.
                m_switching = false;
                endSession();
                emit enabledChanged(false);
            }
        });
    dialog->open();
}

void VelloraCloudSettings::closeChoice() {
    if (QMessageBox *dialog = m_choice) {
        m_choice = nullptr;
        dialog->close();
    }
}

void VelloraCloudSettings::endSession() {
    ++m_session;
    m_monitor.reset();
    m_repository.reset();
    m_configurationPath.clear();
    m_retry.stop();
    m_poll.stop();
    m_monitorFailed = false;
    m_missingSince.reset();
    m_fileSettings.reset();
    m_conflict = false;
    m_failing = false;
    m_failures = 0;
    // Work already queued for the old session still runs; its result is dropped.
    m_waitingSyncs = std::make_shared<std::atomic<int>>(0);
}

void VelloraCloudSettings::save() {
    if (!m_enabled || m_applying || m_awaitingChoice || m_switching)
        return;
    recordLocalChanges();
    m_pendingSave.start();
}

void VelloraCloudSettings::recordLocalChanges() {
    const Configuration here = current();
    const qint64 changedAt = now();
    bool changed = false;
    for (const QString &name : Configuration::settingNames()) {
        const QJsonValue value = here.setting(name);
        const QJsonValue before = m_localSnapshot.setting(name);
        if (value == before)
            continue;
        changed = true;
        auto found = m_unsynced.find(name);
        if (found == m_unsynced.end()) {
            // What the file held for it when last seen, or failing that the
            // value it had here (the file's, unless the file changed unseen).
            const QJsonValue base = m_fileSettings ? m_fileSettings->setting(name) : before;
            m_unsynced.insert(name, UnsyncedChange{changedAt, base, ++m_serial});
        } else {
            found->changedAt = changedAt;
            found->serial = ++m_serial;
        }
    }
    m_localSnapshot = here;
    if (changed)
        storeUnsynced();
}

void VelloraCloudSettings::storeUnsynced() {
    if (m_unsynced.isEmpty()) {
        m_defaults.remove(unsyncedKey);
        return;
    }
    QJsonObject record;
    for (auto change = m_unsynced.cbegin(); change != m_unsynced.cend(); ++change)
        record.insert(change.key(), QJsonObject{{QStringLiteral("changedAt"), change->changedAt},
                                                {QStringLiteral("base"), change->base}});
    m_defaults.setData(unsyncedKey, QJsonDocument(record).toJson(QJsonDocument::Compact));
}

void VelloraCloudSettings::loadUnsynced() {
    m_unsynced.clear();
    const std::optional<QByteArray> stored = m_defaults.data(unsyncedKey);
    if (!stored)
        return;
    const QJsonObject record = QJsonDocument::fromJson(*stored).object();
    for (auto entry = record.constBegin(); entry != record.constEnd(); ++entry) {
        const QJsonObject change = entry.value().toObject();
        if (!Configuration::settingNames().contains(entry.key()) || !change.contains(QStringLiteral("base")))
            continue;
        m_unsynced.insert(entry.key(), UnsyncedChange{qint64(change.value(QStringLiteral("changedAt")).toDouble()),
                                                      change.value(QStringLiteral("base")), 0});
    }
}

void VelloraCloudSettings::forgetUnsynced() {
    m_unsynced.clear();
    if (m_defaults.contains(unsyncedKey))
        m_defaults.remove(unsyncedKey);
}

void VelloraCloudSettings::flushPendingSave() {
    if (!m_pendingSave.isActive())
        return;
    m_pendingSave.stop();
    persist();
}

bool VelloraCloudSettings::waitForFileWork(std::optional<std::chrono::milliseconds> limit) {
    if (!m_fileQueue)
        return false;
    if (m_fileQueue->pool.waitForDone(limit ? static_cast<int>(limit->count()) : -1))
        return true;
    qCWarning(lcCloud) << "the file thread did not come back from the file system; it is left behind";
    abandonFileQueue(std::move(m_fileQueue));
    return false;
}

void VelloraCloudSettings::persist() {
    if (!m_enabled || m_applying || m_unsynced.isEmpty())
        return;
    // Without a repository (the launch's file work still runs, or the cloud
    // folder is missing) the changes stay recorded for when there is one.
    synchronizeNow();
}

void VelloraCloudSettings::reload() {
    if (!m_enabled || !m_repository)
        return;
    if (m_awaitingChoice) {
        if (!m_switching)
            beginSwitchingOn(true);
        return;
    }
    // A synchronisation that has not started reads the file afresh anyway.
    if (m_waitingSyncs->load() > 0)
        return;
    synchronizeNow();
}

void VelloraCloudSettings::synchronizeNow(bool create) {
    if (!m_enabled || !m_repository || m_awaitingChoice)
        return;
    // This synchronisation stands for any waiting retry; a later one decides anew whether to create.
    m_retry.stop();
    m_retryCreates = false;
    const Configuration sent = current();
    const quint64 sentSerial = m_serial;
    std::shared_ptr<std::atomic<int>> waiting = m_waitingSyncs;
    ++*waiting;
    runFileWork(
        [repository = m_repository, sent, unsynced = m_unsynced, create, stale = m_timings.staleDownload, waiting] {
            --*waiting;
            return synchronize(*repository, sent, unsynced, create, stale);
        },
        [this, sent, sentSerial](Synced synced) { finishSync(std::move(synced), sent, sentSerial); });
}

void VelloraCloudSettings::finishSync(Synced synced, const Configuration &sent, quint64 sentSerial) {
    using Outcome = Synced::Outcome;
    const bool missing = synced.outcome == Outcome::Missing || synced.outcome == Outcome::Downloading;
    if (!missing)
        m_missingSince.reset();
    else if (synced.outcome == Outcome::Downloading && !m_missingSince)
        m_missingSince = now();
    m_conflict = synced.error && isCase(*synced.error, SecureConfigurationError::conflict);
    m_failing = synced.outcome == Outcome::Failed;
    if (m_failing) {
        ++m_failures;
    } else {
        m_failures = 0;
    }
    if (synced.file)
        m_fileSettings = synced.file;

    // What the file holds now, as far as this side knows: the changes it holds are synced.
    std::optional<Configuration> held;
    if (synced.outcome == Outcome::Created || synced.outcome == Outcome::InStep)
        held = synced.file;
    if (synced.outcome == Outcome::Merged) {
        applyMerged(synced.merge->settings, sent);
        held = synced.written ? synced.merge->settings : *synced.file;
        m_fileSettings = held;
    }
    if (held) {
        bool changed = false;
        for (auto change = m_unsynced.begin(); change != m_unsynced.end();) {
            if (change->serial <= sentSerial &&
                (held->setting(change.key()) == sent.setting(change.key()) ||
                 (synced.merge && synced.merge->changedOnBothSides.contains(change.key())))) {
                change = m_unsynced.erase(change);
                changed = true;
            } else {
                ++change;
            }
        }
        if (changed)
            storeUnsynced();
    }

    switch (synced.outcome) {
    case Outcome::InStep:
        // Nothing new in the file: whatever went wrong before is over.
        if (m_unsynced.isEmpty())
            setInStepStatus(m_inStepStatus.key, m_inStepStatus.detail);
        break;
    case Outcome::Created:
        setInStepStatus(VELLORA_L10N_KEY("已同步到 iCloud"));
        break;
    case Outcome::Merged: {
        const Merge &merged = *synced.merge;
        if (!merged.changedOnBothSides.isEmpty())
            setInStepStatus(VELLORA_L10N_KEY("已与其它设备的更改合并；两边都改过的设置保留了较新的更改。"));
        else if (!merged.ignored.isEmpty())
            setInStepStatus(VELLORA_L10N_KEY("已从 iCloud 同步；忽略了无法使用的值：%@"),
                            merged.ignored.join(QStringLiteral(", ")));
        else if (synced.written)
            setInStepStatus(VELLORA_L10N_KEY("已同步到 iCloud"));
        else
            setInStepStatus(VELLORA_L10N_KEY("已从 iCloud 同步"));
        break;
    }
    case Outcome::Downloading:
        setStatus(VELLORA_L10N_KEY("等待 iCloud 配置下载；不会覆盖云端文件。"));
        // Looked at again once a download file may have gone stale.
        m_retry.start(m_timings.staleDownload);
        break;
    case Outcome::Missing: {
        const bool first = !m_missingSince;
        if (first) {
            m_missingSince = now();
            // A sync client may be between deleting the old file and moving the
            // new one in: it is looked at again before anything is said.
            if (!m_fileSettings)
                setStatus(VELLORA_L10N_KEY("等待 iCloud 配置下载；不会覆盖云端文件。"));
            m_retry.start(m_timings.missingGrace);
            break;
        }
        setStatus(VELLORA_L10N_KEY("云盘中没有配置文件，稍后会用本机的设置重新创建。"));
        // With changes waiting this side writes it at once; otherwise after a
        // while, leaving the other machines time to write it first.
        std::chrono::milliseconds wait{0};
        if (m_unsynced.isEmpty())
            wait = m_timings.recreateDelay +
                   std::chrono::milliseconds(
                       QRandomGenerator::global()->bounded(qint64(m_timings.recreateSpread.count()) + 1));
        m_retryCreates = true;
        m_retry.start(wait);
        break;
    }
    case Outcome::Failed: {
        const QString detail = synced.error ? synced.error->description : QString();
        setStatus(m_unsynced.isEmpty() ? VELLORA_L10N_KEY("iCloud 配置暂不可用：%@")
                                       : VELLORA_L10N_KEY("iCloud 保存失败：%@"),
                  detail);
        // A conflict, a file this version cannot read, or one over the size
        // limit changes only when the file does (the monitor says when). Any
        // other failure (the lock held, a read error) is tried again.
        const auto which = synced.error ? SecureConfiguration::errorCase(*synced.error) : std::nullopt;
        const bool formatError = synced.error && synced.error->description == u"配置文件的格式不正确。";
        if (which != SecureConfigurationError::conflict && which != SecureConfigurationError::tooLarge &&
            !formatError) {
            const auto wait = std::min(LongestRetry, m_timings.retryDelay * (1 << std::min(m_failures - 1, 4)));
            m_retry.start(wait);
        }
        break;
    }
    }
    updateNotice();
}

void VelloraCloudSettings::setInStepStatus(const QString &key, std::optional<QString> detail) {
    m_inStepStatus = Status{key, detail};
    if (m_monitorFailed)
        return setStatus(VELLORA_L10N_KEY("无法监视云盘中的配置文件；其它设备的更改会定时检查。"));
    setStatus(key, std::move(detail));
}

void VelloraCloudSettings::updateNotice() {
    QString notice;
    if (m_enabled && m_conflict) {
        notice = VELLORA_L10N_KEY("设置同步已暂停：有冲突的副本");
        m_noticeDue.stop();
    } else if (m_enabled && !m_unsynced.isEmpty() && (m_failing || m_missingSince || !m_repository)) {
        // Told only when it lasts: a write that goes through a moment later needs no notice.
        if (!m_stuckSince)
            m_stuckSince = now();
        const qint64 remaining = m_timings.noticeDelay.count() - (now() - *m_stuckSince);
        if (remaining <= 0)
            notice = VELLORA_L10N_KEY("有设置更改未能同步到云盘");
        else if (!m_noticeDue.isActive())
            m_noticeDue.start(int(remaining));
    } else {
        m_stuckSince.reset();
        m_noticeDue.stop();
    }
    if (notice == m_notice)
        return;
    m_notice = notice;
    emit noticeChanged();
}

QString VelloraCloudSettings::noticeAdvice() const {
    if (m_notice.isEmpty())
        return {};
    return m_conflict ? VELLORA_L10N_KEY("在文件管理器中只保留一份 config.json，同步会自动继续。")
                      : VELLORA_L10N_KEY("打开设置查看原因。");
}

void VelloraCloudSettings::startMonitoring() {
    m_monitor.reset();
    m_monitor = std::make_unique<SecureConfigurationFileMonitor>(m_configurationPath, [this] { reload(); });
    m_monitorFailed = !m_monitor->start();
    if (m_monitorFailed) {
        // Out of inotify watches or descriptors: the file is looked at regularly instead.
        m_monitor.reset();
        m_poll.start();
        if (isInStep(m_status.key))
            setInStepStatus(m_status.key, m_status.detail);
    }
}
