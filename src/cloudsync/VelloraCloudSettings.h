#pragma once

#include "CapturedShortcut.h"
#include "Result.h"

#include <QByteArray>
#include <QJsonValue>
#include <QMap>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class NativeAppAppearance;
class SecureConfigurationFileMonitor;
class SecureConfigurationRepository;
class UserDefaults;
class VelloraPreferences;

// Mirrors the user's settings through config.json in a folder that a sync
// client keeps in step between machines (Nextcloud, Syncthing, Dropbox,
// OneDrive, a mounted drive): language, appearance, palette, icon visibility,
// hot key and AI service settings. The API key never enters the file. Owns the
// on/off switch and the one-line status of the settings window; writes local
// changes 0.35 s after the last one, reloads the file when it changes, and,
// when switched on while the file holds other settings, lets the user choose.
//
// No local change is dropped: every setting changed here is recorded (in the
// user defaults, so it outlives the session) until a write of it went
// through. Whenever the file turns out to hold something new, it is read again
// and merged: a setting changed on one side only takes that side's value; one
// changed on both sides keeps the more recent change (the file's time stands
// for the other side's). A write that was refused is tried again once its
// cause is gone (conflict copies removed, the file back, the lock free).
//
// GUI thread only. File work (the lock waits, reads and writes of the guarded
// repository) runs in order on a worker thread of its own; results come back
// here, and results of a session that has ended since are dropped.
class VelloraCloudSettings final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    // The record stored in config.json, in the file's key order.
    struct Configuration {
        qint64 version = 1;
        QString aiBaseURL;
        QString aiModel;
        QString polishPrompt;
        bool hideMenuBarIcon = false;
        // Absent in files of early versions: the opposite of hideMenuBarIcon then.
        std::optional<bool> hideDockIcon;
        CapturedShortcut shortcut;
        QString colorMode;
        QString language;
        QString accentPalette;

        // Compact JSON with the keys in the order above and strings escaped as
        // the macOS encoder escapes them ("/" as "\/"), so both systems write
        // the same bytes for the same settings.
        Result<QByteArray> encoded() const;
        // Every key but hideDockIcon required with its type; other keys are
        // ignored; a version other than 1 is refused. An absent or null
        // hideDockIcon becomes the opposite of hideMenuBarIcon.
        static Result<Configuration> decode(const QByteArray &bytes);

        // The names of the synced settings, in the file's order ("version" aside).
        static const QStringList &settingNames();
        // One setting as its JSON value (the shortcut as its object); Null for an unknown name.
        QJsonValue setting(const QString &name) const;
        // Sets one setting from a JSON value of the right type; false (nothing set) otherwise.
        bool setSetting(const QString &name, const QJsonValue &value);
        // Settings whose values the preferences would not take: a language or
        // colour mode outside the offered ones, a palette this version does not
        // know, a key code without a key or modifier bits outside the four.
        QStringList unusableSettings() const;

        friend bool operator==(const Configuration &, const Configuration &) = default;
    };

    // A local change not yet in the file: when it was made (milliseconds since
    // the epoch) and the value it replaced.
    struct UnsyncedChange {
        qint64 changedAt = 0;
        QJsonValue base;
        // Orders changes within this session; 0 for those recorded by an earlier one.
        quint64 serial = 0;
    };
    using UnsyncedChanges = QMap<QString, UnsyncedChange>;

    // What local settings and the file's come to together.
    struct Merge {
        Configuration settings;
        // Taken from the file (they differ from the local values).
        QStringList fromFile;
        // Changed on both sides; the more recent change was kept.
        QStringList changedOnBothSides;
        // The file's value was not usable and was left out.
        QStringList ignored;
        // Local changes the file does not hold yet: the merged settings must be written.
        bool needsWrite = false;
    };
    // `local` is what the settings are here, `unsynced` the local changes not
    // yet written, `file` what the file holds and `fileChangedAt` when it was
    // last written (milliseconds since the epoch).
    static Merge merge(const Configuration &local, const UnsyncedChanges &unsynced, const Configuration &file,
                       qint64 fileChangedAt);

    // Intervals of the controller's own timers; tests shorten them.
    struct Timings {
        // After the last change, before the file is written.
        std::chrono::milliseconds saveDelay{350};
        // A missing file is looked at again after this (a sync client may be
        // between deleting the old file and moving the new one in).
        std::chrono::milliseconds missingGrace{1500};
        // A file still missing with no download under way is written from the
        // local settings after this plus a random part of `recreateSpread`, so
        // that machines that all saw it go do not all write it at once. With
        // local changes waiting it is written after the grace alone.
        std::chrono::milliseconds recreateDelay{8000};
        std::chrono::milliseconds recreateSpread{8000};
        // A write refused for a passing reason (the lock held, a read error) is tried again after this.
        std::chrono::milliseconds retryDelay{2000};
        // How often the file is looked at when it cannot be watched.
        std::chrono::milliseconds pollInterval{10000};
        // Local changes unsynced for longer than this are brought to the user's notice.
        std::chrono::milliseconds noticeDelay{10000};
        // A download file (Syncthing's temporary file) older than this was left behind.
        std::chrono::milliseconds staleDownload{60000};
    };

    // Where the synced folder and the backups are.
    struct Locations {
        // Folders that may be the cloud drive's root, in order; the first that exists is used.
        QStringList cloudDriveCandidates;
        // Where the file's previous content is kept when the local settings replace it.
        QString backupFolder;

        // $VELLORA_CLOUD_DRIVE, then under the home folder "Library/Mobile
        // Documents/com~apple~CloudDocs", "Nextcloud", "Dropbox", "Sync",
        // "OneDrive"; backups under the data folder's "Vellora/Configuration Backups".
        static Locations standard();
        static QStringList cloudDriveCandidatesFor(const QString &environmentValue, const QString &home);
    };

    // Reads "iCloudSyncEnabled" from `defaults`; touches no file. The shared
    // objects must outlive the controller.
    VelloraCloudSettings(VelloraPreferences &preferences, NativeAppAppearance &appearance, UserDefaults &defaults,
                         Locations locations = Locations::standard(), QObject *parent = nullptr);
    // Stops watching and drops a pending save without writing it; file work
    // already under way gets up to FileWorkEndWait to finish. A file thread
    // stuck in a call that never returns (a hung network or FUSE mount) is
    // left behind, never joined: it ends with the process.
    ~VelloraCloudSettings() override;

    bool enabled() const { return m_enabled; }
    // The status as stored: a localisation key, with the error's description
    // in place of "%@" where it has one.
    QString status() const;
    // The status in an interface language.
    QString statusText(const QString &language) const;
    // A switch-on is under way (its file work, or the choice dialog).
    bool switching() const { return m_switching; }
    // What needs the user's attention outside the settings window (a localisation
    // key), or empty: a conflict that only the user can resolve, or local
    // changes that could not be written for longer than a moment.
    QString notice() const { return m_notice; }
    // What the user can do about the notice (a localisation key), or empty.
    QString noticeAdvice() const;
    // The local changes not yet in the file, by setting name.
    UnsyncedChanges unsyncedChanges() const { return m_unsynced; }
    void setTimings(const Timings &timings);
    // The configuration file of the active session; empty while off.
    QString configurationPath() const { return m_configurationPath; }

    // Called once at launch: opens the file and watches it when sync is on.
    void startIfEnabled();
    // The settings switch. Switching on finishes later (after the file work,
    // or the user's choice); enabledChanged follows in every case, also when
    // switching on failed or was cancelled and the switch stays off.
    void setEnabled(bool on);
    // Asks for a write of the current settings 0.35 s after the last request.
    void save();
    // Re-reads the file after a change notice, merges it with the local
    // changes not yet written, and writes the result where needed.
    void reload();
    // Writes a pending save now.
    void flushPendingSave();
    // How long the end of the application waits for the file work.
    static constexpr std::chrono::milliseconds FileWorkEndWait{3000};
    // Waits until the file work that was asked for has finished, or for at
    // most `limit` (at termination). Returns whether it has finished; when it
    // has not, the file thread is given up and nothing waits for it again.
    bool waitForFileWork(std::optional<std::chrono::milliseconds> limit = std::nullopt);

    // The settings as they are now, as the file would hold them.
    Configuration current() const;
    // The first existing folder of the candidates, if any.
    static std::optional<QString> cloudDriveRoot(const QStringList &candidates);
    // Names of the files that stand for config.json while a sync client has
    // not downloaded it yet.
    static QStringList placeholderNames();
    // Whether one of them stands beside `path` now: placeholders always count,
    // a download file only while it is younger than `staleAfter`.
    static bool downloadPending(const QString &path, std::chrono::milliseconds staleAfter);

    // The choice dialog while it is open, for tests and screenshots.
    QMessageBox *choiceDialog() const { return m_choice; }

signals:
    void enabledChanged(bool enabled);
    void statusChanged();
    void noticeChanged();

private:
    struct Status {
        QString key;
        std::optional<QString> detail;
    };
    struct Prepared;
    struct SwitchedOn;
    struct Synced;

    // File work: the configuration file's folder in the first cloud folder, made, and a repository for the file.
    static Prepared prepare(const QStringList &candidates);
    // File work: reads the file, merges it with the local changes, writes the
    // result where needed, and with `create` writes a missing file.
    static Synced synchronize(SecureConfigurationRepository &repository, const Configuration &local,
                              const UnsyncedChanges &unsynced, bool create, std::chrono::milliseconds staleDownload);
    void setStatus(const QString &key, std::optional<QString> detail = std::nullopt);
    void setInStepStatus(const QString &key, std::optional<QString> detail = std::nullopt);
    void apply(const Configuration &configuration);
    // Applies the settings of a merge that came from the file, leaving those changed here since `sent`.
    void applyMerged(const Configuration &merged, const Configuration &sent);
    void persist();
    void synchronizeNow(bool create = false);
    void finishSync(Synced synced, const Configuration &sent, quint64 sentSerial);
    void recordLocalChanges();
    void storeUnsynced();
    void loadUnsynced();
    void forgetUnsynced();
    void updateNotice();
    void startMonitoring();
    void finishEnabling(std::shared_ptr<SecureConfigurationRepository> repository, const QString &path);
    void failEnabling(const QString &key, std::optional<QString> detail);
    void askForChoice(std::shared_ptr<SecureConfigurationRepository> repository, const QString &path,
                      const Configuration &fromFile);
    void beginSwitchingOn(bool resumed);
    void closeChoice();
    void endSession();
    template <typename Work, typename Done> void runFileWork(Work work, Done done);

    VelloraPreferences &m_preferences;
    NativeAppAppearance &m_appearance;
    UserDefaults &m_defaults;
    Locations m_locations;
    Timings m_timings;

    bool m_enabled = false;
    Status m_status;
    // The status shown once the file is in step again.
    Status m_inStepStatus;
    QString m_notice;
    bool m_applying = false;
    bool m_switching = false;
    // Sync was switched on while conflict copies stood: the choice between the
    // file and the local settings waits until they are gone.
    bool m_awaitingChoice = false;
    std::shared_ptr<SecureConfigurationRepository> m_repository;
    QString m_configurationPath;
    std::unique_ptr<SecureConfigurationFileMonitor> m_monitor;
    bool m_monitorFailed = false;
    QTimer m_pendingSave;
    QTimer m_retry;
    QTimer m_poll;
    QTimer m_noticeDue;
    QPointer<QMessageBox> m_choice;

    // Local changes not yet written, and the settings as they were after the last change or apply.
    UnsyncedChanges m_unsynced;
    Configuration m_localSnapshot;
    // What the file held when last seen (read, written, or kept by the sync client during a conflict).
    std::optional<Configuration> m_fileSettings;
    quint64 m_serial = 0;
    // When the file was first found missing in a row; reset once it is there.
    std::optional<qint64> m_missingSince;
    // When local changes were first found unable to reach the file, in a row.
    std::optional<qint64> m_stuckSince;
    // Synchronisations asked for whose file work has not started yet: a change
    // notice meanwhile needs no other, as that one reads the file afresh.
    std::shared_ptr<std::atomic<int>> m_waitingSyncs = std::make_shared<std::atomic<int>>(0);
    // The last synchronisation met a conflict, or failed otherwise.
    bool m_conflict = false;
    bool m_failing = false;
    int m_failures = 0;
    bool m_retryCreates = false;
    // Grows when a session ends or a new one starts; older results are dropped.
    quint64 m_session = 0;
    // One thread: file work runs in the order it was asked for.
    // The file thread, and the object its results are delivered through. A
    // pointer, since a pool's destructor waits for its thread, and one stuck
    // in the file system is given up instead (with the object, so that a
    // result that comes after all still has somewhere to be dropped).
    struct FileQueue {
        QObject receiver;
        QThreadPool pool;
    };
    std::unique_ptr<FileQueue> m_fileQueue;
};
