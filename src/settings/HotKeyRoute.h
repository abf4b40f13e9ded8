#pragma once

#include <QStringList>

// How the capture hot key reaches the application on this desktop.
enum class HotKeyRoute {
    // X11: the application grabs the combination itself.
    KeyGrab,
    // Wayland with the global shortcuts portal: the desktop binds it for us.
    DesktopPortal,
    // Wayland without that portal: the desktop's own keyboard settings run
    // `vellora --capture`, which the running instance answers.
    DesktopSettings,
    // Wayland whose global shortcuts portal did not bind the combination (an
    // error response, a cancelled dialog, an answer without it): as
    // DesktopSettings, and the settings say why.
    PortalFailed,
};

// Whether on this route the desktop's own keyboard settings run the capture
// commands, so that the application registers no combination of its own.
inline bool desktopSettingsRunCommands(HotKeyRoute route)
{
    return route == HotKeyRoute::DesktopSettings || route == HotKeyRoute::PortalFailed;
}

// The commands a desktop's own keyboard settings run to start a capture in the
// running application: this executable's full path with `--capture` and with
// `--capture-polish`, quoted for a shell where the path needs it.
QStringList captureCommands();
