// A capture's text and codes together: the real Tesseract and the real ZXing
// reader on pages drawn the way a screen shows them.
#include "ScreenContentReader.h"

#include "CodeImages.h"
#include "ScriptedTextEngine.h"
#include "TesseractTextEngine.h"
#include "TextImages.h"
#include "ZXingCodeReader.h"

#include <QFont>
#include <QFutureWatcher>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString WifiLogin = QStringLiteral("WIFI:T:WPA;S:Vellora 访客;P:guest-2026;;");

ReadCode codeAt(const QString &text, const QRect &bounds, ReadCode::Kind kind = ReadCode::Kind::QRCode) {
    return ReadCode{kind, QStringLiteral("QRCode"), text, QPolygon(bounds, true).mid(0, 4)};
}

// A page with a line of text above (and optionally one below) and images
// at their places; the codes' colours are the page's.
QImage page(const QSize &size, const CodeImages::Style &style, const QStringList &lines,
            const QList<std::pair<QPoint, QImage>> &images) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(style.paper);
    QPainter painter(&image);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(22);
    painter.setFont(font);
    painter.setPen(style.ink);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QPoint(20, 36 + i * 34), lines.at(i));
    for (const auto &[at, picture] : images)
        painter.drawImage(at, picture);
    return image;
}

// Reads codes from a script, or fails: for the rules around a reader.
class FailingCodeReader final : public CodeReader {
public:
    Result<QList<ReadCode>> read(const QImage &) override {
        return Error{QStringLiteral("Vellora.CodeReader"), 1, QStringLiteral("broken")};
    }
};

} // namespace

class TestScreenContentReader final : public QObject {
    Q_OBJECT

    std::unique_ptr<TesseractTextEngine> m_tesseract;
    ZXingCodeReader m_codes;

    TesseractTextEngine &tesseract() {
        if (!m_tesseract)
            m_tesseract = std::make_unique<TesseractTextEngine>();
        return *m_tesseract;
    }

private slots:
    void readingOrder_data() {
        QTest::addColumn<QList<QRect>>("places");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one") << QList<QRect>{{10, 10, 50, 50}} << QStringList{"0"};
        QTest::newRow("a row, given right to left")
            << QList<QRect>{{300, 12, 60, 60}, {10, 10, 50, 50}, {150, 8, 50, 50}} << QStringList{"1", "2", "0"};
        QTest::newRow("a column, given bottom up")
            << QList<QRect>{{10, 300, 50, 50}, {10, 10, 50, 50}} << QStringList{"1", "0"};
        // A small code beside a tall one, a little lower, still reads in the same row.
        QTest::newRow("a row of different heights")
            << QList<QRect>{{200, 40, 40, 40}, {10, 10, 100, 100}} << QStringList{"1", "0"};
        QTest::newRow("two rows of two") << QList<QRect>{{200, 210, 50, 50},
                                                         {10, 200, 50, 50},
                                                         {200, 12, 50, 50},
                                                         {10, 10, 50, 50}}
                                         << QStringList{"3", "2", "1", "0"};
        // A barcode below touching nothing of the row above starts a row of its own.
        QTest::newRow("a wide barcode under two codes")
            << QList<QRect>{{0, 130, 400, 2}, {250, 10, 60, 60}, {10, 10, 60, 60}} << QStringList{"2", "1", "0"};
    }

    void readingOrder() {
        QFETCH(QList<QRect>, places);
        QFETCH(QStringList, expected);
        QList<ReadCode> codes;
        for (qsizetype i = 0; i < places.size(); ++i)
            codes << codeAt(QString::number(i), places.at(i));
        QStringList order;
        for (const ReadCode &code : ScreenContentReader::inReadingOrder(codes))
            order << code.text;
        QCOMPARE(order, expected);
    }

    void clipboardTextPutsTheTextFirst_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text only") << "第一行\nsecond" << QStringList{} << "第一行\nsecond";
        QTest::newRow("a code only") << "" << QStringList{WifiLogin} << WifiLogin;
        QTest::newRow("text and two codes") << "扫码" << QStringList{"A", "B"} << "扫码\nA\nB";
        // A code's content is data: its own line breaks and spaces stay.
        QTest::newRow("a code with lines") << "x" << QStringList{" BEGIN:VCARD\nN:Li \n"} << "x\n BEGIN:VCARD\nN:Li \n";
    }

    void clipboardTextPutsTheTextFirst() {
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        QFETCH(QString, expected);
        ScreenContent content{text, {}};
        for (const QString &code : codes)
            content.codes << codeAt(code, {0, 0, 10, 10});
        QCOMPARE(content.clipboardText(), expected);
    }

    // The printed digits under a barcode repeat its content: the text drops
    // them, and nothing else.
    void captionsOfBarcodesAreDropped() {
        const QList<ReadCode> codes{codeAt("4006381333931", {0, 0, 100, 2}, ReadCode::Kind::Barcode),
                                    codeAt("12345", {0, 0, 10, 10}, ReadCode::Kind::QRCode)};
        QCOMPARE(ScreenContentReader::withoutCaptions("价格 12.99\n4 006381 333931\n12345", codes),
                 QStringLiteral("价格 12.99\n12345"));
        QCOMPARE(ScreenContentReader::withoutCaptions("4006381333931", codes), QString());
    }

    // Where a code was, the page's colour; the rest of the page untouched.
    void codesArePaintedOver() {
        for (const bool dark : {false, true}) {
            const CodeImages::Style style = dark ? CodeImages::darkStyle(3) : CodeImages::Style{3};
            const QImage qr = CodeImages::render(ZXing::BarcodeFormat::QRCode, WifiLogin, style);
            const QImage image =
                page(QSize(480, 360), style, {QStringLiteral("会议 Vellora")}, {{QPoint(120, 80), qr}});
            const Result<QList<ReadCode>> codes = m_codes.read(image);
            QVERIFY(codes.ok());
            QCOMPARE(codes.value().size(), 1);
            const QImage masked =
                ScreenContentReader::withoutCodes(image, codes.value()).convertToFormat(QImage::Format_RGB32);
            QImage paper(qr.size(), QImage::Format_RGB32);
            paper.fill(style.paper);
            QCOMPARE(masked.copy(QRect(QPoint(120, 80), qr.size())), paper);
            const QRect above(0, 0, image.width(), 60);
            QCOMPARE(masked.copy(above), image.convertToFormat(QImage::Format_RGB32).copy(above));
        }
    }

    // Text and codes of one capture, light and dark, 1x and 2x: the text first,
    // then the codes, and no letters read into a code's pattern.
    void readsTextThenCodes_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<bool>("dark");
        // The code reader's own test takes every scale and theme; here one of each
        // is enough for what the text recognition makes of the masked page.
        QTest::newRow("1x light") << 1 << false;
        QTest::newRow("2x dark") << 2 << true;
    }

    void readsTextThenCodes() {
        QFETCH(int, scale);
        QFETCH(bool, dark);
        const CodeImages::Style style = dark ? CodeImages::darkStyle(3 * scale) : CodeImages::Style{3 * scale};
        const QImage qr = CodeImages::render(ZXing::BarcodeFormat::QRCode, WifiLogin, style);
        CodeImages::Style barStyle = style;
        barStyle.module = 2 * scale;
        const QImage bars = CodeImages::render(ZXing::BarcodeFormat::EAN13, "4006381333931", barStyle);
        // The barcode's digits printed under it, as on a product page.
        QImage caption(bars.width(), 30 * scale, QImage::Format_RGB32);
        caption.fill(style.paper);
        {
            QPainter painter(&caption);
            QFont font(QStringLiteral("Noto Sans Mono"));
            font.setPixelSize(18 * scale);
            painter.setFont(font);
            painter.setPen(style.ink);
            painter.drawText(caption.rect(), Qt::AlignCenter, QStringLiteral("4 006381 333931"));
        }
        const QPoint qrAt(20 * scale, 60 * scale);
        const QPoint barsAt(qrAt.x() + qr.width() + 40 * scale, qrAt.y());
        QImage image(QSize(barsAt.x() + bars.width() + 20 * scale, qrAt.y() + qr.height() + 40 * scale),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(style.paper);
        {
            QPainter painter(&image);
            QFont font(QStringLiteral("Noto Sans CJK SC"));
            font.setPixelSize(22 * scale);
            painter.setFont(font);
            painter.setPen(style.ink);
            painter.drawText(QPoint(20 * scale, 36 * scale), QStringLiteral("扫码连接访客网络 Guest Wi-Fi"));
            painter.drawImage(qrAt, qr);
            painter.drawImage(barsAt, bars);
            painter.drawImage(barsAt + QPoint(0, bars.height()), caption);
        }

        const Result<ScreenContent> read = ScreenContentReader::read(tesseract(), &m_codes, image);
        QVERIFY2(read.ok(), read.ok() ? "" : qPrintable(read.error().description));
        const ScreenContent &content = read.value();
        QStringList codes;
        for (const ReadCode &code : content.codes)
            codes << code.text;
        QCOMPARE(codes, (QStringList{WifiLogin, "4006381333931"}));
        // One line of text: nothing read into the codes, no printed digits.
        QVERIFY2(!content.text.contains(u'\n'), qPrintable(content.text));
        QVERIFY2(TextImages::characterErrorRate(content.text, QStringLiteral("扫码连接访客网络 Guest Wi-Fi")) < 0.15,
                 qPrintable(content.text));
        QCOMPARE(content.clipboardText(), content.text + u'\n' + WifiLogin + u'\n' + QStringLiteral("4006381333931"));
    }

    // A capture of a code alone copies exactly its content.
    void aCodeAloneHasNoText() {
        const QImage qr = CodeImages::render(ZXing::BarcodeFormat::QRCode, WifiLogin, CodeImages::Style{4});
        const Result<ScreenContent> read = ScreenContentReader::read(tesseract(), &m_codes, qr);
        QVERIFY(read.ok());
        QCOMPARE(read.value().text, QString());
        QCOMPARE(read.value().clipboardText(), WifiLogin);
    }

    // Codes are not lost to a failed text recognition, and a failed code
    // reader costs the text nothing; with neither, the engine's error stands.
    void failuresOfOnePartLeaveTheOther() {
        const QImage qr = CodeImages::render(ZXing::BarcodeFormat::QRCode, WifiLogin, CodeImages::Style{4});
        const Error engineError{QStringLiteral("Vellora.Recognition"), 7, QStringLiteral("engine down")};
        ScriptedTextEngine failing;
        failing.script({engineError, engineError});
        const Result<ScreenContent> codesKept = ScreenContentReader::read(failing, &m_codes, qr);
        QVERIFY(codesKept.ok());
        QCOMPARE(codesKept.value().clipboardText(), WifiLogin);

        ScriptedTextEngine failingAgain;
        failingAgain.script({engineError, engineError});
        const Result<ScreenContent> failed =
            ScreenContentReader::read(failingAgain, &m_codes, TextImages::render({QStringLiteral("no code")}));
        QVERIFY(!failed.ok());
        QCOMPARE(failed.error(), engineError);

        ScriptedTextEngine reading;
        reading.script({ScriptedTextEngine::lines({"文字还在"})});
        FailingCodeReader broken;
        const Result<ScreenContent> textKept = ScreenContentReader::read(reading, &broken, qr);
        QVERIFY(textKept.ok());
        QCOMPARE(textKept.value(), (ScreenContent{QStringLiteral("文字还在"), {}}));
        // A reader that failed leaves the capture to the engine as it is.
        QCOMPARE(reading.calls().first().image.convertToFormat(QImage::Format_RGB32), qr);
    }

    void readAsyncRunsOffTheCallersThread() {
        ScriptedTextEngine engine;
        engine.script({ScriptedTextEngine::lines({"后台"})});
        QFutureWatcher<Result<ScreenContent>> watcher;
        QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
        watcher.setFuture(ScreenContentReader::readAsync(engine, &m_codes, TextImages::render({"x"})));
        QVERIFY(finished.wait(20000));
        QVERIFY(watcher.result().ok());
        QCOMPARE(watcher.result().value().text, QStringLiteral("后台"));
        QVERIFY(engine.calls().first().thread != QThread::currentThread());
    }
};

QTEST_MAIN(TestScreenContentReader)
#include "TestScreenContentReader.moc"
