/*
 * Checks that glyph shapes tell simplified and traditional Chinese forms apart. drawnShape paints
 * one character into a grey image, turns its pixels into ink and passes them to
 * HanGlyphShapes::fromInk. The tests compare these drawn shapes, using distance, with the shapes
 * HanGlyphShapes::Font gives. The pairs table feeds two scoring tests, which count how often a
 * drawn character lies nearer its own form and sum the margins, so a few misses are allowed while
 * the whole must still lean the right way.
 */
#include "HanGlyphShapes.h"

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <vector>

namespace {

// One character in its two written forms; the tests draw either form and compare it with the
// font's shapes of both.
struct Pair {
    char32_t simplified;
    char32_t traditional;
};

// Common characters whose two forms differ, some a little (说 說), some wholly.
const Pair pairs[] = {{U'会', U'會'}, {U'说', U'說'}, {U'发', U'發'}, {U'门', U'門'}, {U'动', U'動'},
                      {U'经', U'經'}, {U'试', U'試'}, {U'单', U'單'}, {U'这', U'這'}, {U'时', U'時'}};

// The shape of c drawn by Qt in family at pixelSize, with a margin around.
std::optional<HanGlyphShapes::Shape> drawnShape(char32_t c, const QString &family, int pixelSize,
                                                const QColor &colour = Qt::black) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    // Twice the pixel size on each side leaves room around the glyph wherever the family places
    // it.
    QImage image(pixelSize * 2, pixelSize * 2, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    {
        // The painter sits in its own block so it is destroyed, ending the painting, before the
        // scan lines are read below.
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::fromUcs4(&c, 1));
    }
    std::vector<float> ink(size_t(image.width()) * size_t(image.height()));
    // Ink runs from 0 on white paper to 1 on black and is stored row by row; the pale grey 168 pen
    // used below gives 1 - 168/255 ≈ 0.34.
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            ink[size_t(y * image.width() + x)] = 1.0f - float(line[x]) / 255.0f;
    }
    return HanGlyphShapes::fromInk({ink.data(), image.width(), image.height()}, image.rect());
}

} // namespace

class TestHanGlyphShapes final : public QObject {
    Q_OBJECT

private slots:
    // A character drawn in another family, brush and serif ones included, is
    // closer to the font's drawing of its own form than to the other form's.
    // Some pairs go wrong in a brush family, far from the font; over the
    // pairs, the form on the page wins clearly.
    void eachFormIsClosestToItself_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        // Four families times two sizes make eight rows; a row fails rather than skips when its
        // family is not installed.
        for (const char *family : {"WenQuanYi Zen Hei", "AR PL UMing TW", "AR PL UKai TW", "Noto Serif CJK SC"}) {
            for (int size : {14, 28})
                QTest::addRow("%s %d px", family, size) << QString::fromLatin1(family) << size;
        }
    }

    void eachFormIsClosestToItself() {
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        QVERIFY2(QFontDatabase::families().contains(family), qPrintable(family + " is not installed"));
        HanGlyphShapes::Font font;
        int right = 0;
        int compared = 0;
        double margin = 0;
        for (const Pair &pair : pairs) {
            const std::optional<HanGlyphShapes::Shape> simplified = font.shape(pair.simplified);
            const std::optional<HanGlyphShapes::Shape> traditional = font.shape(pair.traditional);
            QVERIFY(simplified && traditional);
            // Each pair is put on the page in both forms, so ten pairs give twenty comparisons.
            for (const bool onPageSimplified : {true, false}) {
                const std::optional<HanGlyphShapes::Shape> seen =
                    drawnShape(onPageSimplified ? pair.simplified : pair.traditional, family, pixelSize);
                QVERIFY(seen);
                const double toOwn = HanGlyphShapes::distance(*seen, onPageSimplified ? *simplified : *traditional);
                const double toOther = HanGlyphShapes::distance(*seen, onPageSimplified ? *traditional : *simplified);
                right += toOwn < toOther ? 1 : 0;
                // The margin is positive when the drawn character is nearer its own form; summed,
                // it tells by how much the whole set leans right.
                margin += toOther - toOwn;
                ++compared;
            }
        }
        qInfo("%d of %d right, mean margin %.3f", right, compared, margin / compared);
        // At least three in four must be right: of twenty comparisons, 15 passes (4 × 15 = 60 ≥
        // 60) and 14 fails.
        QVERIFY2(4 * right >= 3 * compared, qPrintable(QString("%1 of %2 right").arg(right).arg(compared)));
        // The mean margin must exceed 0.02, so twenty comparisons need a summed margin above 0.4.
        QVERIFY2(margin > 0.02 * compared, qPrintable(QString("mean margin %1").arg(margin / compared)));
    }

    void shapesCompareWhateverTheirSize() {
        HanGlyphShapes::Font font;
        const std::optional<HanGlyphShapes::Shape> drawn = font.shape(U'會');
        QVERIFY(drawn);
        QVERIFY(HanGlyphShapes::distance(*drawn, *drawn) < 1e-6);
        const std::optional<HanGlyphShapes::Shape> small = drawnShape(U'會', "Noto Sans CJK TC", 28);
        const std::optional<HanGlyphShapes::Shape> large = drawnShape(U'會', "Noto Sans CJK TC", 48);
        QVERIFY(small && large);
        // The same character drawn at 28 and 48 px must lie closer than 0.15.
        QVERIFY2(HanGlyphShapes::distance(*small, *large) < 0.15,
                 qPrintable(QString::number(HanGlyphShapes::distance(*small, *large))));
    }

    // Text in a pale colour (a code comment, greyed-out text) is told apart
    // as black text is; ink fainter than any text is paper.
    void paleInkIsClosestToItsOwnForm() {
        HanGlyphShapes::Font font;
        int right = 0;
        int compared = 0;
        double margin = 0;
        for (const Pair &pair : pairs) {
            for (const bool onPageSimplified : {true, false}) {
                const char32_t c = onPageSimplified ? pair.simplified : pair.traditional;
                const std::optional<HanGlyphShapes::Shape> seen =
                    drawnShape(c, "Noto Sans Mono CJK SC", 16, QColor(0xa8, 0xa8, 0xa8));
                QVERIFY2(seen, qPrintable(QString::fromUcs4(&c, 1)));
                const double toOwn = HanGlyphShapes::distance(*seen, *font.shape(c));
                const double toOther = HanGlyphShapes::distance(
                    *seen, *font.shape(onPageSimplified ? pair.traditional : pair.simplified));
                right += toOwn < toOther ? 1 : 0;
                margin += toOther - toOwn;
                ++compared;
            }
        }
        QVERIFY2(4 * right >= 3 * compared, qPrintable(QString("%1 of %2 right").arg(right).arg(compared)));
        QVERIFY2(margin > 0.02 * compared, qPrintable(QString("mean margin %1").arg(margin / compared)));
        // A grey 232 pen leaves ink of only about 0.09, which must give no shape at all.
        QVERIFY(!drawnShape(U'會', "Noto Sans CJK TC", 18, QColor(0xe8, 0xe8, 0xe8)));
    }

    void blankInkHasNoShape() {
        // Zero ink everywhere, over a box covering the whole image, gives no shape.
        std::vector<float> ink(30 * 30, 0.0f);
        QVERIFY(!HanGlyphShapes::fromInk({ink.data(), 30, 30}, QRect(0, 0, 30, 30)));
        // A box outside the image holds nothing either.
        QVERIFY(!HanGlyphShapes::fromInk({ink.data(), 30, 30}, QRect(40, 40, 10, 10)));
    }
};

// QTEST_MAIN builds the application object that font drawing and the font database need.
QTEST_MAIN(TestHanGlyphShapes)
#include "TestHanGlyphShapes.moc"
