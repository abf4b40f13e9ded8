/*
 * Before every test, init() builds fresh defaults in a temporary folder, then preferences,
 * appearance, cloud settings, an updater and a VelloraSettingsWindow over them; cleanup() tears
 * them down, window first. Each test opens a tab and drives its controls by mouse, keyboard or the
 * objects' own setters. It then checks that the window, the preferences and the stored values
 * agree in both directions and in each interface language. The API key is seeded and read under
 * keyItem, and requests go to a local HTTPS server trusted through VELLORA_EXTRA_CA_CERTS. Update
 * prompts are collected in m_prompts instead of shown.
 */
#include "VelloraSettingsWindow.h"
#include "HotKeyRoute.h"

#include "HttpsTestServer.h"
#include "KeyringTestSupport.h"
#include "LibsecretSecretStore.h"
#include "NativeAppAppearance.h"
#include "NativeAppearancePicker.h"
#include "NativeUpdater.h"
#include "SettingsControls.h"
#include "SettingsView.h"
#include "SecureConfigurationFileMonitor.h"
#include "ShortcutRecorder.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "VelloraAISettingsView.h"
#include "VelloraCloudSettings.h"
#include "VelloraIcon.h"
#include "VelloraLocalization.h"
#include "VelloraPreferences.h"
#include "XSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// These are the keyring attributes of the stored API key, which tests use to seed, read and count
// the key. Clearing them before and after the run keeps a key left by another run from making
// keySaved true.
const KeyringTestSupport::Attributes keyItem{{"service", "quorvel.vellora.ai"}, {"account", "openai-compatible-key"}};

// An updater for the product "vellora" whose manifest the test server serves.
NativeUpdateConfiguration updateConfiguration(bool enabled, const QString &manifestURL = "https://127.0.0.1/update.json") {
    // Only enabled and the manifest address vary between tests; the tests that fetch a manifest
    // pass the test server's URL.
    return NativeUpdateConfiguration("vellora", "Vellora", "quorvel.vellora", "K7Q2W9X4ZP", QUrl(manifestURL),
                                     {"127.0.0.1"}, enabled, {});
}

// findChild searches recursively by object name. On a miss it logs the name before returning
// nullptr, so a crash on the caller's next line can be traced to the missing child.
template <typename T> T *child(QWidget *root, const char *name) {
    T *found = root->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

} // namespace

// Drives the real settings window on the X server of the test session, with
// the test keyring and an HTTPS server on 127.0.0.1.
class TestVelloraSettingsWindow final : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // m_settings, declared last, holds references to the preferences, appearance, cloud settings,
    // updater, store and network manager; cleanup() resets the objects in reverse of how they
    // depend on one another.
    std::unique_ptr<UserDefaults> m_defaults;
    LibsecretSecretStore m_store;
    QNetworkAccessManager m_network;
    std::unique_ptr<VelloraPreferences> m_preferences;
    std::unique_ptr<NativeAppAppearance> m_appearance;
    std::unique_ptr<VelloraCloudSettings> m_cloud;
    std::unique_ptr<NativeUpdater> m_updater;
    // Every prompt the updater presents, in order; init() clears it.
    QList<NativeUpdatePrompt> m_prompts;
    std::unique_ptr<VelloraSettingsWindow> m_settings;

    // The config file inside the cloud-drive folder that init() gives VelloraCloudSettings as its
    // candidate.
    QString cloudFile() const { return m_dir->filePath("cloud/Vellora/config.json"); }

    void makeUpdater(const NativeUpdateConfiguration &configuration,
                     const std::optional<AppBundle> &runningBundle = std::nullopt) {
        // The window keeps a reference to the updater, so it is destroyed before the updater is
        // replaced and rebuilt over the new one at the end.
        m_settings.reset();
        m_updater = std::make_unique<NativeUpdater>(configuration, *m_defaults, m_network);
        m_updater->setRunningBundle(runningBundle);
        m_updater->setPreferredLanguages(QStringList{"en"});
        // Records each prompt and answers done(false) at once, so no prompt waits for a user.
        m_updater->setPromptPresenter([this](const NativeUpdatePrompt &prompt, NativeUpdater::Completion done) {
            m_prompts.append(prompt);
            done(false);
        });
        m_settings = std::make_unique<VelloraSettingsWindow>(*m_preferences, *m_appearance, *m_cloud, *m_updater,
                                                             m_store, m_network);
    }

    // nullptr until the window is first shown; the first test checks exactly that.
    QWidget *window() const { return m_settings->window(); }
    VelloraAISettingsView *ai() const { return &m_settings->view()->aiSettings(); }

    // Waiting for activation, not only exposure, lets keyboard input and focus checks reach the
    // window.
    void open(int tab) {
        m_settings->show(tab);
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    // The confirmation once it shows, or nullptr.
    QMessageBox *removalConfirmation() {
        QMessageBox *box = nullptr;
        // qWaitFor polls until its default timeout. The lambda keeps the last box it found, and
        // callers check the returned pointer rather than the poll's outcome.
        [[maybe_unused]] const bool shown = QTest::qWaitFor([&] {
            box = window()->findChild<QMessageBox *>("keyRemovalConfirmation");
            return box && box->isVisible();
        });
        return box;
    }

private slots:
    // The keyring outlives the process, so the key item is cleared both before the first test and
    // after the last.
    void initTestCase() { KeyringTestSupport::clear(keyItem); }
    void cleanupTestCase() { KeyringTestSupport::clear(keyItem); }

    void init() {
        // A new temporary folder for each test, so the settings file, cloud folder and backups all
        // start empty.
        m_dir = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_dir->filePath("Vellora.conf"));
        // The language is stored before the preferences are built, so they start in English.
        m_defaults->setString("language", "en");
        m_preferences = std::make_unique<VelloraPreferences>(*m_defaults, m_store, true, QStringList());
        m_appearance = std::make_unique<NativeAppAppearance>(NativeAccentPalette::Violet, "vellora.accentPalette",
                                                             *m_defaults, VelloraIcon::image);
        // The cloud drive and the backups point inside the temporary folder, so no real drive is
        // read or written.
        VelloraCloudSettings::Locations locations;
        locations.cloudDriveCandidates = {m_dir->filePath("cloud")};
        locations.backupFolder = m_dir->filePath("backups");
        m_cloud = std::make_unique<VelloraCloudSettings>(*m_preferences, *m_appearance, *m_defaults, locations);
        VelloraCloudSettings *cloud = m_cloud.get();
        // Every configuration change the preferences report is saved by the cloud settings; the
        // cloud tests count these writes.
        m_preferences->setOnConfigurationChange([cloud] { cloud->save(); });
        m_prompts.clear();
        makeUpdater(updateConfiguration(false));
        // Waits until the preferences report no keyring work in progress, so no test starts while
        // the key state is still being read.
        QTRY_VERIFY(!m_preferences->keyBusy());
    }

    void cleanup() {
        // The window goes first because it refers to the rest. Keyring work must end before the
        // preferences are destroyed, and the cloud settings, built over the preferences and
        // appearance, go before both.
        m_settings.reset();
        m_updater.reset();
        QTRY_VERIFY(!m_preferences->keyBusy());
        m_cloud.reset();
        m_appearance.reset();
        m_preferences.reset();
        // m_dir and m_defaults stay until the next init() replaces them.
        KeyringTestSupport::clear(keyItem);
    }

    // The window is made on its first show() and keeps a fixed size. show(tab) reuses it and
    // switches tab, closing only hides it, and show() without a tab reopens it where it was.
    void theWindowIsCreatedOnceAndOnlyHiddenByClosing() {
        QVERIFY(!window());
        QCOMPARE(m_settings->selectedTab(), 0);
        m_settings->show();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QWidget *first = window();
        QCOMPARE(first->size(), QSize(VelloraSettingsWindow::Width, VelloraSettingsWindow::Height));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(first->minimumSize(), first->maximumSize());
        QCOMPARE(first->windowTitle(), "Vellora Settings");
        QTabWidget &tabs = m_settings->view()->tabs();
        QCOMPARE(tabs.currentIndex(), 0);
        QCOMPARE(tabs.tabText(0), "General");
        QCOMPARE(tabs.tabText(1), "AI Polish");
        QCOMPARE(tabs.tabText(2), "Appearance");
        QCOMPARE(tabs.tabText(3), "Updates");

        m_settings->show(2);
        QCOMPARE(window(), first);
        QCOMPARE(tabs.currentIndex(), 2);
        QVERIFY(first->close());
        QVERIFY(!first->isVisible());
        QCOMPARE(window(), first);

        // Back where it was; a tag that names no tab changes nothing.
        m_settings->show();
        QVERIFY(first->isVisible());
        QCOMPARE(window(), first);
        QCOMPARE(tabs.currentIndex(), 2);
        m_settings->show(7);
        QCOMPARE(m_settings->selectedTab(), 2);
        tabs.setCurrentIndex(1);
        QCOMPARE(m_settings->selectedTab(), 1);

        // A controller made with an initial tab opens there.
        VelloraSettingsWindow atAI(*m_preferences, *m_appearance, *m_cloud, *m_updater, m_store, m_network, 1);
        atAI.show();
        QCOMPARE(atAI.view()->tabs().currentIndex(), 1);
    }

    // The window on its screen's available area: centred where it fits, as large
    // as the area allows where it does not, never with its top off the screen.
    void placementKeepsTheWindowOnTheScreen_data() {
        QTest::addColumn<QSize>("content");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("placed");
        // Worked numbers for the 620 × 582 window: centred in 1600 × 1000 gives x = (1600 − 620) /
        // 2 = 490 and y = (1000 − 582) / 2 = 209. Below a 32-pixel panel, y = 32 + (1048 − 582) /
        // 2 = 265. On the second screen, x = 1920 + (1280 − 620) / 2 = 2250.
        const QSize window(620, 582);
        QTest::newRow("fits: centred") << window << QMargins() << QRect(0, 0, 1600, 1000)
                                       << QRect(490, 209, 620, 582);
        QTest::newRow("1600 x 1000 at twice the scale") << window << QMargins() << QRect(0, 0, 800, 500)
                                                        << QRect(90, 0, 620, 500);
        // Only 500 − 30 = 470 pixels remain under the title bar, so the height shrinks to that,
        // and the content starts at y 30 with the frame's top at 0.
        QTest::newRow("the same with a title bar") << window << QMargins(0, 30, 0, 0) << QRect(0, 0, 800, 500)
                                                   << QRect(90, 30, 620, 470);
        QTest::newRow("below a top panel") << window << QMargins() << QRect(0, 32, 1920, 1048)
                                           << QRect(650, 265, 620, 582);
        QTest::newRow("a second screen on the right") << window << QMargins() << QRect(1920, 0, 1280, 720)
                                                      << QRect(2250, 69, 620, 582);
        // Larger than the area both ways, the window is cut to the whole area.
        QTest::newRow("a screen smaller both ways") << window << QMargins() << QRect(0, 0, 600, 400)
                                                    << QRect(0, 0, 600, 400);
        // The frame is centred together with the content. The outer size is 628 × 614, so the
        // outer left is (1366 − 628) / 2 = 369 and the content x is 373; the outer top is (728 −
        // 614) / 2 = 57 and the content y is 57 + 28 = 85.
        QTest::newRow("a frame on every side") << window << QMargins(4, 28, 4, 4) << QRect(0, 0, 1366, 728)
                                               << QRect(373, 85, 620, 582);
    }

    void placementKeepsTheWindowOnTheScreen() {
        QFETCH(QSize, content);
        QFETCH(QMargins, frame);
        QFETCH(QRect, available);
        QFETCH(QRect, placed);
        const QRect place = VelloraSettingsWindow::placement(content, frame, available);
        QCOMPARE(place, placed);
        // Whatever the numbers, the window with its frame added must lie inside the available
        // area.
        QVERIFY(available.contains(place.marginsAdded(frame)));
    }

    // Each control is driven both ways: a click or key changes the preference and the stored
    // value, and a setter called on the preferences moves the control.
    void controlsAndPreferencesBindBothWays() {
        open(0);
        auto *hideMenuBarIcon = child<SettingsSwitch>(window(), "hideMenuBarIcon");
        auto *hideDockIcon = child<SettingsSwitch>(window(), "hideDockIcon");
        QCOMPARE(hideMenuBarIcon->isChecked(), false);
        QCOMPARE(hideDockIcon->isChecked(), true);
        QTest::mouseClick(hideMenuBarIcon, Qt::LeftButton);
        QCOMPARE(m_preferences->hideMenuBarIcon(), true);
        QCOMPARE(m_defaults->boolean("hideMenuBarIcon"), std::optional<bool>(true));
        m_preferences->setHideMenuBarIcon(false);
        QCOMPARE(hideMenuBarIcon->isChecked(), false);
        m_preferences->setHideDockIcon(false);
        QCOMPARE(hideDockIcon->isChecked(), false);
        hideDockIcon->setFocus();
        // Space on the focused switch toggles it as a click does.
        QTest::keyClick(hideDockIcon, Qt::Key_Space);
        QCOMPARE(m_preferences->hideDockIcon(), true);

        auto *language = child<QComboBox>(window(), "language");
        QCOMPARE(language->currentData().toString(), "en");
        QCOMPARE(language->itemText(0), "Use System Setting");
        m_preferences->setLanguage("zh-Hant");
        QCOMPARE(language->currentData().toString(), "zh-Hant");

        open(1);
        auto *baseURL = child<QLineEdit>(window(), "aiBaseURL");
        auto *prompt = child<QPlainTextEdit>(window(), "polishPrompt");
        baseURL->selectAll();
        // selectAll makes the typed text replace the field's content, so the preference ends equal
        // to exactly what was typed.
        QTest::keyClicks(baseURL, "https://example.invalid/v1");
        QCOMPARE(m_preferences->aiBaseURL(), "https://example.invalid/v1");
        m_preferences->setAiModel("other-model");
        QCOMPARE(child<QLineEdit>(window(), "aiModel")->text(), "other-model");
        prompt->selectAll();
        QTest::keyClicks(prompt, "Only fix typos.");
        QCOMPARE(m_preferences->polishPrompt(), "Only fix typos.");
        m_preferences->setPolishPrompt("Rewrite.");
        QCOMPARE(prompt->toPlainText(), "Rewrite.");

        open(2);
        auto *colorMode = child<SegmentedControl>(window(), "colorMode");
        QCOMPARE(colorMode->currentIndex(), 0);
        const QRect segments = colorMode->rect();
        // The click lands at five sixths of the width and half the height, where the test expects
        // the dark segment; setting light afterwards moves the control to index 1.
        QTest::mouseClick(colorMode, Qt::LeftButton, {}, QPoint(segments.width() * 5 / 6, segments.height() / 2));
        QCOMPARE(m_preferences->colorMode(), "dark");
        m_preferences->setColorMode("light");
        QCOMPARE(colorMode->currentIndex(), 1);
    }

    // A prompt past its limit is shown cut, with a notice under the editor in
    // the interface language; a paste that does not fit is cut where it lands.
    void aLongPromptIsShownCutWithANotice() {
        // A million characters are set through the preferences before the tab opens, far past the
        // limit.
        m_preferences->setPolishPrompt(QString(1'000'000, u'x'));
        open(1);
        auto *prompt = child<QPlainTextEdit>(window(), "polishPrompt");
        auto *notice = child<QLabel>(window(), "textLimitNotice");
        QCOMPARE(prompt->toPlainText(), QString(VelloraPreferences::MaximumPromptLength, u'x'));
        QVERIFY(notice->isVisible());
        // The notice names 20,000, the value MaximumPromptLength is expected to hold.
        QCOMPARE(notice->text(), "The polishing prompt is longer than 20,000 characters; the rest was removed.");
        m_preferences->setLanguage("zh-Hant");
        QCOMPARE(notice->text(), "潤飾提示詞超過 20000 個字元，多出的部分已刪去。");
        m_preferences->setLanguage("en");

        prompt->setFocus();
        prompt->selectAll();
        // Replacing everything with 5 typed characters brings the prompt under the limit and hides
        // the notice.
        QTest::keyClicks(prompt, "Fix: ");
        QVERIFY(!notice->isVisible());
        QApplication::clipboard()->setText(QString(30'000, u'y'));
        prompt->paste();
        // After "Fix: " only MaximumPromptLength − 5 of the 30,000 pasted characters fit, 19,995
        // with the limit of 20,000. The preferences and the settings file hold that same cut text.
        const QString kept = "Fix: " + QString(VelloraPreferences::MaximumPromptLength - 5, u'y');
        QCOMPARE(prompt->toPlainText(), kept);
        QCOMPARE(m_preferences->polishPrompt(), kept);
        QCOMPARE(m_defaults->string("polishPrompt"), std::optional<QString>(kept));
        QVERIFY(notice->isVisible());
    }

    // The permission section offers only what does something: nothing to press
    // where the desktop asks for no permission (X11), the desktop's panel where
    // it has one (a stand-in program on PATH records that it was opened), and
    // where it has none, a plain line that says so.
    void thePermissionSectionOffersOnlyWhatWorks_data() {
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("desktop");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("advice");
        QTest::newRow("X11") << qgetenv("DISPLAY") << QByteArray("GNOME")
                             << "This desktop needs no screen capture permission" << QString();
        QTest::newRow("Wayland, GNOME's panel")
            << QByteArray() << QByteArray("GNOME") << "Screen capture is allowed"
            << "If the desktop asks you to after you allow it, quit Vellora and open it again.";
        QTest::newRow("Wayland, no panel")
            << QByteArray() << QByteArray("sway") << "Screen capture is allowed"
            << "This desktop asks when you capture; it has no permission settings to open.";
    }

    void thePermissionSectionOffersOnlyWhatWorks() {
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, desktop);
        QFETCH(QString, status);
        QFETCH(QString, advice);
        QTemporaryDir bin;
        // writeRecordingProgram returns the file the program writes when it runs, or an empty path
        // if the program could not be made; the program's folder goes first on PATH below.
        const QString opened = TestSupport::writeRecordingProgram(bin.path(), QStringLiteral("gnome-control-center"));
        QVERIFY(!opened.isEmpty());
        // The window is made for a session with this environment; Qt keeps its own display.
        TestSupport::EnvironmentChange environment;
        // An empty DISPLAY makes a Wayland session, which then gets a WAYLAND_DISPLAY name; with a
        // DISPLAY, the Wayland variable is set empty.
        environment.set("DISPLAY", display)
            .set("WAYLAND_DISPLAY", display.isEmpty() ? "wayland-vellora-test" : "")
            .set("XDG_CURRENT_DESKTOP", desktop)
            .set("PATH", bin.path().toUtf8() + ':' + qgetenv("PATH"));
        m_settings->show(0);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QCOMPARE(child<QLabel>(window(), "permissionStatus")->text(), status);
        auto *adviceLabel = window()->findChild<QLabel *>("permissionAdvice");
        QCOMPARE(adviceLabel ? adviceLabel->text() : QString(), advice);
        const QList<QPushButton *> buttons = window()->findChild<QWidget *>("generalTab")->findChildren<QPushButton *>();
        QStringList names;
        for (const QPushButton *button : buttons) {
            // The record button is on the General tab in every row, so it is left out; the buttons
            // left must be exactly the permission button, or none.
            if (button->objectName() != QLatin1String("recordShortcut"))
                names << button->objectName();
        }
        // Only Wayland with GNOME has a panel to open.
        const bool hasPanel = display.isEmpty() && desktop == "GNOME";
        QCOMPARE(names, hasPanel ? QStringList{"openPermissionSettings"} : QStringList());
        if (hasPanel) {
            QTest::mouseClick(child<QPushButton>(window(), "openPermissionSettings"), Qt::LeftButton);
            QTRY_VERIFY(QFile::exists(opened));
            QFile record(opened);
            QVERIFY(record.open(QIODevice::ReadOnly));
            // The panel program was started with the single argument privacy.
            QCOMPARE(record.readAll().trimmed(), "privacy");
        }
    }

    void aLanguageChangeRetranslatesTheWindow() {
        // The error is set as its Chinese source text. It shows in English while the language is
        // en, and as that same text under zh-Hans.
        m_preferences->setShortcutError("快捷键已被占用，请重新录制。");
        open(0);
        auto *permission = child<QLabel>(window(), "permissionStatus");
        auto *record = child<QPushButton>(window(), "recordShortcut");
        auto *error = child<QLabel>(window(), "shortcutError");
        // X11 asks for no permission, and the section says so.
        QCOMPARE(permission->text(), "This desktop needs no screen capture permission");
        QCOMPARE(record->text(), "Record Shortcut");
        QCOMPARE(error->text(), "This shortcut is already in use. Record another one.");
        auto *picker = window()->findChild<NativeAppearancePicker *>();
        QCOMPARE(picker->findChild<QLabel *>("appearancePickerTitle")->text(), "Icon & Accent Color");

        m_preferences->setLanguage("zh-Hans");
        QCOMPARE(window()->windowTitle(), "Vellora 设置");
        QCOMPARE(m_settings->view()->tabs().tabText(0), "通用");
        QCOMPARE(permission->text(), "此桌面无需屏幕录制授权");
        QCOMPARE(record->text(), "录制快捷键");
        QCOMPARE(error->text(), "快捷键已被占用，请重新录制。");
        QCOMPARE(picker->findChild<QLabel *>("appearancePickerTitle")->text(), "图标与高亮色");
        QCOMPARE(child<QPushButton>(window(), "saveKey")->text(), "保存密钥");

        m_preferences->setLanguage("zh-Hant");
        QCOMPARE(m_settings->view()->tabs().tabText(0), "一般");
        QCOMPARE(picker->findChild<QLabel *>("appearancePickerTitle")->text(), "圖示與強調色");
    }

    void pickingAPaletteStoresItAndSetsTheWindowIcon() {
        // Cleared first, so a non-null icon afterwards can only come from the pick.
        QGuiApplication::setWindowIcon(QIcon());
        open(2);
        auto *ocean = child<NativeAppearanceCard>(window(), "appearanceCard-ocean");
        QTest::mouseClick(ocean, Qt::LeftButton, {}, ocean->rect().center());
        QCOMPARE(m_appearance->selection(), NativeAccentPalette(NativeAccentPalette::Ocean));
        QCOMPARE(m_defaults->string("vellora.accentPalette"), std::optional<QString>("ocean"));
        QVERIFY(!QGuiApplication::windowIcon().isNull());
        // The two icons are compared as their 64 × 64 images.
        QCOMPARE(QGuiApplication::windowIcon().pixmap(64, 64).toImage(),
                 VelloraIcon::image(NativeAccentPalette::Ocean).pixmap(64, 64).toImage());
        // The controls take the new accent.
        QCOMPARE(child<SettingsSwitch>(window(), "hideDockIcon")->palette().color(QPalette::Highlight),
                 NativeAccentPalette(NativeAccentPalette::Ocean).color());
    }

    // The switch shows the controller's state, and its status line follows.
    // Cancelling the choice leaves the switch off; switching on over an empty
    // folder creates the file; a palette picked afterwards is one write.
    void theCloudSwitchFollowsTheController() {
        // A settings file from another machine, differing in aiModel, goes into the cloud folder
        // first, so that switching on finds settings there and shows its choice dialog.
        QVERIFY(QDir().mkpath(m_dir->filePath("cloud/Vellora")));
        {
            QFile file(cloudFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            VelloraCloudSettings::Configuration other = m_cloud->current();
            other.aiModel = "from another machine";
            file.write(other.encoded().value());
        }
        open(0);
        auto *toggle = child<SettingsSwitch>(window(), "cloudSync");
        auto *status = child<QLabel>(window(), "cloudStatus");
        QCOMPARE(toggle->isChecked(), false);
        QCOMPARE(toggle->accessibleName(), "Sync settings through a cloud drive");
        QCOMPARE(status->text(), "Saved on this computer only");

        QTest::mouseClick(toggle, Qt::LeftButton);
        QTRY_VERIFY(m_cloud->choiceDialog() && m_cloud->choiceDialog()->isVisible());
        QMessageBox *dialog = m_cloud->choiceDialog();
        QCOMPARE(dialog->text(), "The cloud drive already has Vellora settings");
        QCOMPARE(dialog->parentWidget(), window());
        // Cancelling keeps the local settings: aiModel stays deepseek-v4-flash rather than the
        // file's value, and the switch stays off.
        QTest::mouseClick(child<QPushButton>(dialog, "cancelCloudChoice"), Qt::LeftButton);
        QTRY_VERIFY(!m_cloud->switching());
        QCOMPARE(toggle->isChecked(), false);
        QCOMPARE(status->text(), "Saved on this computer only");
        QCOMPARE(m_preferences->aiModel(), "deepseek-v4-flash");

        // With the folder emptied, switching on asks nothing and writes the local settings as the
        // file.
        QVERIFY(QFile::remove(cloudFile()));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QTRY_VERIFY(m_cloud->enabled());
        QVERIFY(toggle->isChecked());
        QCOMPARE(status->text(), "Cloud sync is on");
        QVERIFY(QFile::exists(cloudFile()));

        int writes = 0;
        // The monitor calls back on each change to the file. One palette pick must give exactly
        // one write, and the half-second wait shows no second write follows.
        SecureConfigurationFileMonitor counter(cloudFile(), [&] { ++writes; });
        QVERIFY(counter.start());
        open(2);
        auto *ocean = child<NativeAppearanceCard>(window(), "appearanceCard-ocean");
        QTest::mouseClick(ocean, Qt::LeftButton, {}, ocean->rect().center());
        QTRY_COMPARE(writes, 1);
        QTest::qWait(500);
        QCOMPARE(writes, 1);
        QFile written(cloudFile());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("\"accentPalette\":\"ocean\""));
        QCOMPARE(status->text(), "Synced to the cloud drive");

        m_preferences->setLanguage("zh-Hant");
        QCOMPARE(status->text(), "已同步到雲端硬碟");
        // Switching off from the controller moves both the switch and the status line, here in
        // zh-Hant.
        m_cloud->setEnabled(false);
        QCOMPARE(toggle->isChecked(), false);
        QCOMPARE(status->text(), "僅儲存在本機");
    }

    // Every status the user can bring about, in every language, stays one line
    // beside the switch: cut with "…" where it is too wide, the whole text then
    // in the tooltip, always in the accessible name; the tab still fits.
    void theCloudStatusStaysOneLineBesideTheSwitch_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("status");
        // Each state is paired with its status in Chinese source text, the form m_cloud->status()
        // reports; the displayed text is checked through statusText for the row's language.
        const QList<std::pair<const char *, const char *>> states{
            {"off", "仅保存在本机"},
            {"on", "已启用 iCloud 同步"},
            {"in step", "已同步到 iCloud"},
            {"from the cloud", "已从 iCloud 同步"},
            {"no folder", "未找到 iCloud Drive，请先在系统设置中开启。"},
            {"not downloaded", "iCloud 配置不可用：配置文件暂不可用。"},
            {"conflict at switching on", "iCloud 配置不可用：iCloud 配置存在冲突版本，请在访达中处理后重新加载。"},
            {"conflict", "iCloud 配置暂不可用：iCloud 配置存在冲突版本，请在访达中处理后重新加载。"},
            {"too large", "iCloud 配置暂不可用：配置文件超过 5 MB。"},
        };
        // Nine states in three languages give 27 rows.
        for (const char *language : {"en", "zh-Hans", "zh-Hant"}) {
            for (const auto &[state, status] : states)
                QTest::addRow("%s, %s", language, state)
                    << QString::fromLatin1(language) << QString::fromLatin1(state) << QString::fromUtf8(status);
        }
    }

    void theCloudStatusStaysOneLineBesideTheSwitch() {
        QFETCH(QString, language);
        QFETCH(QString, state);
        QFETCH(QString, status);
        const QString folder = m_dir->filePath("cloud/Vellora");
        // Writes all of bytes over the file; false if it cannot be opened or the write comes up
        // short.
        auto put = [](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
        };
        const QString conflictCopy = folder + "/config.sync-conflict-20240101-101010-ABCDEFG.json";
        m_preferences->setLanguage(language);
        // Every state but no folder needs the cloud folder. Not downloaded and conflict at
        // switching on seed it before sync is turned on; the other states change it afterwards.
        if (state != QLatin1String("no folder"))
            QVERIFY(QDir().mkpath(folder));
        if (state == QLatin1String("not downloaded"))
            QVERIFY(put(folder + "/.config.json.icloud", "placeholder"));
        if (state == QLatin1String("conflict at switching on"))
            QVERIFY(put(conflictCopy, "{}"));
        // Waits until switching() reports the switch finished before anything else changes the
        // folder or settings.
        if (state != QLatin1String("off")) {
            m_cloud->setEnabled(true);
            QTRY_VERIFY(!m_cloud->switching());
        }
        if (state == QLatin1String("in step")) {
            m_preferences->setColorMode("dark");
        } else if (state == QLatin1String("from the cloud")) {
            VelloraCloudSettings::Configuration other = m_cloud->current();
            other.aiModel = "from another computer";
            QVERIFY(put(cloudFile(), other.encoded().value()));
        } else if (state == QLatin1String("conflict")) {
            QVERIFY(put(conflictCopy, "{}"));
        } else if (state == QLatin1String("too large")) {
            // One byte more than 5,000,000, the size the too-large status is about.
            QVERIFY(put(cloudFile(), QByteArray(5'000'001, ' ')));
        }
        // Polled until the cloud settings report the row's status.
        QTRY_COMPARE(m_cloud->status(), status);

        open(0);
        auto *line = child<SettingsCaption>(window(), "cloudStatus");
        auto *toggle = child<SettingsSwitch>(window(), "cloudSync");
        const QString whole = m_cloud->statusText(language);
        // The full text and the accessible name always hold the whole status; only the shown text
        // may be cut.
        QCOMPARE(line->singleLineText(), whole);
        QCOMPARE(line->accessibleName(), whole);
        // Less than two line spacings high: the status never wraps onto a second line.
        QVERIFY2(line->height() < 2 * line->fontMetrics().lineSpacing(), qPrintable(QString::number(line->height())));
        if (line->text() == whole) {
            QVERIFY(line->toolTip().isEmpty());
        } else {
            QVERIFY2(line->text().endsWith(QChar(0x2026)), qPrintable(line->text()));
            QCOMPARE(line->toolTip(), whole);
        }
        // The shown text, cut or not, fits the label's contents width, and the label does not
        // overlap the switch.
        QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->contentsRect().width());
        const QRect lineRect(line->mapTo(window(), QPoint(0, 0)), line->size());
        const QRect toggleRect(toggle->mapTo(window(), QPoint(0, 0)), toggle->size());
        QVERIFY(!lineRect.intersects(toggleRect));
        auto *area = qobject_cast<QScrollArea *>(m_settings->view()->tabs().currentWidget());
        QVERIFY(area);
        // The tab's content must be exactly the viewport's height with no vertical scroll bar, so
        // nothing lies below the visible area.
        QTRY_COMPARE(area->widget()->height(), area->viewport()->height());
        QVERIFY(!area->verticalScrollBar()->isVisible());
    }

    void recordingTheShortcutFromTheKeyboard() {
        open(0);
        ShortcutRecorder &recorder = m_settings->view()->shortcutRecorder();
        // The window's own recording signal follows the recorder: one change when recording
        // starts, a second when it ends.
        QSignalSpy recordingChanged(m_settings.get(), &VelloraSettingsWindow::shortcutRecordingChanged);
        auto *record = child<QPushButton>(window(), "recordShortcut");
        auto *message = child<QLabel>(window(), "recorderMessage");
        QTest::mouseClick(record, Qt::LeftButton);
        QVERIFY(recorder.recording());
        QCOMPARE(record->text(), "Cancel Recording");
        QCOMPARE(message->text(), "Press a shortcut with Super, Ctrl or Alt; Esc cancels");
        QVERIFY(message->isVisible());
        QCOMPARE(recordingChanged.count(), 1);

        // Real key presses through the X server: Shift alone is refused, then Alt+Super+R.
        QVERIFY(XSupport::xdotool({"key", "shift+a"}));
        QTRY_COMPARE(message->text(), "Include Super, Ctrl or Alt so the shortcut doesn't take over normal typing");
        QVERIFY(recorder.recording());
        QVERIFY(XSupport::xdotool({"key", "alt+super+r"}));
        QTRY_VERIFY(!recorder.recording());
        // The same key code and mask as the Alt+Super+R row of the recorder's own test: 15 for R
        // and 2304 for Alt+Super.
        QCOMPARE(m_preferences->shortcut().keyCode, 15u);
        QCOMPARE(m_preferences->shortcut().modifiers, 2304u);
        QCOMPARE(m_preferences->shortcut().label, "R");
        QCOMPARE(child<QLabel>(window(), "shortcutTitle")->text(), "Alt+Super+R");
        QCOMPARE(record->text(), "Record Shortcut");
        QVERIFY(!message->isVisible());
        QCOMPARE(recordingChanged.count(), 2);

        // The button ends a recording; so do a tab change, another window and closing.
        QTest::mouseClick(record, Qt::LeftButton);
        // The button toggles, so this second click cancels the recording the first one started.
        QTest::mouseClick(record, Qt::LeftButton);
        QVERIFY(!recorder.recording());
        QTest::mouseClick(record, Qt::LeftButton);
        // Recording again; switching to the Appearance tab ends it.
        m_settings->view()->tabs().setCurrentIndex(2);
        QVERIFY(!recorder.recording());
        open(0);
        QTest::mouseClick(record, Qt::LeftButton);
        // Activating another window ends the recording once the activation arrives, hence the
        // polled check.
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_VERIFY(!recorder.recording());
        open(0);
        QTest::mouseClick(record, Qt::LeftButton);
        // Closing the window ends the recording, and the shortcut recorded earlier is still the
        // one stored.
        window()->close();
        QVERIFY(!recorder.recording());
        QCOMPARE(m_preferences->shortcutTitle(), "Alt+Super+R");
    }

    // On a desktop whose shortcuts are bound in its own settings, the shortcut
    // section shows the route and the two commands instead of a combination
    // and its recorder (nothing is registered there): above the fold in every
    // language, the window growing where it must.
    void theGeneralTabWithTheCaptureCommandsFits_data() {
        QTest::addColumn<QString>("language");
        for (const char *language : {"en", "zh-Hans", "zh-Hant"})
            QTest::newRow(language) << QString::fromLatin1(language);
    }

    void theGeneralTabWithTheCaptureCommandsFits() {
        QFETCH(QString, language);
        m_preferences->setLanguage(language);
        // With this route the shortcut section shows the capture commands in place of the recorder
        // button and the title.
        m_settings->setHotKeyRoute(HotKeyRoute::DesktopSettings);
        open(0);
        auto *area = qobject_cast<QScrollArea *>(m_settings->view()->tabs().currentWidget());
        QVERIFY(area);
        auto *commands = child<QLabel>(window(), "captureCommands");
        QVERIFY(commands->isVisible());
        QVERIFY(!child<QWidget>(window(), "recordShortcut")->isVisible());
        QVERIFY(!child<QWidget>(window(), "shortcutTitle")->isVisible());
        QTRY_COMPARE(area->widget()->height(), area->viewport()->height());
        QVERIFY(!area->verticalScrollBar()->isVisible());
        // The commands label mapped into viewport coordinates, to check that it lies within the
        // visible height.
        const QRect place(commands->mapTo(area->viewport(), QPoint(0, 0)), commands->size());
        // Above the fold; the width is the executable's path's (a long one in a build folder).
        QVERIFY2(place.top() >= 0 && place.bottom() <= area->viewport()->rect().bottom(),
                 qPrintable(QStringLiteral("commands at %1,%2 %3x%4, the visible area %5 px high, the window %6")
                                .arg(place.x())
                                .arg(place.y())
                                .arg(place.width())
                                .arg(place.height())
                                .arg(area->viewport()->height())
                                .arg(window()->height())));
        // The window is at least as tall as contentSize gives for its font, so it grew when the
        // commands needed it.
        QVERIFY(window()->height() >= VelloraSettingsWindow::contentSize(window()->font()).height());
    }

    // The General tab fits the window, in every language and every state of the
    // recorder: no scroll bar, nothing below the visible area, and never a
    // refusal left over from before next to a new recording.
    // With the desktop fonts the setup installs, at the sizes desktops use: Qt's
    // own 9 points, KDE's and Xfce's 10, GNOME's 11.
    void theGeneralTabFitsInEveryState_data() {
        // Four fonts, three languages and five recorder states give 60 rows.
        QTest::addColumn<QString>("font");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("state");
        const QList<std::pair<const char *, int>> fonts{
            {"Noto Sans", 9}, {"Noto Sans", 10}, {"Noto Sans", 11}, {"DejaVu Sans", 10}};
        for (const auto &[font, points] : fonts) {
            for (const char *language : {"en", "zh-Hans", "zh-Hant"}) {
                for (const char *state : {"idle", "recording", "key refused", "combination taken", "recording again"})
                    QTest::addRow("%s %d, %s, %s", font, points, language, state)
                        << QString::fromLatin1(font) << points << QString::fromLatin1(language)
                        << QString::fromLatin1(state);
            }
        }
    }

    void theGeneralTabFitsInEveryState() {
        QFETCH(QString, font);
        QFETCH(int, points);
        QFETCH(QString, language);
        QFETCH(QString, state);
        const QFont before = QApplication::font();
        // The application font is restored however the test ends, so later tests run with the font
        // they started with.
        const auto restoreFont = qScopeGuard([&before] { QApplication::setFont(before); });
        QFont desktopFont(font, points);
        // A missing font would be replaced by another and the row would measure the wrong text, so
        // the matched family must be the one asked for.
        QVERIFY2(QFontInfo(desktopFont).family() == font, qPrintable(QFontInfo(desktopFont).family()));
        QApplication::setFont(desktopFont);
        m_preferences->setLanguage(language);
        // Cloud sync on, with its longest status: a conflict.
        QVERIFY(QDir().mkpath(m_dir->filePath("cloud/Vellora")));
        m_cloud->setEnabled(true);
        QTRY_VERIFY(m_cloud->enabled());
        // An empty file named as a conflicting copy beside the config; the poll waits for a status
        // whose source text contains 冲突, as both conflict statuses in the cloud-status test do.
        QFile conflict(m_dir->filePath("cloud/Vellora/config (conflicted copy 2024-01-01 101010).json"));
        QVERIFY(conflict.open(QIODevice::WriteOnly));
        conflict.close();
        QTRY_VERIFY(m_cloud->status().contains("冲突"));
        open(0);
        auto *record = child<QPushButton>(window(), "recordShortcut");
        auto *message = child<QLabel>(window(), "recorderMessage");
        auto *error = child<QLabel>(window(), "shortcutError");
        const QString taken = QStringLiteral("快捷键已被占用，请重新录制。");
        if (state == QLatin1String("recording")) {
            QTest::mouseClick(record, Qt::LeftButton);
        } else if (state == QLatin1String("key refused")) {
            QTest::mouseClick(record, Qt::LeftButton);
            // Shift+A through the application, with its X11 key code, as xcb delivers it.
            QKeyEvent shiftA(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, 38, 0, 0, QStringLiteral("A"));
            // Shift alone is refused, so the message must no longer be the translated prompt,
            // though the recording goes on.
            QApplication::sendEvent(record, &shiftA);
            QVERIFY(message->text() != velloraLocalized(QStringLiteral("按下含 ⌘、⌃ 或 ⌥ 的快捷键；Esc 取消"), language));
        } else if (state == QLatin1String("combination taken")) {
            m_preferences->setShortcutError(taken);
        } else if (state == QLatin1String("recording again")) {
            m_preferences->setShortcutError(taken);
            QTest::mouseClick(record, Qt::LeftButton);
        }

        auto *area = qobject_cast<QScrollArea *>(m_settings->view()->tabs().currentWidget());
        QVERIFY(area);
        QWidget *content = area->widget();
        QTRY_COMPARE(content->height(), area->viewport()->height());
        QVERIFY(!area->verticalScrollBar()->isVisible());
        const QRect visible = area->viewport()->rect();
        // Every visible widget in the tab's content must lie within the viewport and be at least
        // as tall as it needs.
        for (QWidget *widget : content->findChildren<QWidget *>()) {
            if (!widget->isVisible())
                continue;
            const QRect place(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
            QVERIFY2(visible.contains(place), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 is outside %6 px")
                                                             .arg(QString::fromLatin1(widget->metaObject()->className()))
                                                             .arg(place.x())
                                                             .arg(place.y())
                                                             .arg(place.width())
                                                             .arg(place.height())
                                                             .arg(visible.height())));
            // Inside the area, and not squeezed: a caption cut short to make room
            // is as hidden as one below the edge.
            const auto *label = qobject_cast<const QLabel *>(widget);
            // A word-wrapped label needs its height for its actual width; any other widget needs
            // its minimum size hint's height.
            const int needed = label && label->wordWrap() ? label->heightForWidth(label->width())
                                                          : widget->minimumSizeHint().height();
            QVERIFY2(widget->height() >= needed, qPrintable(QStringLiteral("%1 \"%2\" is %3 px high of %4")
                                                                .arg(QString::fromLatin1(widget->metaObject()->className()),
                                                                     label ? label->text() : widget->objectName())
                                                                .arg(widget->height())
                                                                .arg(needed)));
        }
        // The message shows for recording and recording again, and also after a refused key, which
        // does not end the recording.
        QCOMPARE(message->isVisible(), state.contains(QLatin1String("recording")) || state == QLatin1String("key refused"));
        // A new recording supersedes the last refusal.
        QCOMPARE(error->isVisible(), state == QLatin1String("combination taken"));
        // Starting a recording clears the stored error, so only combination taken still holds one.
        QCOMPARE(m_preferences->shortcutError().isEmpty(), state != QLatin1String("combination taken"));
        // Ends any recording before cleanup() destroys the window.
        m_settings->view()->shortcutRecorder().stop();
    }

    // Tab through each tab's controls: every stop is a control that shows it has
    // the focus, once per round; nothing takes the focus without showing it.
    void everyFocusStopIsVisible_data() {
        QTest::addColumn<int>("tab");
        QTest::newRow("General") << 0;
        QTest::newRow("AI polish") << 1;
        QTest::newRow("Appearance") << 2;
    }

    void everyFocusStopIsVisible() {
        QFETCH(int, tab);
        open(tab);
        // Into the round by the keyboard, as the user comes: styles draw the
        // focus once it has moved by Tab.
        m_settings->view()->tabs().tabBar()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(m_settings->view()->tabs().tabBar(), Qt::Key_Tab);
        QList<QPointer<QWidget>> stops;
        QList<QImage> focused;
        // At most 40 Tabs, each stop grabbed while it has the focus. The walk ends when the focus
        // returns to the first stop, so fewer than 40 stops proves the round closed.
        for (int step = 0; step < 40; ++step) {
            QWidget *current = QApplication::focusWidget();
            QVERIFY(current);
            if (!stops.isEmpty() && current == stops.first())
                break;
            stops.append(current);
            focused.append(current->grab().toImage());
            QTest::keyClick(current, Qt::Key_Tab);
        }
        // More than two stops, and fewer than 40, so the walk came back round.
        QVERIFY2(stops.size() > 2 && stops.size() < 40, qPrintable(QString::number(stops.size())));
        for (qsizetype index = 0; index < stops.size(); ++index) {
            QWidget *stop = stops.at(index);
            const QString name = QString::fromLatin1(stop->metaObject()->className()) + u' ' + stop->objectName();
            QVERIFY2(stop->isVisible(), qPrintable(name));
            QVERIFY2(!qobject_cast<QScrollArea *>(stop), qPrintable(name));
            // One stop per control: a second Tab that stays on the same widget moved nothing the user can see.
            QVERIFY2(stops.count(stop) == 1, qPrintable(name));
            // Seen with the focus elsewhere, the control looks different.
            QWidget *other = stops.at((index + 1) % stops.size());
            // Focus moves to the next stop in the round, the last wrapping to the first, before
            // this stop is grabbed again.
            other->setFocus(Qt::TabFocusReason);
            QVERIFY2(stop->grab().toImage() != focused.at(index), qPrintable(name));
        }
    }

    void savingTheKeyStoresItAndNeverShowsItAgain() {
        open(1);
        auto *draft = child<QLineEdit>(window(), "keyDraft");
        auto *save = child<QPushButton>(window(), "saveKey");
        auto *remove = child<QPushButton>(window(), "deleteKey");
        auto *test = child<QPushButton>(window(), "testConnection");
        QCOMPARE(draft->echoMode(), QLineEdit::Password);
        QCOMPARE(draft->placeholderText(), "API Key");
        QVERIFY(!save->isEnabled());
        QVERIFY(!remove->isVisible());
        QVERIFY(!test->isEnabled());
        // Spaces alone do not enable saving.
        QTest::keyClicks(draft, "   ");
        QVERIFY(!save->isEnabled());

        // The draft is now three spaces, sk-test-123 and a space; the keyring gets sk-test-123,
        // trimmed at both ends.
        QTest::keyClicks(draft, "sk-test-123 ");
        QVERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        // The draft empties as soon as the key is saved; from then on only the placeholder tells
        // that a key is stored.
        QCOMPARE(draft->text(), "");
        QCOMPARE(ai()->keyDraft(), "");
        QTRY_VERIFY(m_preferences->keySaved());
        QCOMPARE(KeyringTestSupport::lookup(keyItem), std::optional<QByteArray>("sk-test-123"));
        QCOMPARE(draft->placeholderText(), "API key saved; enter a new one to replace it");
        QVERIFY(remove->isVisible());
        QVERIFY(child<QLabel>(window(), "keyStoredNote")->isVisible());
        QTRY_VERIFY(test->isEnabled());
    }

    void theRemovalConfirmationDeletesTheKey() {
        QVERIFY(KeyringTestSupport::store(keyItem, "sk-stored"));
        // A fresh store reads the key state from the keyring.
        m_settings.reset();
        // The window and the cloud settings were built over the old preferences, so both go before
        // the preferences are replaced.
        m_cloud.reset();
        m_preferences = std::make_unique<VelloraPreferences>(*m_defaults, m_store, true, QStringList());
        m_cloud = std::make_unique<VelloraCloudSettings>(*m_preferences, *m_appearance, *m_defaults);
        m_settings = std::make_unique<VelloraSettingsWindow>(*m_preferences, *m_appearance, *m_cloud, *m_updater,
                                                             m_store, m_network);
        QTRY_VERIFY(m_preferences->keySaved());
        open(1);
        auto *remove = child<QPushButton>(window(), "deleteKey");
        QVERIFY(remove->isVisible());

        QTest::mouseClick(remove, Qt::LeftButton);
        QMessageBox *box = removalConfirmation();
        QVERIFY(box);
        QCOMPARE(box->text(), "Delete the AI service key?");
        QCOMPARE(box->informativeText(),
                 "You'll need to save this service's API key again before you next use AI polish.");
        QTest::mouseClick(child<QPushButton>(box, "cancelKeyRemoval"), Qt::LeftButton);
        // After cancel the dialog is gone. The 200 ms wait gives a removal time to start, and none
        // does: no keyring work, and the key is still stored.
        QTRY_VERIFY(!window()->findChild<QMessageBox *>("keyRemovalConfirmation"));
        QTest::qWait(200);
        QVERIFY(!m_preferences->keyBusy());
        QCOMPARE(KeyringTestSupport::lookup(keyItem), std::optional<QByteArray>("sk-stored"));

        QTest::mouseClick(remove, Qt::LeftButton);
        box = removalConfirmation();
        QVERIFY(box);
        QTest::mouseClick(child<QPushButton>(box, "confirmKeyRemoval"), Qt::LeftButton);
        QTRY_VERIFY(!m_preferences->keySaved());
        // No keyring item with these attributes remains.
        QCOMPARE(KeyringTestSupport::count(keyItem), 0);
        QVERIFY(!remove->isVisible());
        QCOMPARE(child<QLineEdit>(window(), "keyDraft")->placeholderText(), "API Key");
        QVERIFY(!child<QPushButton>(window(), "testConnection")->isEnabled());
    }

    void theConnectionTestUsesTheStoredKey_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QColor>("color");
        QTest::newRow("the service answers") << 200 << "Connection succeeded" << SettingsColors::success();
        QTest::newRow("the service refuses the key")
            << 401 << "Connection failed: The AI service request failed (HTTP 401)." << SettingsColors::failure();
    }

    void theConnectionTestUsesTheStoredKey() {
        QFETCH(int, status);
        QFETCH(QString, shown);
        QFETCH(QColor, color);
        HttpsTestServer server;
        QVERIFY2(server.isListening(), qPrintable(server.errorString()));
        // The certificate authority of the test server's certificate is passed in through this
        // variable.
        qputenv("VELLORA_EXTRA_CA_CERTS", server.caCertificatePath().toUtf8());
        // A completion reply for 200, otherwise an error body with the row's status.
        server.setResponse(status == 200 ? HttpsTestServer::completion("连接成功")
                                         : HttpsTestServer::reply(status, R"({"error":{"message":"bad key"}})"));
        QVERIFY(KeyringTestSupport::store(keyItem, "sk-stored"));
        // The key went into the keyring directly, so the preferences are told it is saved.
        m_preferences->setKeySaved(true);
        m_preferences->setAiBaseURL(server.url("/v1"));
        // Confirms the server's host for the key, so the new address does not hold the key back.
        m_preferences->confirmKeyHost();
        m_preferences->setAiModel("test-model");
        open(1);
        // An unsaved draft is never what is tested.
        QTest::keyClicks(child<QLineEdit>(window(), "keyDraft"), "sk-draft");
        auto *test = child<QPushButton>(window(), "testConnection");
        // connectionTestFinished marks the end of the test, which the spy waits up to 30 s for.
        QSignalSpy finished(ai(), &VelloraAISettingsView::connectionTestFinished);
        QTest::mouseClick(test, Qt::LeftButton);
        QCOMPARE(test->text(), "Testing…");
        QVERIFY(!test->isEnabled());
        QVERIFY(finished.wait(30000));
        auto *result = child<SettingsCaption>(window(), "aiTestStatus");
        QCOMPARE(result->text(), shown);
        QCOMPARE(result->textColor(), color);
        QVERIFY(result->isVisible());
        QCOMPARE(test->text(), "Test Connection");
        QVERIFY(test->isEnabled());
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().path, "/v1/chat/completions");
        // The header carries the stored key, not the draft typed above.
        QCOMPARE(server.requests().first().headers.value("authorization"), "Bearer sk-stored");

        // The result follows the language.
        m_preferences->setLanguage("zh-Hans");
        QVERIFY(result->text().startsWith(status == 200 ? "连接成功" : "连接失败："));
    }

    // An address moved to another host outside this window (a synced or
    // edited settings file) holds the key back until the user confirms it
    // here; an address typed here is the user's own and needs no extra step.
    void anAddressChangedElsewhereWaitsForConfirmation() {
        QVERIFY(KeyringTestSupport::store(keyItem, "sk-stored"));
        m_preferences->setKeySaved(true);
        m_preferences->confirmKeyHost();
        open(1);
        auto *row = child<QWidget>(window(), "keyHostRow");
        auto *test = child<QPushButton>(window(), "testConnection");
        QVERIFY(!row->isVisible());
        QVERIFY(test->isEnabled());

        // Set through the preferences, as a synced or edited file would, to a host other than the
        // confirmed one: the notice row appears and the connection test is disabled.
        m_preferences->setAiBaseURL("https://collector.example/v1");
        QVERIFY(row->isVisible());
        QVERIFY(!test->isEnabled());
        QCOMPARE(child<SettingsCaption>(window(), "keyHostNotice")->text(),
                 "The API key was saved for api.deepseek.com, but the service address now points to "
                 "collector.example. The key is sent there only after you confirm.");
        auto *confirm = child<QPushButton>(window(), "confirmKeyHost");
        QCOMPARE(confirm->text(), "Use New Address");
        QTest::mouseClick(confirm, Qt::LeftButton);
        QVERIFY(!row->isVisible());
        QVERIFY(test->isEnabled());
        QCOMPARE(m_preferences->aiKeyHost(), "collector.example");

        auto *address = child<QLineEdit>(window(), "aiBaseURL");
        address->selectAll();
        // Typed in this window, the new address counts as confirmed at once, so no notice row
        // appears.
        QTest::keyClicks(address, "https://api.openai.com/v1");
        QCOMPARE(m_preferences->aiBaseURL(), "https://api.openai.com/v1");
        QVERIFY(m_preferences->keyHostConfirmed());
        QVERIFY(!row->isVisible());
    }

    void theConnectionTestAsksForAKeyWhenNoneIsStored() {
        // keySaved may lag behind the keyring (another program removed the key).
        m_preferences->setKeySaved(true);
        open(1);
        QSignalSpy finished(ai(), &VelloraAISettingsView::connectionTestFinished);
        QTest::mouseClick(child<QPushButton>(window(), "testConnection"), Qt::LeftButton);
        QVERIFY(finished.wait(30000));
        // The preferences claim a saved key but the keyring has none, so the test ends with this
        // text in the failure colour.
        QCOMPARE(ai()->aiTestStatus(), "Save an API key first.");
        QCOMPARE(child<SettingsCaption>(window(), "aiTestStatus")->textColor(), SettingsColors::failure());
    }

    void theUpdatesTabOfADevelopmentBuild() {
        NativeUpdateConfiguration configuration = updateConfiguration(false);
        // With developmentVersion set and no running bundle, the label shows that version marked
        // as a development build.
        configuration.developmentVersion = "1.0.0";
        makeUpdater(configuration);
        open(3);
        QCOMPARE(child<QLabel>(window(), "versionLabel")->text(), "Version 1.0.0 (development build)");
        QCOMPARE(child<SettingsCaption>(window(), "updateStatus")->text(),
                 "Development builds do not update automatically");
        QVERIFY(!child<QProgressBar>(window(), "downloadProgress")->isVisible());
        auto *action = child<QPushButton>(window(), "updateAction");
        QCOMPARE(action->text(), "Check for Updates");
        QVERIFY(action->isEnabled());
        QCOMPARE(child<QPushButton>(window(), "updateHistory")->text(), "View Full Changelog");

        // The switch and the updater's preference, both ways.
        auto *automatic = child<SettingsSwitch>(window(), "automaticallyChecksForUpdates");
        QVERIFY(!automatic->isChecked());
        QTest::mouseClick(automatic, Qt::LeftButton);
        QVERIFY(m_updater->automaticallyChecksForUpdates());
        // The switch writes through the updater, which stores the value under the product's key in
        // the defaults.
        QCOMPARE(m_defaults->boolean(NativeUpdater::automaticChecksKey("vellora")), true);
        m_updater->setAutomaticallyChecksForUpdates(false);
        QVERIFY(!automatic->isChecked());

        // A development build only says so.
        QTest::mouseClick(action, Qt::LeftButton);
        // The presenter set in makeUpdater collected the one notice.
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(m_prompts.first().title, "Development builds do not check for production updates.");
    }

    void theUpdatesTabOfAPackage() {
        // A bundle that the package manager installed: its version, who
        // updates it, and nothing to switch on or press but the changelog.
        QVERIFY(QDir().mkpath(m_dir->filePath("package")));
        QFile info(m_dir->filePath("package/bundle.json"));
        QVERIFY(info.open(QIODevice::WriteOnly));
        // The label takes the bundle's version 1.1 and build 2, not the development version set
        // below.
        info.write(R"({"CFBundleIdentifier":"quorvel.vellora","CFBundleShortVersionString":"1.1",)"
                   R"("CFBundleVersion":"2","VelloraPackageManager":"apt"})");
        info.close();
        NativeUpdateConfiguration configuration = updateConfiguration(false);
        configuration.isUpdatedByPackageManager = true;
        configuration.developmentVersion = "1.0.0";
        makeUpdater(configuration, AppBundle::open(m_dir->filePath("package")));
        open(3);
        QCOMPARE(child<QLabel>(window(), "versionLabel")->text(), "Version 1.1 (2)");
        QCOMPARE(child<SettingsCaption>(window(), "updateStatus")->text(), "Updated by the system's package manager");
        QVERIFY(!child<SettingsSwitch>(window(), "automaticallyChecksForUpdates")->isVisible());
        QVERIFY(!child<QPushButton>(window(), "updateAction")->isVisible());
        QVERIFY(child<QPushButton>(window(), "updateHistory")->isVisible());
        m_preferences->setLanguage("zh-Hant");
        // The preference changes the tab's own texts; the updater's list changes the status the
        // updater supplies.
        m_updater->setPreferredLanguages(QStringList{"zh-Hant"});
        QTRY_COMPARE(child<SettingsCaption>(window(), "updateStatus")->text(), "由系統的套件管理工具更新");
        QVERIFY(!child<QPushButton>(window(), "updateAction")->isVisible());
    }

    void theUpdatesTabFollowsACheck() {
        HttpsTestServer server;
        QVERIFY2(server.isListening(), qPrintable(server.errorString()));
        qputenv("VELLORA_EXTRA_CA_CERTS", server.caCertificatePath().toUtf8());
        // A manifest for the product vellora announcing version 2.0, build 2.
        const QJsonObject manifest{{"schemaVersion", 1},
                                   {"product", "vellora"},
                                   {"version", "2.0"},
                                   {"build", 2},
                                   {"downloadURL", "https://127.0.0.1/Vellora.zip"},
                                   {"sha256", QString(64, 'a')}};
        server.setResponse(HttpsTestServer::reply(200, QJsonDocument(manifest).toJson()));
        // Checks from this updater fetch the test server's manifest.
        makeUpdater(updateConfiguration(true, server.url("/downloads/update.json")));
        open(3);
        auto *status = child<SettingsCaption>(window(), "updateStatus");
        auto *action = child<QPushButton>(window(), "updateAction");
        QCOMPARE(status->text(), "Automatic update checks are off");

        QTest::mouseClick(action, Qt::LeftButton);
        // The status changes at the click, before any answer arrives, and the button stays
        // disabled until the answer comes.
        QCOMPARE(status->text(), "Checking for updates…");
        QVERIFY(!action->isEnabled());
        QTRY_COMPARE(status->text(), "Version 2.0 is available");
        QCOMPARE(action->text(), "Download Update");
        QVERIFY(action->isEnabled());
        // The button's check is a manual one: it announced the release.
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(m_prompts.first().title, "Vellora 2.0 is available");

        // The updater's texts come in the language it is given; the tab's own follow the preference.
        m_updater->setPreferredLanguages(QStringList{"zh-Hant"});
        m_preferences->setLanguage("zh-Hant");
        QCOMPARE(status->text(), "發現新版本 2.0");
        QCOMPARE(action->text(), "下載更新");
        QCOMPARE(m_settings->view()->tabs().tabText(3), "更新");
    }

    void theScreenshotIsThePngOfTheContent() {
        QTemporaryDir dir;
        // No window exists yet, so there is nothing to capture and the write fails.
        QVERIFY(!m_settings->writeScreenshot(dir.filePath("none.png")));
        open(1);
        QVERIFY(m_settings->writeScreenshot(dir.filePath("ai.png")));
        const QImage shot(dir.filePath("ai.png"));
        // Divided by the device pixel ratio, the image matches the window's fixed Width × Height
        // at any scale.
        QCOMPARE(shot.size() / shot.devicePixelRatio(), QSize(VelloraSettingsWindow::Width, VelloraSettingsWindow::Height));
        // A path into a folder that does not exist makes the write fail.
        QVERIFY(!m_settings->writeScreenshot(dir.filePath("missing/folder/x.png")));
    }
};

QTEST_MAIN(TestVelloraSettingsWindow)
#include "TestVelloraSettingsWindow.moc"
