#pragma once

#include "CodeReader.h"
#include "Result.h"

#include <QFuture>
#include <QList>
#include <QString>

class QImage;
class TextEngine;

// What a capture holds: its recognised text and the codes in it.
struct ScreenContent {
    // The recognised text, without the printed digits under a barcode.
    QString text;
    // The codes, in reading order: row by row from the top, left to right in a row.
    QList<ReadCode> codes;

    bool hasCodes() const { return !codes.isEmpty(); }
    // What the clipboard receives: the text first, then each code's content on a
    // line of its own. A code's content is copied exactly as the code holds it.
    QString clipboardText() const { return joined(text, codes); }
    static QString joined(const QString &text, const QList<ReadCode> &codes);

    friend bool operator==(const ScreenContent &, const ScreenContent &) = default;
};

// Reads a capture for the session: its codes first, then the text of the rest
// of the image, so the pattern of a code is never read as letters. Stateless;
// the engine and the code reader are the application's and must outlive every
// call, including the asynchronous ones.
class ScreenContentReader final {
public:
    ScreenContentReader() = delete;

    // The text as TextRecognizer gives it and the codes that codeReader finds
    // (none without a reader). Fails only with the text engine's Error, and only
    // when no code was read either: codes are not lost to a failed text
    // recognition, and a failed code reader leaves the text alone. Blocks; any thread.
    static Result<ScreenContent> read(TextEngine &engine, CodeReader *codeReader, const QImage &image);
    // read() on the global thread pool, never on the caller's thread.
    static QFuture<Result<ScreenContent>> readAsync(TextEngine &engine, CodeReader *codeReader, const QImage &image);

    // Row by row from the top (codes whose heights overlap by half share a row),
    // left to right within a row.
    static QList<ReadCode> inReadingOrder(QList<ReadCode> codes);
    // The image with each code and its quiet zone painted over in the colour
    // around it; a barcode's area reaches as far up and down as its bars do.
    static QImage withoutCodes(const QImage &image, const QList<ReadCode> &codes);
    // The text without the lines that only repeat a barcode's content (the
    // digits printed under an EAN or UPC code, the caption of a Code 128).
    static QString withoutCaptions(const QString &text, const QList<ReadCode> &codes);
};
