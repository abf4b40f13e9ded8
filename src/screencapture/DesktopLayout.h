#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>

// The screens of a desktop as one surface for a selection that may cross from
// one screen to another. Positions are the desktop's logical coordinates, as
// Qt gives screen geometries: a screen keeps its device origin and spans its
// device size divided by its ratio, so screens of different ratios may leave
// gaps between them. Kept apart from the widgets so it can be tested without
// a display.
namespace DesktopLayout {

struct Screen {
    QRect logical;
    // Device pixels per logical pixel.
    qreal ratio = 1;

    friend bool operator==(const Screen &, const Screen &) = default;
};

// One screen's frozen pixels at its device resolution.
struct Frame {
    Screen screen;
    QImage pixels;
};

// The screen's rectangle in device pixels of the whole desktop (the X root
// window's pixels): the same origin, the size times the ratio.
QRect deviceGeometry(const Screen &screen);

// The desktop point under a pointer position reported to the overlay of
// screen `from`, in that overlay's logical coordinates. While a drag holds the
// pointer, positions on other screens arrive in the terms of the screen where
// it began. On X11 (pointerInDevicePixels) the pointer moves over device
// pixels: the position is taken back to them and read on the screen that holds
// it. On Wayland the desktop's logical space is the pointer's own.
QPoint toDesktop(const QPointF &local, const Screen &from, const QList<Screen> &screens, bool pointerInDevicePixels);

// The bounding rectangle of all screens.
QRect bounds(const QList<Screen> &screens);

// The ratio the selected pixels are brought to: the largest ratio of the
// screens the selection covers (1 when it covers none).
qreal outputRatio(const QRect &selection, const QList<Screen> &screens);

// The selected pixels: each screen's part at its own resolution, scaled to the
// output ratio where that is higher, side by side as the screens lie. Parts
// of the selection on no screen are black. A selection on one screen gives
// exactly that screen's pixels, edges rounded outward.
QImage compose(const QRect &selection, const QList<Frame> &frames);

// The size compose() gives, without composing.
QSize outputSize(const QRect &selection, const QList<Frame> &frames);

} // namespace DesktopLayout
