#pragma once

#include "Result.h"

#include <QList>
#include <QPolygon>
#include <QString>

class QImage;

// One machine-readable code found in an image: a QR code, another
// two-dimensional code or a one-dimensional barcode.
struct ReadCode {
    enum class Kind {
        QRCode,     // QR and Micro QR
        MatrixCode, // the other two-dimensional codes: Data Matrix, Aztec, PDF417
        Barcode,    // one-dimensional: EAN/UPC, Code 128, Code 39
    };

    Kind kind = Kind::QRCode;
    // The symbology's own name ("QRCode", "DataMatrix", "EAN-13"): never translated.
    QString format;
    // The decoded content, exactly as the code holds it.
    QString text;
    // Where the code lies in the image's pixels: its four corners, clockwise from
    // the top left. A barcode's covers the rows its bars were read in.
    QPolygon position;

    friend bool operator==(const ReadCode &, const ReadCode &) = default;
};

// Finds and decodes the codes in an image on this machine. The application
// constructs the real reader and hands it down.
class CodeReader {
public:
    CodeReader() = default;
    CodeReader(const CodeReader &) = delete;
    CodeReader &operator=(const CodeReader &) = delete;
    virtual ~CodeReader() = default;

    // Every code found, in no particular order; empty when there is none, an
    // Error when the reader itself failed. Blocks; any thread, several at once.
    virtual Result<QList<ReadCode>> read(const QImage &image) = 0;
};
