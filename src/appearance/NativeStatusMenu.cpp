/*
 * Keeps one NativeStatusMenu per tray icon in a static map and routes the icon's activations to
 * the shared NativeMenu popup. attach replaces any earlier binding and then decides whether the
 * desktop panel gets the QMenu as the icon's context menu. On Wayland it always does; elsewhere it
 * gets it for right clicks where a StatusNotifierItem host is registered on the session bus. Each
 * instance is a child of its tray icon, so it is deleted with the icon, and its destructor removes
 * its own map entry.
 */
#include "NativeStatusMenu.h"

#include "NativeMenu.h"
#include "NativeMenuStyle.h"

#include <QAction>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QHash>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

// The bindings keep the status menus alive; each goes with its tray icon.
QHash<QSystemTrayIcon *, NativeStatusMenu *> &bindings() {
    static QHash<QSystemTrayIcon *, NativeStatusMenu *> map;
    return map;
}

} // namespace

NativeStatusMenu *NativeStatusMenu::attach(QSystemTrayIcon *trayIcon, QMenu *menu) {
    if (!trayIcon)
        return nullptr;
    NativeMenuStyle::install();
    // take removes the old entry before the delete, so the old object's destructor finds nothing
    // left to erase.
    delete bindings().take(trayIcon);
    auto *statusMenu = new NativeStatusMenu(trayIcon, menu);
    bindings().insert(trayIcon, statusMenu);
    if (panelShowsMenuByDefault())
        statusMenu->setPanelShowsMenu(true);
    else
        statusMenu->setPanelShowsMenuOnRightClick(statusNotifierHostPresent());
    return statusMenu;
}

void NativeStatusMenu::detach(QSystemTrayIcon *trayIcon) {
    delete bindings().take(trayIcon);
    NativeMenu::shared().close();
}

QMenu *NativeStatusMenu::menu(QSystemTrayIcon *trayIcon) {
    const NativeStatusMenu *statusMenu = bindings().value(trayIcon);
    return statusMenu ? statusMenu->menu() : nullptr;
}

NativeStatusMenu::NativeStatusMenu(QSystemTrayIcon *trayIcon, QMenu *menu)
    : QObject(trayIcon)
    , m_trayIcon(trayIcon)
    , m_menu(menu) {
    connect(trayIcon, &QSystemTrayIcon::activated, this, &NativeStatusMenu::onActivated);
}

bool NativeStatusMenu::panelShowsMenuByDefault() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void NativeStatusMenu::setPanelShowsMenu(bool panelShowsMenu) {
    m_panelShowsMenu = panelShowsMenu;
    // An XEmbed tray would pop the context menu up itself on a right click:
    // it is handed over only where the panel is to show it.
    if (m_trayIcon)
        m_trayIcon->setContextMenu(panelShowsMenu || m_panelShowsMenuOnRightClick ? m_menu.data() : nullptr);
}

void NativeStatusMenu::setPanelShowsMenuOnRightClick(bool rightClick) {
    m_panelShowsMenuOnRightClick = rightClick;
    // Re-applies the current panel state, so the icon's context menu is recomputed with the new
    // right-click flag.
    setPanelShowsMenu(m_panelShowsMenu);
}

bool NativeStatusMenu::statusNotifierHostPresent() {
    // The lambda runs once per process; later calls return the cached answer even if a panel
    // starts or quits afterwards.
    static const bool present = [] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
        if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(watcher))
            return false;
        // The same question Qt asks (once, and waiting) before it picks the icon's kind.
        QDBusMessage get = QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
        // This is a blocking call with a 5000 ms timeout; a timeout or an error reply fails the
        // reply-type test below and yields false.
        const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               && reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
    }();
    return present;
}

void NativeStatusMenu::onActivated(QSystemTrayIcon::ActivationReason reason) {
    // A left click runs the default action only when the panel owns the menu, and only if that
    // action is enabled and visible; otherwise control falls through to toggle.
    if (reason == QSystemTrayIcon::Trigger && m_panelShowsMenu && m_menu) {
        QAction *action = m_menu->defaultAction();
        if (action && action->isEnabled() && action->isVisible()) {
            action->trigger();
            return;
        }
    }
    // A panel that asks for the menu although it has it (ContextMenu) still gets one.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
        toggle();
}

NativeStatusMenu::~NativeStatusMenu() {
    // Objects removed by attach or detach were already taken out of the map, so this loop matters
    // when the tray icon's destruction deletes this child.
    for (auto it = bindings().begin(); it != bindings().end(); ++it) {
        if (it.value() == this) {
            bindings().erase(it);
            break;
        }
    }
}

void NativeStatusMenu::toggle() {
    if (!m_trayIcon || !m_menu)
        return;
    NativeMenu &popup = NativeMenu::shared();
    if (popup.isShowing(m_menu)) {
        popup.close();
        return;
    }
    // A click within the reopen guard after the popup closed is dropped, because the same click
    // that dismissed the popup also reaches the icon.
    if (m_lastClosedAt && std::chrono::steady_clock::now() - *m_lastClosedAt < m_reopenGuard)
        return;
    const QRect geometry = m_trayIcon->geometry();
    // An invalid or empty icon geometry falls back to a 1x1 rectangle at the pointer.
    const QRect anchor = geometry.isValid() && !geometry.isEmpty() ? geometry : QRect(QCursor::pos(), QSize(1, 1));
    // The close callback may run after this object is destroyed, so it holds a QPointer and
    // records the close time only while the object still exists.
    QPointer<NativeStatusMenu> self(this);
    popup.show(m_menu, anchor, nullptr, [self] {
        if (self)
            self->m_lastClosedAt = std::chrono::steady_clock::now();
    });
}
