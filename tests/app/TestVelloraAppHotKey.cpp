// The application's global hot key on the session's X server: real grabs, real
// key presses (xdotool), and a real second X client holding combinations.
#include "LibsecretSecretStore.h"
#include "TesseractTextEngine.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "VelloraApp.h"
#include "VelloraPreferences.h"
#include "X11GlobalHotKeys.h"
#include "XKeyGrabber.h"
#include "XSupport.h"

#include <QAction>
#include <QDir>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

namespace {

const CapturedShortcut Default = CapturedShortcut::defaultShortcut();
// Alt+Super+R and Ctrl+Alt+T, in the stored vocabulary.
const CapturedShortcut OptionCommandR{15, CapturedShortcut::Option | CapturedShortcut::Command, QStringLiteral("R")};
const CapturedShortcut ControlOptionT{17, CapturedShortcut::Control | CapturedShortcut::Option, QStringLiteral("T")};

} // namespace

class TestVelloraAppHotKey final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TesseractTextEngine m_engine;
    LibsecretSecretStore m_store;
    QNetworkAccessManager m_network;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<X11GlobalHotKeys> m_hotKeys;
    std::unique_ptr<VelloraApp> m_app;

    // Presses a combination and says whether it started a capture.
    bool pressStartsCapture(const QString &keys)
    {
        if (!XSupport::xdotool({QStringLiteral("key"), keys}))
            return false;
        const bool started = QTest::qWaitFor([this] { return m_app->captureInProgress(); }, 5000);
        if (started) {
            XSupport::waitForWindow(QStringLiteral("vellora-screencapture"));
            XSupport::xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            if (!QTest::qWaitFor([this] { return !m_app->captureInProgress(); }, 20000))
                return false;
        }
        return started;
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_defaults = std::make_unique<UserDefaults>(
            m_dir.filePath(QStringLiteral("%1 %2.conf").arg(QTest::currentTestFunction(), QTest::currentDataTag())));
        m_defaults->setString(QStringLiteral("language"), QStringLiteral("zh-Hans"));
        m_hotKeys = std::make_unique<X11GlobalHotKeys>();
        const QString selector = QDir(TestSupport::binaryDir()).filePath(QStringLiteral("bin/vellora-screencapture"));
        m_app = std::make_unique<VelloraApp>(
            VelloraApp::Services{m_engine, m_store, *m_defaults, m_network, m_hotKeys.get(), selector, {}});
        // As the launch wires it: every shortcut assignment re-registers.
        m_app->preferences().setOnShortcutChange([this] { m_app->installHotKey(); });
    }

    void cleanup()
    {
        m_app->releaseHotKey();
        m_app.reset();
        m_hotKeys.reset();
    }

    void defaultShortcutStartsACapture()
    {
        QCOMPARE(m_app->preferences().shortcut(), Default);
        m_app->installHotKey();
        QCOMPARE(m_app->activeShortcut(), std::optional<CapturedShortcut>(Default));
        QCOMPARE(m_app->preferences().shortcutError(), QString());
        QVERIFY(m_app->shortcutAction()->text().startsWith(QStringLiteral("快捷键：")));
        QVERIFY(pressStartsCapture(QStringLiteral("ctrl+shift+super+2")));
        // With Num Lock on the combination still works.
        QVERIFY(XSupport::xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
        QVERIFY(pressStartsCapture(QStringLiteral("ctrl+shift+super+2")));
        QVERIFY(XSupport::xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
        QVERIFY(!pressStartsCapture(QStringLiteral("ctrl+shift+2")));
    }

    void sameShortcutAgainChangesNothing()
    {
        m_app->installHotKey();
        m_app->shortcutAction()->setText(QStringLiteral("marker"));
        m_app->preferences().setShortcut(Default);
        QCOMPARE(m_app->shortcutAction()->text(), QStringLiteral("marker"));

        // A new label alone is a change: the line is rebuilt.
        CapturedShortcut relabelled = Default;
        relabelled.label = QStringLiteral("@");
        m_app->preferences().setShortcut(relabelled);
        QVERIFY(m_app->shortcutAction()->text() != QStringLiteral("marker"));
        QCOMPARE(m_app->activeShortcut(), std::optional<CapturedShortcut>(relabelled));
        QVERIFY(pressStartsCapture(QStringLiteral("ctrl+shift+super+2")));
    }

    // A refused combination, set directly or recorded while the hot key stepped
    // aside for the recorder: the previous one keeps working, is written back,
    // and is what the status menu names.
    void takenCombinationKeepsThePreviousOne_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::newRow("set directly") << false;
        QTest::newRow("recorded") << true;
    }

    void takenCombinationKeepsThePreviousOne()
    {
        QFETCH(bool, recorded);
        XKeyGrabber other;
        QVERIFY(other.connected());
        QVERIFY(other.grab(OptionCommandR.keyCode, OptionCommandR.modifiers));
        m_app->installHotKey();
        const QString defaultLine = QStringLiteral("快捷键：") + Default.displayTitle();
        QCOMPARE(m_app->shortcutAction()->text(), defaultLine);

        if (recorded)
            m_app->suspendHotKey();
        m_app->preferences().setShortcut(OptionCommandR);
        if (recorded) {
            // Meanwhile the combination in force is still the default.
            QCOMPARE(m_app->shortcutAction()->text(), defaultLine);
            m_app->resumeHotKey();
        }
        QCOMPARE(m_app->preferences().shortcutError(), QStringLiteral("快捷键已被占用，请重新录制。"));
        QCOMPARE(m_app->preferences().shortcut(), Default);
        QCOMPARE(m_app->activeShortcut(), std::optional<CapturedShortcut>(Default));
        QCOMPARE(m_app->shortcutAction()->text(), defaultLine);
        QVERIFY(pressStartsCapture(QStringLiteral("ctrl+shift+super+2")));

        // A free one is taken, clears the message and shows in the menu.
        m_app->preferences().setShortcut(ControlOptionT);
        QCOMPARE(m_app->preferences().shortcutError(), QString());
        QCOMPARE(m_app->activeShortcut(), std::optional<CapturedShortcut>(ControlOptionT));
        QCOMPARE(m_app->shortcutAction()->text(), QStringLiteral("快捷键：") + ControlOptionT.displayTitle());
        QVERIFY(pressStartsCapture(QStringLiteral("ctrl+alt+t")));
        QVERIFY(!pressStartsCapture(QStringLiteral("ctrl+shift+super+2")));
        other.ungrab(OptionCommandR.keyCode, OptionCommandR.modifiers);
    }

    // A key code that names no key is refused as such, not as a taken combination.
    void aKeyCodeWithoutAKey()
    {
        m_app->installHotKey();
        m_app->preferences().setShortcut(
            CapturedShortcut{4294967295u, CapturedShortcut::Control | CapturedShortcut::Shift, QStringLiteral("?")});
        QCOMPARE(m_app->preferences().shortcutError(),
                 QStringLiteral("这个快捷键在本机键盘上没有对应的键，请重新录制。"));
        QCOMPARE(m_app->preferences().shortcut(), Default);
        QCOMPARE(m_app->activeShortcut(), std::optional<CapturedShortcut>(Default));
    }

    void takenAtLaunchLeavesTheMenu()
    {
        XKeyGrabber other;
        QVERIFY(other.grab(Default.keyCode, Default.modifiers));
        m_app->installHotKey();
        QCOMPARE(m_app->activeShortcut(), std::nullopt);
        QCOMPARE(m_app->preferences().shortcutError(), QStringLiteral("快捷键已被占用，请重新录制。"));
        // Nothing works yet: the menu names the preference, which the settings offer to record again.
        QCOMPARE(m_app->shortcutAction()->text(), QStringLiteral("快捷键：Ctrl+Shift+Super+2"));
        QCOMPARE(m_app->toolTip(), QStringLiteral("Vellora 快捷键注册失败，可从菜单启动"));
        // The next status update replaces the tooltip.
        m_app->showStatus(QStringLiteral("就绪"));
        QCOMPARE(m_app->toolTip(), QStringLiteral("就绪"));
        other.ungrab(Default.keyCode, Default.modifiers);
    }

    void releaseLeavesNothingGrabbed()
    {
        m_app->installHotKey();
        XKeyGrabber other;
        QVERIFY(!other.grab(Default.keyCode, Default.modifiers));
        m_app->releaseHotKey();
        QVERIFY(other.grab(Default.keyCode, Default.modifiers));
        other.ungrab(Default.keyCode, Default.modifiers);
    }
};

QTEST_MAIN(TestVelloraAppHotKey)
#include "TestVelloraAppHotKey.moc"
