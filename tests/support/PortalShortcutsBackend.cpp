/*
 * Plays the desktop's side of global shortcuts on a private D-Bus connection. start() exports this
 * object and takes busName(). CreateSession exports a Session object for each session handle, and
 * CreateSession, BindShortcuts and ListShortcuts share the recorded m_binds list. Each binding
 * request takes one answer from m_nextAnswer through answer(), which then falls back to Bind, so
 * setNextAnswer affects only the next request. activate() presses a shortcut by emitting the
 * portal's signals.
 */
#include "PortalShortcutsBackend.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDateTime>
#include <QDir>
#include <QFile>


// The session object the frontend closes when the application closes its session.
class PortalShortcutsBackend::Session final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.Session")

public:
    Session(PortalShortcutsBackend &backend, QString path)
        : m_backend(backend)
        , m_path(std::move(path))
    {
    }

public slots:
    // Records the path for closedSessions(). The object stays registered, and the backend owns it
    // until the backend is destroyed.
    void Close() { m_backend.m_closed.append(m_path); }

signals:
    void Closed();

private:
    PortalShortcutsBackend &m_backend;
    QString m_path;
};

bool PortalShortcutsBackend::writePortalFile(const QString &folder, const QString &desktopName)
{
    // Writes velloratest.portal inside folder, announcing busName() and only the GlobalShortcuts
    // interface for desktops matching desktopName. Returns false when the file cannot be opened or
    // nothing is written.
    QFile file(QDir(folder).filePath(QStringLiteral("velloratest.portal")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString text = QStringLiteral("[portal]\nDBusName=%1\nInterfaces=org.freedesktop.impl.portal.GlobalShortcuts;\n"
                                        "UseIn=%2\n")
                             .arg(busName(), desktopName);
    return file.write(text.toUtf8()) > 0;
}

PortalShortcutsBackend::PortalShortcutsBackend()
{
    // These registrations let Qt D-Bus marshal a(sa{sv}) shortcut lists, both as slot arguments
    // and inside the QVariantMap results.
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
}

PortalShortcutsBackend::~PortalShortcutsBackend()
{
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
    qDeleteAll(m_sessionObjects);
}

bool PortalShortcutsBackend::start(const QString &address)
{
    m_connectionName = QStringLiteral("portal-shortcuts-backend");
    QDBusConnection bus = QDBusConnection::connectToBus(address, m_connectionName);
    // The checks short-circuit in order: without a connection nothing is exported. The name is
    // taken only after the object stands at /org/freedesktop/portal/desktop, so the frontend finds
    // the interface as soon as it sees the name.
    return bus.isConnected()
           && bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                 QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                                     | QDBusConnection::ExportAllProperties)
           && bus.registerService(busName());
}

void PortalShortcutsBackend::activate(const QString &session, const QString &shortcutId)
{
    const qulonglong now = qulonglong(QDateTime::currentMSecsSinceEpoch());
    emit Activated(QDBusObjectPath(session), shortcutId, now, {});
    // Press and release go out together. The release's timestamp is 80 ms after the press's, e.g.
    // 1000 and 1080.
    emit Deactivated(QDBusObjectPath(session), shortcutId, now + 80, {});
}

uint PortalShortcutsBackend::CreateSession(const QDBusObjectPath &, const QDBusObjectPath &sessionHandle,
                                           const QString &, const QVariantMap &options, QVariantMap &results)
{
    const QList<Shortcut> shortcuts = qdbus_cast<QList<Shortcut>>(options.value(QStringLiteral("shortcuts")));
    m_createdWith.append(shortcuts);
    // In this mode a failed answer (1 or 2) returns before the session is recorded or exported, so
    // no Session object exists for it and results stay empty.
    if (m_bindsAtCreation) {
        const uint response = answer(shortcuts, results);
        if (response != 0)
            return response;
        m_binds.append({sessionHandle.path(), shortcuts});
    }
    m_sessions.append(sessionHandle.path());
    auto *session = new Session(*this, sessionHandle.path());
    m_sessionObjects.append(session);
    QDBusConnection(m_connectionName).registerObject(sessionHandle.path(), session, QDBusConnection::ExportAllSlots);
    results.insert(QStringLiteral("session_handle"), sessionHandle.path());
    return 0;
}

uint PortalShortcutsBackend::BindShortcuts(const QDBusObjectPath &, const QDBusObjectPath &sessionHandle,
                                           const QList<Shortcut> &shortcuts, const QString &, const QVariantMap &,
                                           QVariantMap &results)
{
    ++m_bindCalls;
    m_binds.append({sessionHandle.path(), shortcuts});
    // The bind is recorded either way, but in this mode the pending next answer is not consumed.
    if (m_bindsAtCreation) {
        results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(QList<Shortcut>()));
        return 0;
    }
    return answer(shortcuts, results);
}

uint PortalShortcutsBackend::answer(const QList<Shortcut> &shortcuts, QVariantMap &results)
{
    const Answer answer = std::exchange(m_nextAnswer, Answer::Bind);
    if (answer == Answer::UserCancelled)
        return 1;
    if (answer == Answer::Refused)
        return 2;
    QList<Shortcut> bound;
    for (const Shortcut &shortcut : shortcuts) {
        if (answer == Answer::Empty)
            break;
        const QString trigger =
            answer == Answer::Taken ? QString() : shortcut.properties.value(QStringLiteral("preferred_trigger")).toString();
        bound.append({shortcut.id,
                      {{QStringLiteral("description"), shortcut.properties.value(QStringLiteral("description"))},
                       {QStringLiteral("trigger_description"), trigger}}});
    }
    results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(bound));
    return 0;
}

uint PortalShortcutsBackend::ListShortcuts(const QDBusObjectPath &, const QDBusObjectPath &sessionHandle,
                                           QVariantMap &results)
{
    QList<Shortcut> listed;
    // The latest bind of the session wins, because each later match overwrites listed. An unknown
    // session gets an empty list.
    for (const Bind &bind : m_binds) {
        if (bind.session == sessionHandle.path())
            listed = bind.shortcuts;
    }
    results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(listed));
    return 0;
}

#include "PortalShortcutsBackend.moc"
