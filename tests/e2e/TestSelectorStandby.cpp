// The selector the tray application keeps waiting for the next capture: the
// hot key's overlay shows the screen of the key press, a waiting selector that
// died or hangs gives way to a fresh one without the user seeing more than a
// later overlay, and one left unused ends after its standby time. Real binaries
// on the session's X server, the real recogniser reading what was selected.
#include "CapturedShortcut.h"
#include "TestSupport.h"
#include "XKeyGrabber.h"
#include "XSupport.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <csignal>

namespace {

constexpr QRect WindowGeometry(200, 300, 760, 140);
const QRect TextArea(215, 310, 730, 110);
const QString HotKey = QStringLiteral("ctrl+shift+super+2");

// One line of text on white whose text can change while the test runs.
class ChangingText final : public QWidget {
public:
    ChangingText()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
    }

    void setText(const QString &text)
    {
        m_text = text;
        repaint();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(40);
        painter.setFont(font);
        painter.setPen(QColor(30, 30, 30));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

class TestSelectorStandby final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ChangingText m_window;
    QProcess m_app;

    QString temporaryFolder() const { return m_dir.filePath(QStringLiteral("tmp")); }

    // This test's selectors only: they inherit the app's private TMPDIR.
    QList<qint64> selectors(const QString &arguments) const
    {
        return TestSupport::processesWithEnvironment(QStringLiteral("vellora-screencapture ") + arguments,
                                                     QStringLiteral("TMPDIR=") + temporaryFolder());
    }
    QList<qint64> waitingSelectors() const { return selectors(QStringLiteral("--standby")); }
    QList<qint64> selectorsOfTheirOwn() const { return selectors(QStringLiteral("-i -s -x")); }

    void startApp(int standbySeconds)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("TMPDIR"), temporaryFolder());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("VELLORA_SELECTOR_STANDBY_SECONDS"), QString::number(standbySeconds));
        m_app.setProcessEnvironment(environment);
        m_app.setProcessChannelMode(QProcess::ForwardedChannels);
        m_app.start(TestSupport::velloraExecutable(), {});
        QVERIFY(m_app.waitForStarted());
        const CapturedShortcut shortcut = CapturedShortcut::defaultShortcut();
        QTRY_VERIFY_WITH_TIMEOUT(XKeyGrabber::heldElsewhere(shortcut.keyCode, shortcut.modifiers), 60000);
    }

    // The pid of the selector that waits, once exactly one does and it has had
    // the time to come up; 0 if none came.
    qint64 waitingSelector()
    {
        QList<qint64> waiting;
        const bool one = QTest::qWaitFor(
            [&] {
                waiting = waitingSelectors();
                return waiting.size() == 1;
            },
            30000);
        if (!one)
            return 0;
        QTest::qWait(1500);
        return waitingSelectors() == waiting ? waiting.front() : 0;
    }

    void showText(const QString &text)
    {
        m_window.setText(text);
        QTest::qWait(300);
    }

    // Presses the hot key, drags over the text and gives what reached the clipboard.
    QString captureText()
    {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard")});
        xclip.waitForStarted();
        xclip.write("before");
        xclip.closeWriteChannel();
        xclip.waitForFinished();
        if (!QTest::qWaitFor([] { return XSupport::clipboardText() == QLatin1String("before"); }, 5000))
            return QStringLiteral("(the clipboard could not be set)");
        if (!XSupport::xdotool({QStringLiteral("key"), HotKey})
            || !XSupport::waitForWindow(QStringLiteral("vellora-screencapture")))
            return QStringLiteral("(no overlay)");
        QTest::qWait(150);
        if (!XSupport::drag(TextArea.left(), TextArea.top(), TextArea.right(), TextArea.bottom()))
            return QStringLiteral("(no drag)");
        if (!QTest::qWaitFor([] { return XSupport::clipboardText() != QLatin1String("before"); }, 60000))
            return QStringLiteral("(nothing copied)");
        return XSupport::clipboardText();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(temporaryFolder()));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("config/Vellora"))));
        m_window.setGeometry(WindowGeometry);
        m_window.setText(QStringLiteral("等待之前 Before 1024"));
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    void cleanup()
    {
        if (m_app.state() != QProcess::NotRunning) {
            m_app.terminate();
            if (!m_app.waitForFinished(15000))
                m_app.kill();
        }
        QTRY_COMPARE_WITH_TIMEOUT(selectors(QString()), QList<qint64>(), 10000);
    }

    // The waiting selector reads the screen when the key is pressed: a window
    // that changed after it started is read as it is now. It is the one that
    // shows the overlay, and the next one waits once the capture is done.
    void theWaitingSelectorShowsTheScreenOfTheKeyPress()
    {
        showText(QStringLiteral("等待之前 Before 1024"));
        startApp(60);
        const qint64 waiting = waitingSelector();
        QVERIFY(waiting != 0);

        showText(QStringLiteral("按键之后 After 2048"));
        const QString text = captureText();
        QVERIFY2(text.contains(QStringLiteral("After")) && text.contains(QStringLiteral("2048"))
                     && !text.contains(QStringLiteral("Before")),
                 qPrintable(text));
        QCOMPARE(selectorsOfTheirOwn(), QList<qint64>());

        const qint64 next = waitingSelector();
        QVERIFY(next != 0);
        QVERIFY(next != waiting);
        QCOMPARE(QDir(temporaryFolder()).entryList({QStringLiteral("vellora-capture-*")}, QDir::Dirs), QStringList());
    }

    // A waiting selector that was killed, or that hangs (stopped here), is not
    // used: the capture starts a selector of its own and works as ever.
    void aBrokenWaitingSelectorGivesWayToAFreshOne_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("killed") << int(SIGKILL);
        QTest::newRow("hanging") << int(SIGSTOP);
    }

    void aBrokenWaitingSelectorGivesWayToAFreshOne()
    {
        QFETCH(int, signal);
        showText(QStringLiteral("备用选区 Fallback 4096"));
        startApp(60);
        const qint64 waiting = waitingSelector();
        QVERIFY(waiting != 0);
        QCOMPARE(::kill(pid_t(waiting), signal), 0);

        const QString text = captureText();
        QVERIFY2(text.contains(QStringLiteral("Fallback")) && text.contains(QStringLiteral("4096")),
                 qPrintable(text));
        // The stopped one was ended rather than left behind.
        QVERIFY(!waitingSelectors().contains(waiting));
        QCOMPARE(m_app.state(), QProcess::Running);
        QVERIFY(waitingSelector() != 0);
    }

    // One left unused ends after its standby time; the capture after it starts
    // its own selector, and the next one waits again.
    void anUnusedWaitingSelectorEnds()
    {
        showText(QStringLiteral("空闲之后 Idle 8192"));
        startApp(2);
        QVERIFY(waitingSelector() != 0);
        QTRY_COMPARE_WITH_TIMEOUT(waitingSelectors(), QList<qint64>(), 10000);

        QVERIFY(XSupport::xdotool({QStringLiteral("key"), HotKey}));
        QVERIFY(XSupport::waitForWindow(QStringLiteral("vellora-screencapture")));
        QCOMPARE(selectorsOfTheirOwn().size(), 1);
        QVERIFY(XSupport::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_COMPARE_WITH_TIMEOUT(selectorsOfTheirOwn(), QList<qint64>(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(waitingSelectors().size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(waitingSelectors(), QList<qint64>(), 20000);
    }

    // A standby time of zero keeps no selector waiting.
    void aStandbyTimeOfZeroKeepsNoneWaiting()
    {
        startApp(0);
        QTest::qWait(5000);
        QCOMPARE(selectors(QString()), QList<qint64>());
    }
};

QTEST_MAIN(TestSelectorStandby)
#include "TestSelectorStandby.moc"
