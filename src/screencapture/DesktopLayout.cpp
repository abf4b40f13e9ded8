#include "DesktopLayout.h"

#include "SelectionGeometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace DesktopLayout {

namespace {

QList<Screen> screensOf(const QList<Frame> &frames) {
    QList<Screen> screens;
    for (const Frame &frame : frames)
        screens << frame.screen;
    return screens;
}

// The frame's device pixels that show the part of the selection on it.
QRect sourceOf(const QRect &part, const Frame &frame) {
    return SelectionGeometry::toDevicePixels(part.translated(-frame.screen.logical.topLeft()), frame.screen.ratio,
                                             frame.pixels.size());
}

// Where a part of the selection lies in the output image.
QRect targetOf(const QRect &part, const QRect &selection, qreal ratio) {
    const int left = int(std::lround((part.left() - selection.left()) * ratio));
    const int top = int(std::lround((part.top() - selection.top()) * ratio));
    const int right = int(std::lround((part.right() + 1 - selection.left()) * ratio));
    const int bottom = int(std::lround((part.bottom() + 1 - selection.top()) * ratio));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The one frame a selection lies on, if it touches only one.
const Frame *onlyFrame(const QRect &selection, const QList<Frame> &frames) {
    const Frame *only = nullptr;
    for (const Frame &frame : frames) {
        if (!frame.screen.logical.intersects(selection))
            continue;
        if (only)
            return nullptr;
        only = &frame;
    }
    return only;
}

} // namespace

QRect deviceGeometry(const Screen &screen) {
    return QRect(screen.logical.topLeft(), QSize(int(std::lround(screen.logical.width() * screen.ratio)),
                                                 int(std::lround(screen.logical.height() * screen.ratio))));
}

QPoint toDesktop(const QPointF &local, const Screen &from, const QList<Screen> &screens, bool pointerInDevicePixels) {
    if (!pointerInDevicePixels)
        return (QPointF(from.logical.topLeft()) + local).toPoint();
    const QPointF device = QPointF(from.logical.topLeft()) + local * from.ratio;
    const QPoint pixel(int(std::floor(device.x())), int(std::floor(device.y())));
    for (const Screen &screen : screens) {
        if (deviceGeometry(screen).contains(pixel)) {
            const QPointF origin(screen.logical.topLeft());
            return ((device - origin) / screen.ratio + origin).toPoint();
        }
    }
    // Off every screen (a gap of the desktop): in the terms of the screen the drag began on.
    return (QPointF(from.logical.topLeft()) + local).toPoint();
}

QRect bounds(const QList<Screen> &screens) {
    QRect all;
    for (const Screen &screen : screens)
        all |= screen.logical;
    return all;
}

qreal outputRatio(const QRect &selection, const QList<Screen> &screens) {
    qreal ratio = 0;
    for (const Screen &screen : screens) {
        if (screen.logical.intersects(selection))
            ratio = std::max(ratio, screen.ratio);
    }
    return ratio > 0 ? ratio : 1;
}

QSize outputSize(const QRect &selection, const QList<Frame> &frames) {
    if (selection.isEmpty())
        return {};
    if (const Frame *only = onlyFrame(selection, frames); only && only->screen.logical.contains(selection))
        return sourceOf(selection, *only).size();
    return targetOf(selection, selection, outputRatio(selection, screensOf(frames))).size();
}

QImage compose(const QRect &selection, const QList<Frame> &frames) {
    if (selection.isEmpty())
        return {};
    // On one screen the selection is that screen's pixels, as they are.
    if (const Frame *only = onlyFrame(selection, frames); only && only->screen.logical.contains(selection))
        return only->pixels.copy(sourceOf(selection, *only));

    const qreal ratio = outputRatio(selection, screensOf(frames));
    QImage output(outputSize(selection, frames), QImage::Format_ARGB32_Premultiplied);
    if (output.isNull())
        return {};
    output.fill(Qt::black);
    QPainter painter(&output);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const Frame &frame : frames) {
        const QRect part = selection.intersected(frame.screen.logical);
        if (part.isEmpty())
            continue;
        const QRect target = targetOf(part, selection, ratio);
        QImage piece = frame.pixels.copy(sourceOf(part, frame));
        piece.setDevicePixelRatio(1);
        // A screen of a lower ratio is scaled up to the output's; a screen of the
        // output's own ratio keeps its pixels, one for one.
        if (frame.screen.ratio != ratio)
            piece = piece.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(target.topLeft(), piece);
    }
    painter.end();
    return output;
}

} // namespace DesktopLayout
