// Global hot keys through the real desktop portal (xdg-desktop-portal) on a bus
// of the test's own, with a desktop backend that the test drives: it binds or
// refuses, and presses the shortcut.
#include "PortalGlobalHotKeys.h"
#include "PortalShortcutsBackend.h"
#include "WaylandSession.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The registration's tag, passed in every registerHotKey call here; boundShortcutReportsItsPresses
// checks that a press comes back carrying exactly this value.
constexpr GlobalHotKeys::HotKeyId Id{0x564F4352, 1};
constexpr quint32 Key2 = 19;       // the key that types "2" on a US keyboard
constexpr quint32 KeyR = 15;
// The rows in triggers_data show the mask bits: 4096 is CTRL, 512 SHIFT, 256 LOGO and 2048 ALT.
// With Key2, this mask gives "CTRL+SHIFT+LOGO+2" in the ShiftAndKey style.
constexpr quint32 ControlShiftCommand = 4096 | 512 | 256;

} // namespace

// These declarations let QTest::addColumn and QFETCH carry the enums in data rows.
Q_DECLARE_METATYPE(PortalShortcutsBackend::Answer)
Q_DECLARE_METATYPE(PortalGlobalHotKeys::TriggerStyle)

class TestPortalGlobalHotKeys final : public QObject {
    Q_OBJECT

private:
    // Holds the portal description file. The directory lives as long as the test object, and init
    // rewrites the file before every test.
    QTemporaryDir m_portals;
    // init rebuilds this, the backend and the hot keys object for each test, and cleanup tears
    // them down.
    std::unique_ptr<WaylandSession> m_session;
    std::unique_ptr<PortalShortcutsBackend> m_backend;
    std::unique_ptr<PortalGlobalHotKeys> m_hotKeys;

    // A fixed name, so cleanup can drop the connection. QDBusConnection::connectToBus hands back
    // an existing connection of the same name, so without the disconnect the next init would reuse
    // the bus of a session that is gone.
    static constexpr char ConnectionName[] = "portal-hot-keys";

private slots:
    // Each row gives a key code and a modifier mask, plus the trigger offered to the portal. A
    // nullopt trigger compares as an empty string. In ShiftAndKey style SHIFT is kept as a
    // modifier. In ShiftedSymbol style Shift is consumed into the symbol for non-letters: Key2
    // gives "at", while a letter or F5 keeps SHIFT.
    void triggers_data()
    {
        using Style = PortalGlobalHotKeys::TriggerStyle;
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<Style>("style");
        QTest::addColumn<QString>("trigger");
        QTest::addRow("default") << Key2 << ControlShiftCommand << Style::ShiftAndKey
                                 << QStringLiteral("CTRL+SHIFT+LOGO+2");
        QTest::addRow("letter") << KeyR << quint32(2048 | 256) << Style::ShiftAndKey << QStringLiteral("ALT+LOGO+r");
        QTest::addRow("space") << quint32(0x31) << quint32(4096) << Style::ShiftAndKey << QStringLiteral("CTRL+space");
        QTest::addRow("return, no modifier") << quint32(0x24) << quint32(0) << Style::ShiftAndKey
                                             << QStringLiteral("Return");
        QTest::addRow("F5") << quint32(0x60) << quint32(512) << Style::ShiftAndKey << QStringLiteral("SHIFT+F5");
        QTest::addRow("page down") << quint32(0x79) << quint32(256) << Style::ShiftAndKey
                                   << QStringLiteral("LOGO+Next");
        // Key code 0x7F maps to no trigger. unmappableCombinationFailsAtOnce uses the same
        // combination to check that registerHotKey rejects it.
        QTest::addRow("no such key") << quint32(0x7F) << quint32(256) << Style::ShiftAndKey << QString();
        // Bit 1 is not one of the four modifier values used in these rows, and it leaves the
        // combination without a trigger.
        QTest::addRow("other mask bits") << Key2 << quint32(256 | 1) << Style::ShiftAndKey << QString();
        // KWin matches the symbol a key typed, Shift consumed, except for letters.
        QTest::addRow("KDE, default") << Key2 << ControlShiftCommand << Style::ShiftedSymbol
                                      << QStringLiteral("CTRL+LOGO+at");
        // Shift with the minus key gives "underscore", and SHIFT drops out of the trigger while
        // CTRL stays.
        QTest::addRow("KDE, shifted minus") << quint32(0x1B) << quint32(512 | 4096) << Style::ShiftedSymbol
                                            << QStringLiteral("CTRL+underscore");
        QTest::addRow("KDE, shifted letter") << KeyR << quint32(512 | 256) << Style::ShiftedSymbol
                                             << QStringLiteral("SHIFT+LOGO+r");
        QTest::addRow("KDE, shifted F5") << quint32(0x60) << quint32(512) << Style::ShiftedSymbol
                                         << QStringLiteral("SHIFT+F5");
        // Without Shift, ShiftedSymbol gives the same trigger ShiftAndKey would.
        QTest::addRow("KDE, no Shift") << Key2 << quint32(4096 | 256) << Style::ShiftedSymbol
                                       << QStringLiteral("CTRL+LOGO+2");
    }

    // triggerFor is static and uses no bus. QTest still runs init and cleanup around every row, so
    // each row starts a full session anyway.
    void triggers()
    {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        QFETCH(PortalGlobalHotKeys::TriggerStyle, style);
        QFETCH(QString, trigger);
        QCOMPARE(PortalGlobalHotKeys::triggerFor(keyCode, modifiers, style).value_or(QString()), trigger);
    }

    // A colon-separated desktop list that contains "KDE" still selects ShiftedSymbol. An empty
    // desktop name falls back to ShiftAndKey.
    void triggerStyleFollowsTheDesktop()
    {
        using Style = PortalGlobalHotKeys::TriggerStyle;
        QCOMPARE(PortalGlobalHotKeys::triggerStyleForDesktop(QStringLiteral("KDE")), Style::ShiftedSymbol);
        QCOMPARE(PortalGlobalHotKeys::triggerStyleForDesktop(QStringLiteral("ubuntu:KDE")), Style::ShiftedSymbol);
        QCOMPARE(PortalGlobalHotKeys::triggerStyleForDesktop(QStringLiteral("GNOME")), Style::ShiftAndKey);
        QCOMPARE(PortalGlobalHotKeys::triggerStyleForDesktop(QString()), Style::ShiftAndKey);
    }

    // The portal file is written before the session starts and is named in setPortals. The backend
    // is then started on the session's bus before PortalGlobalHotKeys gets its own connection to
    // that bus.
    void init()
    {
        QVERIFY(m_portals.isValid());
        QVERIFY(PortalShortcutsBackend::writePortalFile(m_portals.path(), QStringLiteral("vellora-test")));
        m_session = std::make_unique<WaylandSession>();
        m_session->setPortals(m_portals.path(), QStringLiteral("vellora-test"));
        // If the session cannot start, its error text becomes the failure message.
        QVERIFY2(m_session->start({}), qPrintable(m_session->error()));
        m_backend = std::make_unique<PortalShortcutsBackend>();
        QVERIFY(m_backend->start(m_session->busAddress()));
        const QDBusConnection bus = QDBusConnection::connectToBus(m_session->busAddress(), QLatin1String(ConnectionName));
        QVERIFY(bus.isConnected());
        m_hotKeys = std::make_unique<PortalGlobalHotKeys>(bus);
        // This text travels with the shortcut. boundShortcutReportsItsPresses checks that the
        // non-ASCII description arrives unchanged.
        m_hotKeys->setDescription(QStringLiteral("选区识字并复制"));
    }

    // Teardown runs in reverse order of setup. The hot keys object goes before its named
    // connection is dropped, and the backend goes before the session whose bus it uses.
    void cleanup()
    {
        m_hotKeys.reset();
        QDBusConnection::disconnectFromBus(QLatin1String(ConnectionName));
        m_backend.reset();
        m_session.reset();
    }

    // Follows one registration through the desktop's bind, a press, a press for a different id,
    // and a release that closes the session.
    void boundShortcutReportsItsPresses()
    {
        // The spies exist before registering, so no early signal is lost.
        QSignalSpy failed(m_hotKeys.get(), &GlobalHotKeys::registrationFailed);
        QSignalSpy pressed(m_hotKeys.get(), &GlobalHotKeys::hotKeyPressed);
        // registerHotKey returns a handle at once and the portal exchange happens later, which is
        // why the waits below are asynchronous and allow up to 30 s.
        const Result<GlobalHotKeys::Handle> handle = m_hotKeys->registerHotKey(Key2, ControlShiftCommand, Id);
        QVERIFY(handle.ok());
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->binds().size(), 1, 30000);
        const PortalShortcutsBackend::Bind bind = m_backend->binds().front();
        QCOMPARE(bind.shortcuts.size(), 1);
        const QVariantMap properties = bind.shortcuts.front().properties;
        // The preferred trigger is the ShiftAndKey form. triggerStyleFollowsTheDesktop shows this
        // is the style for a desktop other than KDE.
        QCOMPARE(properties.value(QStringLiteral("preferred_trigger")).toString(), QStringLiteral("CTRL+SHIFT+LOGO+2"));
        QCOMPARE(properties.value(QStringLiteral("description")).toString(), QStringLiteral("选区识字并复制"));

        // The desktop presses it once; the press arrives with the registration's tag.
        QTest::qWait(200);
        // Plays the desktop pressing the bound shortcut id in that session.
        m_backend->activate(bind.session, bind.shortcuts.front().id);
        QTRY_COMPARE(pressed.size(), 1);
        // The first argument of hotKeyPressed is the HotKeyId given at registration.
        QCOMPARE(pressed.front().front().value<GlobalHotKeys::HotKeyId>(), Id);
        QCOMPARE(failed.size(), 0);

        // Another session's shortcut, or another id, is not ours.
        m_backend->activate(bind.session, QStringLiteral("something-else"));
        // A signal that does not arrive can only be checked after a fixed wait.
        QTest::qWait(300);
        QCOMPARE(pressed.size(), 1);

        // Released: the session is closed and later presses go nowhere.
        m_hotKeys->unregisterHotKey(handle.value());
        // After unregistering, the backend records exactly that session as closed.
        QTRY_COMPARE(m_backend->closedSessions(), QStringList{bind.session});
        m_backend->activate(bind.session, bind.shortcuts.front().id);
        QTest::qWait(300);
        // A press after the close still leaves exactly one press recorded.
        QCOMPARE(pressed.size(), 1);
    }

    // Only a desktop that holds the shortcut without a key (another one has the
    // combination) refuses it; every other failure is a failure of the portal.
    void failuresAreReported_data()
    {
        // atCreation makes the backend bind the shortcut on CreateSession instead of on
        // BindShortcuts. This is the behaviour described for KDE before
        // shortcutsComeWithTheSession.
        QTest::addColumn<bool>("atCreation");
        QTest::addColumn<PortalShortcutsBackend::Answer>("answer");
        QTest::addColumn<qint64>("code");
        using Answer = PortalShortcutsBackend::Answer;
        QTest::addRow("the user cancelled the dialog") << false << Answer::UserCancelled << qint64(GlobalHotKeys::Failed);
        QTest::addRow("the desktop failed") << false << Answer::Refused << qint64(GlobalHotKeys::Failed);
        QTest::addRow("an answer without the shortcut") << false << Answer::Empty << qint64(GlobalHotKeys::Failed);
        // Answer::Taken is the only answer that maps to Refused, both at creation and on bind.
        // Every other answer maps to Failed.
        QTest::addRow("the combination is taken") << false << Answer::Taken << qint64(GlobalHotKeys::Refused);
        QTest::addRow("KDE: no session") << true << Answer::Refused << qint64(GlobalHotKeys::Failed);
        QTest::addRow("KDE: the combination is taken") << true << Answer::Taken << qint64(GlobalHotKeys::Refused);
    }

    // Registration itself succeeds; the failure arrives later through registrationFailed.
    void failuresAreReported()
    {
        QFETCH(bool, atCreation);
        QFETCH(PortalShortcutsBackend::Answer, answer);
        QFETCH(qint64, code);
        m_backend->setBindsAtCreation(atCreation);
        m_backend->setNextAnswer(answer);
        QSignalSpy failed(m_hotKeys.get(), &GlobalHotKeys::registrationFailed);
        const Result<GlobalHotKeys::Handle> handle = m_hotKeys->registerHotKey(KeyR, 2048 | 256, Id);
        QVERIFY(handle.ok());
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 30000);
        // The signal carries the handle that registerHotKey returned, so a caller can tell which
        // registration failed.
        QCOMPARE(failed.front().at(0).value<GlobalHotKeys::Handle>(), handle.value());
        const Error error = failed.front().at(1).value<Error>();
        // Both codes use the same error domain; only the code tells a refusal from a failure.
        QCOMPARE(error.domain, QStringLiteral("Vellora.HotKey"));
        QCOMPARE(error.code, code);
        // The failed session is not left open.
        QTRY_COMPARE(m_backend->closedSessions(), m_backend->sessions());

        // The next registration is a session again, which the desktop may bind.
        QVERIFY(m_hotKeys->registerHotKey(Key2, ControlShiftCommand, Id).ok());
        // createdWith holds one entry per CreateSession call. A count of two shows that the second
        // registration opened a fresh session after the failed one was closed.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->createdWith().size(), 2, 30000);
        // The bind that follows shows that the answer given to setNextAnswer shaped only the first
        // exchange.
        QTRY_VERIFY_WITH_TIMEOUT(!m_backend->binds().isEmpty(), 30000);
        QTest::qWait(300);
        // The second registration adds no failure.
        QCOMPARE(failed.size(), 1);
    }

    // KDE Plasma 5.27 and 6.0 bind what comes with CreateSession and answer
    // BindShortcuts by opening System Settings: the shortcut goes with the
    // session, and nothing asks the desktop to bind it again. The session's
    // path is the same in every run (KDE names its component after it); a
    // combination recorded anew is a new shortcut in a session of that path.
    void shortcutsComeWithTheSession()
    {
        // The backend binds on creation, so bindCalls has to stay at zero throughout this test.
        m_backend->setBindsAtCreation(true);
        QSignalSpy failed(m_hotKeys.get(), &GlobalHotKeys::registrationFailed);
        QSignalSpy pressed(m_hotKeys.get(), &GlobalHotKeys::hotKeyPressed);
        const Result<GlobalHotKeys::Handle> first = m_hotKeys->registerHotKey(Key2, ControlShiftCommand, Id);
        QVERIFY(first.ok());
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->binds().size(), 1, 30000);
        const PortalShortcutsBackend::Bind bind = m_backend->binds().front();
        QCOMPARE(bind.shortcuts.size(), 1);
        QCOMPARE(bind.shortcuts.front().properties.value(QStringLiteral("preferred_trigger")).toString(),
                 QStringLiteral("CTRL+SHIFT+LOGO+2"));
        // The session path ends in a fixed component and is reused on every registration, as the
        // checks below confirm.
        QVERIFY2(bind.session.endsWith(QStringLiteral("/Vellora")), qPrintable(bind.session));
        QTest::qWait(300);
        // Once CreateSession has bound the shortcut, no BindShortcuts call follows.
        QCOMPARE(m_backend->bindCalls(), 0);
        QCOMPARE(failed.size(), 0);
        m_backend->activate(bind.session, bind.shortcuts.front().id);
        QTRY_COMPARE(pressed.size(), 1);

        // Recorded anew: the old session goes first, then one of the same path
        // brings the new combination under a shortcut id of its own.
        m_hotKeys->unregisterHotKey(first.value());
        // Registers a new combination under the same HotKeyId after the old one was released.
        const Result<GlobalHotKeys::Handle> second = m_hotKeys->registerHotKey(KeyR, 2048 | 256, Id);
        QVERIFY(second.ok());
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->binds().size(), 2, 30000);
        const PortalShortcutsBackend::Bind again = m_backend->binds().back();
        // The old session was closed before its replacement was bound.
        QCOMPARE(m_backend->closedSessions(), QStringList{bind.session});
        // The replacement session has the same path as the old one.
        QCOMPARE(again.session, bind.session);
        // The new combination gets a shortcut id of its own within that path.
        QVERIFY(again.shortcuts.front().id != bind.shortcuts.front().id);
        QCOMPARE(again.shortcuts.front().properties.value(QStringLiteral("preferred_trigger")).toString(),
                 QStringLiteral("ALT+LOGO+r"));
        m_backend->activate(again.session, again.shortcuts.front().id);
        QTRY_COMPARE(pressed.size(), 2);
        QTest::qWait(300);
        // bindCalls is still zero after the second session.
        QCOMPARE(m_backend->bindCalls(), 0);
        QCOMPARE(failed.size(), 0);
    }

    // Released while the portal is still making its session: that session is
    // closed when it comes, and the next registration still gets its own.
    void releasedWhileTheSessionIsMade()
    {
        // Unregistering right after registering, before the backend has created the session.
        m_backend->setBindsAtCreation(true);
        QSignalSpy failed(m_hotKeys.get(), &GlobalHotKeys::registrationFailed);
        const Result<GlobalHotKeys::Handle> first = m_hotKeys->registerHotKey(Key2, ControlShiftCommand, Id);
        QVERIFY(first.ok());
        m_hotKeys->unregisterHotKey(first.value());
        QVERIFY(m_hotKeys->registerHotKey(KeyR, 2048 | 256, Id).ok());
        // Two sessions were created and exactly one was closed: the released one, once it arrived.
        // The second session stays open.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->createdWith().size(), 2, 30000);
        QCOMPARE(m_backend->closedSessions().size(), 1);
        QCOMPARE(m_backend->sessions().size(), 2);
        QTest::qWait(300);
        // Closing a released session reports no failure.
        QCOMPARE(failed.size(), 0);
    }

    void unmappableCombinationFailsAtOnce()
    {
        // This combination has no trigger, so registerHotKey fails synchronously with Unmappable
        // instead of later through registrationFailed.
        const Result<GlobalHotKeys::Handle> handle = m_hotKeys->registerHotKey(0x7F, 256, Id);
        QVERIFY(!handle.ok());
        QCOMPARE(handle.error().code, qint64(GlobalHotKeys::Unmappable));
    }
};

// A desktop whose portal has no global shortcuts (sway, GNOME before 48).
class TestPortalWithoutShortcuts final : public QObject {
    Q_OBJECT

private slots:
    void registrationIsUnavailable()
    {
        // No portal file is written here, so the portal offers no global shortcuts.
        QTemporaryDir portals;
        QVERIFY(portals.isValid());
        WaylandSession session;
        session.setPortals(portals.path(), QStringLiteral("vellora-test"));
        QVERIFY2(session.start({}), qPrintable(session.error()));
        // A connection name of its own, separate from the fixture's, is disconnected at the end.
        const QDBusConnection bus = QDBusConnection::connectToBus(session.busAddress(), QStringLiteral("bare"));
        {
            // The block scope destroys hotKeys before its connection is disconnected.
            PortalGlobalHotKeys hotKeys(bus);
            QSignalSpy failed(&hotKeys, &GlobalHotKeys::registrationFailed);
            QVERIFY(hotKeys.registerHotKey(Key2, ControlShiftCommand, Id).ok());
            QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 30000);
            // A portal without the global shortcuts interface is reported as Unavailable, again
            // through the signal and not from registerHotKey.
            QCOMPARE(failed.front().at(1).value<Error>().code, qint64(GlobalHotKeys::Unavailable));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("bare"));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Registering Handle and Error lets QSignalSpy keep the signal arguments as QVariants that
    // value<>() can read back.
    qRegisterMetaType<GlobalHotKeys::Handle>("GlobalHotKeys::Handle");
    qRegisterMetaType<Error>("Error");
    TestPortalGlobalHotKeys withShortcuts;
    TestPortalWithoutShortcuts without;
    // Both test objects always run, and OR-ing their results makes the exit code non-zero if
    // either one fails.
    return QTest::qExec(&withShortcuts, argc, argv) | QTest::qExec(&without, argc, argv);
}

#include "TestPortalGlobalHotKeys.moc"
