/*
 * Provides global hot keys over the desktop portal's GlobalShortcuts D-Bus interface, with every
 * call asynchronous. registerHotKey() turns a stored key code and modifier mask into a trigger
 * string through a US keymap. It stores a Registration under a new handle and starts CreateSession
 * unless its session token is still in use. Each request's outcome comes as a Response signal on a
 * request path; onResponse() then marks the registration bound, follows with BindShortcuts, or
 * refuses it through registrationFailed(). m_closing and the started registrations hold tokens
 * busy, and startWaiting() resumes waiting registrations whenever a token frees. Activated signals
 * are matched by session path and shortcut id and re-emitted as hotKeyPressed().
 */
#include "PortalGlobalHotKeys.h"

#include "KeyCodeTable.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUuid>

#include <memory>

#include <xkbcommon/xkbcommon.h>

namespace {

// Bus name, object path and interfaces of the portal; requests and sessions live on their own
// object paths under the same service.
const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString ShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString SessionInterface = QStringLiteral("org.freedesktop.portal.Session");
// The binding dialog waits for the user; the call itself returns at once.
constexpr int CallTimeoutMs = 30000;

// One element of the portal's shortcut lists, a(sa{sv}).
struct PortalShortcut {
    // Keys used here: "description" and "preferred_trigger" going out, "trigger_description"
    // coming back.
    QString id;
    QVariantMap properties;
};

// Marshalled as one (sa{sv}) structure; both operators take effect through the registration in the
// constructor.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// Every error carries the domain GlobalHotKeys::ErrorDomain with the given code.
Error hotKeyError(GlobalHotKeys::ErrorCode code, const QString &description)
{
    return Error{QString::fromUtf16(GlobalHotKeys::ErrorDomain), code, description};
}

struct KeymapDeleter {
    void operator()(xkb_keymap *keymap) const { xkb_keymap_unref(keymap); }
};
struct ContextDeleter {
    void operator()(xkb_context *context) const { xkb_context_unref(context); }
};

// The US keyboard's keymap, whose keysym names the trigger syntax uses for
// keys; the stored key codes are places on the keyboard named the same way.
xkb_keymap *usKeymap()
{
    // Built once on first use. NO_ENVIRONMENT_NAMES keeps the XKB_DEFAULT_* variables from
    // replacing the US layout. If the context or the keymap cannot be made, the keymap is null and
    // every lookup gives NoSymbol.
    static const std::unique_ptr<xkb_keymap, KeymapDeleter> keymap = [] {
        const std::unique_ptr<xkb_context, ContextDeleter> context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
        xkb_rule_names names{};
        names.rules = "evdev";
        names.model = "pc105";
        names.layout = "us";
        return std::unique_ptr<xkb_keymap, KeymapDeleter>(
            context ? xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr);
    }();
    return keymap.get();
}

// The keysym at a level (0 plain, 1 with Shift) of a key on a US keyboard.
xkb_keysym_t usKeysym(quint32 evdevCode, xkb_level_index_t level)
{
    // Level 1 needs Shift only on keys that have a second level; for others it gives fewer than
    // one symbol and NoSymbol.
    xkb_keymap *keymap = usKeymap();
    const xkb_keysym_t *symbols = nullptr;
    // X11 and xkbcommon number keys evdev + 8.
    if (!keymap || xkb_keymap_key_get_syms_by_level(keymap, evdevCode + 8, 0, level, &symbols) < 1 || !symbols)
        return XKB_KEY_NoSymbol;
    // Only the first keysym of the level is used.
    return symbols[0];
}

// The keysym name, such as "at" for the @ symbol; NoSymbol or a name xkbcommon cannot give yields
// nothing.
std::optional<QString> keysymName(xkb_keysym_t symbol)
{
    char name[64];
    if (symbol == XKB_KEY_NoSymbol || xkb_keysym_get_name(symbol, name, sizeof name) <= 0)
        return std::nullopt;
    return QString::fromLatin1(name);
}

// What a D-Bus error from the portal means for a registration.
GlobalHotKeys::ErrorCode codeOf(const QDBusError &error)
{
    // The four "unknown" errors mean there is no such portal or interface at all; anything else is
    // a failure of the call.
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownObject:
        return GlobalHotKeys::Unavailable;
    default:
        return GlobalHotKeys::Failed;
    }
}

} // namespace

// Needed for QVariant::fromValue() and qdbus_cast() of the struct and its list.
Q_DECLARE_METATYPE(PortalShortcut)

PortalGlobalHotKeys::PortalGlobalHotKeys(const QDBusConnection &bus, QObject *parent)
    : GlobalHotKeys(parent)
    , m_bus(bus)
{
    // QtDBus matches signals to slots through the types' registered names.
    qRegisterMetaType<QDBusObjectPath>();
    // Registering the struct and its list lets QDBusArgument marshal the shortcuts argument and
    // unmarshal the answers.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

// The Close calls are sent without watchers, and m_closing is left as it is.
PortalGlobalHotKeys::~PortalGlobalHotKeys()
{
    // Nothing waits for the answers now: a session still being made goes with
    // its request, which the portal then closes itself.
    for (const auto &[handle, registration] : m_registrations) {
        if (!registration.requestPath.isEmpty())
            m_bus.asyncCall(QDBusMessage::createMethodCall(PortalService, registration.requestPath, RequestInterface,
                                                           QStringLiteral("Close")));
        if (!registration.sessionPath.isEmpty())
            m_bus.asyncCall(QDBusMessage::createMethodCall(PortalService, registration.sessionPath, SessionInterface,
                                                           QStringLiteral("Close")));
    }
}

// A colon-separated list: "KDE" gives ShiftedSymbol, while "ubuntu:GNOME" gives ShiftAndKey; only
// whole entries match, ignoring case.
PortalGlobalHotKeys::TriggerStyle PortalGlobalHotKeys::triggerStyleForDesktop(const QString &currentDesktops)
{
    const QStringList desktops = currentDesktops.split(u':', Qt::SkipEmptyParts);
    return desktops.contains(QStringLiteral("KDE"), Qt::CaseInsensitive) ? TriggerStyle::ShiftedSymbol
                                                                          : TriggerStyle::ShiftAndKey;
}

std::optional<QString> PortalGlobalHotKeys::triggerFor(quint32 keyCode, quint32 modifiers, TriggerStyle style)
{
    // Any bit outside the known modifier bits makes the combination unmappable.
    if (modifiers & ~KeyCodeTable::MacModifierBits)
        return std::nullopt;
    const std::optional<quint32> evdev = KeyCodeTable::evdevFromMac(keyCode);
    if (!evdev)
        return std::nullopt;
    xkb_keysym_t symbol = usKeysym(*evdev, 0);
    bool shift = modifiers & KeyCodeTable::MacShift;
    if (shift && style == TriggerStyle::ShiftedSymbol) {
        // Shift+2 types "@": KWin sees Ctrl+Super+@ where Ctrl+Shift+Super+2 is
        // held, and keeps Shift only for letters (Shift+R stays Shift+R).
        const xkb_keysym_t shifted = usKeysym(*evdev, 1);
        // A letter is a keysym whose upper and lower cases differ: r and R do, 2 does not.
        const bool letter = xkb_keysym_to_upper(symbol) != xkb_keysym_to_lower(symbol);
        // Keys with no second level, or whose shifted symbol is the same, keep SHIFT.
        if (shifted != XKB_KEY_NoSymbol && shifted != symbol && !letter) {
            symbol = shifted;
            shift = false;
        }
    }
    const std::optional<QString> key = keysymName(symbol);
    if (!key)
        return std::nullopt;
    // Modifiers always come in the order CTRL, ALT, SHIFT, LOGO. Control, Shift and Command on the
    // 2 key give "CTRL+SHIFT+LOGO+2", or "CTRL+LOGO+at" in ShiftedSymbol style.
    QStringList parts;
    if (modifiers & KeyCodeTable::MacControl)
        parts << QStringLiteral("CTRL");
    if (modifiers & KeyCodeTable::MacOption)
        parts << QStringLiteral("ALT");
    if (shift)
        parts << QStringLiteral("SHIFT");
    if (modifiers & KeyCodeTable::MacCommand)
        parts << QStringLiteral("LOGO");
    parts << *key;
    return parts.join(u'+');
}

QString PortalGlobalHotKeys::shortcutIdFor(quint32 keyCode, quint32 modifiers)
{
    // Decimal key code and mask after "hotkey-"; forgetEarlierCombinations() relies on that
    // prefix.
    return QStringLiteral("hotkey-%1-%2").arg(keyCode).arg(modifiers);
}

Result<GlobalHotKeys::Handle> PortalGlobalHotKeys::registerHotKey(quint32 keyCode, quint32 modifiers, HotKeyId id)
{
    const std::optional<QString> trigger = triggerFor(keyCode, modifiers, m_triggerStyle);
    if (!trigger)
        return hotKeyError(Unmappable, QStringLiteral("The combination has no trigger the desktop portal knows"));
    // The Activated signal is subscribed once for all sessions; if the subscription fails, the
    // next registration tries again.
    if (!m_listening) {
        m_listening = m_bus.connect(PortalService, PortalPath, ShortcutsInterface, QStringLiteral("Activated"), this,
                                    SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    }
    Registration registration;
    registration.id = id;
    registration.trigger = *trigger;
    registration.shortcutId = shortcutIdFor(keyCode, modifiers);
    // The same token in every run: KDE keeps the shortcuts of a session under
    // a component named after it, which its settings list as "Vellora".
    registration.sessionToken = QStringLiteral("Vellora");
    // Identifier 1 uses the base token; any other identifier appends "_<identifier>", so
    // identifier 3 gets a token ending in "_3".
    if (id.identifier != 1)
        registration.sessionToken += QStringLiteral("_%1").arg(id.identifier);
    // A live registration with the same token makes this one append "_" and a fresh 32-digit UUID.
    // Abandoned holders are passed over: their token frees once their session closes, and
    // tokenBusy() makes this one wait for that.
    for (const auto &[other, held] : m_registrations) {
        // Two live registrations of one id cannot share a session token.
        if (held.sessionToken == registration.sessionToken && !held.abandoned)
            registration.sessionToken += u'_' + QUuid::createUuid().toString(QUuid::Id128);
    }
    // Handles start at 1 and only grow, so 0 never names a registration; onResponse() uses it as
    // "none found".
    const Handle handle = m_nextHandle++;
    m_registrations[handle] = registration;
    // A session of the same token that is still closing would make the portal
    // refuse the new one: it waits for that.
    if (!tokenBusy(registration.sessionToken, handle))
        createSession(handle);
    return handle;
}

void PortalGlobalHotKeys::unregisterHotKey(Handle handle)
{
    const auto found = m_registrations.find(handle);
    // Unknown handles and already abandoned registrations are ignored, so a second release does
    // nothing.
    if (found == m_registrations.end() || found->second.abandoned)
        return;
    Registration &registration = found->second;
    // The entry stays, marked abandoned, so the session path arriving with the Response can still
    // be closed and the token stays busy meanwhile.
    if (registration.started && registration.sessionPath.isEmpty() && !registration.requestPath.isEmpty()) {
        // The portal is making the session: it is closed when its answer comes.
        registration.abandoned = true;
        return;
    }
    // Copied because erasing invalidates the reference.
    const Registration released = registration;
    m_registrations.erase(found);
    // A pending BindShortcuts request is closed too; an unstarted registration has no request
    // path.
    if (!released.requestPath.isEmpty()) {
        m_bus.disconnect(PortalService, released.requestPath, RequestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
        m_bus.asyncCall(QDBusMessage::createMethodCall(PortalService, released.requestPath, RequestInterface,
                                                       QStringLiteral("Close")));
    }
    // Does nothing for an empty path; otherwise the token stays busy until the portal answers the
    // Close.
    closeSession(released.sessionPath, released.sessionToken);
    // Releasing may have freed a token that another registration waits for.
    startWaiting();
}

QString PortalGlobalHotKeys::requestPathFor(const QString &token) const
{
    // For example, unique name ":1.42" becomes "1_42", giving ".../request/1_42/<token>".
    QString sender = m_bus.baseService();
    if (sender.startsWith(u':'))
        sender.remove(0, 1);
    sender.replace(u'.', u'_');
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

bool PortalGlobalHotKeys::tokenBusy(const QString &token, Handle except) const
{
    // A token is busy while a Close for it is pending or another started registration holds it;
    // abandoned entries stay started and so hold it too.
    if (m_closing.contains(token))
        return true;
    for (const auto &[handle, registration] : m_registrations) {
        if (handle != except && registration.started && registration.sessionToken == token)
            return true;
    }
    return false;
}

void PortalGlobalHotKeys::startWaiting()
{
    for (auto &[handle, registration] : m_registrations) {
        // createSession() marks the registration started, so of two waiting registrations with one
        // token only the first, by handle order, starts.
        if (!registration.started && !tokenBusy(registration.sessionToken, handle))
            createSession(handle);
    }
}

QVariant PortalGlobalHotKeys::shortcutList(const Registration &registration) const
{
    // The application name stands in when no description was set.
    const QString description = m_description.isEmpty() ? QCoreApplication::applicationName() : m_description;
    const QList<PortalShortcut> shortcuts{{registration.shortcutId,
                                           {{QStringLiteral("description"), description},
                                            {QStringLiteral("preferred_trigger"), registration.trigger}}}};
    return QVariant::fromValue(shortcuts);
}

void PortalGlobalHotKeys::createSession(Handle handle)
{
    Registration &registration = m_registrations.at(handle);
    // Marked before sending so tokenBusy() treats the token as taken from now on.
    registration.started = true;
    // Each request gets its own fresh handle token, unlike the session token, which is fixed.
    const QString token = QStringLiteral("vellora_") + QUuid::createUuid().toString(QUuid::Id128);
    // KDE Plasma 5.27 and 6.0 bind the shortcuts given here, and only these.
    const QVariantMap options{
        {QStringLiteral("handle_token"), token},
        {QStringLiteral("session_handle_token"), registration.sessionToken},
        {QStringLiteral("shortcuts"), shortcutList(registration)},
    };
    sendRequest(handle, QStringLiteral("CreateSession"), {options}, token);
}

void PortalGlobalHotKeys::bindShortcuts(Handle handle)
{
    const Registration &registration = m_registrations.at(handle);
    const QString token = QStringLiteral("vellora_") + QUuid::createUuid().toString(QUuid::Id128);
    // Arguments in order: the session's object path, the shortcut list, an empty parent window and
    // the options with the handle token.
    sendRequest(handle, QStringLiteral("BindShortcuts"),
                {QVariant::fromValue(QDBusObjectPath(registration.sessionPath)), shortcutList(registration), QString(),
                 QVariantMap{{QStringLiteral("handle_token"), token}}},
                token);
}

void PortalGlobalHotKeys::sendRequest(Handle handle, const QString &method, const QVariantList &arguments,
                                      const QString &token)
{
    Registration &registration = m_registrations.at(handle);
    // Listening before the call cannot miss an answer that comes quickly.
    registration.requestPath = requestPathFor(token);
    m_bus.connect(PortalService, registration.requestPath, RequestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath, ShortcutsInterface, method);
    call.setArguments(arguments);
    // The watcher is a child of this object and deletes itself after the reply.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, CallTimeoutMs), this);
    // Only the handle is captured: the entry may have been erased before the reply comes, so it is
    // looked up again.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, handle](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *finished;
        const auto found = m_registrations.find(handle);
        if (found == m_registrations.end())
            return;
        Registration &pending = found->second;
        if (reply.isError()) {
            // An abandoned registration whose call failed has no session to close, so it is
            // dropped and its token freed at once.
            if (pending.abandoned) {
                // No session was made: the token is free.
                m_bus.disconnect(PortalService, pending.requestPath, RequestInterface, QStringLiteral("Response"),
                                 this, SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
                m_registrations.erase(found);
                startWaiting();
                return;
            }
            refuse(handle, codeOf(reply.error()),
                   QStringLiteral("The desktop portal offers no global shortcuts: %1").arg(reply.error().message()));
            return;
        }
        // Portals that predate handle tokens chose the request's path themselves.
        if (reply.value().path() != pending.requestPath && !pending.requestPath.isEmpty()) {
            m_bus.disconnect(PortalService, pending.requestPath, RequestInterface, QStringLiteral("Response"), this,
                             SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
            pending.requestPath = reply.value().path();
            m_bus.connect(PortalService, pending.requestPath, RequestInterface, QStringLiteral("Response"), this,
                          SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
        }
    });
}

PortalGlobalHotKeys::Binding PortalGlobalHotKeys::bindingIn(const QVariantMap &results, const QString &shortcutId)
{
    const QVariant list = results.value(QStringLiteral("shortcuts"));
    // Answers without a marshalled shortcuts list count as Absent.
    if (!list.canConvert<QDBusArgument>())
        return Binding::Absent;
    const auto shortcuts = qdbus_cast<QList<PortalShortcut>>(list);
    for (const PortalShortcut &shortcut : shortcuts) {
        if (shortcut.id != shortcutId)
            continue;
        // KDE lists a shortcut it could give no key (another one holds the
        // combination) with an empty trigger description.
        const auto trigger = shortcut.properties.find(QStringLiteral("trigger_description"));
        // A missing trigger_description counts as Bound; only a present empty one means
        // WithoutKey.
        return trigger != shortcut.properties.end() && trigger->toString().isEmpty() ? Binding::WithoutKey
                                                                                      : Binding::Bound;
    }
    return Binding::Absent;
}

void PortalGlobalHotKeys::onResponse(uint response, const QVariantMap &results, const QDBusMessage &message)
{
    // A Response whose path belongs to no registration, such as one already released, is ignored.
    Handle handle = 0;
    for (const auto &[candidate, registration] : m_registrations) {
        if (registration.requestPath == message.path())
            handle = candidate;
    }
    if (handle == 0)
        return;
    Registration &registration = m_registrations.at(handle);
    // Each request answers once, so the subscription is dropped and requestPath cleared before
    // anything else.
    m_bus.disconnect(PortalService, registration.requestPath, RequestInterface, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    registration.requestPath.clear();

    // 0: done; 1: the user cancelled the desktop's dialog; 2: failed otherwise.
    if (registration.sessionPath.isEmpty()) {
        const QVariant session = results.value(QStringLiteral("session_handle"));
        // session_handle may come as an object path or as a string; a string would also convert to
        // an object path, so it is excluded and read as text.
        registration.sessionPath = session.canConvert<QDBusObjectPath>() && session.userType() != QMetaType::QString
                                       ? session.value<QDBusObjectPath>().path()
                                       : session.toString();
        if (registration.abandoned) {
            const Registration released = registration;
            m_registrations.erase(handle);
            // Only a successful answer made a session to close; otherwise the path is left empty,
            // closeSession() does nothing and the token is free at once.
            closeSession(response == 0 ? released.sessionPath : QString(), released.sessionToken);
            startWaiting();
            return;
        }
        // A success without a session handle is refused like any other failure.
        if (response != 0 || registration.sessionPath.isEmpty()) {
            refuse(handle, Failed,
                   QStringLiteral("The desktop portal made no shortcut session (response %1)").arg(response));
            return;
        }
        switch (bindingIn(results, registration.shortcutId)) {
        case Binding::Bound:
            // Bound with the session: BindShortcuts would only send the user
            // to the desktop's settings (KDE).
            registration.bound = true;
            // Only a session that already holds the shortcut clears the component's other
            // combinations.
            forgetEarlierCombinations(registration.sessionToken, registration.shortcutId);
            return;
        case Binding::WithoutKey:
            refuse(handle, Refused, QStringLiteral("The desktop holds the shortcut without a key"));
            return;
        case Binding::Absent:
            bindShortcuts(handle);
            return;
        }
        return;
    }

    // 1 is the cancelled dialog; any other non-zero value is a failure.
    if (response != 0) {
        refuse(handle, Failed,
               response == 1 ? QStringLiteral("The desktop's shortcut dialog was cancelled")
                             : QStringLiteral("The desktop portal failed to bind the shortcut (response %1)").arg(response));
        return;
    }
    switch (bindingIn(results, registration.shortcutId)) {
    case Binding::Bound:
        registration.bound = true;
        return;
    case Binding::WithoutKey:
        refuse(handle, Refused, QStringLiteral("The desktop holds the shortcut without a key"));
        return;
    case Binding::Absent:
        refuse(handle, Failed, QStringLiteral("The desktop portal answered without the shortcut"));
        return;
    }
}

// The timestamp and options are ignored; abandoned registrations never fire.
void PortalGlobalHotKeys::onActivated(const QDBusObjectPath &session, const QString &shortcutId, qulonglong,
                                      const QVariantMap &)
{
    for (const auto &[handle, registration] : m_registrations) {
        if (!registration.abandoned && registration.sessionPath == session.path()
            && registration.shortcutId == shortcutId) {
            // The id is copied so the queued call does not touch the registration, which may be
            // gone by then.
            const HotKeyId id = registration.id;
            // Delivered after the bus message has been handled, like a native event.
            QMetaObject::invokeMethod(this, [this, id] { emit hotKeyPressed(id); }, Qt::QueuedConnection);
            return;
        }
    }
}

// The entry is erased before the signal is emitted, so a handler that calls unregisterHotKey()
// with this handle finds nothing to do.
void PortalGlobalHotKeys::refuse(Handle handle, ErrorCode code, const QString &description)
{
    const auto found = m_registrations.find(handle);
    if (found == m_registrations.end())
        return;
    const Registration released = found->second;
    if (!released.requestPath.isEmpty())
        m_bus.disconnect(PortalService, released.requestPath, RequestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    m_registrations.erase(found);
    closeSession(released.sessionPath, released.sessionToken);
    emit registrationFailed(handle, hotKeyError(code, description));
    startWaiting();
}

void PortalGlobalHotKeys::closeSession(const QString &sessionPath, const QString &token)
{
    if (sessionPath.isEmpty())
        return;
    // A token may be appended more than once; each answered Close removes one copy, so it stays
    // busy until all are answered.
    m_closing.append(token);
    auto *watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(
            QDBusMessage::createMethodCall(PortalService, sessionPath, SessionInterface, QStringLiteral("Close"))),
        this);
    // The portal answers once it and the desktop have let the session go.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, token](QDBusPendingCallWatcher *finished) {
        // The token is freed on any reply, error included.
        finished->deleteLater();
        m_closing.removeOne(token);
        startWaiting();
    });
}

// A chain of three calls: getComponent finds the component object for the session token,
// shortcutNames lists its shortcuts, and unregister is sent for each name to drop. Failures stop
// the chain without a report.
void PortalGlobalHotKeys::forgetEarlierCombinations(const QString &component, const QString &shortcutId)
{
    // KDE's portal keeps the shortcuts of earlier runs in the session's
    // component and, binding only what comes with the session, never lets
    // those of a combination recorded since go: they would still hold their
    // keys and show in System Settings. kglobalaccel, which holds them, is
    // asked to forget them; where it does not answer (any other desktop)
    // nothing happens.
    const QString service = QStringLiteral("org.kde.kglobalaccel");
    const QString accel = QStringLiteral("org.kde.KGlobalAccel");
    QDBusMessage lookup = QDBusMessage::createMethodCall(service, QStringLiteral("/kglobalaccel"), accel,
                                                         QStringLiteral("getComponent"));
    lookup << component;
    auto *found = new QDBusPendingCallWatcher(m_bus.asyncCall(lookup), this);
    connect(found, &QDBusPendingCallWatcher::finished, this,
            [this, service, accel, component, shortcutId](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> path = *call;
                if (path.isError())
                    return;
                auto *listed = new QDBusPendingCallWatcher(
                    m_bus.asyncCall(QDBusMessage::createMethodCall(service, path.value().path(),
                                                                   QStringLiteral("org.kde.kglobalaccel.Component"),
                                                                   QStringLiteral("shortcutNames"))),
                    this);
                connect(listed, &QDBusPendingCallWatcher::finished, this,
                        [this, service, accel, component, shortcutId](QDBusPendingCallWatcher *names) {
                            names->deleteLater();
                            const QDBusPendingReply<QStringList> reply = *names;
                            if (reply.isError())
                                return;
                            for (const QString &name : reply.value()) {
                                // Only shortcuts of ours: ids this class gives.
                                if (name == shortcutId || !name.startsWith(QLatin1String("hotkey-")))
                                    continue;
                                QDBusMessage forget = QDBusMessage::createMethodCall(
                                    service, QStringLiteral("/kglobalaccel"), accel, QStringLiteral("unregister"));
                                forget << component << name;
                                m_bus.asyncCall(forget);
                            }
                        });
            });
}
