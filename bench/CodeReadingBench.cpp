// vellora-code-bench: what looking for QR codes and barcodes costs a capture.
//
//   vellora-code-bench --detect [--count N]   time the code reader on crops without a code
//   vellora-code-bench --write-code-crops DIR save the capture bench's crops with codes
//
// The crops without a code are the recognition bench's held-back samples
// (never tuned on) and larger selections tiled from them; each is read as a
// capture is read, once to warm up and then timed.
#include "CodeImages.h"
#include "OcrSamples.h"
#include "ZXingCodeReader.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// Timed reads per image after the untimed first one; with 15 runs the median that percentile picks
// is the eighth value, the true middle.
constexpr int Repeats = 15;

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5)));
}

// A larger selection: samples of one theme side by side, as a window or a
// page of a screen holds them.
QImage tiled(const std::vector<OcrSamples::Sample> &samples, const QSize &size, const QString &theme) {
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    // Any theme other than dark gets the light background.
    canvas.fill(theme == QLatin1String("dark") ? QColor(30, 30, 30) : QColor(250, 250, 250));
    QPainter painter(&canvas);
    // Samples are laid left to right in rows, and each row is as tall as its tallest sample.
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (const OcrSamples::Sample &sample : samples) {
        // Only samples of the requested theme are tiled, so the light and dark selections are
        // built from different samples.
        if (sample.theme != theme)
            continue;
        // A sample that would cross the right edge starts a new row; one wider than the whole
        // canvas still lands at the left of a row and is cut at the edge.
        if (x + sample.image.width() > size.width()) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        // Stops once a row would begin below the canvas; the last row drawn may run past the
        // bottom and is clipped there.
        if (y >= size.height())
            break;
        painter.drawImage(x, y, sample.image);
        x += sample.image.width();
        rowHeight = std::max(rowHeight, sample.image.height());
    }
    return canvas;
}

struct Timing {
    double medianMs = 0;
    // Codes found by the first read, or -1 when that read failed.
    qsizetype codes = 0;
};

// Reads the image once untimed, to warm the reader up and keep its code count, then Repeats more
// times under a timer, discarding those results, and returns the median of the timed runs. The
// format conversion is done before any timer starts, so its cost is not in the timings.
Timing time(ZXingCodeReader &reader, const QImage &image) {
    // A capture reaches the reader as sRGB premultiplied RGBA.
    const QImage capture = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    Timing timing;
    const Result<QList<ReadCode>> first = reader.read(capture);
    timing.codes = first.ok() ? first.value().size() : -1;
    std::vector<double> runs;
    for (int i = 0; i < Repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        (void)reader.read(capture);
        runs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    timing.medianMs = percentile(runs, 0.5);
    return timing;
}

// Every held-back sample is read; since none holds a code, any nonzero count is printed with the
// sample's name and added to false_codes.
int detect(int count) {
    ZXingCodeReader reader;
    const std::vector<OcrSamples::Sample> samples = OcrSamples::generate(OcrSamples::Set::HeldBack, count);
    std::vector<double> all;
    qsizetype falseCodes = 0;
    // std::map keeps categories sorted by name, so the per-category lines print in that order.
    std::map<QString, std::vector<double>> byCategory;
    for (const OcrSamples::Sample &sample : samples) {
        const Timing timing = time(reader, sample.image);
        all.push_back(timing.medianMs);
        byCategory[sample.category].push_back(timing.medianMs);
        falseCodes += timing.codes;
        if (timing.codes != 0)
            std::printf("  %s: %lld code(s) found where there is none\n", qPrintable(sample.name),
                        static_cast<long long>(timing.codes));
    }
    // Per category: the median and the maximum (fraction 1.0) of the per-sample medians.
    for (const auto &[category, values] : byCategory) {
        std::printf("%-12s crops=%zu detect_ms_median=%.2f max=%.2f\n", qPrintable(category), values.size(),
                    percentile(values, 0.5), percentile(values, 1.0));
    }
    std::printf("held-back crops without a code: crops=%zu detect_ms_median=%.2f p95=%.2f max=%.2f false_codes=%lld\n",
                all.size(), percentile(all, 0.5), percentile(all, 0.95), percentile(all, 1.0),
                static_cast<long long>(falseCodes));
    // Three screen-sized selections in each of two themes, each built only from samples of that
    // theme, time the reader on larger areas.
    for (const QSize size : {QSize(800, 500), QSize(1280, 800), QSize(1920, 1080)}) {
        for (const QString &theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
            const Timing timing = time(reader, tiled(samples, size, theme));
            std::printf("selection %dx%d %s: detect_ms=%.2f false_codes=%lld\n", size.width(), size.height(),
                        qPrintable(theme), timing.medianMs, static_cast<long long>(timing.codes));
        }
    }
    // An image that does hold a QR code, so the same timing is also seen when the reader has
    // something to decode; its code count should be nonzero.
    const QImage qr = CodeImages::render(ZXing::BarcodeFormat::QRCode, QStringLiteral("https://vellora.example/join"),
                                         CodeImages::Style{3});
    const Timing withCode = time(reader, qr);
    std::printf("a QR code alone %dx%d: detect_ms=%.2f codes=%lld\n", qr.width(), qr.height(), withCode.medianMs,
                static_cast<long long>(withCode.codes));
    return 0;
}

void save(const QDir &folder, const QString &name, const QImage &image, const QString &truth) {
    // Writes the image as name.png and its expected text as name.txt beside it, ending in a
    // newline; the text file is skipped if it cannot be opened.
    image.save(folder.filePath(name + QStringLiteral(".png")));
    QFile file(folder.filePath(name + QStringLiteral(".txt")));
    if (file.open(QIODevice::WriteOnly))
        file.write(truth.toUtf8() + '\n');
}

// The shapes a user captures codes in: a QR code alone, a dark barcode alone,
// and a line of text above a QR code.
int writeCodeCrops(const QString &folderPath) {
    const QDir folder(folderPath);
    // mkpath on "." creates the folder and any missing parents, and succeeds when it already
    // exists.
    folder.mkpath(QStringLiteral("."));
    const QString link = QStringLiteral("https://meet.vellora.example/j/8421937?pwd=Qx7t");
    save(folder, QStringLiteral("qr"), CodeImages::render(ZXing::BarcodeFormat::QRCode, link, CodeImages::Style{3}),
         link);
    save(folder, QStringLiteral("barcode-dark"),
         CodeImages::render(ZXing::BarcodeFormat::Code128, QStringLiteral("VL-2026-0042"), CodeImages::darkStyle(2)),
         QStringLiteral("VL-2026-0042"));
    const QImage qr = CodeImages::render(ZXing::BarcodeFormat::QRCode, link, CodeImages::Style{3});
    // At least 420 pixels wide so the line of text fits, and 60 pixels taller than the code to
    // leave a band above it for the text.
    QImage page(std::max(qr.width(), 420), qr.height() + 60, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        // The painter lives in this block so painting has ended before the page is saved below.
        QPainter painter(&page);
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(22);
        painter.setFont(font);
        painter.setPen(QColor(30, 30, 30));
        // A baseline at 36 puts the 22 pixel text inside the 60 pixel band, clear of the code.
        painter.drawText(QPoint(16, 36), QStringLiteral("扫码入会 Join the meeting"));
        painter.drawImage(0, 60, qr);
    }
    // The truth holds the text line and then the link, each on its own line, top to bottom as
    // drawn.
    save(folder, QStringLiteral("text-and-qr"), page, QStringLiteral("扫码入会 Join the meeting\n") + link);
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption detectOption(QStringLiteral("detect"), QStringLiteral("Time the reader on crops."));
    const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("Held-back samples per category."),
                                   QStringLiteral("n"), QStringLiteral("6"));
    const QCommandLineOption crops(QStringLiteral("write-code-crops"), QStringLiteral("Save crops with codes."),
                                   QStringLiteral("folder"));
    parser.addOptions({detectOption, count, crops});
    // process() handles --help and unknown options itself, exiting the program.
    parser.process(app);
    // --write-code-crops is checked first, so it wins when both options are given.
    if (parser.isSet(crops))
        return writeCodeCrops(parser.value(crops));
    if (parser.isSet(detectOption))
        return detect(parser.value(count).toInt());
    // With neither option, showHelp prints the usage and exits with status 2, so main never
    // reaches its end.
    parser.showHelp(2);
}
