#pragma once

#define ZX_USE_UTF8
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

// Real codes for tests, drawn by ZXing's own writer the way a screen shows
// them: whole pixels per module, a quiet zone around, dark on light or light
// on dark. Targets that include this link PkgConfig::ZXING.
namespace CodeImages {

struct Style {
    // Pixels per module (per narrowest bar): 2 or 3 is a code on a 1x screen,
    // twice that on a 2x screen.
    int module = 3;
    QColor ink = Qt::black;
    QColor paper = Qt::white;
    // A barcode's bars, in modules.
    int barHeight = 40;
    // The quiet zone on each side, in modules; 0: what the symbology asks for,
    // ten beside a barcode and four around a two-dimensional code.
    int quietZone = 0;
};

inline Style darkStyle(int module) {
    return Style{module, QColor(225, 228, 232), QColor(28, 30, 34)};
}

inline bool isBarcode(ZXing::BarcodeFormat format) {
    return ZXing::BarcodeFormats(ZXing::BarcodeFormat::LinearCodes).testFlag(format);
}

// The code alone, with its quiet zone, in the style's colours.
inline QImage render(ZXing::BarcodeFormat format, const QString &content, const Style &style = {}) {
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(format)
                                        .setEncoding(ZXing::CharacterSet::UTF8)
                                        .setMargin(0)
                                        .encode(content.toStdString(), 0, 0);
    const bool barcode = isBarcode(format);
    const int quiet = style.quietZone > 0 ? style.quietZone : barcode ? 10 : 4;
    const int rows = barcode ? style.barHeight : matrix.height();
    QImage image((matrix.width() + 2 * quiet) * style.module, (rows + 2 * quiet) * style.module,
                 QImage::Format_RGB32);
    image.fill(style.paper);
    QPainter painter(&image);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < matrix.width(); ++x) {
            if (matrix.get(x, barcode ? 0 : y)) {
                painter.fillRect((x + quiet) * style.module, (y + quiet) * style.module,
                                 style.module, style.module, style.ink);
            }
        }
    }
    return image;
}

} // namespace CodeImages
