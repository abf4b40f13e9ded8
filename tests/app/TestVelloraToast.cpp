/*
 * Checks the toast panel's timing and content: scheduled progress appears only after a delay and
 * stays until it is finished or replaced, a result stays for a fixed time that each new result
 * restarts, and the copied-result title is checked in three languages. Each test gets a new
 * VelloraToast with shortened timings of 120 ms delay and 600 ms duration. The interface language
 * is stored once in QSettings before any toast reads it. Visibility is read through panel(), which
 * is checked for null before its visibility is read.
 */
#include "ToastPanel.h"
#include "VelloraToast.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>

using namespace std::chrono_literals;

// Registered so a data column can carry the copied content.
Q_DECLARE_METATYPE(CopiedContent)

namespace {

// Every code has the same content; only the kind and the format change, because the titles name
// kinds and, for matrix codes, the format string (for example "DataMatrix").
ReadCode code(ReadCode::Kind kind, const QString &format = QStringLiteral("QRCode"))
{
    return ReadCode{kind, format, QStringLiteral("content"), {}};
}

// Short enough to keep the tests quick, and still long enough to tell "not yet" from "now" with
// the waits below.
constexpr auto Delay = 120ms;
constexpr auto Duration = 600ms;

bool visible(const VelloraToast &toast)
{
    return toast.panel() && toast.panel()->isVisible();
}

} // namespace

class TestVelloraToast final : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<VelloraToast> m_toast;

private slots:
    void initTestCase()
    {
        // The texts are looked up in the stored language; keep them Simplified Chinese.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vellora"), QStringLiteral("Vellora"))
            .setValue(QStringLiteral("language"), QStringLiteral("zh-Hans"));
    }

    void init()
    {
        m_toast = std::make_unique<VelloraToast>();
        // Set per test so that every test starts from the same short timings; one test lengthens
        // the duration itself.
        m_toast->setTimings(Delay, Duration);
    }

    void cleanup() { m_toast.reset(); }

    void progressFinishedEarlyIsNeverShown()
    {
        m_toast->scheduleProgress(QStringLiteral("正在识别文字…"));
        // Finishing at 40 ms comes before the 120 ms delay; the wait of 360 ms afterwards shows
        // that the cancelled delay never fires later.
        QTest::qWait(40);
        m_toast->finishProgress();
        QTest::qWait(int(Delay.count()) * 3);
        QVERIFY(!visible(*m_toast));
        QVERIFY(!m_toast->showingProgress());
    }

    void progressAppearsAfterTheDelayAndLetsClicksThrough()
    {
        m_toast->scheduleProgress(QStringLiteral("正在识别文字…"));
        // Right after scheduling, nothing shows until the delay has passed.
        QVERIFY(!visible(*m_toast));
        QTRY_VERIFY(visible(*m_toast));
        QVERIFY(m_toast->showingProgress());
        auto *panel = qobject_cast<ToastPanel *>(m_toast->panel());
        QVERIFY(panel);
        QCOMPARE(panel->title(), QStringLiteral("正在识别文字…"));
        QCOMPARE(panel->symbol(), ToastSymbol::Spinner);
        // Together these flags keep the panel on top while clicks pass through it and focus stays
        // with the window underneath.
        QVERIFY(panel->windowFlags().testFlag(Qt::WindowTransparentForInput));
        QVERIFY(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!panel->isActiveWindow());
        // Progress stays until it is replaced or finished.
        QTest::qWait(int(Duration.count()) + 200);
        QVERIFY(visible(*m_toast));
        m_toast->finishProgress();
        // Hiding happens at once, with no wait in between.
        QVERIFY(!visible(*m_toast));
    }

    void placedAtTheTopCentreOfTheScreen()
    {
        m_toast->show(QStringLiteral("识别成功，已复制到剪贴板"), std::nullopt, ToastSymbol::CheckmarkCircleFill,
                      VelloraToast::successColor(), false);
        QScreen *screen = QGuiApplication::primaryScreen();
        const QRect frame = m_toast->panel()->frameGeometry();
        // Fixed size, centred horizontally on the whole primary screen, and 28 px below the top of
        // its available area.
        QCOMPARE(frame.size(), QSize(360, 82));
        QCOMPARE(frame.center().x(), screen->geometry().center().x());
        QCOMPARE(frame.top(), screen->availableGeometry().top() + 28);
    }

    void resultOverProgressSurvivesFinishProgress()
    {
        m_toast->scheduleProgress(QStringLiteral("正在 AI 润色…"));
        QTRY_VERIFY(visible(*m_toast));
        const QRect before = m_toast->panel()->geometry();
        m_toast->show(QStringLiteral("识别失败"), std::nullopt, ToastSymbol::ExclamationmarkTriangleFill,
                      VelloraToast::warningColor(), false);
        m_toast->finishProgress();
        QVERIFY(visible(*m_toast));
        // The result reuses the progress panel's place, and the finishProgress call after it does
        // not hide it.
        QCOMPARE(m_toast->panel()->geometry(), before);
        QCOMPARE(qobject_cast<ToastPanel *>(m_toast->panel())->symbol(), ToastSymbol::ExclamationmarkTriangleFill);
        QTRY_VERIFY(!visible(*m_toast));
    }

    // The title says what the clipboard holds, in each interface language.
    void copiedTitleNamesTheCodes_data()
    {
        QTest::addColumn<CopiedContent>("content");
        QTest::addColumn<QStringList>("titles"); // zh-Hans, en, zh-Hant
        using Kind = ReadCode::Kind;
        // From the rows: the first flag marks polished text, the second recognized text, and the
        // list holds the codes that were read.
        QTest::newRow("text only") << CopiedContent{false, true, {}}
                                   << QStringList{"识别成功，已复制到剪贴板", "Text recognized and copied to the clipboard",
                                                  "辨識成功，已複製到剪貼簿"};
        QTest::newRow("one QR code") << CopiedContent{false, false, {code(Kind::QRCode)}}
                                     << QStringList{"已复制二维码内容", "QR code copied", "已複製 QR 碼內容"};
        QTest::newRow("one barcode") << CopiedContent{false, false, {code(Kind::Barcode, "EAN-13")}}
                                     << QStringList{"已复制条形码内容", "Barcode copied", "已複製條碼內容"};
        QTest::newRow("one Data Matrix")
            << CopiedContent{false, false, {code(Kind::MatrixCode, "DataMatrix")}}
            << QStringList{"已复制 DataMatrix 内容", "DataMatrix code copied", "已複製 DataMatrix 內容"};
        // Three codes of mixed kinds are only counted; none of the kinds is named.
        QTest::newRow("three codes") << CopiedContent{false, false, {code(Kind::QRCode), code(Kind::QRCode),
                                                                     code(Kind::Barcode)}}
                                     << QStringList{"已复制 3 个码的内容", "3 codes copied", "已複製 3 個碼的內容"};
        QTest::newRow("text and a QR code") << CopiedContent{false, true, {code(Kind::QRCode)}}
                                            << QStringList{"已复制文字和二维码", "Text and QR code copied",
                                                           "已複製文字和 QR 碼"};
        QTest::newRow("text and a barcode") << CopiedContent{false, true, {code(Kind::Barcode)}}
                                            << QStringList{"已复制文字和条形码", "Text and barcode copied",
                                                           "已複製文字和條碼"};
        QTest::newRow("text and two codes")
            << CopiedContent{false, true, {code(Kind::QRCode), code(Kind::MatrixCode)}}
            << QStringList{"已复制文字和 2 个码", "Text and 2 codes copied", "已複製文字和 2 個碼"};
        QTest::newRow("polished text and a code")
            << CopiedContent{true, true, {code(Kind::QRCode)}}
            << QStringList{"润色完成，码的内容原样附上", "Polished; the code is copied as read",
                           "潤飾完成，碼的內容原樣附上"};
    }

    void copiedTitleNamesTheCodes()
    {
        QFETCH(CopiedContent, content);
        QFETCH(QStringList, titles);
        // copiedTitle is checked in all three languages, and the shown panel must use the stored
        // zh-Hans text.
        const LocalizedText title = VelloraToast::copiedTitle(content);
        QCOMPARE(title.in(QStringLiteral("zh-Hans")), titles.at(0));
        QCOMPARE(title.in(QStringLiteral("en")), titles.at(1));
        QCOMPARE(title.in(QStringLiteral("zh-Hant")), titles.at(2));
        m_toast->showCopied(12, content);
        QCOMPARE(qobject_cast<ToastPanel *>(m_toast->panel())->title(), titles.at(0));
    }

    void secondResultGetsItsFullTime()
    {
        m_toast->showCopied(3, false);
        // The first result appears at 0 ms and the second at about 400 ms; by 800 ms the first
        // one's 600 ms are over, while the second still has about 200 ms left.
        QTest::qWait(int(Duration.count()) * 2 / 3);
        m_toast->showCopied(5, true);
        QTest::qWait(int(Duration.count()) * 2 / 3);
        // The first result's time is over, the second's is not.
        QVERIFY(visible(*m_toast));
        auto *panel = qobject_cast<ToastPanel *>(m_toast->panel());
        QCOMPARE(panel->title(), QStringLiteral("润色完成，已复制到剪贴板"));
        // Passing true as the second argument gives the polished title, and the count of 5 starts
        // the detail text.
        QVERIFY2(panel->detail().startsWith(QStringLiteral("5 个字")), qPrintable(panel->detail()));
        QTRY_VERIFY(!visible(*m_toast));
    }

    void progressScheduledOverAResultReplacesItWhenDue()
    {
        // With a 2000 ms result, the 120 ms progress delay runs out while the result is still
        // showing.
        m_toast->setTimings(Delay, 2000ms);
        m_toast->showCopied(3, false);
        m_toast->scheduleProgress(QStringLiteral("正在识别文字…"));
        QVERIFY(visible(*m_toast));
        auto *panel = qobject_cast<ToastPanel *>(m_toast->panel());
        QCOMPARE(panel->symbol(), ToastSymbol::CheckmarkCircleFill);
        QTRY_COMPARE(panel->symbol(), ToastSymbol::Spinner);
        QVERIFY(m_toast->showingProgress());
        // The result's dismissal was cancelled: progress stays.
        QTest::qWait(2200);
        QVERIFY(visible(*m_toast));
    }

    void laterScheduleRestartsTheDelay()
    {
        m_toast->scheduleProgress(QStringLiteral("正在识别文字…"));
        // The second call comes at 60 ms; if the first delay were still running, the first title
        // would show at 120 ms.
        QTest::qWait(int(Delay.count()) / 2);
        m_toast->scheduleProgress(QStringLiteral("正在 AI 润色…"));
        QTRY_VERIFY(visible(*m_toast));
        QCOMPARE(qobject_cast<ToastPanel *>(m_toast->panel())->title(), QStringLiteral("正在 AI 润色…"));
    }

    void captureScreenIsForgottenByFinishProgress()
    {
        // The screen is forgotten even though no progress was ever scheduled.
        m_toast->setCaptureScreen(QGuiApplication::primaryScreen());
        QCOMPARE(m_toast->captureScreen(), QGuiApplication::primaryScreen());
        m_toast->finishProgress();
        QCOMPARE(m_toast->captureScreen(), nullptr);
    }

    void previewKeepsResultsForAMinute()
    {
        // A preview toast uses the default timings, and its result is still visible 300 ms after
        // ResultDuration has run out.
        VelloraToast preview(true);
        preview.showCopied(1, false);
        QTest::qWait(int(VelloraToast::ResultDuration.count()) + 300);
        QVERIFY(visible(preview));
    }
};

QTEST_MAIN(TestVelloraToast)
#include "TestVelloraToast.moc"
