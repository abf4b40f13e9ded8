#pragma once

#include "DesktopLayout.h"

#include <QObject>
#include <QPoint>
#include <QRect>

// The one selection of all overlays: a drag that starts on one screen may end
// on another. Holds the pointer and the drag in desktop coordinates; every
// overlay shows its part of it.
class DesktopSelection final : public QObject {
    Q_OBJECT

public:
    // pointerInDevicePixels: whether the display moves the pointer over the
    // screens' device pixels (X11) rather than over logical ones (Wayland).
    DesktopSelection(QList<DesktopLayout::Screen> screens, bool pointerInDevicePixels, QObject *parent = nullptr);

    const QList<DesktopLayout::Screen> &screens() const { return m_screens; }
    bool pointerInDevicePixels() const { return m_pointerInDevicePixels; }
    // The rectangle being dragged, in desktop coordinates; empty when no drag runs.
    QRect selection() const;
    // Where the pointer is, in desktop coordinates; (-1, -1) before it was seen.
    QPoint pointer() const { return m_pointer; }
    bool dragging() const { return m_dragging; }

    // Pointer events, already in desktop coordinates.
    void press(const QPoint &at);
    void move(const QPoint &to);
    void release(const QPoint &at);
    void cancel();

signals:
    // The selection or the pointer moved: the overlays repaint.
    void changed();
    // The user released a drag; the rectangle is in desktop coordinates.
    void selected(const QRect &selection);
    // Esc, a right click, or a click without a drag.
    void cancelled();

private:
    QList<DesktopLayout::Screen> m_screens;
    bool m_pointerInDevicePixels;
    QRect m_bounds;
    QPoint m_anchor;
    QPoint m_pointer{-1, -1};
    bool m_dragging = false;
};
