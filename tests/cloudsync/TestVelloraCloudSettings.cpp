// Cloud settings sync on real files in a temporary cloud folder: the exact
// bytes of config.json, switching on (with the choice dialog), launch,
// debounced writes, reloads on change notices, conflicts, and the status line
// in every case.
#include "VelloraCloudSettings.h"

#include "FileLock.h"
#include "LibsecretSecretStore.h"
#include "NativeAppAppearance.h"
#include "SecureConfigurationFileMonitor.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "VelloraDefaultPrompt.h"
#include "VelloraIcon.h"
#include "VelloraLocalization.h"
#include "VelloraPreferences.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using Configuration = VelloraCloudSettings::Configuration;

Q_DECLARE_METATYPE(Configuration)

namespace {

bool put(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray encoded(const Configuration &configuration) {
    const Result<QByteArray> bytes = configuration.encoded();
    return bytes ? bytes.value() : QByteArray("encoding failed");
}

// Settings that differ from the defaults in every field.
Configuration otherSettings() {
    Configuration other;
    other.aiBaseURL = "https://api.example.org/v2";
    other.aiModel = "example-large";
    other.polishPrompt = "Fix typos only.";
    other.hideMenuBarIcon = true;
    other.hideDockIcon = true;
    other.shortcut = CapturedShortcut{15, CapturedShortcut::Option | CapturedShortcut::Command, "R"};
    other.colorMode = "dark";
    other.language = "en";
    other.accentPalette = "ocean";
    return other;
}

// While it lives, the process can open no file: the soft limit on
// descriptors is lowered to the highest one in use and the gaps below are filled.
class DescriptorsExhausted final {
public:
    DescriptorsExhausted() {
        if (::getrlimit(RLIMIT_NOFILE, &m_saved) != 0)
            return;
        int highest = 0;
        for (const QString &entry : QDir("/proc/self/fd").entryList(QDir::Files | QDir::System))
            highest = std::max(highest, entry.toInt());
        rlimit lowered = m_saved;
        lowered.rlim_cur = rlim_t(highest) + 1;
        if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0)
            return;
        refill();
    }
    // Takes again what was closed since.
    void refill() {
        for (;;) {
            const int descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (descriptor < 0)
                break;
            m_filled.append(descriptor);
        }
        m_active = errno == EMFILE;
    }
    ~DescriptorsExhausted() {
        for (const int descriptor : m_filled)
            ::close(descriptor);
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    DescriptorsExhausted(const DescriptorsExhausted &) = delete;
    DescriptorsExhausted &operator=(const DescriptorsExhausted &) = delete;
    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    QList<int> m_filled;
    bool m_active = false;
};

constexpr char DefaultFile[] =
    "{\"version\":1,\"aiBaseURL\":\"https:\\/\\/api.deepseek.com\\/v1\",\"aiModel\":\"deepseek-v4-flash\","
    "\"polishPrompt\":\"PROMPT\",\"hideMenuBarIcon\":false,\"hideDockIcon\":true,"
    "\"shortcut\":{\"keyCode\":19,\"modifiers\":4864,\"label\":\"2\"},\"colorMode\":\"system\","
    "\"language\":\"zh-Hans\",\"accentPalette\":\"violet\"}";

} // namespace

class TestVelloraCloudSettings final : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    LibsecretSecretStore m_store;
    std::unique_ptr<VelloraPreferences> m_preferences;
    std::unique_ptr<NativeAppAppearance> m_appearance;
    std::unique_ptr<VelloraCloudSettings> m_cloud;
    // Every status the controller showed, in order.
    QStringList m_statusHistory;

    QString cloudRoot() const { return m_dir->filePath("cloud"); }
    QString folder() const { return cloudRoot() + "/Vellora"; }
    QString syncthingCopy() const { return folder() + "/config.sync-conflict-20240101-101010-ABCDEFG.json"; }

    // The controller's waits, short enough for a test and still in their order.
    static VelloraCloudSettings::Timings shortTimings() {
        VelloraCloudSettings::Timings timings;
        timings.missingGrace = std::chrono::milliseconds(300);
        timings.recreateDelay = std::chrono::milliseconds(700);
        timings.recreateSpread = std::chrono::milliseconds(100);
        timings.retryDelay = std::chrono::milliseconds(300);
        timings.pollInterval = std::chrono::milliseconds(300);
        timings.noticeDelay = std::chrono::milliseconds(800);
        timings.staleDownload = std::chrono::milliseconds(5000);
        return timings;
    }
    QString file() const { return cloudRoot() + "/Vellora/config.json"; }
    QString backups() const { return m_dir->filePath("data/Vellora/Configuration Backups"); }

    // The application's objects over a fresh defaults domain; `enabled` as
    // stored. Without `enabled`, the objects of a next launch: the same
    // defaults as the last session left them.
    void makeApplication(std::optional<bool> enabled = false) {
        m_cloud.reset();
        m_appearance.reset();
        m_preferences.reset();
        m_defaults.reset();
        m_defaults = std::make_unique<UserDefaults>(m_dir->filePath("Vellora.conf"));
        if (enabled) {
            m_defaults->setString("language", "zh-Hans");
            m_defaults->setBoolean("iCloudSyncEnabled", *enabled);
        }
        m_preferences = std::make_unique<VelloraPreferences>(*m_defaults, m_store, false, QStringList());
        m_appearance = std::make_unique<NativeAppAppearance>(NativeAccentPalette::Violet, "vellora.accentPalette",
                                                             *m_defaults, VelloraIcon::image);
        VelloraCloudSettings::Locations locations;
        locations.cloudDriveCandidates = {m_dir->filePath("missing"), cloudRoot()};
        locations.backupFolder = backups();
        m_cloud = std::make_unique<VelloraCloudSettings>(*m_preferences, *m_appearance, *m_defaults, locations);
        m_cloud->setTimings(shortTimings());
        m_statusHistory.clear();
        connect(m_cloud.get(), &VelloraCloudSettings::statusChanged, this,
                [this] { m_statusHistory.append(m_cloud->status()); });
        // As the application connects them.
        VelloraCloudSettings *cloud = m_cloud.get();
        m_preferences->setOnConfigurationChange([cloud] { cloud->save(); });
        connect(m_appearance.get(), &NativeAppAppearance::selectionChanged, cloud, &VelloraCloudSettings::save);
    }

    // Switches on and waits until the switch settled (or the dialog is up).
    void switchOn() {
        m_cloud->setEnabled(true);
        QTRY_VERIFY(!m_cloud->switching() || (m_cloud->choiceDialog() && m_cloud->choiceDialog()->isVisible()));
    }

    void switchOnInStep() {
        QVERIFY(QDir().mkpath(cloudRoot()));
        switchOn();
        QVERIFY(m_cloud->enabled());
        QCOMPARE(m_cloud->status(), "已启用 iCloud 同步");
    }

    void click(const char *button) {
        QMessageBox *dialog = m_cloud->choiceDialog();
        QVERIFY(dialog);
        auto *found = dialog->findChild<QPushButton *>(button);
        QVERIFY(found);
        found->click();
        QTRY_VERIFY(!m_cloud->switching());
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        makeApplication();
    }

    void cleanup() {
        m_cloud.reset();
        m_appearance.reset();
        m_preferences.reset();
        m_defaults.reset();
    }

    // The bytes a Mac writes for the same settings: keys in the record's
    // order, compact, "/" escaped, control characters as the macOS encoder
    // writes them, everything else as UTF-8.
    void encodedBytes_data() {
        QTest::addColumn<Configuration>("configuration");
        QTest::addColumn<QByteArray>("bytes");
        Configuration defaults;
        defaults.aiBaseURL = "https://api.deepseek.com/v1";
        defaults.aiModel = "deepseek-v4-flash";
        defaults.polishPrompt = "PROMPT";
        defaults.hideDockIcon = true;
        defaults.shortcut = CapturedShortcut::defaultShortcut();
        defaults.colorMode = "system";
        defaults.language = "zh-Hans";
        defaults.accentPalette = "violet";
        QTest::newRow("the defaults") << defaults << QByteArray(DefaultFile);

        Configuration texts = defaults;
        texts.polishPrompt =
            QString::fromUtf8("引号\"、反斜杠\\、斜杠/、换行\n回车\r制表\t退格\b换页\f\x01\x1f\x7f 😀 \u2028");
        texts.shortcut.label = "↩";
        QByteArray expected(DefaultFile);
        expected.replace("PROMPT",
                         "引号\\\"、反斜杠\\\\、斜杠\\/、换行\\n回车\\r制表\\t退格\\b换页\\f\\u0001\\u001f\x7f "
                         "😀 \xe2\x80\xa8");
        expected.replace("\"label\":\"2\"", "\"label\":\"↩\"");
        QTest::newRow("escapes") << texts << expected;

        Configuration noDock = defaults;
        noDock.hideMenuBarIcon = true;
        noDock.hideDockIcon.reset();
        QByteArray absentDock(DefaultFile);
        absentDock.replace("\"hideMenuBarIcon\":false,\"hideDockIcon\":true",
                           "\"hideMenuBarIcon\":true,\"hideDockIcon\":false");
        QTest::newRow("hideDockIcon is always written") << noDock << absentDock;
    }

    void encodedBytes() {
        QFETCH(Configuration, configuration);
        QFETCH(QByteArray, bytes);
        QCOMPARE(encoded(configuration), bytes);
        // And it reads back as the same record (hideDockIcon filled in).
        const Result<Configuration> decoded = Configuration::decode(bytes);
        QVERIFY(decoded);
        Configuration expected = configuration;
        expected.hideDockIcon = configuration.hideDockIcon.value_or(!configuration.hideMenuBarIcon);
        QVERIFY(decoded.value() == expected);
    }

    void decoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QVariant>("hideDockIcon");
        const QByteArray file(DefaultFile);
        const auto with = [&](const char *from, const char *to) {
            return QByteArray(file).replace(from, to);
        };
        QTest::newRow("a file as written") << file << true << QVariant(true);
        QTest::newRow("unknown keys are ignored")
            << with("{\"version\":1,", "{\"version\":1,\"future\":{\"a\":[1,2]},\"x\":null,") << true << QVariant(true);
        QTest::newRow("keys in another order")
            << QByteArray("{\"accentPalette\":\"violet\",\"language\":\"zh-Hans\","
                          "\"colorMode\":\"system\",\"shortcut\":{\"label\":\"2\","
                          "\"modifiers\":4864,\"keyCode\":19},\"hideDockIcon\":true,"
                          "\"hideMenuBarIcon\":false,\"polishPrompt\":\"PROMPT\","
                          "\"aiModel\":\"m\",\"aiBaseURL\":\"https://a\",\"version\":1}")
            << true << QVariant(true);
        QTest::newRow("indented") << with(",", ",\n  ") << true << QVariant(true);
        QTest::newRow("version written as 1.0") << with("\"version\":1,", "\"version\":1.0,") << true << QVariant(true);
        QTest::newRow("hideDockIcon absent, menu bar icon shown")
            << with("\"hideDockIcon\":true,", "") << true << QVariant(true);
        QTest::newRow("hideDockIcon absent, menu bar icon hidden")
            << with("\"hideMenuBarIcon\":false,\"hideDockIcon\":true,", "\"hideMenuBarIcon\":true,") << true
            << QVariant(false);
        QTest::newRow("hideDockIcon null")
            << with("\"hideDockIcon\":true", "\"hideDockIcon\":null") << true << QVariant(true);
        QTest::newRow("version 2") << with("\"version\":1,", "\"version\":2,") << false << QVariant();
        QTest::newRow("version 0") << with("\"version\":1,", "\"version\":0,") << false << QVariant();
        QTest::newRow("version as text") << with("\"version\":1,", "\"version\":\"1\",") << false << QVariant();
        QTest::newRow("version 1.5") << with("\"version\":1,", "\"version\":1.5,") << false << QVariant();
        QTest::newRow("no version") << with("\"version\":1,", "") << false << QVariant();
        QTest::newRow("no aiModel") << with("\"aiModel\":\"deepseek-v4-flash\",", "") << false << QVariant();
        QTest::newRow("no accentPalette") << with(",\"accentPalette\":\"violet\"", "") << false << QVariant();
        QTest::newRow("hideMenuBarIcon as a number")
            << with("\"hideMenuBarIcon\":false", "\"hideMenuBarIcon\":0") << false << QVariant();
        QTest::newRow("hideDockIcon as text")
            << with("\"hideDockIcon\":true", "\"hideDockIcon\":\"true\"") << false << QVariant();
        QTest::newRow("language null") << with("\"language\":\"zh-Hans\"", "\"language\":null") << false << QVariant();
        QTest::newRow("shortcut without label") << with(",\"label\":\"2\"", "") << false << QVariant();
        QTest::newRow("negative modifiers") << with("\"modifiers\":4864", "\"modifiers\":-1") << false << QVariant();
        QTest::newRow("key code beyond 32 bits")
            << with("\"keyCode\":19", "\"keyCode\":4294967296") << false << QVariant();
        QTest::newRow("shortcut as text")
            << with("{\"keyCode\":19,\"modifiers\":4864,\"label\":\"2\"}", "\"2\"") << false << QVariant();
        QTest::newRow("not JSON") << QByteArray("version=1") << false << QVariant();
        QTest::newRow("cut short") << file.left(file.size() - 1) << false << QVariant();
        QTest::newRow("an array") << QByteArray("[1]") << false << QVariant();
        QTest::newRow("empty") << QByteArray() << false << QVariant();
        QTest::newRow("invalid UTF-8") << with("PROMPT", "\xff\xfe") << false << QVariant();
    }

    void decoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, decodes);
        QFETCH(QVariant, hideDockIcon);
        const Result<Configuration> decoded = Configuration::decode(bytes);
        QCOMPARE(decoded.ok(), decodes);
        if (decoded) {
            QCOMPARE(decoded.value().hideDockIcon, std::optional<bool>(hideDockIcon.toBool()));
        } else {
            QCOMPARE(decoded.error().description, "配置文件的格式不正确。");
            if (QTest::currentDataTag() == QByteArray("version 2"))
                QCOMPARE(decoded.error().code, 259);
        }
    }

    void cloudDriveCandidates() {
        QCOMPARE(VelloraCloudSettings::Locations::cloudDriveCandidatesFor("/srv/sync", "/home/u"),
                 QStringList({"/srv/sync", "/home/u/Library/Mobile Documents/com~apple~CloudDocs", "/home/u/Nextcloud",
                              "/home/u/Dropbox", "/home/u/Sync", "/home/u/OneDrive"}));
        QCOMPARE(VelloraCloudSettings::Locations::cloudDriveCandidatesFor("", "/home/u").first(),
                 "/home/u/Library/Mobile Documents/com~apple~CloudDocs");
        const QString root = m_dir->filePath("Dropbox");
        QVERIFY(put(m_dir->filePath("Nextcloud"), "a file, not a folder"));
        QVERIFY(QDir().mkpath(root));
        QCOMPARE(VelloraCloudSettings::cloudDriveRoot({m_dir->filePath("none"), m_dir->filePath("Nextcloud"), root}),
                 std::optional<QString>(root));
        QCOMPARE(VelloraCloudSettings::cloudDriveRoot({m_dir->filePath("none")}), std::nullopt);
    }

    // Turning the switch on, from what the cloud folder holds, through the
    // dialog's answer where one is asked, to the state and the file.
    void switchingOn_data() {
        QTest::addColumn<QString>(
            "folder"); // "none", "empty", "same", "other", "version 2", "conflict", or a placeholder
        QTest::addColumn<QString>("answer"); // the dialog button, or "" when no dialog may show
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("fileAfter"); // "local", "other", "version 2", "none"
        QTest::addColumn<bool>("backup");
        QTest::newRow("no cloud drive") << "none"
                                        << "" << false << "未找到 iCloud Drive，请先在系统设置中开启。"
                                        << "none" << false;
        QTest::newRow("no file yet: created") << "empty"
                                              << "" << true << "已启用 iCloud 同步"
                                              << "local" << false;
        for (const QString &placeholder : VelloraCloudSettings::placeholderNames())
            QTest::addRow("only %s: nothing written", qPrintable(placeholder))
                << placeholder << "" << false << "iCloud 配置不可用：配置文件暂不可用。"
                << "none" << false;
        QTest::newRow("the same settings: no question") << "same"
                                                        << "" << true << "已启用 iCloud 同步"
                                                        << "local" << false;
        QTest::newRow("other settings, cancelled") << "other"
                                                   << "cancelCloudChoice" << false << "仅保存在本机"
                                                   << "other" << false;
        QTest::newRow("other settings, use the cloud's") << "other"
                                                         << "useCloudConfiguration" << true << "已启用 iCloud 同步"
                                                         << "other" << false;
        QTest::newRow("other settings, replace them") << "other"
                                                      << "replaceCloudConfiguration" << true << "已启用 iCloud 同步"
                                                      << "local" << true;
        QTest::newRow("a newer version") << "version 2"
                                         << "" << false << "iCloud 配置不可用：配置文件的格式不正确。"
                                         << "version 2" << false;
        // Sync goes on and waits for the user to keep one copy (switchingOnDuringAConflict).
        QTest::newRow("a conflict") << "conflict"
                                    << "" << true
                                    << "iCloud 配置暂不可用：iCloud 配置存在冲突版本，请在访达中处理后重新加载。"
                                    << "other" << false;
    }

    void switchingOn() {
        QFETCH(QString, folder);
        QFETCH(QString, answer);
        QFETCH(bool, enabled);
        QFETCH(QString, status);
        QFETCH(QString, fileAfter);
        QFETCH(bool, backup);
        const QByteArray local = encoded(m_cloud->current());
        const QByteArray other = encoded(otherSettings());
        const QByteArray newer = QByteArray(other).replace("\"version\":1", "\"version\":2");
        if (folder != "none")
            QVERIFY(QDir().mkpath(cloudRoot() + "/Vellora"));
        if (folder == "same")
            QVERIFY(put(file(), local));
        if (folder == "other" || folder == "conflict")
            QVERIFY(put(file(), other));
        if (folder == "conflict")
            QVERIFY(put(cloudRoot() + "/Vellora/config (conflicted copy 2024-01-01).json", local));
        if (folder == "version 2")
            QVERIFY(put(file(), newer));
        if (folder.contains("config.json"))
            QVERIFY(put(cloudRoot() + "/Vellora/" + folder, ""));

        QSignalSpy enabledSignals(m_cloud.get(), &VelloraCloudSettings::enabledChanged);
        switchOn();
        if (!answer.isEmpty()) {
            QVERIFY(m_cloud->choiceDialog());
            // In the interface language (zh-Hans here, whose table says "cloud drive").
            QCOMPARE(m_cloud->choiceDialog()->text(), "云盘中已有 Vellora 配置");
            QCOMPARE(m_cloud->choiceDialog()->informativeText(),
                     velloraLocalized("选择要保留的配置。API Key、授权和屏幕录制权限不会同步。", "zh-Hans"));
            click(qPrintable(answer));
        } else {
            QVERIFY(!m_cloud->choiceDialog());
        }
        QCOMPARE(m_cloud->enabled(), enabled);
        QCOMPARE(m_cloud->status(), status);
        QCOMPARE(m_defaults->boolean("iCloudSyncEnabled"), std::optional<bool>(enabled));
        QCOMPARE(enabledSignals.size(), 1);
        QCOMPARE(enabledSignals.first().first().toBool(), enabled);
        const QByteArray expected = fileAfter == "local"       ? local
                                    : fileAfter == "other"     ? other
                                    : fileAfter == "version 2" ? newer
                                                               : QByteArray();
        QCOMPARE(TestSupport::fileContents(file()), expected);
        if (answer == "useCloudConfiguration") {
            QVERIFY(m_cloud->current() == otherSettings());
            QCOMPARE(m_appearance->selection(), NativeAccentPalette::Ocean);
        } else {
            QCOMPARE(m_preferences->aiModel(), "deepseek-v4-flash");
        }
        const QStringList backupFiles = QDir(backups()).entryList(QDir::Files);
        QCOMPARE(backupFiles.size(), backup ? 1 : 0);
        if (backup) {
            QVERIFY(QRegularExpression("^icloud-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.json$")
                        .match(backupFiles.first())
                        .hasMatch());
            QCOMPARE(TestSupport::fileContents(backups() + '/' + backupFiles.first()), other);
        }
        // Turned on, later changes are written; otherwise nothing is (nor while the choice waits).
        m_preferences->setAiModel("after");
        QTest::qWait(600);
        QCOMPARE(TestSupport::fileContents(file()).contains("\"aiModel\":\"after\""), enabled && folder != "conflict");
    }

    // What a launch with sync on finds, and whether it then watches the file.
    void launching_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("model");
        QTest::newRow("a file: applied") << "other"
                                         << "已从 iCloud 同步"
                                         << "example-large";
        QTest::newRow("no file yet") << "empty"
                                     << "等待 iCloud 配置下载；不会覆盖云端文件。"
                                     << "deepseek-v4-flash";
        QTest::newRow("no cloud drive") << "none"
                                        << "iCloud 配置暂不可用：配置文件暂不可用。"
                                        << "deepseek-v4-flash";
        QTest::newRow("a conflict") << "conflict"
                                    << "iCloud 配置暂不可用：iCloud 配置存在冲突版本，请在访达中处理后重新加载。"
                                    << "deepseek-v4-flash";
        QTest::newRow("a newer version") << "version 2"
                                         << "iCloud 配置暂不可用：配置文件的格式不正确。"
                                         << "deepseek-v4-flash";
        QTest::newRow("too large") << "large"
                                   << "iCloud 配置暂不可用：配置文件超过 5 MB。"
                                   << "deepseek-v4-flash";
    }

    void launching() {
        QFETCH(QString, folder);
        QFETCH(QString, status);
        QFETCH(QString, model);
        makeApplication(true);
        const QByteArray other = encoded(otherSettings());
        const QByteArray newer = QByteArray(other).replace("\"version\":1", "\"version\":2");
        if (folder != "none")
            QVERIFY(QDir().mkpath(cloudRoot() + "/Vellora"));
        if (folder == "other" || folder == "conflict")
            QVERIFY(put(file(), other));
        if (folder == "conflict")
            QVERIFY(put(syncthingCopy(), "{}"));
        if (folder == "version 2")
            QVERIFY(put(file(), newer));
        if (folder == "large")
            QVERIFY(put(file(), other + QByteArray(5'000'000, ' ')));
        QVERIFY(m_cloud->enabled());
        QCOMPARE(m_cloud->status(), "仅保存在本机");
        m_cloud->startIfEnabled();
        // Passing states (a missing file is soon recreated) are looked up in the history.
        QTRY_VERIFY(m_statusHistory.contains(status));
        QCOMPARE(m_preferences->aiModel(), model);
        QVERIFY(m_cloud->enabled());

        // Repairing the file is picked up: the file is watched all along.
        if (folder == "conflict" || folder == "version 2" || folder == "large") {
            QVERIFY(QFile::remove(syncthingCopy()) || folder != "conflict");
            QVERIFY(put(file(), other));
            QTRY_COMPARE(m_cloud->status(), "已从 iCloud 同步");
            QCOMPARE(m_preferences->aiModel(), "example-large");
        }
        // A local change afterwards is written into the file that was read;
        // where there is none, the file is made from the local settings.
        if (folder == "none")
            return;
        m_preferences->setColorMode("light");
        QTRY_COMPARE(m_cloud->status(), "已同步到 iCloud");
        const Result<Configuration> written = Configuration::decode(TestSupport::fileContents(file()));
        QVERIFY(written);
        QCOMPARE(written.value().colorMode, "light");
        QCOMPARE(written.value().aiModel, m_preferences->aiModel());
        QVERIFY(m_cloud->unsyncedChanges().isEmpty());
    }

    // Five changes inside the pause are one write, 0.35 s after the last.
    void aBurstOfChangesIsOneWrite() {
        switchOnInStep();
        int writes = 0;
        SecureConfigurationFileMonitor counter(file(), [&] { ++writes; });
        QVERIFY(counter.start());
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 5; ++i) {
            m_preferences->setAiModel("model-" + QString::number(i));
            QTest::qWait(50);
        }
        const qint64 lastChange = clock.elapsed();
        QTRY_COMPARE(writes, 1);
        QVERIFY(clock.elapsed() - lastChange >= 300);
        QTest::qWait(500);
        QCOMPARE(writes, 1);
        QVERIFY(TestSupport::fileContents(file()).contains("\"aiModel\":\"model-4\""));
        QCOMPARE(m_cloud->status(), "已同步到 iCloud");
    }

    // Switching off during the pause writes at once, then stops.
    void switchingOffWritesThePendingChange() {
        switchOnInStep();
        m_preferences->setLanguage("en");
        m_cloud->setEnabled(false);
        QVERIFY(!m_cloud->enabled());
        QCOMPARE(m_cloud->status(), "仅保存在本机");
        QCOMPARE(m_defaults->boolean("iCloudSyncEnabled"), std::optional<bool>(false));
        m_cloud->waitForFileWork();
        QVERIFY(TestSupport::fileContents(file()).contains("\"language\":\"en\""));
        // Later changes stay here, and the status with them.
        m_preferences->setLanguage("zh-Hant");
        QTest::qWait(600);
        QVERIFY(TestSupport::fileContents(file()).contains("\"language\":\"en\""));
        QCOMPARE(m_cloud->status(), "仅保存在本机");
    }

    // A cloud folder on a mount that stopped answering (here a FUSE file
    // system whose config.json never opens) holds the file thread in open()
    // for good. The end of the application waits for it a bounded time and
    // then goes on: neither the wait nor the destructor hangs.
    void theEndDoesNotWaitForAFileSystemThatNeverAnswers() {
        const QString mount = m_dir->filePath("hung");
        QVERIFY(QDir().mkpath(mount));
        QProcess server;
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(TestSupport::binaryDir() + "/bin/vellora-test-hung-fs", {mount, "-f"});
        QVERIFY(server.waitForStarted());
        const auto unmount = qScopeGuard([&] {
            // Killing the server fails the calls still waiting on it; the mount goes after it.
            server.kill();
            server.waitForFinished();
            QProcess::execute("umount", {"-l", mount});
        });
        if (!QTest::qWaitFor([&] { return QFileInfo::exists(mount + "/Vellora/config.json"); }, 10000))
            QSKIP("FUSE cannot mount here");

        makeApplication(true);
        VelloraCloudSettings::Locations locations;
        locations.cloudDriveCandidates = {mount};
        locations.backupFolder = backups();
        const auto make = [&] {
            m_cloud = std::make_unique<VelloraCloudSettings>(*m_preferences, *m_appearance, *m_defaults, locations);
            m_cloud->setTimings(shortTimings());
            m_preferences->setOnConfigurationChange([cloud = m_cloud.get()] { cloud->save(); });
            m_cloud->startIfEnabled();
            // The launch's file work found the folder and handed the file to the synchronisation.
            QTRY_VERIFY(!m_cloud->configurationPath().isEmpty());
        };
        // The launch's file work reaches config.json and never comes back.
        make();
        QVERIFY(!m_cloud->waitForFileWork(std::chrono::milliseconds(1000)));
        // Given up once, the thread is waited for no more.
        QVERIFY(!m_cloud->waitForFileWork());
        m_cloud.reset();
        // The destructor alone bounds its wait too.
        make();
        m_preferences->setColorMode("dark");
        m_cloud->flushPendingSave();
        m_cloud.reset();
        QVERIFY(server.state() == QProcess::Running);
    }

    // At termination a waiting write is made at once.
    void flushWritesAtOnce() {
        switchOnInStep();
        m_preferences->setColorMode("dark");
        m_cloud->flushPendingSave();
        m_cloud->waitForFileWork();
        QVERIFY(TestSupport::fileContents(file()).contains("\"colorMode\":\"dark\""));
        m_cloud->flushPendingSave();
        QTRY_COMPARE(m_cloud->status(), "已同步到 iCloud");
    }

    // Another machine's change arrives through the file and is applied, and
    // applying it writes nothing back.
    void changesFromElsewhereAreApplied() {
        switchOnInStep();
        QSignalSpy statusSignals(m_cloud.get(), &VelloraCloudSettings::statusChanged);
        // Written by hand: spaced and in another key order, so a write-back would show.
        QByteArray edited = encoded(otherSettings());
        edited.replace(",", ", ");
        QVERIFY(put(file(), edited));
        QTRY_COMPARE(m_cloud->status(), "已从 iCloud 同步");
        QVERIFY(m_cloud->current() == otherSettings());
        QTest::qWait(800);
        QCOMPARE(TestSupport::fileContents(file()), edited);
        QCOMPARE(statusSignals.size(), 1);

        // A palette that this version does not know leaves the palette alone.
        Configuration unknownPalette = otherSettings();
        unknownPalette.accentPalette = "purple";
        unknownPalette.aiModel = "next";
        QVERIFY(put(file(), encoded(unknownPalette)));
        QTRY_COMPARE(m_preferences->aiModel(), "next");
        QCOMPARE(m_appearance->selection(), NativeAccentPalette::Ocean);
    }

    void aMissingDockIconValueFollowsTheMenuBarIcon() {
        switchOnInStep();
        QVERIFY(m_preferences->hideDockIcon());
        QByteArray old = encoded(otherSettings());
        old.replace("\"hideDockIcon\":true,", "");
        QVERIFY(put(file(), old));
        QTRY_COMPARE(m_cloud->status(), "已从 iCloud 同步");
        QCOMPARE(m_preferences->hideMenuBarIcon(), true);
        QCOMPARE(m_preferences->hideDockIcon(), false);
    }

    // The notice of the application's own write changes nothing.
    void ownWritesAreNotReloaded() {
        switchOnInStep();
        m_preferences->setAiModel("own");
        QTRY_COMPARE(m_cloud->status(), "已同步到 iCloud");
        QSignalSpy statusSignals(m_cloud.get(), &VelloraCloudSettings::statusChanged);
        QSignalSpy modelSignals(m_preferences.get(), &VelloraPreferences::aiModelChanged);
        m_cloud->reload();
        QTest::qWait(500);
        QCOMPARE(statusSignals.size(), 0);
        QCOMPARE(modelSignals.size(), 0);
    }

    // The merge of the local settings with the file's, setting by setting.
    void merging_data() {
        QTest::addColumn<QStringList>("localChanges"); // "setting=JSON value"; recorded as changed here
        QTest::addColumn<QStringList>("fileChanges");  // the same for the file
        QTest::addColumn<bool>("localIsNewer");
        QTest::addColumn<QStringList>("result");       // "setting=JSON value" in the merged settings
        QTest::addColumn<QStringList>("fromFile");
        QTest::addColumn<QStringList>("onBothSides");
        QTest::addColumn<QStringList>("ignored");
        QTest::addColumn<bool>("needsWrite");
        const QStringList none;
        QTest::newRow("nothing changed") << none << none << true << none << none << none << none << false;
        QTest::newRow("changed in the file only")
            << none << QStringList{"aiModel=\"theirs\""} << true << QStringList{"aiModel=\"theirs\""}
            << QStringList{"aiModel"} << none << none << false;
        QTest::newRow("changed here only")
            << QStringList{"colorMode=\"dark\""} << none << true << QStringList{"colorMode=\"dark\""} << none << none
            << none << true;
        QTest::newRow("different settings on each side")
            << QStringList{"accentPalette=\"ocean\""} << QStringList{"hideDockIcon=false"} << false
            << QStringList{"accentPalette=\"ocean\"", "hideDockIcon=false"} << QStringList{"hideDockIcon"} << none
            << none << true;
        QTest::newRow("the same setting, this side's change newer")
            << QStringList{"aiModel=\"mine\""} << QStringList{"aiModel=\"theirs\""} << true
            << QStringList{"aiModel=\"mine\""} << none << QStringList{"aiModel"} << none << true;
        QTest::newRow("the same setting, the file's change newer")
            << QStringList{"aiModel=\"mine\""} << QStringList{"aiModel=\"theirs\""} << false
            << QStringList{"aiModel=\"theirs\""} << QStringList{"aiModel"} << QStringList{"aiModel"} << none << false;
        QTest::newRow("the same value on both sides")
            << QStringList{"language=\"en\""} << QStringList{"language=\"en\""} << false
            << QStringList{"language=\"en\""} << none << none << none << false;
        QTest::newRow("values the preferences would not take")
            << none
            << QStringList{"language=\"xx\"", "colorMode=\"neon\"", "accentPalette=\"purple\"",
                           "shortcut={\"keyCode\":4294967295,\"modifiers\":4864,\"label\":\"2\"}", "aiModel=\"ok\""}
            << true << QStringList{"language=\"zh-Hans\"", "colorMode=\"system\"", "aiModel=\"ok\""}
            << QStringList{"aiModel"} << none << QStringList{"shortcut", "colorMode", "language", "accentPalette"}
            << false;
        QTest::newRow("modifier bits beyond the four")
            << none << QStringList{"shortcut={\"keyCode\":19,\"modifiers\":65536,\"label\":\"2\"}"} << true << none
            << none << none << QStringList{"shortcut"} << false;
        QTest::newRow("a change here over an unusable value is written")
            << QStringList{"colorMode=\"dark\""} << QStringList{"colorMode=\"neon\""} << false
            << QStringList{"colorMode=\"dark\""} << none << none << QStringList{"colorMode"} << true;
    }

    void merging() {
        QFETCH(QStringList, localChanges);
        QFETCH(QStringList, fileChanges);
        QFETCH(bool, localIsNewer);
        QFETCH(QStringList, result);
        QFETCH(QStringList, fromFile);
        QFETCH(QStringList, onBothSides);
        QFETCH(QStringList, ignored);
        QFETCH(bool, needsWrite);
        const auto value = [](const QString &json) {
            return QJsonDocument::fromJson("[" + json.toUtf8() + "]").array().first();
        };
        Configuration base = m_cloud->current();
        Configuration local = base;
        Configuration file = base;
        VelloraCloudSettings::UnsyncedChanges unsynced;
        const qint64 fileTime = 1'700'000'000'000;
        for (const QString &change : localChanges) {
            const QString name = change.section('=', 0, 0);
            QVERIFY(local.setSetting(name, value(change.section('=', 1))));
            unsynced.insert(name, {localIsNewer ? fileTime + 1 : fileTime - 1, base.setting(name), 1});
        }
        for (const QString &change : fileChanges)
            QVERIFY(file.setSetting(change.section('=', 0, 0), value(change.section('=', 1))));
        const VelloraCloudSettings::Merge merged = VelloraCloudSettings::merge(local, unsynced, file, fileTime);
        for (const QString &expected : result)
            QCOMPARE(merged.settings.setting(expected.section('=', 0, 0)), value(expected.section('=', 1)));
        QCOMPARE(merged.fromFile, fromFile);
        QCOMPARE(merged.changedOnBothSides, onBothSides);
        QCOMPARE(merged.ignored, ignored);
        QCOMPARE(merged.needsWrite, needsWrite);
    }

    // Another machine's file arrives while a local change waits out the pause:
    // both changes end up in the settings and in the file, and later changes
    // still go through.
    void aChangeArrivingDuringThePauseIsMerged() {
        switchOnInStep();
        m_preferences->setAiModel("local");
        Configuration foreign = m_cloud->current();
        foreign.aiModel = "deepseek-v4-flash";
        foreign.colorMode = "dark";
        QVERIFY(put(file(), encoded(foreign)));
        QTRY_COMPARE(m_preferences->colorMode(), "dark");
        QTRY_COMPARE(m_cloud->status(), "已同步到 iCloud");
        QTRY_VERIFY(m_cloud->unsyncedChanges().isEmpty());
        QCOMPARE(m_preferences->aiModel(), "local");
        const Result<Configuration> written = Configuration::decode(TestSupport::fileContents(file()));
        QVERIFY(written);
        QCOMPARE(written.value().aiModel, "local");
        QCOMPARE(written.value().colorMode, "dark");
        QVERIFY(!m_defaults->contains("vellora.cloudSync.unsyncedChanges"));
        // Not stuck: the next change is written as usual.
        m_preferences->setLanguage("en");
        QTRY_VERIFY(TestSupport::fileContents(file()).contains("\"language\":\"en\""));
        QCOMPARE(m_cloud->status(), "已同步到 iCloud");
    }

    // One setting changed on both sides keeps the more recent change, and the
    // status says that both sides changed it.
    void theSameSettingChangedOnBothSides_data() {
        QTest::addColumn<bool>("fileIsOlder");
        QTest::newRow("the file's change is older") << true;
        QTest::newRow("the file's change is newer") << false;
    }

    void theSameSettingChangedOnBothSides() {
        QFETCH(bool, fileIsOlder);
        switchOnInStep();
        Configuration foreign = m_cloud->current();
        foreign.aiModel = "theirs";
        // Held back until after the local change, as a sync client would deliver it.
        const QString incoming = folder() + "/.incoming";
        QVERIFY(put(incoming, encoded(foreign)));
        QFile written(incoming);
        QVERIFY(written.open(QIODevice::ReadWrite));
        QVERIFY(written.setFileTime(QDateTime::currentDateTime().addSecs(fileIsOlder ? -60 : 60),
                                    QFileDevice::FileModificationTime));
        written.close();
        m_preferences->setAiModel("mine");
        QVERIFY(QFile::remove(file()));
        QVERIFY(QFile::rename(incoming, file()));
        const QString kept = fileIsOlder ? "mine" : "theirs";
        QTRY_COMPARE(m_cloud->status(), "已与其它设备的更改合并；两边都改过的设置保留了较新的更改。");
        QCOMPARE(m_preferences->aiModel(), kept);
        QTRY_VERIFY(TestSupport::fileContents(file()).contains(QByteArray("\"aiModel\":\"" + kept.toUtf8() + "\"")));
        QVERIFY(m_cloud->unsyncedChanges().isEmpty());
        QCOMPARE(m_cloud->statusText("en"),
                 "Synced and merged; the newer change won where both sides changed a setting");
    }

    // Changes made while a conflict copy blocks writes are written once it is
    // gone, on top of the copy the user kept; meanwhile the notice says so.
    void changesDuringAConflictAreWrittenAfterIt() {
        switchOnInStep();
        // The other machine's version, written before the changes here.
        Configuration theirs = m_cloud->current();
        theirs.aiModel = "theirs";
        theirs.hideDockIcon = false;
        QVERIFY(put(syncthingCopy(), encoded(theirs)));
        QTRY_COMPARE(m_cloud->status(), "iCloud 配置暂不可用：iCloud 配置存在冲突版本，请在访达中处理后重新加载。");
        QCOMPARE(m_cloud->notice(), "设置同步已暂停：有冲突的副本");
        QVERIFY(!m_cloud->noticeAdvice().isEmpty());
        m_preferences->setColorMode("dark");
        m_appearance->select(NativeAccentPalette::Amber);
        QTRY_COMPARE(m_cloud->status(), "iCloud 保存失败：iCloud 配置存在冲突版本，请在访达中处理后重新加载。");
        QCOMPARE(m_cloud->unsyncedChanges().keys(), QStringList({"accentPalette", "colorMode"}));
        // The user keeps the other machine's version.
        QVERIFY(QFile::remove(file()));
        QVERIFY(QFile::rename(syncthingCopy(), file()));
        QTRY_COMPARE(m_cloud->status(), "已同步到 iCloud");
        QCOMPARE(m_cloud->notice(), QString());
        const Result<Configuration> written = Configuration::decode(TestSupport::fileContents(file()));
        QVERIFY(written);
        QCOMPARE(written.value().aiModel, "theirs");
        QCOMPARE(written.value().hideDockIcon, std::optional<bool>(false));
        QCOMPARE(written.value().colorMode, "dark");
        QCOMPARE(written.value().accentPalette, "amber");
        QCOMPARE(m_preferences->aiModel(), "theirs");
        QCOMPARE(m_preferences->colorMode(), "dark");
        QVERIFY(m_cloud->unsyncedChanges().isEmpty());
    }

    // A change not yet written when the session ended is written at the next
    // launch, merged with what another machine changed meanwhile.
    void unsyncedChangesOutliveTheSession() {
        switchOnInStep();
        m_preferences->setAiModel("before the end");
        // Gone before the pause ran out: the change is only in the record.
        m_cloud.reset();
        Configuration foreign = otherSettings();
        foreign.aiModel = "deepseek-v4-flash";
        QVERIFY(put(file(), encoded(foreign)));
        QVERIFY(m_defaults->contains("vellora.cloudSync.unsyncedChanges"));
        QVERIFY(m_defaults->synchronize());
        makeApplication(std::nullopt);
        QCOMPARE(m_cloud->unsyncedChanges().keys(), QStringList({"aiModel"}));
        m_cloud->startIfEnabled();
        QTRY_COMPARE(m_cloud->status(), "已同步到 iCloud");
        QCOMPARE(m_preferences->aiModel(), "before the end");
        QCOMPARE(m_preferences->colorMode(), "dark");
        const Result<Configuration> written = Configuration::decode(TestSupport::fileContents(file()));
        QVERIFY(written);
        QCOMPARE(written.value().aiModel, "before the end");
        QCOMPARE(written.value().aiBaseURL, "https://api.example.org/v2");
        QVERIFY(m_cloud->unsyncedChanges().isEmpty());
        QVERIFY(!m_defaults->contains("vellora.cloudSync.unsyncedChanges"));
    }

    // A change made while another program holds the folder's lock at launch
    // (the launch's read waits for it) is kept and written once the read is done.
    void changesBeforeTheLaunchReadAreKept() {
        makeApplication(true);
        QVERIFY(put(file(), encoded(otherSettings())));
        Result<std::optional<FileLock>> lock =
            FileLock::lockDirectory(folder(), FileLock::Mode::Exclusive, std::chrono::milliseconds(1000));
        QVERIFY(lock && lock.value());
        m_cloud->startIfEnabled();
        QTest::qWait(200);
        m_preferences->setPolishPrompt("made while the file was locked");
        QTest::qWait(600);
        lock.value().reset();
        QTRY_VERIFY(TestSupport::fileContents(file()).contains("made while the file was locked"));
        QTRY_VERIFY(m_cloud->unsyncedChanges().isEmpty());
        QCOMPARE(m_preferences->aiModel(), "example-large");
        QCOMPARE(m_preferences->polishPrompt(), "made while the file was locked");
    }

    // A write refused because another program held the folder's lock longer
    // than the wait is tried again, and goes through once the lock is free.
    void aWriteRefusedByTheLockIsRetried() {
        switchOnInStep();
        Result<std::optional<FileLock>> lock =
            FileLock::lockDirectory(folder(), FileLock::Mode::Exclusive, std::chrono::milliseconds(1000));
        QVERIFY(lock && lock.value());
        m_preferences->setAiModel("written once the lock is free");
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud->status(), QString("iCloud 保存失败：配置文件暂不可用。"), 15000);
        lock.value().reset();
        QTRY_VERIFY_WITH_TIMEOUT(TestSupport::fileContents(file()).contains("written once the lock is free"), 15000);
        QTRY_COMPARE(m_cloud->status(), "已同步到 iCloud");
        QVERIFY(m_cloud->unsyncedChanges().isEmpty());
    }

    // A file gone with no download under way is made again from the local
    // settings after a short wait; a download in progress is waited for, a
    // download file left behind long ago is not.
    void aMissingFile_data() {
        QTest::addColumn<QString>("beside");   // a file left beside the missing one
        QTest::addColumn<int>("ageSeconds");   // its age
        QTest::addColumn<bool>("recreated");
        QTest::newRow("nothing") << "" << 0 << true;
        QTest::newRow("a download under way") << ".syncthing.config.json.tmp" << 0 << false;
        QTest::newRow("a download file left behind") << ".syncthing.config.json.tmp" << 3600 << true;
        QTest::newRow("a placeholder") << ".config.json.icloud" << 3600 << false;
    }

    void aMissingFile() {
        QFETCH(QString, beside);
        QFETCH(int, ageSeconds);
        QFETCH(bool, recreated);
        switchOnInStep();
        if (!beside.isEmpty()) {
            QVERIFY(put(folder() + '/' + beside, "partial"));
            QFile left(folder() + '/' + beside);
            QVERIFY(left.open(QIODevice::ReadWrite));
            QVERIFY(left.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                     QFileDevice::FileModificationTime));
        }
        QVERIFY(QFile::remove(file()));
        if (recreated) {
            QTRY_VERIFY(m_statusHistory.contains("云盘中没有配置文件，稍后会用本机的设置重新创建。"));
            QTRY_VERIFY(QFile::exists(file()));
            QCOMPARE(TestSupport::fileContents(file()), encoded(m_cloud->current()));
            QTRY_COMPARE(m_cloud->status(), "已同步到 iCloud");
        } else {
            QTRY_COMPARE(m_cloud->status(), "等待 iCloud 配置下载；不会覆盖云端文件。");
            // A local change waits too, and says so after a while.
            m_preferences->setAiModel("waiting");
            QTRY_COMPARE(m_cloud->notice(), "有设置更改未能同步到云盘");
            QVERIFY(!QFile::exists(file()));
            // The download arrives (another machine's change): the change here goes into it.
            Configuration theirs = m_cloud->current();
            theirs.aiModel = "deepseek-v4-flash";
            theirs.colorMode = "dark";
            QVERIFY(put(file(), encoded(theirs)));
            QVERIFY(QFile::remove(folder() + '/' + beside));
            QTRY_COMPARE(m_cloud->status(), "已同步到 iCloud");
            QCOMPARE(m_cloud->notice(), QString());
            QVERIFY(TestSupport::fileContents(file()).contains("\"aiModel\":\"waiting\""));
            QVERIFY(TestSupport::fileContents(file()).contains("\"colorMode\":\"dark\""));
        }
        // Never the read error of the moment the file was missing.
        QVERIFY(!m_statusHistory.join('\n').contains("No such file"));
    }

    // A sync client that deletes the old file and then moves the new one in:
    // the gap between is not reported, and a change saved in it is not lost.
    void aReplacementInTwoSteps() {
        switchOnInStep();
        m_preferences->setLanguage("zh-Hant");
        QVERIFY(QFile::remove(file()));
        Configuration theirs = m_cloud->current();
        theirs.language = "zh-Hans";
        theirs.hideMenuBarIcon = true;
        QVERIFY(put(folder() + "/.syncthing.config.json.tmp", encoded(theirs)));
        QTest::qWait(200);
        QVERIFY(QFile::rename(folder() + "/.syncthing.config.json.tmp", file()));
        QTRY_VERIFY(m_preferences->hideMenuBarIcon());
        QTRY_VERIFY(TestSupport::fileContents(file()).contains("\"language\":\"zh-Hant\""));
        QTRY_COMPARE(m_cloud->status(), "已同步到 iCloud");
        QVERIFY(!m_statusHistory.join('\n').contains("不可用"));
    }

    // The status describes the file as it is now, also when it went back to
    // the very bytes last read.
    void theStatusFollowsTheFile_data() {
        QTest::addColumn<QString>("trouble");
        QTest::newRow("a conflict copy") << "conflict";
        QTest::newRow("a broken file") << "broken";
        QTest::newRow("a newer version") << "version 2";
    }

    void theStatusFollowsTheFile() {
        QFETCH(QString, trouble);
        switchOnInStep();
        const QByteArray good = TestSupport::fileContents(file());
        if (trouble == "conflict")
            QVERIFY(put(syncthingCopy(), encoded(otherSettings())));
        else if (trouble == "broken")
            QVERIFY(put(file(), good.left(20)));
        else
            QVERIFY(put(file(), QByteArray(good).replace("\"version\":1", "\"version\":2")));
        QTRY_VERIFY(m_cloud->status().startsWith("iCloud 配置暂不可用："));
        if (trouble == "conflict")
            QVERIFY(QFile::remove(syncthingCopy()));
        else
            QVERIFY(put(file(), good));
        QTRY_COMPARE(m_cloud->status(), "已启用 iCloud 同步");
        QCOMPARE(m_cloud->notice(), QString());
    }

    // Sync switched on while a conflict copy stands: it stays on, and the
    // choice comes once the user has kept one copy.
    void switchingOnDuringAConflict() {
        QVERIFY(put(file(), encoded(otherSettings())));
        QVERIFY(put(syncthingCopy(), encoded(m_cloud->current())));
        switchOn();
        QVERIFY(m_cloud->enabled());
        QVERIFY(!m_cloud->choiceDialog());
        QCOMPARE(m_cloud->notice(), "设置同步已暂停：有冲突的副本");
        QVERIFY(QFile::remove(syncthingCopy()));
        QTRY_VERIFY(m_cloud->choiceDialog() && m_cloud->choiceDialog()->isVisible());
        click("useCloudConfiguration");
        QVERIFY(m_cloud->enabled());
        QCOMPARE(m_cloud->status(), "已启用 iCloud 同步");
        QCOMPARE(m_cloud->notice(), QString());
        QVERIFY(m_cloud->current() == otherSettings());
        m_preferences->setAiModel("after the choice");
        QTRY_VERIFY(TestSupport::fileContents(file()).contains("after the choice"));
    }

    // Values the preferences would not take are left out, and the status names them.
    void unusableValuesAreIgnored() {
        switchOnInStep();
        QByteArray edited = encoded(otherSettings());
        edited.replace("\"language\":\"en\"", "\"language\":\"xx\"");
        edited.replace("\"colorMode\":\"dark\"", "\"colorMode\":\"neon\"");
        edited.replace("\"keyCode\":15", "\"keyCode\":4294967295");
        QVERIFY(put(file(), edited));
        QTRY_COMPARE(m_cloud->status(), "已从 iCloud 同步；忽略了无法使用的值：shortcut, colorMode, language");
        QCOMPARE(m_preferences->aiModel(), "example-large");
        QCOMPARE(m_preferences->language(), "zh-Hans");
        QCOMPARE(m_preferences->colorMode(), "system");
        QCOMPARE(m_preferences->shortcut(), CapturedShortcut::defaultShortcut());
        QCOMPARE(m_defaults->string("colorMode"), std::nullopt);
        QCOMPARE(m_cloud->statusText("en"),
                 "Synced from the cloud drive; ignored values this version can't use: shortcut, colorMode, language");
        // Nothing is written back for them.
        QTest::qWait(500);
        QCOMPARE(TestSupport::fileContents(file()), edited);
    }

    // Where the file cannot be watched (here: no file descriptors left), the
    // status says so and the file is looked at regularly instead.
    void anUnwatchableFileIsPolled() {
        // The file work's thread is started first: a thread cannot start without descriptors.
        switchOnInStep();
        QVERIFY(put(file(), encoded(otherSettings())));
        QTRY_COMPARE(m_cloud->status(), "已从 iCloud 同步");
        {
            DescriptorsExhausted exhausted;
            QVERIFY(exhausted.active());
            // As at a launch: the watch cannot start, nor can the read. (The
            // old session's watch closes its descriptors first.)
            m_cloud->startIfEnabled();
            exhausted.refill();
            QTRY_VERIFY(m_cloud->status().startsWith("iCloud 配置暂不可用："));
        }
        QTRY_COMPARE(m_cloud->status(), "无法监视云盘中的配置文件；其它设备的更改会定时检查。");
        QCOMPARE(m_preferences->aiModel(), "example-large");
        Configuration changed = otherSettings();
        changed.aiModel = "seen by polling";
        QVERIFY(put(file(), encoded(changed)));
        QTRY_COMPARE(m_preferences->aiModel(), "seen by polling");
        QCOMPARE(m_cloud->statusText("en"),
                 velloraLocalized("无法监视云盘中的配置文件；其它设备的更改会定时检查。", "en"));
    }

    // The status follows the interface language, also after it was stored.
    void statusTexts_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << "en"
                            << "Cloud sync paused: The file has conflicting copies; keep one in your file manager.";
        QTest::newRow("zh-Hant") << "zh-Hant"
                                 << "雲端設定暫時無法使用：雲端設定檔有衝突的版本，請在檔案管理員中處理後重新載入。";
        QTest::newRow("zh-Hans") << "zh-Hans"
                                 << "云盘配置暂不可用：云盘配置存在冲突版本，请在文件管理器中处理后重新加载。";
    }

    void statusTexts() {
        QFETCH(QString, language);
        QFETCH(QString, text);
        switchOnInStep();
        QVERIFY(put(cloudRoot() + "/Vellora/config (conflicted copy 1).json", "{}"));
        QTRY_VERIFY(m_cloud->status().contains("冲突"));
        QCOMPARE(m_cloud->statusText(language), text);
    }

    // Switching off while the dialog asks closes it and leaves sync off.
    void switchingOffWhileAsked() {
        QVERIFY(put(file(), encoded(otherSettings())));
        switchOn();
        QPointer<QMessageBox> dialog = m_cloud->choiceDialog();
        QVERIFY(dialog);
        m_cloud->setEnabled(false);
        QTRY_VERIFY(!dialog);
        QVERIFY(!m_cloud->switching());
        QVERIFY(!m_cloud->enabled());
        QCOMPARE(m_preferences->aiModel(), "deepseek-v4-flash");
    }
};

QTEST_MAIN(TestVelloraCloudSettings)
#include "TestVelloraCloudSettings.moc"
