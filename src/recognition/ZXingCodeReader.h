#pragma once

#include "CodeReader.h"

// QR codes, Data Matrix, Aztec, PDF417 and the common barcodes (EAN/UPC,
// Code 128, Code 39) through ZXing-cpp. Codes drawn light on a dark page are
// read as well as dark on light. Stateless; any thread, several at once.
class ZXingCodeReader final : public CodeReader {
public:
    ZXingCodeReader() = default;

    // Fails with domain "Vellora.CodeReader", code 1, when the library throws.
    Result<QList<ReadCode>> read(const QImage &image) override;
};
