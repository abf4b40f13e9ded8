#include "ZXingCodeReader.h"

#include <QImage>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <exception>

namespace {

constexpr ZXing::BarcodeFormats readFormats =
    ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::MicroQRCode | ZXing::BarcodeFormat::DataMatrix |
    ZXing::BarcodeFormat::Aztec | ZXing::BarcodeFormat::PDF417 | ZXing::BarcodeFormat::EAN8 |
    ZXing::BarcodeFormat::EAN13 | ZXing::BarcodeFormat::UPCA | ZXing::BarcodeFormat::UPCE |
    ZXing::BarcodeFormat::Code128 | ZXing::BarcodeFormat::Code39;

ReadCode::Kind kindOf(ZXing::BarcodeFormat format) {
    switch (format) {
    case ZXing::BarcodeFormat::QRCode:
    case ZXing::BarcodeFormat::MicroQRCode:
        return ReadCode::Kind::QRCode;
    case ZXing::BarcodeFormat::DataMatrix:
    case ZXing::BarcodeFormat::Aztec:
    case ZXing::BarcodeFormat::PDF417:
    case ZXing::BarcodeFormat::MaxiCode:
        return ReadCode::Kind::MatrixCode;
    default:
        return ReadCode::Kind::Barcode;
    }
}

QPolygon positionOf(const ZXing::Position &position) {
    QPolygon corners;
    for (const ZXing::PointI &corner : position)
        corners << QPoint(corner.x, corner.y);
    return corners;
}

// Screen codes stand upright and crisp: turning or shrinking the image costs
// more than it finds. Looking harder (more rows, more candidate patterns) is
// what finds a small code in a large selection.
ZXing::DecodeHints hints()
{
    return ZXing::DecodeHints().setFormats(readFormats).setTryHarder(true).setTryRotate(false).setTryDownscale(false);
}

void collect(const QImage &luminance, QList<ReadCode> &codes) {
    const ZXing::ImageView view(luminance.constBits(), luminance.width(), luminance.height(), ZXing::ImageFormat::Lum,
                                int(luminance.bytesPerLine()));
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints())) {
        if (!result.isValid())
            continue;
        ReadCode code{kindOf(result.format()), QString::fromLatin1(ZXing::ToString(result.format())),
                      QString::fromStdString(result.text()), positionOf(result.position())};
        // A code both passes read is kept once.
        const bool known = std::any_of(codes.cbegin(), codes.cend(), [&code](const ReadCode &other) {
            return other.format == code.format && other.text == code.text &&
                   other.position.boundingRect().intersects(code.position.boundingRect());
        });
        if (!known)
            codes << code;
    }
}

// A page that is mostly dark (a dark theme) may show its codes light on dark,
// which the reader takes only the other way round.
bool mostlyDark(const QImage &luminance) {
    quint64 sum = 0;
    for (int y = 0; y < luminance.height(); ++y) {
        const uchar *row = luminance.constScanLine(y);
        for (int x = 0; x < luminance.width(); ++x)
            sum += row[x];
    }
    return sum < quint64(luminance.width()) * quint64(luminance.height()) * 128;
}

} // namespace

Result<QList<ReadCode>> ZXingCodeReader::read(const QImage &image) {
    QList<ReadCode> codes;
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return codes;
    try {
        QImage luminance = image.convertToFormat(QImage::Format_Grayscale8);
        if (luminance.isNull())
            return Error{QStringLiteral("Vellora.CodeReader"), 1, QStringLiteral("The image cannot be converted.")};
        collect(luminance, codes);
        if (mostlyDark(luminance)) {
            luminance.invertPixels();
            collect(luminance, codes);
        }
    } catch (const std::exception &exception) {
        return Error{QStringLiteral("Vellora.CodeReader"), 1, QString::fromLocal8Bit(exception.what())};
    }
    return codes;
}
