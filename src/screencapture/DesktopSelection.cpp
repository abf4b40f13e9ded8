/*
 * Keeps the one drag that every overlay shares, in desktop coordinates: press fixes the anchor,
 * move and release update the pointer, and each step emits changed so the overlays repaint. A
 * release ends in selected or cancelled.
 */
#include "DesktopSelection.h"

#include "SelectionGeometry.h"

DesktopSelection::DesktopSelection(QList<DesktopLayout::Screen> screens, bool pointerInDevicePixels, QObject *parent)
    : QObject(parent)
    , m_screens(std::move(screens))
    , m_pointerInDevicePixels(pointerInDevicePixels)
    , m_bounds(DesktopLayout::bounds(m_screens)) {}

QRect DesktopSelection::selection() const {
    if (!m_dragging)
        return {};
    return SelectionGeometry::normalized(m_anchor, m_pointer, m_bounds);
}

void DesktopSelection::press(const QPoint &at) {
    m_anchor = at;
    m_pointer = at;
    m_dragging = true;
    emit changed();
}

// Runs with no drag too: the pointer alone moves, so the overlays redraw their guide lines.
void DesktopSelection::move(const QPoint &to) {
    m_pointer = to;
    emit changed();
}

void DesktopSelection::release(const QPoint &at) {
    if (!m_dragging)
        return;
    m_pointer = at;
    // Cleared before changed, so selection() is already empty when overlays repaint, before the
    // result goes out.
    m_dragging = false;
    emit changed();
    if (!SelectionGeometry::isSelection(m_anchor, m_pointer)) {
        emit cancelled();
        return;
    }
    emit selected(SelectionGeometry::normalized(m_anchor, m_pointer, m_bounds));
}

void DesktopSelection::cancel() {
    m_dragging = false;
    emit cancelled();
}
