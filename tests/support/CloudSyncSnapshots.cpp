// vellora-cloud-snapshots OUTPUT_DIR: photographs the settings window's General
// tab in every state of cloud sync (off, on and in step, a conflict, a file too
// large, no cloud folder, the choice dialog), in every interface language, into
// OUTPUT_DIR/cloud-sync-<state>-<language>.png. The states are reached the way
// a user reaches them, with real files in a temporary cloud folder. Runs on an
// X display (the dialog is photographed from the screen). Not a test: it checks
// nothing but that each state showed.
#include "AppColorScheme.h"
#include "LibsecretSecretStore.h"
#include "NativeAppAppearance.h"
#include "NativeUpdater.h"
#include "UpdateConfiguration.h"
#include "UserDefaults.h"
#include "VelloraCloudSettings.h"
#include "VelloraIcon.h"
#include "VelloraPreferences.h"
#include "VelloraSettingsWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Creates the parent folders first, so a file can be written inside a cloud folder that does not
// exist yet. Any existing file is truncated. Returns true only when the file opened and every byte
// was written.
bool put(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The application's objects over a throw-away settings file and cloud folder.
struct Scene {
    // Holds the settings file, the cloud folder and the backup folder, and is removed with the
    // Scene. It must stay declared before defaults, because members are built in declaration order
    // and defaults takes its path from dir.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("Vellora.conf")};
    LibsecretSecretStore store;
    QNetworkAccessManager network;
    // These are built in the constructor rather than here, because each one takes references to
    // objects built before it.
    std::unique_ptr<VelloraPreferences> preferences;
    std::unique_ptr<NativeAppAppearance> appearance;
    std::unique_ptr<VelloraCloudSettings> cloud;
    std::unique_ptr<NativeUpdater> updater;
    std::unique_ptr<VelloraSettingsWindow> window;
    // Whether the settings window reached the screen. main skips the state and counts a failure
    // when this is false.
    bool exposed = false;

    // The file that the states write, replace or delete to change what the sync controller finds
    // in the cloud folder.
    QString cloudFile() const { return dir.filePath("cloud/Vellora/config.json"); }

    Scene(const QString &language, bool cloudFolder) {
        // Written before the preferences are built from defaults, so every object below starts in
        // the chosen language.
        defaults.setString("language", language);
        preferences = std::make_unique<VelloraPreferences>(defaults, store, false, QStringList());
        appearance = std::make_unique<NativeAppAppearance>(NativeAccentPalette::Violet, "vellora.accentPalette",
                                                           defaults, VelloraIcon::image);
        // When cloudFolder is false, the only candidate path does not exist, which is how the
        // no-folder state is reached.
        if (cloudFolder)
            QDir().mkpath(dir.filePath("cloud"));
        VelloraCloudSettings::Locations locations;
        locations.cloudDriveCandidates = {dir.filePath("cloud")};
        locations.backupFolder = dir.filePath("backups");
        cloud = std::make_unique<VelloraCloudSettings>(*preferences, *appearance, defaults, locations);
        VelloraCloudSettings *controller = cloud.get();
        // Every configuration change made through the preferences now runs the cloud save. The
        // in-step and merged states rely on this.
        preferences->setOnConfigurationChange([controller] { controller->save(); });
        updater = std::make_unique<NativeUpdater>(UpdateConfiguration::vellora(), defaults, network);
        window = std::make_unique<VelloraSettingsWindow>(*preferences, *appearance, *cloud, *updater, store, network);
        window->show(VelloraSettingsWindow::General);
        exposed = QTest::qWaitForWindowExposed(window->window());
    }

    // The window was given the cloud controller, so the window goes first. The remaining members
    // are then destroyed in reverse declaration order.
    ~Scene() {
        window.reset();
        cloud.reset();
    }

    // As the user does: a click on the switch.
    bool switchOn() {
        // The switch is found by its object name; without it the state cannot be reached.
        auto *toggle = window->window()->findChild<QAbstractButton *>(QStringLiteral("cloudSync"));
        if (!toggle)
            return false;
        toggle->click();
        // Waits up to 5 s. The choice state ends with the dialog open, which the second condition
        // accepts whether or not switching has finished.
        return QTest::qWaitFor([&] { return !cloud->switching() || cloud->choiceDialog(); }, 5000);
    }

    // Matches a prefix, so any detail appended after the expected status text does not matter.
    bool waitForStatus(const QString &prefix) {
        return QTest::qWaitFor([&] { return cloud->status().startsWith(prefix); }, 5000);
    }
};

} // namespace

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vellora-cloud-snapshots OUTPUT_DIR\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(output.path());
    // One light colour scheme for every photograph, so the shots differ only by state and
    // language.
    AppColorScheme scheme;
    scheme.apply(VelloraPreferences::ColorScheme::Light);

    // Each state: how to reach it, and the status it must show.
    struct State {
        const char *name;
        bool cloudFolder;
        // Drives the scene into the state and returns true once the expected status or dialog
        // showed.
        std::function<bool(Scene &)> reach;
    };
    const State states[] = {
        {"off", true,
         [](Scene &scene) {
             // Nothing to do: a fresh scene must already show the local-only status.
             return scene.cloud->status() == "仅保存在本机";
         }},
        {"in-step", true,
         [](Scene &scene) {
             if (!scene.switchOn())
                 return false;
             // A settings change after the switch goes through the save callback, which moves the
             // status to in-step.
             scene.preferences->setColorMode("light");
             return scene.waitForStatus("已同步到 iCloud");
         }},
        {"conflict", true,
         [](Scene &scene) {
             if (!scene.switchOn())
                 return false;
             // A second file beside config.json, named as a sync-conflict copy of it.
             put(scene.dir.filePath("cloud/Vellora/config.sync-conflict-20240101-101010-ABCDEFG.json"), "{}");
             return scene.waitForStatus("iCloud 配置暂不可用：iCloud 配置存在冲突版本");
         }},
        {"too-large", true,
         [](Scene &scene) {
             if (!scene.switchOn())
                 return false;
             // 5,000,001 bytes, one byte over 5,000,000, so the file is just past the limit the
             // expected status names.
             put(scene.cloudFile(), QByteArray(5'000'001, ' '));
             return scene.waitForStatus("iCloud 配置暂不可用：配置文件超过 5 MB。");
         }},
        {"merged", true,
         [](Scene &scene) {
             // Waiting for the enabled status first lets the controller finish its own first write
             // before the file is swapped.
             if (!scene.switchOn() || !scene.waitForStatus("已启用 iCloud 同步"))
                 return false;
             // The same setting changed on both sides; the other machine's change is older.
             VelloraCloudSettings::Configuration other = scene.cloud->current();
             other.aiModel = "from another computer";
             put(scene.dir.filePath("incoming"), other.encoded().value());
             QFile incoming(scene.dir.filePath("incoming"));
             incoming.open(QIODevice::ReadWrite);
             // Backdates the other machine's file by 60 s, so the local change made next is the
             // newer one for the same setting.
             incoming.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
             incoming.close();
             scene.preferences->setAiModel("from this computer");
             // QFile::rename does not replace an existing target, so the old file is removed
             // first. Writing to "incoming" and then renaming means the controller never sees a
             // half-written file.
             QFile::remove(scene.cloudFile());
             QFile::rename(scene.dir.filePath("incoming"), scene.cloudFile());
             return scene.waitForStatus("已与其它设备的更改合并");
         }},
        {"missing-file", true,
         [](Scene &scene) {
             if (!scene.switchOn() || !scene.waitForStatus("已启用 iCloud 同步"))
                 return false;
             // Deleted after sync is on, so the controller loses a file it had been using.
             QFile::remove(scene.cloudFile());
             return scene.waitForStatus("云盘中没有配置文件");
         }},
        {"ignored-values", true,
         [](Scene &scene) {
             if (!scene.switchOn() || !scene.waitForStatus("已启用 iCloud 同步"))
                 return false;
             VelloraCloudSettings::Configuration other = scene.cloud->current();
             // Values the controller cannot use. Every other field stays valid, so the result is
             // the ignored-values status rather than an error.
             other.colorMode = "neon";
             other.language = "xx";
             put(scene.cloudFile(), other.encoded().value());
             return scene.waitForStatus("已从 iCloud 同步；忽略了无法使用的值");
         }},
        {"no-folder", false,
         [](Scene &scene) {
             return scene.switchOn() && scene.waitForStatus("未找到 iCloud Drive");
         }},
        {"choice", true,
         [](Scene &scene) {
             VelloraCloudSettings::Configuration other = scene.cloud->current();
             other.aiModel = "from another computer";
             // The differing file exists before the switch is clicked, so turning sync on meets
             // two different configurations and the choice dialog opens.
             put(scene.cloudFile(), other.encoded().value());
             return scene.switchOn() && scene.cloud->choiceDialog() &&
                    QTest::qWaitForWindowExposed(scene.cloud->choiceDialog());
         }},
    };

    int failures = 0;
    // A fresh Scene for each of the 3 languages × 9 states gives 27 photographs. No state carries
    // over into the next.
    for (const char *language : {"en", "zh-Hans", "zh-Hant"}) {
        for (const State &state : states) {
            Scene scene(QString::fromLatin1(language), state.cloudFolder);
            const QString path = output.filePath(
                QStringLiteral("cloud-sync-%1-%2.png").arg(QLatin1String(state.name), QLatin1String(language)));
            // The failure is reported with the status that was showing, and the loop moves on to
            // the next state.
            if (!scene.exposed || !state.reach(scene)) {
                std::fprintf(stderr, "%s: the state did not show (status %s)\n", qPrintable(path),
                             qPrintable(scene.cloud->status()));
                ++failures;
                continue;
            }
            // Gives the window time to repaint after the last change before it is captured.
            QTest::qWait(300);
            bool saved = false;
            if (QMessageBox *dialog = scene.cloud->choiceDialog()) {
                // The dialog over its window, as on screen.
                const QRect area = scene.window->window()->frameGeometry().united(dialog->frameGeometry());
                // The dialog is a separate top-level window, so the screen area covering both
                // windows is grabbed instead of asking one window for its image.
                QImage shot = QGuiApplication::primaryScreen()
                                  ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                  .toImage();
                // The display has no window manager: the dialog's edge is drawn
                // where its frame would be.
                QPainter painter(&shot);
                painter.setPen(QColor(0, 0, 0, 90));
                // Moves the dialog frame into the shot's coordinates. The -1 keeps the one-pixel
                // outline inside it: a dialog at (500,300) of 400×200 with the area starting at
                // (100,100) gives a rectangle at (400,200) of 399×199.
                painter.drawRect(dialog->frameGeometry().translated(-area.topLeft()).adjusted(0, 0, -1, -1));
                painter.end();
                saved = shot.save(path, "PNG");
                // Closes the dialog before the scene is destroyed.
                dialog->reject();
            } else {
                saved = scene.window->writeScreenshot(path);
            }
            // The path is printed even when saving failed; the failure is only counted.
            std::printf("%s\n", qPrintable(path));
            if (!saved)
                ++failures;
        }
    }
    // Exits with 1 when any state did not show or any image failed to save; 2 is kept for wrong
    // usage.
    return failures == 0 ? 0 : 1;
}
