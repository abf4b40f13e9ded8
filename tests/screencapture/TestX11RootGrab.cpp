// Reading the X server's root window, through memory shared with the server
// and through the connection, on the test session's real Xvfb.
#include "X11RootGrab.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace {

// Stripes of one pixel in colours that differ in every channel, so a read
// that is off by a pixel or swaps channels shows.
class Pattern final : public QWidget {
public:
    Pattern()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
    }

    static QRgb colourAt(int x, int y) { return qRgb((x * 7) % 256, (y * 13) % 256, ((x + y) * 29) % 256); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QImage image(size(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, colourAt(x, y));
        }
        QPainter(this).drawImage(0, 0, image);
    }
};

} // namespace

class TestX11RootGrab final : public QObject {
    Q_OBJECT

private:
    Pattern m_pattern;
    const QRect m_place{130, 90, 301, 157};

    void verifyPattern(const QImage &image, const QPoint &offset)
    {
        QCOMPARE(image.format(), QImage::Format_RGB32);
        for (int y = 0; y < m_place.height(); ++y) {
            for (int x = 0; x < m_place.width(); ++x) {
                if (image.pixel(offset.x() + x, offset.y() + y) != Pattern::colourAt(x, y))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
            }
        }
    }

    // The shared memory segments this process created that still exist.
    static qsizetype segmentsOfThisProcess()
    {
        QFile list(QStringLiteral("/proc/sysvipc/shm"));
        if (!list.open(QIODevice::ReadOnly))
            return -1;
        qsizetype count = 0;
        list.readLine();
        while (!list.atEnd()) {
            // key shmid perms size cpid ...
            const QList<QByteArray> fields = list.readLine().simplified().split(' ');
            if (fields.size() > 4 && fields.at(4).toLongLong() == QCoreApplication::applicationPid())
                ++count;
        }
        return count;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_pattern.setGeometry(m_place);
        m_pattern.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_pattern));
        QTest::qWait(200);
    }

    // Both ways give the screen's own pixels, opaque, for a part and for the
    // whole screen.
    void bothWaysReadTheSamePixels_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::newRow("the pattern's rectangle") << false;
        QTest::newRow("the whole screen") << true;
    }

    void bothWaysReadTheSamePixels()
    {
        QFETCH(bool, whole);
        const QRect rectangle = whole ? QGuiApplication::primaryScreen()->geometry() : m_place;
        const QPoint offset = m_place.topLeft() - rectangle.topLeft();

        // Other tests' windows share the screen and may change between the
        // two reads: the pair is read again until it was taken of one screen.
        QImage shared;
        QImage plain;
        for (int attempt = 0; attempt < 5 && (attempt == 0 || shared != plain); ++attempt) {
            X11RootGrab::SharedMemoryPointer memory = X11RootGrab::shareMemory(rectangle.size());
            QVERIFY2(memory, "the session's Xvfb shares memory (MIT-SHM)");
            shared = X11RootGrab::grabShared(rectangle, std::move(memory));
            plain = X11RootGrab::grab(rectangle);
            if (shared != plain)
                QTest::qWait(200);
        }
        QCOMPARE(shared.size(), rectangle.size());
        QCOMPARE(plain.size(), rectangle.size());
        verifyPattern(shared, offset);
        verifyPattern(plain, offset);
        QCOMPARE(shared, plain);
        for (const QImage &image : {shared, plain})
            QCOMPARE(qAlpha(image.pixel(0, 0)), 255);
    }

    // Memory too small for the rectangle is not written past: the shared read
    // refuses, and grab() reads through the connection instead.
    void tooLittleMemoryFallsBackToTheConnection()
    {
        X11RootGrab::SharedMemoryPointer small = X11RootGrab::shareMemory(QSize(10, 10));
        QVERIFY(small);
        QVERIFY(X11RootGrab::grabShared(m_place, std::move(small)).isNull());
        const QImage image = X11RootGrab::grab(m_place, X11RootGrab::shareMemory(QSize(10, 10)));
        QCOMPARE(image.size(), m_place.size());
        verifyPattern(image, QPoint());
    }

    // Each image lets its memory go with it: no segment of this process stays
    // behind, even for memory that was never used.
    void memoryGoesWithItsImage()
    {
        const qsizetype before = segmentsOfThisProcess();
        for (int i = 0; i < 8; ++i) {
            const QImage image = X11RootGrab::grabShared(m_place, X11RootGrab::shareMemory(m_place.size()));
            QVERIFY(!image.isNull());
            QVERIFY(segmentsOfThisProcess() > before);
        }
        X11RootGrab::shareMemory(m_place.size()).reset();
        // The server lets a segment go when it handles the detach: one read
        // through the connection waits for that.
        X11RootGrab::grab(QRect(0, 0, 1, 1));
        QCOMPARE(segmentsOfThisProcess(), before);
    }
};

QTEST_MAIN(TestX11RootGrab)
#include "TestX11RootGrab.moc"
