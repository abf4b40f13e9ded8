// The running tray application as a user meets it: a window shows known text,
// the default hot key (or the tray menu) starts a capture, a rectangle is
// dragged over the text, and another program pastes the result. Real binaries
// on the session's X server, a real tray host, the real keyring, and a real
// HTTPS server on 127.0.0.1 standing for the AI service.
#include "AIKeychain.h"
#include "CapturedShortcut.h"
#include "CodeImages.h"
#include "HttpsTestServer.h"
#include "LibsecretSecretStore.h"
#include "TestSupport.h"
#include "TextWindow.h"
#include "TrayHost.h"
#include "UserDefaults.h"
#include "XKeyGrabber.h"
#include "XSupport.h"

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

constexpr QRect WindowGeometry(200, 300, 700, 260);
const QRect TextArea(215, 310, 670, 100);
const QString HotKey = QStringLiteral("ctrl+shift+super+2");

// A page of codes beside the text window: a line of text above a QR code on
// the left, a dark panel with a barcode on the right.
constexpr QRect CodeWindowGeometry(960, 200, 900, 420);
const QString MeetingLink = QStringLiteral("https://meet.vellora.example/j/8421937?pwd=Qx7t");
const QString ParcelNumber = QStringLiteral("VL-2026-0042");

class CodeWindow final : public QWidget {
public:
    CodeWindow()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
        , m_qr(CodeImages::render(ZXing::BarcodeFormat::QRCode, MeetingLink, CodeImages::Style{3}))
        , m_barcode(CodeImages::render(ZXing::BarcodeFormat::Code128, ParcelNumber, CodeImages::darkStyle(2)))
    {
    }

    // In screen coordinates: the text with the QR code under it, and the barcode alone.
    QRect textAndQrArea() const { return QRect(CodeWindowGeometry.topLeft(), QSize(m_qr.width() + 260, 70 + m_qr.height() + 10)); }
    QRect barcodeArea() const
    {
        return QRect(CodeWindowGeometry.topLeft() + QPoint(BarcodeLeft - 10, 90), m_barcode.size() + QSize(20, 20));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(24);
        painter.setFont(font);
        painter.setPen(QColor(30, 30, 30));
        painter.drawText(QPoint(16, 40), QStringLiteral("扫码入会 Join the meeting"));
        painter.drawImage(10, 70, m_qr);
        painter.fillRect(QRect(BarcodeLeft - 40, 60, width() - BarcodeLeft + 40, height() - 60), QColor(28, 30, 34));
        painter.drawImage(BarcodeLeft, 100, m_barcode);
    }

private:
    static constexpr int BarcodeLeft = 480;
    QImage m_qr;
    QImage m_barcode;
};

} // namespace

class TestCaptureEndToEnd final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TextWindow m_window{QStringLiteral("屏幕文字识别 Vellora 2026"), 34, 120};
    CodeWindow m_codeWindow;
    QProcess m_app;
    TrayHost m_tray;
    HttpsTestServer m_server;
    LibsecretSecretStore m_store;

    QString temporaryFolder() const { return m_dir.filePath(QStringLiteral("tmp")); }

    QStringList captureFolders() const
    {
        return QDir(temporaryFolder())
            .entryList({QStringLiteral("vellora-capture-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // Selectors of this test's app only: they inherit its private TMPDIR, while
    // captures of other runs on the same machine do not. arguments: "-i -s -x"
    // for those a capture started itself, "--standby" for those started to
    // wait for the next capture; empty for all.
    int selectorsRunning(const QString &arguments = {}) const
    {
        return int(TestSupport::processesWithEnvironment(QStringLiteral("vellora-screencapture ") + arguments,
                                                         QStringLiteral("TMPDIR=") + temporaryFolder())
                       .size());
    }

    // Between captures no selector runs but, at most, the one that waits for the next.
    bool onlyAWaitingSelector() const
    {
        return selectorsRunning(QStringLiteral("-i -s -x")) == 0 && selectorsRunning(QStringLiteral("--standby")) <= 1;
    }

    void setClipboard(const QByteArray &text)
    {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard")});
        QVERIFY(xclip.waitForStarted());
        xclip.write(text);
        xclip.closeWriteChannel();
        QVERIFY(xclip.waitForFinished());
        QTRY_COMPARE(XSupport::clipboardText(), QString::fromUtf8(text));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(temporaryFolder()));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("config/Vellora"))));
        QVERIFY2(m_server.isListening(), qPrintable(m_server.errorString()));
        QVERIFY(m_tray.start());
        {
            UserDefaults defaults(m_dir.filePath(QStringLiteral("config/Vellora/Vellora.conf")));
            defaults.setString(QStringLiteral("aiBaseURL"), m_server.url(QStringLiteral("/v1")));
            defaults.setString(QStringLiteral("aiModel"), QStringLiteral("test-model"));
            QVERIFY(defaults.synchronize().ok());
        }
        m_window.setGeometry(WindowGeometry);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
        m_codeWindow.setGeometry(CodeWindowGeometry);
        m_codeWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_codeWindow));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("TMPDIR"), temporaryFolder());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("VELLORA_EXTRA_CA_CERTS"), m_server.caCertificatePath());
        m_app.setProcessEnvironment(environment);
        m_app.setProcessChannelMode(QProcess::ForwardedChannels);
        m_app.start(TestSupport::velloraExecutable(), {});
        QVERIFY(m_app.waitForStarted());

        // The application is ready once its hot key is held: nobody else can grab it then.
        // The probe never makes the application's own grab fail.
        const CapturedShortcut shortcut = CapturedShortcut::defaultShortcut();
        QTRY_VERIFY_WITH_TIMEOUT(XKeyGrabber::heldElsewhere(shortcut.keyCode, shortcut.modifiers), 60000);
    }

    void cleanupTestCase()
    {
        m_app.terminate();
        if (!m_app.waitForFinished(15000))
            m_app.kill();
    }

    void hotKeyAndDragCopyTheText()
    {
        setClipboard("before");
        QVERIFY(XSupport::xdotool({QStringLiteral("key"), HotKey}));
        QVERIFY(XSupport::waitForWindow(QStringLiteral("vellora-screencapture")));
        QTest::qWait(150);
        // A second press while the selection runs starts nothing.
        QVERIFY(XSupport::xdotool({QStringLiteral("key"), HotKey}));
        QTest::qWait(500);
        QCOMPARE(selectorsRunning(), 1);
        QVERIFY(XSupport::drag(TextArea.left(), TextArea.top(), TextArea.right(), TextArea.bottom()));
        QTRY_VERIFY_WITH_TIMEOUT(XSupport::clipboardText() != QStringLiteral("before"), 60000);
        const QString text = XSupport::clipboardText();
        QVERIFY2(text.contains(QStringLiteral("Vellora")) && text.contains(QStringLiteral("2026"))
                     && text.contains(QStringLiteral("识别")),
                 qPrintable(text));
        QCOMPARE(captureFolders(), QStringList());
        QTRY_VERIFY(onlyAWaitingSelector());
    }

    // A code's content reaches the clipboard after the text, exactly as the
    // code holds it; a code alone gives only its content.
    void codesAreCopiedAfterTheText()
    {
        setClipboard("before");
        QVERIFY(XSupport::xdotool({QStringLiteral("key"), HotKey}));
        QVERIFY(XSupport::waitForWindow(QStringLiteral("vellora-screencapture")));
        QTest::qWait(150);
        const QRect both = m_codeWindow.textAndQrArea();
        QVERIFY(XSupport::drag(both.left(), both.top(), both.right(), both.bottom()));
        QTRY_VERIFY_WITH_TIMEOUT(XSupport::clipboardText() != QStringLiteral("before"), 60000);
        const QStringList lines = XSupport::clipboardText().split(u'\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(0).contains(QStringLiteral("Join the meeting")), qPrintable(lines.at(0)));
        QCOMPARE(lines.at(1), MeetingLink);

        setClipboard("before");
        QVERIFY(XSupport::xdotool({QStringLiteral("key"), HotKey}));
        QVERIFY(XSupport::waitForWindow(QStringLiteral("vellora-screencapture")));
        QTest::qWait(150);
        const QRect bars = m_codeWindow.barcodeArea();
        QVERIFY(XSupport::drag(bars.left(), bars.top(), bars.right(), bars.bottom()));
        QTRY_COMPARE_WITH_TIMEOUT(XSupport::clipboardText(), ParcelNumber, 60000);
        QCOMPARE(captureFolders(), QStringList());
    }

    void escapeLeavesTheClipboardAndNoFolder()
    {
        setClipboard("kept");
        QVERIFY(XSupport::xdotool({QStringLiteral("key"), HotKey}));
        QVERIFY(XSupport::waitForWindow(QStringLiteral("vellora-screencapture")));
        QTest::qWait(150);
        QVERIFY(XSupport::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        // The capture's folder goes when its outcome is decided.
        QTRY_VERIFY_WITH_TIMEOUT(captureFolders().isEmpty() && onlyAWaitingSelector(), 20000);
        QTest::qWait(300);
        QCOMPARE(XSupport::clipboardText(), QStringLiteral("kept"));
        QCOMPARE(captureFolders(), QStringList());
        QCOMPARE(m_app.state(), QProcess::Running);
    }

    void polishedCaptureFromTheTrayMenuCopiesTheAnswer()
    {
        QVERIFY(AIKeychain::write(m_store, QStringLiteral("sk-e2e-test")).ok());
        m_server.setResponse({200, HttpsTestServer::completionBody(QStringLiteral("屏幕文字识别，Vellora 2026。"))});
        setClipboard("before");
        QTRY_COMPARE_WITH_TIMEOUT(m_tray.iconCount(), 1, 20000);
        QVERIFY(m_tray.click());
        QTest::qWait(500);
        // The second row: "选区识字并 AI 润色".
        QVERIFY(XSupport::xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"),
                                   QStringLiteral("Return")}));
        QVERIFY(XSupport::waitForWindow(QStringLiteral("vellora-screencapture")));
        QTest::qWait(150);
        QVERIFY(XSupport::drag(TextArea.left(), TextArea.top(), TextArea.right(), TextArea.bottom()));
        QTRY_COMPARE_WITH_TIMEOUT(XSupport::clipboardText(), QStringLiteral("屏幕文字识别，Vellora 2026。"), 60000);
        QCOMPARE(m_server.requests().size(), 1);
        QCOMPARE(m_server.requests().at(0).headers.value("authorization"), QByteArray("Bearer sk-e2e-test"));
        QVERIFY(m_server.requests().at(0).body.contains("Vellora"));
        QVERIFY(AIKeychain::remove(m_store).ok());
    }

    // The AI service gets the text only: a code's content is data, copied after
    // the polished text as it was read.
    void polishingLeavesTheCodesAsRead()
    {
        QVERIFY(AIKeychain::write(m_store, QStringLiteral("sk-e2e-test")).ok());
        m_server.clearRequests();
        m_server.setResponse({200, HttpsTestServer::completionBody(QStringLiteral("扫码入会。Join the meeting."))});
        setClipboard("before");
        QTRY_COMPARE_WITH_TIMEOUT(m_tray.iconCount(), 1, 20000);
        QVERIFY(m_tray.click());
        QTest::qWait(500);
        QVERIFY(XSupport::xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"),
                                   QStringLiteral("Return")}));
        QVERIFY(XSupport::waitForWindow(QStringLiteral("vellora-screencapture")));
        QTest::qWait(150);
        const QRect both = m_codeWindow.textAndQrArea();
        QVERIFY(XSupport::drag(both.left(), both.top(), both.right(), both.bottom()));
        QTRY_COMPARE_WITH_TIMEOUT(XSupport::clipboardText(),
                                  QStringLiteral("扫码入会。Join the meeting.\n") + MeetingLink, 60000);
        QCOMPARE(m_server.requests().size(), 1);
        QVERIFY(m_server.requests().at(0).body.contains("meeting"));
        QVERIFY(!m_server.requests().at(0).body.contains("8421937"));
        QVERIFY(AIKeychain::remove(m_store).ok());
    }

    // The last: it ends the application. The copied text can still be pasted
    // once the application has gone, until another program takes the
    // clipboard; the process that kept it then ends.
    void theCopiedTextOutlivesTheApplication()
    {
        setClipboard("before");
        QVERIFY(XSupport::xdotool({QStringLiteral("key"), HotKey}));
        QVERIFY(XSupport::waitForWindow(QStringLiteral("vellora-screencapture")));
        QTest::qWait(150);
        QVERIFY(XSupport::drag(TextArea.left(), TextArea.top(), TextArea.right(), TextArea.bottom()));
        QTRY_VERIFY_WITH_TIMEOUT(XSupport::clipboardText() != QStringLiteral("before"), 60000);
        const QString copied = XSupport::clipboardText();
        QVERIFY(copied.contains(QStringLiteral("Vellora")));

        m_app.terminate();
        QVERIFY(m_app.waitForFinished(20000));
        QCOMPARE(XSupport::clipboardText(), copied);
        const auto keepers = [this] {
            return TestSupport::processesWithEnvironment(QStringLiteral("vellora-clipboard-owner"),
                                                         QStringLiteral("TMPDIR=") + temporaryFolder())
                .size();
        };
        QCOMPARE(keepers(), 1);

        setClipboard("after");
        QCOMPARE(XSupport::clipboardText(), QStringLiteral("after"));
        QTRY_COMPARE_WITH_TIMEOUT(keepers(), 0, 10000);
    }
};

QTEST_MAIN(TestCaptureEndToEnd)
#include "TestCaptureEndToEnd.moc"
