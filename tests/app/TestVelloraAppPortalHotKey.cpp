// The application's hot key through the real desktop portal (xdg-desktop-portal)
// with a desktop backend the test drives: what the menu, the settings' route and
// the shortcut error say after each answer the desktop may give.
#include "LibsecretSecretStore.h"
#include "PortalGlobalHotKeys.h"
#include "PortalShortcutsBackend.h"
#include "TesseractTextEngine.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "VelloraApp.h"
#include "VelloraPreferences.h"
#include "WaylandSession.h"

#include <QAction>
#include <QDBusConnection>
#include <QDir>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

// Registered so the data columns and QFETCH can carry these two types.
Q_DECLARE_METATYPE(PortalShortcutsBackend::Answer)
Q_DECLARE_METATYPE(HotKeyRoute)

class TestVelloraAppPortalHotKey final : public QObject {
    Q_OBJECT

private:
    // The bus connection is opened under this name in init and closed by the same name in cleanup,
    // so each data row connects afresh instead of reusing the previous row's connection.
    static constexpr char ConnectionName[] = "app-portal-hot-key";
    // Holds one defaults file per data row; m_portals holds the portal file that initTestCase
    // writes.
    QTemporaryDir m_dir;
    QTemporaryDir m_portals;
    TesseractTextEngine m_engine;
    LibsecretSecretStore m_store;
    QNetworkAccessManager m_network;
    std::unique_ptr<WaylandSession> m_session;
    std::unique_ptr<PortalShortcutsBackend> m_backend;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<PortalGlobalHotKeys> m_hotKeys;
    std::unique_ptr<VelloraApp> m_app;

private slots:
    // Runs once: the portal file names the "vellora-test" backend, and the session started over
    // that portal directory supplies the bus address that every init connects to.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_portals.isValid());
        QVERIFY(PortalShortcutsBackend::writePortalFile(m_portals.path(), QStringLiteral("vellora-test")));
        m_session = std::make_unique<WaylandSession>();
        m_session->setPortals(m_portals.path(), QStringLiteral("vellora-test"));
        QVERIFY2(m_session->start({}), qPrintable(m_session->error()));
    }

    void cleanupTestCase() { m_session.reset(); }

    void init()
    {
        // Each row gets a new backend, connection, hot keys and app, so one row's answer cannot
        // leak into the next.
        m_backend = std::make_unique<PortalShortcutsBackend>();
        QVERIFY(m_backend->start(m_session->busAddress()));
        const QDBusConnection bus =
            QDBusConnection::connectToBus(m_session->busAddress(), QLatin1String(ConnectionName));
        QVERIFY(bus.isConnected());
        m_hotKeys = std::make_unique<PortalGlobalHotKeys>(bus);
        // The file name joins function and data tag, for example
        // "theMenuAndRouteFollowTheDesktopsAnswer taken.conf", so each row starts from empty
        // defaults.
        m_defaults = std::make_unique<UserDefaults>(
            m_dir.filePath(QStringLiteral("%1 %2.conf").arg(QTest::currentTestFunction(), QTest::currentDataTag())));
        // The expected menu lines and errors in the data are Simplified Chinese, so the interface
        // language must be zh-Hans.
        m_defaults->setString(QStringLiteral("language"), QStringLiteral("zh-Hans"));
        const QString selector = QDir(TestSupport::binaryDir()).filePath(QStringLiteral("bin/vellora-screencapture"));
        m_app = std::make_unique<VelloraApp>(
            VelloraApp::Services{m_engine, m_store, *m_defaults, m_network, m_hotKeys.get(), selector, {}});
        // Every row starts on the portal route, so a move to PortalFailed can only come from the
        // desktop's answer.
        m_app->setHotKeyRoute(HotKeyRoute::DesktopPortal);
        // Re-installs the hot key when the recorded shortcut changes.
        m_app->preferences().setOnShortcutChange([this] { m_app->installHotKey(); });
    }

    void cleanup()
    {
        // The hot key is released while the app, the hot keys and the bus still exist; the app
        // goes before m_hotKeys because it holds the raw pointer passed in Services, and the named
        // connection is closed only after nothing uses it.
        m_app->releaseHotKey();
        m_app.reset();
        m_hotKeys.reset();
        QDBusConnection::disconnectFromBus(QLatin1String(ConnectionName));
        m_backend.reset();
    }

    // Only a desktop that holds the combination for something else says it is
    // taken; every other failure of the portal leaves the capture commands to
    // the desktop's own keyboard settings, and nothing claims a combination.
    void theMenuAndRouteFollowTheDesktopsAnswer_data()
    {
        using Answer = PortalShortcutsBackend::Answer;
        // True for the "KDE:" rows, where the backend binds while the session is created, so the
        // test then expects no separate bind call.
        QTest::addColumn<bool>("atCreation");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<HotKeyRoute>("route");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("error");
        const QString bound = QStringLiteral("快捷键：Ctrl+Shift+Super+2");
        const QString commands = QStringLiteral("快捷键：在系统键盘设置中绑定");
        const QString taken = QStringLiteral("快捷键已被占用，请重新录制。");
        QTest::addRow("bound") << false << Answer::Bind << HotKeyRoute::DesktopPortal << bound << "";
        QTest::addRow("KDE: bound with the session") << true << Answer::Bind << HotKeyRoute::DesktopPortal << bound
                                                     << "";
        // A taken combination keeps the portal route and the bound line; only the error text
        // changes.
        QTest::addRow("taken") << false << Answer::Taken << HotKeyRoute::DesktopPortal << bound << taken;
        QTest::addRow("KDE: taken") << true << Answer::Taken << HotKeyRoute::DesktopPortal << bound << taken;
        // Cancelling, refusing or an empty answer all fall back to the keyboard-settings line with
        // no error.
        QTest::addRow("dialog cancelled") << false << Answer::UserCancelled << HotKeyRoute::PortalFailed << commands
                                          << "";
        QTest::addRow("the desktop failed") << false << Answer::Refused << HotKeyRoute::PortalFailed << commands << "";
        QTest::addRow("an empty answer") << false << Answer::Empty << HotKeyRoute::PortalFailed << commands << "";
        QTest::addRow("KDE: no session") << true << Answer::Refused << HotKeyRoute::PortalFailed << commands << "";
    }

    void theMenuAndRouteFollowTheDesktopsAnswer()
    {
        QFETCH(bool, atCreation);
        QFETCH(PortalShortcutsBackend::Answer, answer);
        QFETCH(HotKeyRoute, route);
        QFETCH(QString, line);
        QFETCH(QString, error);
        // Both are set before installHotKey so that the first create request already gets this
        // row's answer.
        m_backend->setBindsAtCreation(atCreation);
        m_backend->setNextAnswer(answer);
        m_app->installHotKey();
        // Exactly one session must be created, even when the answer is a failure.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->createdWith().size(), 1, 30000);
        // The answer has come once the shortcut is bound, refused, or given up.
        QTRY_VERIFY_WITH_TIMEOUT(!m_backend->binds().isEmpty() || !m_app->preferences().shortcutError().isEmpty()
                                     || m_app->hotKeyRoute() != HotKeyRoute::DesktopPortal,
                                 30000);
        // Gives any later change to route, text or error time to land, so the comparisons see the
        // settled state rather than the first sign of an answer.
        QTest::qWait(300);
        QCOMPARE(m_app->hotKeyRoute(), route);
        QCOMPARE(m_app->shortcutAction()->text(), line);
        QCOMPARE(m_app->preferences().shortcutError(), error);
        if (route == HotKeyRoute::PortalFailed)
            QCOMPARE(m_app->activeShortcut(), std::nullopt);
        // KDE is never asked to bind again: it would open System Settings.
        if (atCreation)
            QCOMPARE(m_backend->bindCalls(), 0);
    }
};

QTEST_MAIN(TestVelloraAppPortalHotKey)
#include "TestVelloraAppPortalHotKey.moc"
