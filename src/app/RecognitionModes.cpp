/*
 * Runs the image-file command-line modes on a given text engine and reports their results as
 * single lines. Two of them decode and recognise a file through one shared helper, and the third
 * times only the engine's warm-up. Each returns the process exit status.
 */
#include "RecognitionModes.h"

#include "PersistentClipboard.h"
#include "QuietStandardError.h"
#include "TextMetrics.h"
#include "TextRecognizer.h"

#include <QImage>

#include <cstdio>

namespace {

void writeLine(FILE *stream, const QString &line)
{
    // Encoded as UTF-8 whatever the locale, and flushed at once so each line is out before the
    // mode returns.
    const QByteArray utf8 = (line + u'\n').toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stream);
    std::fflush(stream);
}

// The file's text. libpng and libtiff print lines of their own about a broken
// file; the mode's one line says it already.
Result<QString> recognizeImageFile(TextEngine &engine, const QByteArray &path)
{
    // The quiet scope lives only inside this lambda, so it covers decoding alone and is gone
    // before recognition starts.
    const Result<QImage> image = [&path] {
        const QuietStandardError quiet;
        return TextRecognizer::decodeFile(path);
    }();
    if (!image.ok())
        return image.error();
    return TextRecognizer::recognize(engine, image.value());
}

} // namespace

namespace RecognitionModes {

int benchmarkFile(TextEngine &engine, const QByteArray &path, double start)
{
    const Result<QString> text = recognizeImageFile(engine, path);
    if (!text.ok()) {
        writeLine(stderr, QStringLiteral("OCR benchmark failed: ") + text.error().description);
        return 1;
    }
    // Elapsed time counts from the caller's start, so it includes model loading and decoding, not
    // just recognition.
    const double elapsed = TextMetrics::monotonicSeconds() - start;
    writeLine(stdout, QStringLiteral("ocr_seconds=") + TextMetrics::formatSeconds(elapsed)
                          + QStringLiteral(" output_characters=")
                          + QString::number(TextMetrics::graphemeCount(text.value())));
    return 0;
}

int benchmarkWarmup(TextEngine &engine)
{
    const double start = TextMetrics::monotonicSeconds();
    const bool recognized = TextRecognizer::prewarm(engine);
    const double elapsed = TextMetrics::monotonicSeconds() - start;
    writeLine(stdout, QStringLiteral("warmup_seconds=") + TextMetrics::formatSeconds(elapsed)
                          + QStringLiteral(" recognized=")
                          + (recognized ? QStringLiteral("true") : QStringLiteral("false")));
    // The status is 0 even when nothing was recognised; the outcome is reported only in the output
    // line.
    return 0;
}

int recognizeFile(TextEngine &engine, const QByteArray &path)
{
    const Result<QString> text = recognizeImageFile(engine, path);
    if (!text.ok()) {
        writeLine(stderr, QStringLiteral("识别失败：") + text.error().description);
        return 1;
    }
    // Empty text exits with 2 and leaves the clipboard untouched.
    if (text.value().isEmpty()) {
        writeLine(stderr, QStringLiteral("未识别到文字"));
        return 2;
    }
    // The text is copied before it is printed, so printed text means the clipboard already holds
    // it.
    if (!PersistentClipboard::copy(text.value()).ok()) {
        writeLine(stderr, QStringLiteral("复制到剪贴板失败"));
        return 1;
    }
    writeLine(stdout, text.value());
    return 0;
}

} // namespace RecognitionModes
