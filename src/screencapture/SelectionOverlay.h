#pragma once

#include "DesktopLayout.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

class DesktopSelection;
class QScreen;

// A full-screen overlay over one screen's frozen image: a cross-hair, its part
// of the rectangle being dragged (which may reach over other screens) with the
// selection's size in pixels, and a veil over the rest.
class SelectionOverlay final : public QWidget {
    Q_OBJECT

public:
    // place is the screen's place on the desktop, as selection knows it. The
    // selection outlives the overlay. The overlay may be made (and its window
    // created) before the screen is read; it is shown once it has its pixels.
    SelectionOverlay(QScreen *screen, const DesktopLayout::Screen &place, DesktopSelection &selection,
                     const QList<DesktopLayout::Frame> &frames);

    QScreen *targetScreen() const { return m_screen; }
    const QPixmap &frozen() const { return m_frozen; }
    // The screen's pixels at device resolution (their devicePixelRatio set).
    void setFrozen(const QPixmap &frozen) { m_frozen = frozen; }

signals:
    // The overlay was painted for the first time.
    void exposed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPoint toDesktop(const QPointF &local) const;
    // Whether this overlay shows the size label: the one under the selection's
    // top-left corner, or under the pointer when no screen is there.
    bool showsLabel(const QRect &selection) const;

    QScreen *m_screen;
    QPixmap m_frozen;
    DesktopLayout::Screen m_place;
    DesktopSelection &m_selection;
    const QList<DesktopLayout::Frame> &m_frames;
    bool m_exposed = false;
};
