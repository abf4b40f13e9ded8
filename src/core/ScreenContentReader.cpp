/*
 * Finds the codes in a capture, puts them in reading order, paints each code and its quiet zone
 * over in the colour around it, then recognises text in the masked image and drops lines that only
 * repeat a barcode's content. A barcode's area is grown up and down by comparing each row's
 * thresholded bars with those of its middle row. read() does all of this blocking; readAsync()
 * runs read() on the global thread pool and hands its result over through a promise.
 */
#include "ScreenContentReader.h"

#include "TextEngine.h"
#include "TextRecognizer.h"
#include "TimingMarks.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace {

// A row of a barcode's bars, black and white, between two columns.
QList<bool> barsOfRow(const QImage &luminance, int y, int left, int right) {
    const uchar *row = luminance.constScanLine(y);
    // The span includes both left and right; the threshold is the midpoint of its darkest and
    // lightest pixels, so darkest 20 and lightest 220 give 120, and only pixels below 120 count as
    // bars.
    const auto [darkest, lightest] = std::minmax_element(row + left, row + right + 1);
    const int threshold = (int(*darkest) + int(*lightest)) / 2;
    QList<bool> bars;
    bars.reserve(right - left + 1);
    for (int x = left; x <= right; ++x)
        bars << (int(row[x]) < threshold);
    return bars;
}

// Both lists come from the same left and right, so they have the same length.
bool sameBars(const QList<bool> &a, const QList<bool> &b) {
    qsizetype differing = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        differing += a.at(i) != b.at(i);
    // Rows match when at most one position in twenty differs: 100 columns allow 5 differences, and
    // 6 fail.
    return differing * 20 <= a.size();
}

// A barcode is found along a few rows; its bars reach as far up and down as
// the rows look like those.
QRect barcodeArea(const QImage &luminance, const QRect &found) {
    const QRect bounds = found.intersected(luminance.rect());
    // An area narrower than two columns has no bar pattern to compare, so it is only clipped to
    // the image.
    if (bounds.width() < 2)
        return bounds;
    const int middle = bounds.center().y();
    const QList<bool> bars = barsOfRow(luminance, middle, bounds.left(), bounds.right());
    // Starting from the middle row ensures the area covers it; each row above is added only while
    // its bars still match the middle row's.
    int top = std::min(bounds.top(), middle);
    while (top > 0 && sameBars(barsOfRow(luminance, top - 1, bounds.left(), bounds.right()), bars))
        --top;
    int bottom = std::max(bounds.bottom(), middle);
    while (bottom + 1 < luminance.height() &&
           sameBars(barsOfRow(luminance, bottom + 1, bounds.left(), bounds.right()), bars))
        ++bottom;
    return QRect(QPoint(bounds.left(), top), QPoint(bounds.right(), bottom));
}

// The colour most of the rectangle's edge has: the quiet zone's.
QColor surroundingColour(const QImage &image, const QRect &area) {
    // Every edge pixel is counted, corners twice; the area is never empty here, so the white
    // default is always replaced.
    QHash<QRgb, int> counts;
    const auto count = [&](int x, int y) {
        ++counts[image.pixel(x, y)];
    };
    for (int x = area.left(); x <= area.right(); ++x) {
        count(x, area.top());
        count(x, area.bottom());
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        count(area.left(), y);
        count(area.right(), y);
    }
    QRgb most = qRgb(255, 255, 255);
    int mostCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // The strict comparison keeps the first colour found with the highest count, and equal
        // counts are settled by the hash's iteration order.
        if (it.value() > mostCount) {
            most = it.key();
            mostCount = it.value();
        }
    }
    return QColor::fromRgba(most);
}

// Lets a caption printed with gaps, such as "5 901234 123457", match the code text
// "5901234123457".
QString withoutSpaces(const QString &text) {
    QString kept;
    for (const QChar c : text) {
        if (!c.isSpace())
            kept += c;
    }
    return kept;
}

} // namespace

QString ScreenContent::joined(const QString &text, const QList<ReadCode> &codes) {
    QStringList parts;
    if (!text.isEmpty())
        parts << text;
    for (const ReadCode &code : codes)
        parts << code.text;
    return parts.join(u'\n');
}

QList<ReadCode> ScreenContentReader::inReadingOrder(QList<ReadCode> codes) {
    // Sorting by top first means a row only ever grows downwards while codes are appended to it.
    std::stable_sort(codes.begin(), codes.end(), [](const ReadCode &a, const ReadCode &b) {
        return a.position.boundingRect().top() < b.position.boundingRect().top();
    });
    QList<ReadCode> ordered;
    qsizetype rowStart = 0;
    QRect row;
    const auto closeRow = [&](qsizetype end) {
        std::stable_sort(codes.begin() + rowStart, codes.begin() + end, [](const ReadCode &a, const ReadCode &b) {
            return a.position.boundingRect().left() < b.position.boundingRect().left();
        });
        for (qsizetype i = rowStart; i < end; ++i)
            ordered << codes.at(i);
        rowStart = end;
    };
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QRect bounds = codes.at(i).position.boundingRect();
        // The first code of a row only seeds it. Later codes start a new row when they overlap the
        // row by less than half the smaller height: a row 0–99 keeps a code at 60–139 (overlap 40,
        // 80 is not below 80) but not one at 70–149 (overlap 30).
        if (i > rowStart) {
            const int overlap = std::min(row.bottom(), bounds.bottom()) - std::max(row.top(), bounds.top()) + 1;
            if (overlap * 2 < std::min(row.height(), bounds.height())) {
                closeRow(i);
                row = QRect();
            }
        }
        row = row.isNull() ? bounds : row.united(bounds);
    }
    // Closes the last row. Empty input sorts an empty range and returns an empty list.
    closeRow(codes.size());
    return ordered;
}

QImage ScreenContentReader::withoutCodes(const QImage &image, const QList<ReadCode> &codes) {
    if (codes.isEmpty() || image.isNull())
        return image;
    // Bars are detected on grey levels, while painting and edge sampling use the ARGB copy.
    const QImage luminance = image.convertToFormat(QImage::Format_Grayscale8);
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&masked);
    for (const ReadCode &code : codes) {
        QRect area = code.position.boundingRect().intersected(image.rect());
        if (area.isEmpty())
            continue;
        // The quiet zone a code needs around it: four modules of a QR code, ten
        // narrow bars beside a barcode.
        int margin = 0;
        if (code.kind == ReadCode::Kind::Barcode) {
            area = barcodeArea(luminance, area);
            // A 200-pixel-wide barcode gets 10 pixels each side, and a 120-pixel QR code 20.
            // Vertically a barcode gains only 2, since barcodeArea already reaches to the ends of
            // its bars.
            margin = std::max(3, area.width() / 20);
            area.adjust(-margin, -2, margin, 2);
        } else {
            margin = std::max(3, std::min(area.width(), area.height()) / 6);
            area.adjust(-margin, -margin, margin, margin);
        }
        // The grown area is clipped again so that the fill and the edge sampling stay inside the
        // image.
        area = area.intersected(image.rect());
        painter.fillRect(area, surroundingColour(masked, area));
    }
    painter.end();
    return masked;
}

QString ScreenContentReader::withoutCaptions(const QString &text, const QList<ReadCode> &codes) {
    QStringList captions;
    for (const ReadCode &code : codes) {
        if (code.kind == ReadCode::Kind::Barcode)
            captions << withoutSpaces(code.text);
    }
    if (captions.isEmpty())
        return text;
    QStringList kept;
    // A line is dropped only when the whole line, without whitespace, equals a barcode's content.
    for (const QString &line : text.split(u'\n')) {
        if (!captions.contains(withoutSpaces(line)))
            kept << line;
    }
    return kept.join(u'\n').trimmed();
}

Result<ScreenContent> ScreenContentReader::read(TextEngine &engine, CodeReader *codeReader, const QImage &image) {
    ScreenContent content;
    if (codeReader) {
        // Codes are extras to the text: a reader that fails finds none.
        const Result<QList<ReadCode>> codes = codeReader->read(image);
        if (codes.ok())
            content.codes = inReadingOrder(codes.value());
        TimingMarks::mark("app.codes_read");
    }
    // Text is recognised on the masked image, so a code's pattern is never read as letters.
    const Result<QString> text = TextRecognizer::recognize(engine, withoutCodes(image, content.codes));
    if (!text.ok()) {
        if (!content.hasCodes())
            return text.error();
        // Text recognition failed but codes were read, so the content is returned with empty text.
        return content;
    }
    content.text = withoutCaptions(text.value(), content.codes);
    TimingMarks::mark("app.recognized");
    return content;
}

QFuture<Result<ScreenContent>> ScreenContentReader::readAsync(TextEngine &engine, CodeReader *codeReader,
                                                              const QImage &image) {
    // A promise rather than QtConcurrent::run, as TextRecognizer does: a thread
    // that waits on the future must not run the work itself.
    auto promise = std::make_shared<QPromise<Result<ScreenContent>>>();
    QFuture<Result<ScreenContent>> future = promise->future();
    promise->start();
    // The promise is shared so that it lives until the task finishes. The image is captured by
    // value, and the engine by reference.
    QThreadPool::globalInstance()->start([promise, &engine, codeReader, image] {
        promise->addResult(read(engine, codeReader, image));
        promise->finish();
    });
    return future;
}
