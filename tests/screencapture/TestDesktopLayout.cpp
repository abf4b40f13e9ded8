// The arithmetic of a selection across screens of different sizes, places
// and ratios, on frames of known pixels.
#include "DesktopLayout.h"
#include "DesktopSelection.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using DesktopLayout::Frame;
using DesktopLayout::Screen;

Q_DECLARE_METATYPE(Screen)

namespace {

// A frame whose every device pixel tells where it is: red and green carry x,
// blue carries y, so a crop off by one pixel shows.
QImage positions(const QSize &size, int seed) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, (x / 256 + seed * 50) % 256, y % 256));
    }
    return image;
}

Frame frameOf(const Screen &screen, int seed) {
    return Frame{screen, positions(DesktopLayout::deviceGeometry(screen).size(), seed)};
}

// Side by side, both 1x: a 1280x1024 screen left of a 1920x1080 one.
const Screen Left1x{QRect(0, 0, 1280, 1024), 1};
const Screen Right1x{QRect(1280, 0, 1920, 1080), 1};
// The left screen at 2x: Qt keeps its device origin and halves its size, which
// leaves a gap between the screens in logical coordinates.
const Screen Left2x{QRect(0, 0, 640, 512), 2};

} // namespace

class TestDesktopLayout final : public QObject {
    Q_OBJECT

private slots:
    void toDesktop_data() {
        QTest::addColumn<bool>("mixed"); // the left screen at 2x
        QTest::addColumn<Screen>("from");
        QTest::addColumn<QPointF>("local");
        QTest::addColumn<bool>("device");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("on its own screen") << false << Left1x << QPointF(100, 200) << true << QPoint(100, 200);
        QTest::newRow("dragged onto the next screen")
            << false << Left1x << QPointF(1500, 300) << true << QPoint(1500, 300);
        QTest::newRow("from the right screen back onto the left")
            << false << Right1x << QPointF(-80, 40) << true << QPoint(1200, 40);
        QTest::newRow("2x screen, own point") << true << Left2x << QPointF(300, 100) << true << QPoint(300, 100);
        // Device x 1400 lies on the 1x screen: its logical x is 1400.
        QTest::newRow("from a 2x screen onto a 1x one")
            << true << Left2x << QPointF(700, 100) << true << QPoint(1400, 200);
        // Device x 1180 lies on the 2x screen: logical 590.
        QTest::newRow("from a 1x screen onto a 2x one")
            << true << Right1x << QPointF(-100, 50) << true << QPoint(590, 25);
        QTest::newRow("below every screen keeps the drag's terms")
            << false << Left1x << QPointF(100, 1100) << true << QPoint(100, 1100);
        QTest::newRow("Wayland: logical throughout")
            << true << Left2x << QPointF(700, 100) << false << QPoint(700, 100);
    }

    void toDesktop() {
        QFETCH(bool, mixed);
        QFETCH(Screen, from);
        QFETCH(QPointF, local);
        QFETCH(bool, device);
        QFETCH(QPoint, expected);
        const QList<Screen> layout{mixed ? Left2x : Left1x, Right1x};
        QCOMPARE(DesktopLayout::toDesktop(local, from, layout, device), expected);
    }

    // At one ratio the crossing selection is the desktop's pixels, exactly.
    void crossingAtOneRatioIsTheDesktopCrop() {
        // Side by side and stacked (a narrower screen under a wider one, offset).
        const QList<QList<Screen>> layouts{
            {Left1x, Right1x},
            {Screen{QRect(0, 0, 1920, 1080), 1}, Screen{QRect(320, 1080, 1280, 1024), 1}},
        };
        for (const QList<Screen> &screens : layouts) {
            QList<Frame> frames;
            QImage desktop(DesktopLayout::bounds(screens).size(), QImage::Format_ARGB32_Premultiplied);
            desktop.fill(Qt::black);
            QPainter painter(&desktop);
            for (qsizetype i = 0; i < screens.size(); ++i) {
                frames << frameOf(screens.at(i), int(i));
                painter.drawImage(screens.at(i).logical.topLeft(), frames.last().pixels);
            }
            painter.end();
            // Crossing the border, and reaching into a part no screen shows.
            const QRect selection =
                screens.at(0).logical.width() == 1280 ? QRect(1100, 900, 400, 160) : QRect(200, 1000, 300, 200);
            const QImage composed = DesktopLayout::compose(selection, frames);
            QCOMPARE(composed.size(), selection.size());
            QCOMPARE(DesktopLayout::outputSize(selection, frames), selection.size());
            QCOMPARE(composed.convertToFormat(QImage::Format_RGB32),
                     desktop.copy(selection).convertToFormat(QImage::Format_RGB32));
        }
    }

    // Across ratios every part comes at the highest ratio the selection covers;
    // the 2x screen's pixels stay one for one.
    void crossingRatiosBringsPartsToOneScale() {
        QList<Frame> frames{frameOf(Left2x, 0), frameOf(Right1x, 1)};
        // 600..639 on the 2x screen, the gap 640..1279, 1280..1399 on the 1x one.
        const QRect selection(600, 100, 800, 200);
        const QImage composed = DesktopLayout::compose(selection, frames);
        QCOMPARE(composed.size(), QSize(1600, 400));
        QCOMPARE(DesktopLayout::outputSize(selection, frames), composed.size());
        QCOMPARE(composed.copy(0, 0, 80, 400).convertToFormat(QImage::Format_RGB32),
                 frames.at(0).pixels.copy(1200, 200, 80, 400).convertToFormat(QImage::Format_RGB32));
        QCOMPARE(composed.pixelColor(800, 200), QColor(Qt::black));
        // The 1x part doubled: each of its pixels covers two by two.
        for (const QPoint at : {QPoint(10, 10), QPoint(60, 150), QPoint(110, 190)}) {
            const QColor source = frames.at(1).pixels.pixelColor(at + QPoint(0, 100));
            const QColor shown = composed.pixelColor(QPoint(1360, 0) + 2 * at);
            QVERIFY2(std::abs(source.red() - shown.red()) <= 2 && std::abs(source.blue() - shown.blue()) <= 2,
                     qPrintable(QStringLiteral("%1 vs %2").arg(source.name(), shown.name())));
        }
    }

    // A selection on one screen is that screen's pixels as before, edges
    // rounded outward at a fractional ratio.
    void oneScreenKeepsItsOwnPixels() {
        const Screen fractional{QRect(1280, 0, 1280, 720), 1.5};
        QList<Frame> frames{frameOf(Left1x, 0), frameOf(fractional, 1)};
        const QRect selection(1381, 11, 101, 51);
        const QImage composed = DesktopLayout::compose(selection, frames);
        const QRect device(QPoint(151, 16), QPoint(303 - 1, 93 - 1));
        QCOMPARE(composed.size(), device.size());
        QCOMPARE(composed, frames.at(1).pixels.copy(device));
    }

    void dragAcrossScreensSelectsOnce() {
        DesktopSelection selection({Left1x, Right1x}, true);
        QSignalSpy selected(&selection, &DesktopSelection::selected);
        QSignalSpy cancelled(&selection, &DesktopSelection::cancelled);
        selection.press(QPoint(1200, 500));
        selection.move(QPoint(1700, 700));
        QCOMPARE(selection.selection(), QRect(1200, 500, 500, 200));
        selection.release(QPoint(1800, 1200));
        QCOMPARE(selected.size(), 1);
        // Clipped to the desktop's bounds, not to the screen the drag began on.
        QCOMPARE(selected.first().first().toRect(), QRect(1200, 500, 600, 580));
        QVERIFY(selection.selection().isEmpty());
        selection.press(QPoint(10, 10));
        selection.release(QPoint(11, 12));
        QCOMPARE(cancelled.size(), 1);
    }
};

QTEST_MAIN(TestDesktopLayout)
#include "TestDesktopLayout.moc"
