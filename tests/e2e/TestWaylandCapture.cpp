// The selector on a Wayland desktop: sway on its headless backend, the real
// desktop portal (xdg-desktop-portal with its wlroots backend) taking the
// screenshot, the pointer and keys driven through sway, and the real
// recogniser reading the selection.
#include "ScreenRegionCapture.h"
#include "TesseractTextEngine.h"
#include "TestSupport.h"
#include "TextRecognizer.h"
#include "WaylandSession.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Text = QStringLiteral("截图识字让屏幕上的文字一键复制");
const QString Selector = QStringLiteral("vellora-screencapture");

QString testWindowExecutable()
{
    return QDir(TestSupport::binaryDir()).filePath(QStringLiteral("bin/vellora-test-window"));
}

QString withoutSpaces(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

} // namespace

class TestWaylandCapture final : public QObject {
    Q_OBJECT

private:
    TesseractTextEngine m_engine;
    // The capture folders go here, so that none left behind can hide.
    QTemporaryDir m_temporary;

    // ScreenRegionCapture starts the selector with this process's environment:
    // point it at the desktop, as the application's own would be.
    static void joinDesktop(const WaylandSession &session)
    {
        const QProcessEnvironment environment = session.environment();
        for (const char *name : {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM",
                                 "XDG_CURRENT_DESKTOP"})
            qputenv(name, environment.value(QLatin1String(name)).toUtf8());
        qunsetenv("DISPLAY");
    }

    // Shows the test window on the focused output and waits until sway shows
    // it and it has drawn itself.
    static bool showWindow(const WaylandSession &session, QProcess &window, const QStringList &arguments, int count)
    {
        window.setProcessEnvironment(session.environment());
        window.start(testWindowExecutable(), arguments);
        if (!window.waitForStarted() || !session.waitForWindows(QStringLiteral("vellora-test-window"), count))
            return false;
        return QTest::qWaitFor([&] { return window.readAllStandardOutput().contains("painted"); }, 30000);
    }

    static std::optional<ScreenRegionCapture::Outcome> waitForOutcome(QFuture<ScreenRegionCapture::Outcome> future)
    {
        if (!QTest::qWaitFor([&] { return future.isFinished(); }, 60000))
            return std::nullopt;
        return future.result();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo::exists(testWindowExecutable()));
        QVERIFY(m_temporary.isValid());
        m_temporary.setAutoRemove(!qEnvironmentVariableIsSet("VELLORA_KEEP_WAYLAND_SESSION"));
        qputenv("TMPDIR", m_temporary.path().toUtf8());
    }

    void selectionIsRecognisedThroughThePortal()
    {
        WaylandSession session;
        QVERIFY2(session.start({{QRect(0, 0, 1280, 720), 1}}), qPrintable(session.error()));
        QProcess window;
        QVERIFY(showWindow(session, window, {QStringLiteral("--text"), Text, QStringLiteral("30"), QStringLiteral("150")},
                           1));
        joinDesktop(session);

        ScreenRegionCapture capture(QDir(TestSupport::binaryDir()).filePath(QStringLiteral("bin/") + Selector));
        QFuture<ScreenRegionCapture::Outcome> first = capture.capture();
        // One overlay for the one output, full screen over the frozen desktop.
        const bool shown = session.waitForWindows(Selector, 1);
        if (!shown && first.isFinished() && !first.result().ok())
            QFAIL(qPrintable(first.result().error().description));
        QVERIFY2(shown, session.describeWindows().constData());
        const QJsonObject overlay = session.visibleWindows(Selector).front();
        QCOMPARE(overlay.value(QStringLiteral("fullscreen_mode")).toInt(), 1);
        QTest::qWait(200);
        // The text sits in the middle of the window's top band of 150 pixels.
        QVERIFY(session.drag(340, 25, 940, 125));
        const std::optional<ScreenRegionCapture::Outcome> outcome = waitForOutcome(first);
        QVERIFY(outcome);
        QVERIFY2(outcome->ok(), outcome->ok() ? "" : qPrintable(outcome->error().description));
        QVERIFY(outcome->value().has_value());
        const QImage image = *outcome->value();
        QCOMPARE(image.size(), QSize(600, 100));
        const Result<QString> text = TextRecognizer::recognize(m_engine, image);
        QVERIFY(text.ok());
        QCOMPARE(withoutSpaces(text.value()), Text);

        // Esc leaves the selection with nothing, no error and no folder.
        QFuture<ScreenRegionCapture::Outcome> second = capture.capture();
        QVERIFY(session.waitForWindows(Selector, 1));
        QTest::qWait(200);
        // The virtual keyboard waits until the overlay has it, then presses Esc.
        QVERIFY(session.type({QStringLiteral("-s"), QStringLiteral("300"), QStringLiteral("-k"), QStringLiteral("Escape")}));
        const std::optional<ScreenRegionCapture::Outcome> cancelled = waitForOutcome(second);
        QVERIFY(cancelled);
        QVERIFY(cancelled->ok());
        QVERIFY(!cancelled->value().has_value());
        QCOMPARE(QDir(m_temporary.path()).entryList({QStringLiteral("vellora-capture-*")}, QDir::Dirs), QStringList());
        QTRY_VERIFY(session.visibleWindows(Selector).empty());
    }

    // A selector started ahead asks the portal for the desktop only when the
    // capture comes: a window that changed meanwhile is read as it is then.
    void aWaitingSelectorTakesTheDesktopOfTheCapture()
    {
        WaylandSession session;
        QVERIFY2(session.start({{QRect(0, 0, 1280, 720), 1}}), qPrintable(session.error()));
        QProcess before;
        QVERIFY(showWindow(session, before, {QStringLiteral("--text"), Text, QStringLiteral("30"), QStringLiteral("150")},
                           1));
        joinDesktop(session);

        ScreenRegionCapture capture(QDir(TestSupport::binaryDir()).filePath(QStringLiteral("bin/") + Selector));
        capture.prepareSelector();
        QVERIFY(capture.hasWaitingSelector());
        QTest::qWait(2000);
        QVERIFY(capture.hasWaitingSelector());
        QVERIFY(session.visibleWindows(Selector).empty());

        before.terminate();
        QVERIFY(before.waitForFinished(20000));
        QTRY_VERIFY(session.visibleWindows(QStringLiteral("vellora-test-window")).empty());
        QProcess after;
        QVERIFY(showWindow(session, after,
                           {QStringLiteral("--text"), QStringLiteral("Waiting 2048 After"), QStringLiteral("30"),
                            QStringLiteral("150")},
                           1));

        QFuture<ScreenRegionCapture::Outcome> future = capture.capture();
        QVERIFY(!capture.hasWaitingSelector());
        QVERIFY2(session.waitForWindows(Selector, 1), session.describeWindows().constData());
        QCOMPARE(TestSupport::processesWithEnvironment(Selector + QStringLiteral(" -i -s -x"),
                                                       QStringLiteral("TMPDIR=") + m_temporary.path()),
                 QList<qint64>());
        QTest::qWait(200);
        QVERIFY(session.drag(340, 25, 940, 125));
        const std::optional<ScreenRegionCapture::Outcome> outcome = waitForOutcome(future);
        QVERIFY(outcome);
        QVERIFY2(outcome->ok(), outcome->ok() ? "" : qPrintable(outcome->error().description));
        QVERIFY(outcome->value().has_value());
        const Result<QString> text = TextRecognizer::recognize(m_engine, *outcome->value());
        QVERIFY(text.ok());
        QVERIFY2(text.value().contains(QStringLiteral("2048")) && !text.value().contains(QStringLiteral("截图")),
                 qPrintable(text.value()));
    }

    // Outputs of scale 1 and 2 side by side: the portal's picture is at scale 2,
    // and each selection gives the output's own device pixels under the rectangle.
    void mixedScalesGiveThePixelsUnderTheRectangle_data()
    {
        QTest::addColumn<QRect>("selection"); // logical, in the layout
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<int>("lastRed");     // the last red column of the result
        QTest::addRow("scale 1, across the middle") << QRect(600, 100, 80, 40) << QSize(80, 40) << 39;
        QTest::addRow("scale 2, across the middle") << QRect(1280 + 300, 100, 40, 20) << QSize(80, 40) << 39;
        QTest::addRow("scale 2, odd offset") << QRect(1280 + 317, 51, 9, 7) << QSize(18, 14) << 5;
    }

    void mixedScalesGiveThePixelsUnderTheRectangle()
    {
        QFETCH(QRect, selection);
        QFETCH(QSize, pixels);
        QFETCH(int, lastRed);
        WaylandSession session;
        QVERIFY2(session.start({{QRect(0, 0, 1280, 720), 1}, {QRect(1280, 0, 640, 360), 2}}),
                 qPrintable(session.error()));
        // Each output shows a window split into a red and a blue half.
        QProcess left;
        QProcess right;
        QVERIFY(session.swaymsg({QStringLiteral("focus"), QStringLiteral("output"), QStringLiteral("HEADLESS-1")}));
        QVERIFY(showWindow(session, left, {QStringLiteral("--split")}, 1));
        QVERIFY(session.swaymsg({QStringLiteral("focus"), QStringLiteral("output"), QStringLiteral("HEADLESS-2")}));
        QVERIFY(showWindow(session, right, {QStringLiteral("--split")}, 2));
        joinDesktop(session);

        ScreenRegionCapture capture(QDir(TestSupport::binaryDir()).filePath(QStringLiteral("bin/") + Selector));
        QFuture<ScreenRegionCapture::Outcome> future = capture.capture();
        QVERIFY2(session.waitForWindows(Selector, 2), session.describeWindows().constData());
        QTest::qWait(300);
        QVERIFY(session.drag(selection.left(), selection.top(), selection.right() + 1, selection.bottom() + 1));
        const std::optional<ScreenRegionCapture::Outcome> outcome = waitForOutcome(future);
        QVERIFY2(outcome, session.describeWindows().constData());
        QVERIFY2(outcome->ok(), outcome->ok() ? "" : qPrintable(outcome->error().description));
        QVERIFY2(outcome->value().has_value(), session.describeWindows().constData());
        const QImage image = outcome->value()->convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), pixels);
        // The edge between red and blue falls between the same two columns as
        // on the screen. The portal's picture of a screen of scale 1 is scaled
        // up, so next to the edge colours may blend; away from it they are pure.
        const auto redness = [&](int x, int y) { return QColor(image.pixel(x, y)).red() - QColor(image.pixel(x, y)).blue(); };
        for (int y : {0, image.height() / 2, image.height() - 1}) {
            QCOMPARE(QColor(image.pixel(0, y)), QColor(255, 0, 0));
            QCOMPARE(QColor(image.pixel(image.width() - 1, y)), QColor(0, 0, 255));
            QVERIFY2(redness(lastRed, y) > 0, qPrintable(QColor(image.pixel(lastRed, y)).name()));
            QVERIFY2(redness(lastRed + 1, y) < 0, qPrintable(QColor(image.pixel(lastRed + 1, y)).name()));
        }
    }

    // The first screenshot of a desktop starts the portal, whose wlroots
    // backend can stall the frontend's start until the bus gives up on it
    // (25 s) and the screenshot fails as if refused, in about one start of
    // three here. The selector gets it past that: on fresh desktops the first
    // overlay comes up every time.
    void theFirstScreenshotOfAFreshDesktopComesUp()
    {
        for (int round = 0; round < 3; ++round) {
            WaylandSession session;
            session.setPortalStarted(false);
            QVERIFY2(session.start({{QRect(0, 0, 1280, 720), 1}}), qPrintable(session.error()));
            QProcess selector;
            selector.setProcessEnvironment(session.environment());
            selector.start(QDir(TestSupport::binaryDir()).filePath(QStringLiteral("bin/") + Selector),
                           {QStringLiteral("-i"), QStringLiteral("-s"), QStringLiteral("-x"),
                            m_temporary.filePath(QStringLiteral("first-%1.png").arg(round))});
            QVERIFY(selector.waitForStarted());
            QVERIFY(QTest::qWaitFor(
                [&] { return !session.visibleWindows(Selector).empty() || selector.state() == QProcess::NotRunning; },
                60000));
            QVERIFY2(selector.state() == QProcess::Running, selector.readAllStandardError().constData());
            selector.terminate();
            QVERIFY(selector.waitForFinished(20000));
        }
    }

    // A desktop whose portal serves no screenshots: the permission error, never
    // a silent cancel.
    void portalWithoutScreenshotsIsTheMissingPermission()
    {
        QTemporaryDir portals;
        QVERIFY(portals.isValid());
        WaylandSession session;
        session.setPortals(portals.path(), QStringLiteral("sway"));
        QVERIFY2(session.start({{QRect(0, 0, 1280, 720), 1}}), qPrintable(session.error()));
        joinDesktop(session);
        ScreenRegionCapture capture(QDir(TestSupport::binaryDir()).filePath(QStringLiteral("bin/") + Selector));
        const std::optional<ScreenRegionCapture::Outcome> outcome = waitForOutcome(capture.capture());
        QVERIFY(outcome);
        QVERIFY(!outcome->ok());
        QCOMPARE(outcome->error().domain, QStringLiteral("Vellora.Capture"));
        QCOMPARE(outcome->error().code, 1);
        QCOMPARE(outcome->error().description, ScreenRegionCapture::permissionError().description);
    }
};

QTEST_GUILESS_MAIN(TestWaylandCapture)
#include "TestWaylandCapture.moc"
