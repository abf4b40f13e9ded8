// The real vellora-screencapture on the test session's X server, driven by xdotool.
#include "TestSupport.h"
#include "XSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

// Every start in these tests, whether through start(), a direct QProcess start or
// TestSupport::run, uses this one path under the build's binary directory.
QString selectorExecutable() {
    return QDir(TestSupport::binaryDir()).filePath(QStringLiteral("bin/vellora-screencapture"));
}

// A window of four coloured quadrants with a checker stripe, so a crop that is
// off by one pixel shows.
class Pattern final : public QWidget {
public:
    // Frameless and outside the window manager's control, so the window sits exactly at the
    // geometry given in initTestCase and the tests' screen coordinates land on known quadrants.
    Pattern()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) {}

    // Swaps the top quadrants: the screen changes where a crop shows it.
    void setSwapped(bool swapped) {
        m_swapped = swapped;
        // repaint() paints before it returns, unlike update(), so the swap has been drawn before
        // the caller waits and grabs the screen.
        repaint();
    }

protected:
    // For the 400 by 300 window, w is 200 and h is 150: red at the top left, green at the top
    // right, blue and yellow below. Black 1 by 2 ticks on every even x cover rows 149 and 150, the
    // line between the halves. When swapped, red and green trade places.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const int w = width() / 2;
        const int h = height() / 2;
        painter.fillRect(m_swapped ? w : 0, 0, w, h, QColor(220, 30, 30));
        painter.fillRect(m_swapped ? 0 : w, 0, w, h, QColor(30, 200, 30));
        painter.fillRect(0, h, w, h, QColor(30, 30, 220));
        painter.fillRect(w, h, w, h, QColor(240, 220, 20));
        for (int x = 0; x < width(); x += 2)
            painter.fillRect(x, h - 1, 1, 2, Qt::black);
    }

private:
    bool m_swapped = false;
};

} // namespace

class TestScreenCaptureSelector final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    Pattern m_pattern;

    // Input is sent only after the selector's window is mapped, plus 150 ms; xdotool gestures sent
    // earlier could reach the desktop instead of the selector.
    void start(QProcess &process, const QString &output) {
        process.start(selectorExecutable(), {QStringLiteral("-i"), QStringLiteral("-s"), QStringLiteral("-x"),
                                             QStringLiteral("-t"), QStringLiteral("png"), output});
        QVERIFY(process.waitForStarted());
        QVERIFY(XSupport::waitForWindow(QStringLiteral("vellora-screencapture")));
        QTest::qWait(150);
    }

private slots:
    // Screen coordinates in every test assume the pattern at 200,150 with size 400 by 300:
    // quadrant borders at screen x 400 and y 300. The extra wait lets the paint reach the screen
    // before the first grab.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_pattern.setGeometry(200, 150, 400, 300);
        m_pattern.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_pattern));
        QTest::qWait(200);
    }

    void dragWritesTheSelectedPixels() {
        const QString output = m_dir.filePath(QStringLiteral("region.png"));
        // The root window is grabbed before the selector starts, so the reference holds the
        // desktop without the selector's overlay.
        const QImage before = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        QProcess process;
        start(process, output);
        // The move through the middle point makes this a drag rather than a click; 300,250 to
        // 500,350 gives a 200 by 100 region.
        QVERIFY(XSupport::xdotool(
            {"mousemove", "300", "250", "mousedown", "1", "mousemove", "400", "300", "mousemove", "500", "350"}));
        QTest::qWait(100);
        QVERIFY(XSupport::xdotool({"mouseup", "1"}));
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 0);

        const QImage region(output);
        // The pointer positions are edges between pixels, so the size is the end minus the start,
        // with no extra pixel.
        QCOMPARE(region.size(), QSize(200, 100));
        // Screen 300..499 by 250..349 is window 100..299 by 100..199. Region pixel 5,5 is window
        // 105,105, top left and red; pixel 195,95 is window 295,195, bottom right and yellow.
        const QImage expected = before.copy(300, 250, 200, 100).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(region.convertToFormat(QImage::Format_RGB32), expected);
        // The crop straddles all four quadrants and the stripe.
        QCOMPARE(region.pixelColor(5, 5), QColor(220, 30, 30));
        QCOMPARE(region.pixelColor(195, 95), QColor(240, 220, 20));
    }

    void cancellingWritesNothing_data() {
        QTest::addColumn<QStringList>("gesture");
        QTest::newRow("Esc") << QStringList{"key", "Escape"};
        // Both clicks land at 700,600, outside the pattern; neither draws a region.
        QTest::newRow("a click without a drag") << QStringList{"mousemove", "700", "600", "click", "1"};
        QTest::newRow("a right click") << QStringList{"mousemove", "700", "600", "click", "3"};
    }

    void cancellingWritesNothing() {
        QFETCH(QStringList, gesture);
        const QString output = m_dir.filePath(QStringLiteral("cancelled.png"));
        QProcess process;
        start(process, output);
        QVERIFY(XSupport::xdotool(gesture));
        QVERIFY(process.waitForFinished(20000));
        // Status 1 means cancelled; success is 0 and a bad command line is 2.
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(!QFileInfo::exists(output));
    }

    // A selector started ahead shows nothing and reads the screen only when it
    // is told to go: what it writes is the screen of that moment, not of its start.
    // It says when the file is complete, in the format the name's suffix gives.
    void aWaitingSelectorReadsTheScreenWhenToldToGo_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("PNG") << "waiting.png" << QByteArray("png");
        QTest::newRow("uncompressed") << "waiting.ppm" << QByteArray("ppm");
    }

    void aWaitingSelectorReadsTheScreenWhenToldToGo() {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        const QString output = m_dir.filePath(name);
        QProcess process;
        // No path on the command line: in standby the path arrives only with the go line.
        process.start(selectorExecutable(), {QStringLiteral("--standby")});
        QVERIFY(process.waitForStarted());
        QTest::qWait(1500);
        QCOMPARE(process.state(), QProcess::Running);
        // After 1.5 s the selector must still be running yet show no window; the 300 ms wait for
        // the window is expected to fail.
        QVERIFY(!XSupport::waitForWindow(QStringLiteral("vellora-screencapture"), 300));

        m_pattern.setSwapped(true);
        // The guard restores the pattern even when a check below returns early, so later tests see
        // the unswapped quadrants.
        const auto unswap = qScopeGuard([this] { m_pattern.setSwapped(false); });
        QTest::qWait(300);
        const QImage before = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        QCOMPARE(before.pixelColor(305, 255), QColor(30, 200, 30));

        // The go line carries the output path in the local file name encoding, ended by a newline.
        process.write("go " + QFile::encodeName(output) + '\n');
        // Read as it comes: QTRY_COMPARE evaluates its expression once more to report it.
        QByteArray answer;
        QTRY_VERIFY((answer += process.readAllStandardOutput()) == "capturing\n");
        QVERIFY(XSupport::waitForWindow(QStringLiteral("vellora-screencapture")));
        QTest::qWait(150);
        QVERIFY(XSupport::drag(300, 250, 500, 350));
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 0);
        // Standard output holds exactly these two lines in this order and nothing else.
        QCOMPARE(answer + process.readAllStandardOutput(), QByteArray("capturing\nwritten\n"));
        QImageReader reader(output);
        // The format is read from the file's bytes, not its name, so this checks that the suffix
        // chose what was written.
        reader.setDecideFormatFromContent(true);
        QCOMPARE(reader.format(), format);
        const QImage region = reader.read();
        QCOMPARE(region.convertToFormat(QImage::Format_RGB32),
                 before.copy(300, 250, 200, 100).convertToFormat(QImage::Format_RGB32));
        // Green here, not red, proves the pixels are of the screen at go time, after the swap.
        QCOMPARE(region.pixelColor(5, 5), QColor(30, 200, 30));
    }

    // A waiting selector whose application lets it go, or says something it does
    // not know, ends without taking a capture on.
    void aWaitingSelectorEndsWithoutAGo_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("the end of its input") << QByteArray();
        QTest::newRow("an unknown word") << QByteArray("stop\n");
        QTest::newRow("go without a path") << QByteArray("go \n");
    }

    void aWaitingSelectorEndsWithoutAGo() {
        QFETCH(QByteArray, input);
        QProcess process;
        process.start(selectorExecutable(), {QStringLiteral("--standby")});
        QVERIFY(process.waitForStarted());
        process.write(input);
        // Closing the channel gives the selector end of input; the rows with a line also reach it
        // right after that line.
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        // No "capturing" line appears, so none of these inputs started a capture.
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
    }

    void badCommandLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no path") << QStringList{"-i", "-s", "-x", "-t", "png"};
        QTest::newRow("another format") << QStringList{"-i", "-s", "-x", "-t", "jpg", "out.jpg"};
        QTest::newRow("unknown switch") << QStringList{"-i", "-w", "out.png"};
        // A waiting selector learns its path when it is told to go.
        QTest::newRow("standby with a path") << QStringList{"--standby", "out.png"};
    }

    void badCommandLines() {
        QFETCH(QStringList, arguments);
        const TestSupport::ProcessResult result = TestSupport::run(selectorExecutable(), arguments);
        // Each bad command line ends with status 2 and a usage text on standard error.
        QCOMPARE(result.exitCode, 2);
        QVERIFY(result.standardError.startsWith("usage: "));
    }

    // Without a readable screen the selector says so in the words the capture
    // looks for, and ends with status 1 rather than Qt's abort.
    void unreadableScreenSaysCouldNotCreateImage_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("display"); // "session": the test's own; empty: none
        // No server listens on this display's socket.
        const QString unanswered = QStringLiteral(":987");
        QTest::newRow("no display at all") << QString() << QString();
        QTest::newRow("the offscreen platform") << "offscreen" << "session";
        QTest::newRow("a display no server answers") << QString() << unanswered;
        QTest::newRow("xcb named, no server answers") << "xcb" << unanswered;
    }

    void unreadableScreenSaysCouldNotCreateImage() {
        QFETCH(QString, platform);
        QFETCH(QString, display);
        // With no socket for display 987, the rows naming :987 are sure to reach no server.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X987")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // An empty platform leaves QT_QPA_PLATFORM removed, so Qt picks its default.
        if (!platform.isEmpty())
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        // An empty display removes DISPLAY; "session" keeps the inherited one; any other value
        // replaces it.
        if (display.isEmpty())
            environment.remove(QStringLiteral("DISPLAY"));
        else if (display != QLatin1String("session"))
            environment.insert(QStringLiteral("DISPLAY"), display);
        const QString output = m_dir.filePath(QStringLiteral("unreadable.png"));
        const TestSupport::ProcessResult result =
            TestSupport::run(selectorExecutable(), {"-i", "-s", "-x", "-t", "png", output}, {}, environment, 20000);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
        // The selector's standard error is printed when the phrase is missing.
        QVERIFY2(result.standardError.contains("could not create image"), result.standardError.constData());
        QVERIFY(!QFileInfo::exists(output));
    }
};

// The Pattern widget and the screen grabs need the application object this macro creates before
// the tests run.
QTEST_MAIN(TestScreenCaptureSelector)
#include "TestScreenCaptureSelector.moc"
