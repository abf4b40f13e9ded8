#pragma once

#include "GlobalHotKeys.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>
#include <QString>

#include <map>
#include <optional>

class QDBusPendingCallWatcher;

// Global hot keys through the desktop portal (org.freedesktop.portal.GlobalShortcuts),
// the way a Wayland desktop lets a client have them: KDE Plasma 5.27 and later,
// GNOME 48 and later, Hyprland. Each registration is a portal session with one
// shortcut whose preferred trigger is the combination; the desktop may show a
// dialog and decides. registerHotKey() therefore answers at once with a handle,
// and a refusal follows as registrationFailed(). Main thread only.
//
// The shortcut goes with CreateSession (KDE Plasma 5.27 and 6.0 bind only what
// comes there, and answer BindShortcuts by opening System Settings) and, where
// the session's answer does not hold it bound, with BindShortcuts (the
// portals that follow the protocol). The session's token is the same in every
// run, so a desktop that keeps shortcuts per session token (KDE names its
// component after it) finds the user's earlier choice again.
class PortalGlobalHotKeys final : public GlobalHotKeys {
    Q_OBJECT

public:
    // How a trigger names a key that Shift changes.
    enum class TriggerStyle {
        // SHIFT with the key's own unshifted name ("CTRL+SHIFT+LOGO+2"): GNOME
        // and the protocol's examples.
        ShiftAndKey,
        // The character Shift types on that key, without SHIFT ("CTRL+LOGO+at"):
        // KWin matches shortcuts on the symbol a key typed, Shift consumed,
        // except for letters.
        ShiftedSymbol,
    };

    explicit PortalGlobalHotKeys(const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    // Closes every session this object still holds.
    ~PortalGlobalHotKeys() override;

    // What the desktop shows for the shortcut in its dialog and settings; used
    // by the registrations that follow.
    void setDescription(const QString &description) { m_description = description; }
    void setTriggerStyle(TriggerStyle style) { m_triggerStyle = style; }
    // The style this session's desktop matches (ShiftedSymbol under KDE).
    static TriggerStyle triggerStyleForDesktop(const QString &currentDesktops);

    // A handle at once; the desktop's answer comes later. Fails at once only
    // with Unmappable (a key code or mask the trigger syntax cannot express).
    // registrationFailed() then says Refused only where the desktop holds the
    // shortcut without a key (the combination is taken there); Unavailable
    // where it has no global shortcuts portal, and Failed for every other
    // failure (an error response, a cancelled dialog, an answer without it).
    Result<Handle> registerHotKey(quint32 keyCode, quint32 modifiers, HotKeyId id) override;
    void unregisterHotKey(Handle handle) override;

    // The portal's trigger text of a stored combination ("CTRL+SHIFT+LOGO+2"),
    // named after the key at that place of a US keyboard; nothing for a key
    // code without an entry or a mask with other bits.
    static std::optional<QString> triggerFor(quint32 keyCode, quint32 modifiers,
                                             TriggerStyle style = TriggerStyle::ShiftAndKey);
    // The id of the shortcut a combination is bound under. It names the
    // combination, so that the desktop keeps the user's own change of it across
    // runs, and a combination recorded anew replaces it.
    static QString shortcutIdFor(quint32 keyCode, quint32 modifiers);

private slots:
    // The portal's Request::Response and GlobalShortcuts::Activated signals
    // (slots by name: QtDBus connects no functors).
    void onResponse(uint response, const QVariantMap &results, const QDBusMessage &message);
    void onActivated(const QDBusObjectPath &session, const QString &shortcutId, qulonglong timestamp,
                     const QVariantMap &options);

private:
    struct Registration {
        HotKeyId id;
        QString trigger;
        QString shortcutId;
        QString sessionToken;
        QString sessionPath;  // once the portal made the session
        QString requestPath;  // the request awaiting its Response
        bool bound = false;
        // Released while the portal was still making its session: the session
        // is closed once it is made, before its token is used again.
        bool abandoned = false;
        bool started = false;
    };
    // What a list of shortcuts in a portal answer says of a registration's one.
    enum class Binding { Absent, WithoutKey, Bound };

    void createSession(Handle handle);
    void bindShortcuts(Handle handle);
    QVariant shortcutList(const Registration &registration) const;
    static Binding bindingIn(const QVariantMap &results, const QString &shortcutId);
    // Sends a request whose answer comes as a Response on requestPath.
    void sendRequest(Handle handle, const QString &method, const QVariantList &arguments, const QString &token);
    void refuse(Handle handle, ErrorCode code, const QString &description);
    // Closes a session; its token is free again once the portal has closed it.
    void closeSession(const QString &sessionPath, const QString &token);
    // Starts the registrations that wait for a token that is free now.
    void startWaiting();
    // Asks KDE to forget the shortcuts of other combinations in a component.
    void forgetEarlierCombinations(const QString &component, const QString &shortcutId);
    bool tokenBusy(const QString &token, Handle except) const;
    QString requestPathFor(const QString &token) const;

    QDBusConnection m_bus;
    QString m_description;
    TriggerStyle m_triggerStyle = TriggerStyle::ShiftAndKey;
    std::map<Handle, Registration> m_registrations;
    // Tokens of sessions being closed.
    QStringList m_closing;
    Handle m_nextHandle = 1;
    bool m_listening = false;
};
