/*
 * Draws one screen's frozen pixels under a veil, cut open where the shared DesktopSelection
 * crosses this screen. Pointer and key events are turned into desktop points and handed to that
 * selection; its changed signal repaints the overlay. Before a drag the overlay under the pointer
 * draws guide lines; during one, a single overlay also shows the output size in pixels.
 */
#include "SelectionOverlay.h"

#include "DesktopSelection.h"
#include "SelectionGeometry.h"

#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>

namespace {

const QColor Veil(0, 0, 0, 110);
const QColor Edge(10, 132, 255);
const QColor Guide(255, 255, 255, 150);
// Padding is added twice to the label's width but once to its height; the margin goes to
// labelPosition.
constexpr int LabelPadding = 6;
constexpr int LabelMargin = 6;

} // namespace

SelectionOverlay::SelectionOverlay(QScreen *screen, const DesktopLayout::Screen &place, DesktopSelection &selection,
                                   const QList<DesktopLayout::Frame> &frames)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
                           | Qt::NoDropShadowWindowHint)
    , m_screen(screen)
    , m_place(place)
    , m_selection(selection)
    , m_frames(frames)
{
    setObjectName(QStringLiteral("selectionOverlay"));
    // paintEvent covers rect() with the frozen pixmap, so Qt need not clear the window first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setScreen(screen);
    setGeometry(screen->geometry());
    // Every overlay repaints on each change, even one the drag never touches, so its veil and
    // guides stay current.
    connect(&m_selection, &DesktopSelection::changed, this, qOverload<>(&QWidget::update));
}

QPoint SelectionOverlay::toDesktop(const QPointF &local) const
{
    return DesktopLayout::toDesktop(local, m_place, m_selection.screens(), m_selection.pointerInDevicePixels());
}

bool SelectionOverlay::showsLabel(const QRect &selection) const
{
    // The first screen holding the top-left corner decides, so only one overlay draws the label; a
    // corner in a gap between screens falls back to the pointer's overlay.
    for (const DesktopLayout::Screen &screen : m_selection.screens()) {
        if (screen.logical.contains(selection.topLeft()))
            return screen.logical == m_place.logical;
    }
    return m_place.logical.contains(m_selection.pointer());
}

void SelectionOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), m_frozen);
    // Fires once: the flag is never reset. The queued call emits after this paint returns.
    if (!m_exposed) {
        m_exposed = true;
        QMetaObject::invokeMethod(this, &SelectionOverlay::exposed, Qt::QueuedConnection);
    }

    const QPoint origin = m_place.logical.topLeft();
    const QRect whole = m_selection.selection();
    // This screen's part of the selection, in this overlay's coordinates.
    const QRect chosen = whole.intersected(m_place.logical).translated(-origin);
    // Up to four rectangles around the selection: filled as rectangles, the
    // veil over a whole screen costs no more than one pass over its pixels.
    for (const QRect &part : QRegion(rect()).subtracted(QRegion(chosen)))
        painter.fillRect(part, Veil);

    // Empty whenever no drag runs.
    if (whole.isEmpty()) {
        // Guide lines through the pointer until the drag starts.
        const QPoint pointer = m_selection.pointer() - origin;
        // The pointer starts at (-1,-1), and only the overlay containing it draws guides.
        if (rect().contains(pointer)) {
            painter.setPen(QPen(Guide, 1));
            painter.drawLine(QPoint(0, pointer.y()), QPoint(width(), pointer.y()));
            painter.drawLine(QPoint(pointer.x(), 0), QPoint(pointer.x(), height()));
        }
        return;
    }

    // The selection's edge, drawn by every screen it crosses; the frame is cut
    // where the selection goes on to another screen.
    if (!chosen.isEmpty()) {
        painter.setPen(QPen(Edge, 1.5));
        // The extra pixel keeps the pen's right and bottom edge; the rest of the whole rectangle,
        // lying on other screens, is clipped away, leaving the frame open there.
        painter.setClipRect(chosen.adjusted(0, 0, 1, 1));
        painter.drawRect(QRectF(whole.translated(-origin)).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setClipping(false);
    }
    if (!showsLabel(whole))
        return;

    // Counted from the device-resolution frames, so it shows the pixels that will be written, not
    // logical ones.
    const QSize pixels = DesktopLayout::outputSize(whole, m_frames);
    const QString label = QStringLiteral("%1 × %2").arg(pixels.width()).arg(pixels.height());
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QSize labelSize(metrics.horizontalAdvance(label) + 2 * LabelPadding, metrics.height() + LabelPadding);
    const QRect local = whole.translated(-origin);
    // With the corner in a gap, this overlay may not hold the selection at all: the label then
    // sits by the pointer.
    const QRect anchor = local.intersects(rect()) ? local : QRect(m_selection.pointer() - origin, QSize(1, 1));
    const QPoint at = SelectionGeometry::labelPosition(anchor, labelSize, rect(), LabelMargin);
    const QRect box(at, labelSize);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, label);
}

void SelectionOverlay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        m_selection.cancel();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_selection.press(toDesktop(event->position()));
}

void SelectionOverlay::mouseMoveEvent(QMouseEvent *event)
{
    // While a drag runs, this overlay keeps receiving the pointer even over
    // another screen: the desktop point is read from the device position.
    m_selection.move(toDesktop(event->position()));
}

void SelectionOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_selection.release(toDesktop(event->position()));
}

void SelectionOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        m_selection.cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SelectionOverlay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Seeds the pointer so guide lines show before the first move; skipped mid-drag so the drag's
    // end stays put.
    if (m_place.logical.contains(QCursor::pos()) && !m_selection.dragging())
        m_selection.move(QCursor::pos());
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}
