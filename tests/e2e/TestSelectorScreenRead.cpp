// The real vellora-screencapture reading the screen of an X server of its own:
// one that shares memory with its clients (MIT-SHM) and one without, where the
// selector reads through the connection. Either way, waiting or started for
// the capture, what it writes is the desktop's own pixels.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr QSize DesktopSize(1280, 800);

// Blocks of 8 pixels in colours that tell where they are, so a crop that is
// off shows.
QImage desktopPicture()
{
    QImage image(DesktopSize, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qRgb(40 + (x / 8) % 160, 60 + (y / 8) % 160, 100 + ((x / 8 + y / 8) % 2) * 100 + x % 3);
    }
    return image;
}

// An Xvfb of its own with the desktop picture as its root window's background.
class Server final {
public:
    explicit Server(bool sharedMemory)
        : m_sharedMemory(sharedMemory)
    {
    }
    ~Server()
    {
        m_xvfb.terminate();
        m_xvfb.waitForFinished(10000);
    }

    bool start(const QString &picture)
    {
        QStringList arguments{"-displayfd", "1", "-screen", "0",
                              QStringLiteral("%1x%2x24").arg(DesktopSize.width()).arg(DesktopSize.height()),
                              "-nolisten", "tcp", "-noreset"};
        if (!m_sharedMemory)
            arguments << QStringLiteral("-extension") << QStringLiteral("MIT-SHM");
        m_xvfb.start(QStringLiteral("Xvfb"), arguments);
        if (!m_xvfb.waitForStarted())
            return false;
        for (int i = 0; i < 200 && !m_xvfb.canReadLine(); ++i)
            m_xvfb.waitForReadyRead(100);
        if (!m_xvfb.canReadLine())
            return false;
        m_display = QLatin1Char(':') + QString::fromLatin1(m_xvfb.readLine().trimmed());
        // display ends with 1 even when it has set the background; the
        // comparison of the pixels tells whether it did.
        run(QStringLiteral("display"), {"-window", "root", picture});
        return true;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return environment;
    }

    bool run(const QString &program, const QStringList &arguments) const
    {
        return TestSupport::run(program, arguments, {}, environment(), 30000).exitCode == 0;
    }

    bool sharesMemory() const
    {
        const QByteArray extensions =
            TestSupport::run(QStringLiteral("xdpyinfo"), {"-queryExtensions"}, {}, environment(), 30000)
                .standardOutput;
        return extensions.contains("MIT-SHM");
    }

private:
    bool m_sharedMemory;
    QProcess m_xvfb;
    QString m_display;
};

} // namespace

class TestSelectorScreenRead final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QImage m_desktop;
    QString m_picture;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_desktop = desktopPicture();
        m_picture = m_dir.filePath(QStringLiteral("desktop.png"));
        QVERIFY(m_desktop.save(m_picture));
    }

    void writesTheDesktopsPixels_data()
    {
        QTest::addColumn<bool>("sharedMemory");
        QTest::addColumn<bool>("waiting");
        QTest::newRow("shared memory, a waiting selector") << true << true;
        QTest::newRow("shared memory, started for the capture") << true << false;
        QTest::newRow("no shared memory, a waiting selector") << false << true;
        QTest::newRow("no shared memory, started for the capture") << false << false;
    }

    void writesTheDesktopsPixels()
    {
        QFETCH(bool, sharedMemory);
        QFETCH(bool, waiting);
        Server server(sharedMemory);
        QVERIFY(server.start(m_picture));
        QCOMPARE(server.sharesMemory(), sharedMemory);

        const QString output = m_dir.filePath(QStringLiteral("region.png"));
        QFile::remove(output);
        QProcess selector;
        selector.setProcessEnvironment(server.environment());
        const QString program = QDir(TestSupport::binaryDir()).filePath(QStringLiteral("bin/vellora-screencapture"));
        // A window opened after the selector started, under the drag's start:
        // the overlay must still cover it, or the drag never reaches the selector.
        const QString part = m_dir.filePath(QStringLiteral("part.png"));
        QVERIFY(m_desktop.copy(60, 180, 200, 120).save(part));
        QProcess window;
        window.setProcessEnvironment(server.environment());
        const auto closeWindow = qScopeGuard([&window] {
            window.kill();
            window.waitForFinished(10000);
        });
        const auto openWindow = [&] {
            window.start(QStringLiteral("display"), {"-geometry", "+60+180", "-title", "above", part});
            return window.waitForStarted()
                   && server.run(QStringLiteral("xdotool"), {"search", "--sync", "--onlyvisible", "--name", "^above$"});
        };
        if (waiting) {
            selector.start(program, {QStringLiteral("--standby")});
            QVERIFY(selector.waitForStarted());
            QTest::qWait(1000);
            QVERIFY(openWindow());
            QTest::qWait(200);
            selector.write("go " + QFile::encodeName(output) + '\n');
            QVERIFY(selector.waitForBytesWritten(10000));
        } else {
            QVERIFY(openWindow());
            QTest::qWait(200);
            selector.start(program, {"-i", "-s", "-x", "-t", "png", output});
            QVERIFY(selector.waitForStarted());
        }
        QVERIFY(server.run(QStringLiteral("xdotool"),
                           {"search", "--sync", "--onlyvisible", "--name", "^vellora-screencapture$"}));
        QTest::qWait(200);
        QVERIFY(server.run(QStringLiteral("xdotool"), {"mousemove", "101", "203", "mousedown", "1", "mousemove", "500",
                                                       "400", "mousemove", "1181", "659"}));
        QTest::qWait(100);
        QVERIFY(server.run(QStringLiteral("xdotool"), {"mouseup", "1"}));
        QVERIFY(selector.waitForFinished(30000));
        QVERIFY2(selector.exitCode() == 0, selector.readAllStandardError().constData());
        QImage region = QImage(output).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(region.size(), QSize(1080, 456));
        // Around the window (its frame and colours are the viewer's) the
        // pixels are the desktop's.
        QImage expected = m_desktop.copy(101, 203, 1080, 456);
        const QRect windowPart(0, 0, 180, 120);
        for (QImage *image : {&region, &expected})
            QPainter(image).fillRect(windowPart, Qt::black);
        QCOMPARE(region, expected);
    }
};

QTEST_MAIN(TestSelectorScreenRead)
#include "TestSelectorScreenRead.moc"
