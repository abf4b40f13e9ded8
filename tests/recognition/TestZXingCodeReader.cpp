// The code reader on real codes drawn by ZXing's writer, placed on a page the
// way a screen shows them, at 1x and 2x, light and dark.
#include "ZXingCodeReader.h"

#include "CodeImages.h"
#include "TestSupport.h"
#include "TextImages.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

// Registering both enums lets the data table carry them as columns; addColumn and QFETCH need
// these declarations to store and fetch the values.
Q_DECLARE_METATYPE(ZXing::BarcodeFormat)
Q_DECLARE_METATYPE(ReadCode::Kind)

namespace {

// A page with a line of text above the codes, each code at its place.
QImage page(const QSize &size, const CodeImages::Style &style, const QList<std::pair<QPoint, QImage>> &codes) {
    // The page is filled with the style's paper and its text is drawn in the style's ink, so a
    // dark row gives a dark page around a dark code. The text baseline at y 28 keeps the line
    // above every code placed by the tests, which start at y 50 or lower.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(style.paper);
    QPainter painter(&image);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(18);
    painter.setFont(font);
    painter.setPen(style.ink);
    painter.drawText(QPoint(16, 28), QStringLiteral("扫码加入会议 Scan to join"));
    // Codes are drawn in list order, so a later code would cover an earlier one where they
    // overlap; every caller places them apart.
    for (const auto &[at, code] : codes)
        painter.drawImage(at, code);
    return image;
}

} // namespace

// One reader serves every slot, so each read must depend only on the image it is given.
class TestZXingCodeReader final : public QObject {
    Q_OBJECT

    ZXingCodeReader m_reader;

private slots:
    // Each of the eight cases gives four rows, at 1x and 2x in light and dark, 32 rows in all. The
    // module column is the case's module times the scale, so Aztec at 2x gets 3 × 2 = 6 pixels per
    // module.
    void readsEachFormatAtScreenSizes_data() {
        QTest::addColumn<ZXing::BarcodeFormat>("format");
        QTest::addColumn<QString>("content");
        QTest::addColumn<ReadCode::Kind>("kind");
        QTest::addColumn<QString>("formatName");
        QTest::addColumn<int>("module");
        struct Case {
            const char *name;
            ZXing::BarcodeFormat format;
            QString content;
            ReadCode::Kind kind;
            QString formatName;
            // Pixels per module at 1x: two is the smallest a page shows a code
            // at; the Aztec reader needs three.
            int module = 2;
        };
        const QList<Case> cases{
            {"QR", ZXing::BarcodeFormat::QRCode, QStringLiteral("WIFI:T:WPA;S:Vellora 办公室;P:s3cret;;"),
             ReadCode::Kind::QRCode, "QRCode"},
            {"Data Matrix", ZXing::BarcodeFormat::DataMatrix, QStringLiteral("VL-2026-0042"),
             ReadCode::Kind::MatrixCode, "DataMatrix"},
            {"Aztec", ZXing::BarcodeFormat::Aztec, QStringLiteral("https://vellora.example/t/29"),
             ReadCode::Kind::MatrixCode, "Aztec", 3},
            {"PDF417", ZXing::BarcodeFormat::PDF417, QStringLiteral("M1VELLORA/TEST 2026"), ReadCode::Kind::MatrixCode,
             "PDF417"},
            {"EAN-13", ZXing::BarcodeFormat::EAN13, QStringLiteral("4006381333931"), ReadCode::Kind::Barcode, "EAN-13"},
            {"UPC-A", ZXing::BarcodeFormat::UPCA, QStringLiteral("036000291452"), ReadCode::Kind::Barcode, "UPC-A"},
            {"Code 128", ZXing::BarcodeFormat::Code128, QStringLiteral("VELLORA-2026"), ReadCode::Kind::Barcode,
             "Code128"},
            {"Code 39", ZXing::BarcodeFormat::Code39, QStringLiteral("VELLORA 29"), ReadCode::Kind::Barcode, "Code39"},
        };
        for (const Case &c : cases) {
            for (const int scale : {1, 2}) {
                for (const bool dark : {false, true}) {
                    // The tag is the only place the scale and theme survive, since the test reads
                    // both back from it; a case name holding " 2x" or ending in "dark" would
                    // confuse that.
                    QTest::addRow("%s %dx %s", c.name, scale, dark ? "dark" : "light")
                        << c.format << c.content << c.kind << c.formatName << c.module * scale;
                }
            }
        }
    }

    void readsEachFormatAtScreenSizes() {
        QFETCH(ZXing::BarcodeFormat, format);
        QFETCH(QString, content);
        QFETCH(ReadCode::Kind, kind);
        QFETCH(QString, formatName);
        QFETCH(int, module);
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        // "Code 128 2x light" yields a scale of 2 and "EAN-13 1x dark" yields 1.
        const int scale = row.contains(QLatin1String(" 2x")) ? 2 : 1;
        // The dark style is built for the row's module size, and so is the light one.
        const CodeImages::Style style =
            row.endsWith(QLatin1String("dark")) ? CodeImages::darkStyle(module) : CodeImages::Style{module};
        const QImage code = CodeImages::render(format, content, style);
        // Under the line of text, in the middle of the selection: the Aztec
        // reader looks for a code's centre near the image's.
        const QPoint at(60 * scale, 50 * scale);
        // Adding 120 and 110 pixels per scale around a code placed at (60, 50) leaves 60 on each
        // side, 50 above and 60 below. A 100 pixel wide code at 1x thus sits on a page 220 pixels
        // wide.
        const QImage image = page(code.size() + QSize(120 * scale, 110 * scale), style, {{at, code}});

        const Result<QList<ReadCode>> read = m_reader.read(image);
        QVERIFY(read.ok());
        // Exactly one code is expected: the line of text must not be read as a second one.
        QCOMPARE(read.value().size(), 1);
        const ReadCode &found = read.value().first();
        QCOMPARE(found.text, content);
        QCOMPARE(found.kind, kind);
        QCOMPARE(found.format, formatName);
        // The position lies on the code, not elsewhere on the page.
        const QRect drawn(at, code.size());
        // Only the bounding box of the reported position is checked, and it must lie wholly inside
        // the rectangle the code was drawn into.
        QVERIFY2(drawn.contains(found.position.boundingRect()),
                 qPrintable(QStringLiteral("%1 outside %2")
                                .arg(QVariant(found.position.boundingRect()).toString(), QVariant(drawn).toString())));
    }

    // Several codes on one page are all found, each once, whichever pass found it.
    void readsEveryCodeOfAPage() {
        for (const bool dark : {false, true}) {
            // A module of three pixels is used here for every format, including Code 128.
            const CodeImages::Style style = dark ? CodeImages::darkStyle(3) : CodeImages::Style{3};
            const QImage first = CodeImages::render(ZXing::BarcodeFormat::QRCode, "https://vellora.example/a", style);
            const QImage second = CodeImages::render(ZXing::BarcodeFormat::QRCode, "https://vellora.example/b", style);
            const QImage bars = CodeImages::render(ZXing::BarcodeFormat::Code128, "VELLORA-7", style);
            // The two QR codes sit side by side and the barcode sits below them, so no pair
            // overlaps on the 720 by 480 page.
            const QImage image = page(QSize(720, 480), style,
                                      {{QPoint(30, 60), first}, {QPoint(400, 60), second}, {QPoint(30, 320), bars}});
            const Result<QList<ReadCode>> read = m_reader.read(image);
            QVERIFY(read.ok());
            QStringList texts;
            for (const ReadCode &code : read.value())
                texts << code.text;
            texts.sort();
            // The texts are sorted because the reader's order is not under test. "VELLORA-7" sorts
            // first because 'V' comes before 'h'.
            QCOMPARE(texts, (QStringList{"VELLORA-7", "https://vellora.example/a", "https://vellora.example/b"}));
        }
    }

    // Small codes in a selection of a whole screen, light and dark.
    void readsCodesInAWholeScreen() {
        for (const bool dark : {false, true}) {
            // At two pixels per module on a 1920 by 1080 page, each code covers only a small part
            // of the image, away from its centre.
            const CodeImages::Style style = dark ? CodeImages::darkStyle(2) : CodeImages::Style{2};
            const QImage qr = CodeImages::render(ZXing::BarcodeFormat::QRCode, "https://vellora.example/screen", style);
            const QImage bars = CodeImages::render(ZXing::BarcodeFormat::EAN13, "4006381333931", style);
            const QImage image =
                page(QSize(1920, 1080), style, {{QPoint(1500, 700), qr}, {QPoint(300, 820), bars}});
            const Result<QList<ReadCode>> read = m_reader.read(image);
            QVERIFY(read.ok());
            QStringList texts;
            for (const ReadCode &code : read.value())
                texts << code.text;
            texts.sort();
            // Digits sort before letters, so the EAN-13 text comes first.
            QCOMPARE(texts, (QStringList{"4006381333931", "https://vellora.example/screen"}));
        }
    }

    // Text, tables and interface captures hold no code: the reader must not
    // invent one from letters or rules.
    void findsNothingWhereThereIsNoCode() {
        QList<QImage> images;
        // The list holds every PNG file in the examples folder, whatever it contains. A file that
        // fails to load adds a null image, which must also read as empty.
        const QDir examples(QDir(TestSupport::sourceDir()).filePath(QStringLiteral("examples")));
        for (const QString &name : examples.entryList({QStringLiteral("*.png")}, QDir::Files))
            images << QImage(examples.filePath(name));
        // Repeated strokes, look-alike letters and a starred Code 39 text give the reader line
        // patterns that resemble bars without being a code.
        images << TextImages::render({QStringLiteral("|||| l1l1 IIII 0000 ———— |||| 1111"),
                                      QStringLiteral("会议号 842 1937 4410  Code 39: *VELLORA*")});
        TextImages::Style dark;
        dark.text = QColor(220, 220, 220);
        dark.background = QColor(30, 30, 30);
        images << TextImages::render({QStringLiteral("深色主题下的一段文字 Dark theme text 2026")}, dark);
        // A single white pixel and a null image are edge cases. Each must still succeed, with an
        // empty list rather than an error.
        QImage empty(1, 1, QImage::Format_RGB32);
        empty.fill(Qt::white);
        images << empty << QImage();
        for (const QImage &image : images) {
            const Result<QList<ReadCode>> read = m_reader.read(image);
            QVERIFY(read.ok());
            QCOMPARE(read.value().size(), 0);
        }
    }
};

// QTEST_MAIN supplies main, which creates the application object and runs every private slot.
QTEST_MAIN(TestZXingCodeReader)
#include "TestZXingCodeReader.moc"
