/*
 * Draws synthetic screenshot crops with known text for the recognition benches. Each category has
 * a drawing function that takes a font, texts from a vocabulary and a layout from the seeded
 * Generator, paints through compose and returns a Drawn holding the image, its truth lines and the
 * font family. make chooses the look, size and locale, dispatches by category and packs the result
 * into a Sample; generate runs one Generator per category, and latencyCrops draws a fixed set.
 * Since each category's samples come from one Generator in sequence, adding, removing or
 * reordering a call on it changes every sample drawn after it.
 */
#include "OcrSamples.h"

#include "OcrTexts.h"
#include "SampleCanvas.h"
#include "WidgetSamples.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <random>

using namespace SampleCanvas;
using OcrTexts::Locale;
using OcrTexts::Vocabulary;

namespace OcrSamples {
namespace {

// Maps the locale to the script tag SampleCanvas::families takes; English passes an empty tag.
QStringList families(Locale locale, const QString &style) {
    const QString script = locale == Locale::Simplified    ? QStringLiteral("zh-Hans")
                           : locale == Locale::Traditional ? QStringLiteral("zh-Hant")
                                                           : QString();
    return SampleCanvas::families(script, style);
}

// One of three monospace families, for code samples.
QString monoFamily(Generator &g) {
    return g.pick(QStringList{QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("DejaVu Sans Mono"),
                              QStringLiteral("Liberation Mono")});
}

// Breaks a paragraph into lines no wider than width: between any two Chinese
// characters, at spaces in Latin text.
QStringList wrap(const QString &text, const QFontMetrics &metrics, int width, int firstIndent) {
    QStringList lines;
    QString line;
    QString word;
    // The first line is shorter by the indent drawn before it.
    const auto limit = [&] { return lines.isEmpty() ? width - firstIndent : width; };
    // Puts the pending word on the current line, or closes that line and starts the next with the
    // word when it would pass the limit. A word on an empty line is kept even if wider than the
    // limit, so one overlong word makes a line of its own.
    const auto flushWord = [&] {
        if (word.isEmpty())
            return;
        if (!line.isEmpty() && metrics.horizontalAdvance(line + word) > limit()) {
            lines << line.trimmed();
            line = word;
        } else {
            line += word;
        }
        word.clear();
    };
    for (const QChar c : text) {
        // Every code unit at or above 0x2E80 counts as Chinese; the punctuation ranges tested next
        // lie inside that, so punctuation is checked first.
        const bool cjk = c.unicode() >= 0x2E80;
        const bool punctuation = (c.unicode() >= 0x3000 && c.unicode() <= 0x303F) || c.unicode() >= 0xFF00;
        if (punctuation) {
            // Chinese punctuation never starts a line.
            flushWord();
            // Punctuation joins the current line without a width check, so it may stick out a
            // little past the limit rather than begin the next line.
            line += c;
        } else if (cjk) {
            flushWord();
            // Each Chinese character is a word of its own, so a break may fall before any of them.
            word = c;
            flushWord();
        } else if (c == u' ') {
            // The space rides at the end of its word; it is measured with it and trimmed off where
            // a line ends.
            word += c;
            flushWord();
        } else {
            word += c;
        }
    }
    flushWord();
    // Lines are stored trimmed and the truth uses the same strings, so drawn text and truth agree.
    if (!line.trimmed().isEmpty())
        lines << line.trimmed();
    return lines;
}

// Centres the glyph box, ascent above and descent below the baseline, in a row. With top 0,
// rowHeight 24, ascent 14 and descent 4, the baseline is 17: glyphs span 3 to 21, leaving 3 pixels
// above and below.
int baselineIn(const QFontMetrics &metrics, int top, int rowHeight) {
    return top + (rowHeight + metrics.ascent() - metrics.descent()) / 2;
}

Drawn paragraph(Generator &g, const Vocabulary &v, Locale locale, const Look &look, int size) {
    // The Chinese list holds sans twice: half sans, a quarter serif, a quarter kai; English is
    // even between sans and serif.
    const QString style = locale == Locale::English ? g.pick(QStringList{QStringLiteral("sans"), QStringLiteral("serif")})
                                                    : g.pick(QStringList{QStringLiteral("sans"), QStringLiteral("sans"),
                                                                         QStringLiteral("serif"), QStringLiteral("kai")});
    const QString family = g.pick(families(locale, style));
    const QFont f = font(family, size, look);
    const QFontMetrics metrics(f);
    const bool english = locale == Locale::English;
    // Two to four distinct sentences, joined with spaces in English and with nothing in Chinese.
    const QString text = g.pickDistinct(v.sentences, 2 + g.pick(3)).join(english ? QStringLiteral(" ") : QString());
    // The wrap width counts units of the pixel size: 22 to 40 for English, 14 to 30 for Chinese,
    // e.g. 16 px × 20 = 320 px.
    const int width = size * (english ? g.between(22, 40) : g.between(14, 30));
    // Three in ten Chinese paragraphs indent their first line by two Chinese character widths;
    // wrap shortens that line to match.
    const int indent = !english && g.chance(0.3) ? 2 * metrics.horizontalAdvance(QStringLiteral("中")) : 0;
    const QStringList lines = wrap(text, metrics, width, indent);
    // Line spacing of 1.35 to 1.75 times the size, e.g. 22 to 28 px for 16 px text.
    const int lineHeight = qRound(size * (1.35 + 0.1 * g.pick(5)));
    QStringList truth;
    QString heading;
    const QFont headingFont = font(family, size + 4, look, true);
    const QFontMetrics headingMetrics(headingFont);
    // A heading in three of ten paragraphs, bold and 4 px larger, in a band 1.8 times its size,
    // e.g. 36 px for 16 px text.
    if (g.chance(0.3))
        heading = g.pick(v.titles);
    const int headingHeight = heading.isEmpty() ? 0 : qRound((size + 4) * 1.8);
    const int margin = g.between(4, 14);
    // The width is the wrap width; the height is the heading band, one lineHeight per line and the
    // margins.
    const QSize content(width + 2 * margin, headingHeight + int(lines.size()) * lineHeight + 2 * margin);
    const QImage image = compose(g, look, content, [&](QPainter &p) {
        p.fillRect(QRect(QPoint(), content), look.theme.window);
        p.setPen(look.theme.text);
        if (!heading.isEmpty()) {
            p.setFont(headingFont);
            p.drawText(margin, margin + headingMetrics.ascent(), heading);
        }
        p.setFont(f);
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(margin + (i == 0 ? indent : 0), margin + headingHeight + i * lineHeight + metrics.ascent(),
                       lines.at(i));
    });
    // Truth is the heading, if any, then each wrapped line as drawn.
    if (!heading.isEmpty())
        truth << heading;
    truth << lines;
    return {image, truth, family};
}

Drawn code(Generator &g, const Vocabulary &v, OcrTexts::Half half, const Look &look, int size) {
    const QString family = monoFamily(g);
    const QFont f = font(family, size, look);
    const QFontMetrics metrics(f);
    // Three to six distinct lines from this set's half of the code lines, so tuning and held-back
    // samples do not share code.
    QStringList lines = g.pickDistinct(OcrTexts::half(OcrTexts::codeLines, half), 3 + g.pick(4));
    // Seven in ten samples get a comment line in the locale's language, inserted at any of the n +
    // 1 positions, the end included.
    if (!v.codeComments.isEmpty() && g.chance(0.7))
        lines.insert(g.pick(int(lines.size()) + 1), g.pick(v.codeComments));
    int width = 0;
    for (const QString &line : std::as_const(lines))
        width = std::max(width, metrics.horizontalAdvance(line));
    const int lineHeight = qRound(size * 1.45);
    const int margin = g.between(4, 12);
    // Up to 39 pixels of extra right margin.
    const QSize content(width + 2 * margin + g.pick(40), int(lines.size()) * lineHeight + 2 * margin);
    const bool dark = look.theme.name == u"dark";
    // The background follows the theme name: dark, grey, or white for any other.
    const QColor background = dark ? QColor(0x28, 0x2c, 0x34) : look.theme.name == u"grey" ? QColor(0xee, 0xee, 0xee)
                                                                                          : QColor(Qt::white);
    const QList<QColor> colours = dark ? QList<QColor>{QColor(0xab, 0xb2, 0xbf), QColor(0xc6, 0x78, 0xdd),
                                                       QColor(0x98, 0xc3, 0x79), QColor(0x61, 0xaf, 0xef)}
                                       : QList<QColor>{QColor(0x24, 0x29, 0x2e), QColor(0xd7, 0x3a, 0x49),
                                                       QColor(0x03, 0x2f, 0x62), QColor(0x6f, 0x42, 0xc1)};
    const QColor comment = dark ? QColor(0x7f, 0x84, 0x8e) : QColor(0x6a, 0x73, 0x7d);
    QList<QColor> lineColours;
    for (const QString &line : std::as_const(lines)) {
        // Lines opening as a comment take the comment colour; each other line gets one of four
        // syntax colours at random.
        const bool isComment = line.startsWith(u'#') || line.startsWith(u"//") || line.startsWith(u"/*");
        lineColours << (isComment ? comment : colours.at(g.pick(int(colours.size()))));
    }
    const QImage image = compose(g, look, content, [&](QPainter &p) {
        p.fillRect(QRect(QPoint(), content), background);
        p.setFont(f);
        for (int i = 0; i < lines.size(); ++i) {
            p.setPen(lineColours.at(i));
            p.drawText(margin, margin + i * lineHeight + metrics.ascent(), lines.at(i));
        }
    });
    // Truth is the lines in drawn order.
    return {image, lines, family};
}

// lineCount lines, or 2 to 5.
Drawn mixed(Generator &g, const Vocabulary &v, Locale locale, const Look &look, int size, int lineCount = 0) {
    const QString family = g.pick(families(locale, QStringLiteral("sans")));
    const QFont f = font(family, size, look);
    const QFontMetrics metrics(f);
    // A lineCount above 0 is used as given; otherwise 2 to 5 distinct lines.
    const QStringList lines = g.pickDistinct(v.mixedLines, lineCount > 0 ? lineCount : 2 + g.pick(4));
    int width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // Spacing of 1.5 to 1.8 times the size.
    const int lineHeight = qRound(size * (1.5 + 0.1 * g.pick(4)));
    const int margin = g.between(4, 12);
    // Up to 29 pixels of extra right margin.
    const QSize content(width + 2 * margin + g.pick(30), int(lines.size()) * lineHeight + 2 * margin);
    const QImage image = compose(g, look, content, [&](QPainter &p) {
        p.fillRect(QRect(QPoint(), content), look.theme.window);
        p.setFont(f);
        p.setPen(look.theme.text);
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(margin, margin + i * lineHeight + metrics.ascent(), lines.at(i));
    });
    return {image, lines, family};
}

void drawCheckMark(QPainter &p, const QRectF &box, const QColor &colour) {
    QPainterPath path;
    // Three points at fixed fractions of the box form the check; the pen is a seventh of the box
    // width but at least 1.5, e.g. 2 for a 14 px box.
    path.moveTo(box.left() + box.width() * 0.2, box.top() + box.height() * 0.52);
    path.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.74);
    path.lineTo(box.left() + box.width() * 0.8, box.top() + box.height() * 0.28);
    p.setPen(QPen(colour, std::max(1.5, box.width() / 7), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

Drawn menu(Generator &g, const Vocabulary &v, Locale locale, const Look &look, int size) {
    const QString family = g.pick(families(locale, QStringLiteral("sans")));
    const QFont f = font(family, size, look);
    const QFontMetrics metrics(f);
    // Four to eight distinct items; each gets a shortcut with chance 0.55 and a check mark with
    // chance 0.12.
    const QStringList items = g.pickDistinct(v.menuItems, 4 + g.pick(5));
    QStringList shortcuts;
    QList<bool> checked;
    for (int i = 0; i < items.size(); ++i) {
        shortcuts << (g.chance(0.55) ? g.pick(OcrTexts::menuShortcuts) : QString());
        checked << g.chance(0.12);
    }
    // In three of ten menus one row gets a submenu arrow; its shortcut is cleared so the arrow has
    // the right end to itself.
    const int submenu = g.chance(0.3) ? g.pick(int(items.size())) : -1;
    if (submenu >= 0)
        shortcuts[submenu].clear();
    const int rowHeight = qRound(size * (1.6 + 0.1 * g.pick(4)));
    // The gutter left of the labels leaves room for check marks.
    const int gutter = qRound(size * 1.6);
    int labelWidth = 0;
    int shortcutWidth = 0;
    for (int i = 0; i < items.size(); ++i) {
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(items.at(i)));
        shortcutWidth = std::max(shortcutWidth, metrics.horizontalAdvance(shortcuts.at(i)));
    }
    // Gutter, widest label, a gap of two sizes, widest shortcut, then one size of right margin,
    // where right-aligned shortcuts end.
    const int width = gutter + labelWidth + 2 * size + shortcutWidth + size;
    QList<int> separatorsAfter;
    // Separators may follow items 1 to n - 2 only: never the first item and never the last.
    for (int i = 1; i + 1 < items.size(); ++i) {
        if (g.chance(0.2))
            separatorsAfter << i;
    }
    const int separatorHeight = qRound(size * 0.6);
    const int pad = 4;
    // Four pixels of padding above and below, plus every row and every separator.
    const int height = 2 * pad + int(items.size()) * rowHeight + int(separatorsAfter.size()) * separatorHeight;
    // A highlighted row in seven of ten menus, drawn in accent colours.
    const int highlighted = g.chance(0.7) ? g.pick(int(items.size())) : -1;
    // Dark menus get their own background; others use the theme's field colour.
    const QColor background = look.theme.name == u"dark" ? QColor(0x2c, 0x2c, 0x30) : look.theme.field;
    const QImage image = compose(g, look, QSize(width, height), [&](QPainter &p) {
        p.fillRect(QRect(0, 0, width, height), background);
        p.setFont(f);
        int top = pad;
        for (int i = 0; i < items.size(); ++i) {
            const int baseline = baselineIn(metrics, top, rowHeight);
            const bool active = i == highlighted;
            if (active) {
                p.setPen(Qt::NoPen);
                p.setBrush(look.theme.accent);
                p.drawRoundedRect(QRectF(3, top, width - 6, rowHeight), 4, 4);
            }
            const QColor text = active ? look.theme.accentText : look.theme.text;
            // Check marks and submenu arrows are drawn shapes, not text, so they stay out of the
            // truth.
            if (checked.at(i))
                drawCheckMark(p, QRectF(size * 0.4, top + rowHeight * 0.25, size * 0.8, size * 0.8), text);
            p.setPen(text);
            p.drawText(gutter, baseline, items.at(i));
            if (!shortcuts.at(i).isEmpty()) {
                p.setPen(active ? look.theme.accentText : look.theme.secondary);
                // Shortcuts are right-aligned to end one size from the right edge.
                p.drawText(width - size - metrics.horizontalAdvance(shortcuts.at(i)), baseline, shortcuts.at(i));
            }
            if (i == submenu) {
                QPainterPath arrow;
                const double cx = width - size * 1.1;
                const double cy = top + rowHeight / 2.0;
                arrow.moveTo(cx - size * 0.15, cy - size * 0.3);
                arrow.lineTo(cx + size * 0.15, cy);
                arrow.lineTo(cx - size * 0.15, cy + size * 0.3);
                p.setPen(QPen(text, 1.5));
                p.setBrush(Qt::NoBrush);
                p.drawPath(arrow);
            }
            // The row's height is added first, so a separator sits below the row it follows.
            top += rowHeight;
            if (separatorsAfter.contains(i)) {
                p.setPen(QPen(look.theme.rule, 1));
                p.drawLine(QPointF(gutter / 2.0, top + separatorHeight / 2.0),
                           QPointF(width - gutter / 2.0, top + separatorHeight / 2.0));
                top += separatorHeight;
            }
        }
    });
    QStringList truth;
    for (int i = 0; i < items.size(); ++i)
        truth << (shortcuts.at(i).isEmpty() ? items.at(i) : items.at(i) + u' ' + shortcuts.at(i));
    return {image, truth, family};
}

// Column 0 is a product name, 1 a count from 1 to 250, 2 a price with two-digit cents such as
// 17.05, 3 a status, and any later column a date-like string with zero-padded month and day.
QString tableCell(Generator &g, const Vocabulary &v, int column) {
    switch (column) {
    case 0:
        return g.pick(v.tableProducts);
    case 1:
        return QString::number(1 + g.pick(250));
    case 2:
        return QStringLiteral("%1.%2").arg(5 + g.pick(3000)).arg(g.pick(100), 2, 10, QLatin1Char('0'));
    case 3:
        return g.pick(v.tableStatus);
    default:
        return QStringLiteral("2024-%1-%2")
            .arg(1 + g.pick(12), 2, 10, QLatin1Char('0'))
            .arg(1 + g.pick(28), 2, 10, QLatin1Char('0'));
    }
}

Drawn table(Generator &g, const Vocabulary &v, Locale locale, const Look &look, int size) {
    const QString family = g.pick(families(locale, QStringLiteral("sans")));
    const QFont f = font(family, size, look);
    const QFont headerFont = font(family, size, look, g.chance(0.5));
    const QFontMetrics metrics(f);
    // Three to five columns and three to six body rows.
    const int columns = 3 + g.pick(3);
    const int rows = 3 + g.pick(4);
    // The header row takes the first headers of the vocabulary; every column reads row.at(c), so
    // tableHeaders must hold at least five.
    QList<QStringList> cells{v.tableHeaders.mid(0, columns)};
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row << tableCell(g, v, c);
        cells << row;
    }
    QList<int> widths(columns, 0);
    // Every row is measured in the header font, which may be bold and wider, plus one size of
    // padding and up to size - 1 more at random.
    for (const QStringList &row : std::as_const(cells)) {
        for (int c = 0; c < columns; ++c)
            widths[c] = std::max(widths[c], QFontMetrics(headerFont).horizontalAdvance(row.at(c)) + size + g.pick(size));
    }
    const int rowHeight = qRound(size * (1.6 + 0.1 * g.pick(5)));
    int width = 0;
    for (int w : std::as_const(widths))
        width += w;
    const int height = int(cells.size()) * rowHeight;
    // Full grid, rows only, or no lines; shaded alternate rows; a selected row.
    const int grid = g.pick(4);
    // Shaded alternate rows in four of ten tables.
    const bool alternate = g.chance(0.4);
    // A selected row in three of ten tables; 1 + pick(rows) never selects the header at row 0.
    const int selected = g.chance(0.3) ? 1 + g.pick(rows) : -1;
    // One pixel is added to each dimension so the last rules, at x = width and y = height, still
    // fall inside the image.
    const QImage image = compose(g, look, QSize(width + 1, height + 1), [&](QPainter &p) {
        p.fillRect(QRect(0, 0, width + 1, height + 1), look.theme.field);
        p.fillRect(QRect(0, 0, width + 1, rowHeight), look.theme.header);
        // The selection colour wins over shading; shading falls on the even body rows 2, 4 and so
        // on.
        for (int r = 1; r < cells.size(); ++r) {
            const QRect band(0, r * rowHeight, width + 1, rowHeight);
            if (r == selected)
                p.fillRect(band, look.theme.accent);
            else if (alternate && r % 2 == 0)
                p.fillRect(band, look.theme.alternate);
        }
        for (int r = 0; r < cells.size(); ++r) {
            int x = 0;
            const int baseline = baselineIn(metrics, r * rowHeight, rowHeight);
            p.setFont(r == 0 ? headerFont : f);
            p.setPen(r == selected ? look.theme.accentText : look.theme.text);
            for (int c = 0; c < columns; ++c) {
                const QString &cell = cells.at(r).at(c);
                // Columns 1 and 2 below the header hold numbers and are right-aligned half a size
                // from the cell's right edge; other text starts half a size in.
                const bool number = r > 0 && (c == 1 || c == 2);
                const int textX = number ? x + widths[c] - size / 2 - metrics.horizontalAdvance(cell) : x + size / 2;
                p.drawText(textX, baseline, cell);
                x += widths[c];
            }
        }
        p.setPen(QPen(look.theme.rule, 1));
        // Grid values 0 to 2 draw the horizontal rules, top and bottom included; the 0.5 offsets
        // centre one-pixel lines on pixel rows so they stay sharp.
        if (grid < 3) {
            for (int r = 0; r <= cells.size(); ++r)
                p.drawLine(QPointF(0, r * rowHeight + 0.5), QPointF(width, r * rowHeight + 0.5));
        }
        // Values 0 and 1 also draw vertical rules at both outer edges and between columns; 3 draws
        // no lines at all.
        if (grid < 2) {
            int x = 0;
            for (int c = 0; c <= columns; ++c) {
                p.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, height));
                if (c < columns)
                    x += widths[c];
            }
        }
    });
    // Truth per row: its cells joined by single spaces, header first.
    QStringList truth;
    for (const QStringList &row : std::as_const(cells))
        truth << row.join(u' ');
    return {image, truth, family};
}

Drawn settings(Generator &g, const Vocabulary &v, Locale locale, const Look &look, int size) {
    const QString family = g.pick(families(locale, QStringLiteral("sans")));
    const QFont f = font(family, size, look);
    const QFont titleFont = font(family, size + 2, look, true);
    const QFontMetrics metrics(f);
    const QFontMetrics titleMetrics(titleFont);
    // Three to five distinct labels.
    const QStringList labels = g.pickDistinct(v.settingLabels, 3 + g.pick(3));
    // Each row: a field with a value, a check box, or a switch.
    QList<int> kinds;
    QStringList values;
    QList<bool> on;
    for (int i = 0; i < labels.size(); ++i) {
        // Kinds: 0 is a field with a value, 1 a check box, 2 a switch. A value and an on state are
        // picked for every row whatever its kind, so the random sequence does not depend on the
        // kinds.
        kinds << g.pick(3);
        values << g.pick(v.fieldValues);
        on << g.chance(0.6);
    }
    // Rows of 2.0 to 2.3 times the size, tall enough for fields, boxes and switches.
    const int rowHeight = qRound(size * (2.0 + 0.1 * g.pick(4)));
    int labelWidth = 0;
    for (const QString &label : labels)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(label));
    // Two sizes of gap between the label column and the values.
    labelWidth += 2 * size;
    int valueWidth = 0;
    for (const QString &value : std::as_const(values))
        valueWidth = std::max(valueWidth, metrics.horizontalAdvance(value) + 2 * size);
    const int margin = size;
    const QString title = g.chance(0.7) ? g.pick(v.titles) : QString();
    const int titleHeight = title.isEmpty() ? 0 : rowHeight;
    const QStringList buttons = g.pickDistinct(v.buttons, 1 + g.pick(2));
    // Wide enough for labels and values, or for the buttons at an estimated six sizes each,
    // whichever is more.
    const int width = std::max(margin + labelWidth + valueWidth + margin, margin * 2 + int(buttons.size()) * 6 * size);
    // One extra row at the bottom holds the buttons.
    const int height = margin + titleHeight + int(labels.size()) * rowHeight + rowHeight + margin;
    const QColor fieldBorder = look.theme.rule;
    const QImage image = compose(g, look, QSize(width, height), [&](QPainter &p) {
        p.fillRect(QRect(0, 0, width, height), look.theme.window);
        if (!title.isEmpty()) {
            p.setFont(titleFont);
            p.setPen(look.theme.text);
            p.drawText(margin, margin + titleMetrics.ascent(), title);
        }
        p.setFont(f);
        for (int i = 0; i < labels.size(); ++i) {
            const int top = margin + titleHeight + i * rowHeight;
            const int baseline = baselineIn(metrics, top, rowHeight);
            if (kinds.at(i) == 1) {
                // A check box before its label.
                const QRectF box(margin, top + (rowHeight - size) / 2.0, size, size);
                // A box that is on is filled with the accent and carries a check mark in
                // accentText.
                p.setPen(QPen(on.at(i) ? look.theme.accent : fieldBorder, 1));
                p.setBrush(on.at(i) ? look.theme.accent : look.theme.field);
                p.drawRoundedRect(box, 3, 3);
                if (on.at(i))
                    drawCheckMark(p, box, look.theme.accentText);
                p.setPen(look.theme.text);
                // The label follows the box half a size to its right in the main text colour,
                // unlike the secondary colour other labels use.
                p.drawText(int(box.right()) + size / 2, baseline, labels.at(i));
                continue;
            }
            p.setPen(look.theme.secondary);
            p.drawText(margin, baseline, labels.at(i));
            if (kinds.at(i) == 0) {
                // The field fills 72 percent of the row height, centred vertically.
                const QRectF field(margin + labelWidth, top + rowHeight * 0.14, valueWidth, rowHeight * 0.72);
                p.setPen(QPen(fieldBorder, 1));
                p.setBrush(look.theme.field);
                p.drawRoundedRect(field, 4, 4);
                p.setPen(look.theme.text);
                p.drawText(int(field.left()) + size / 2, baseline, values.at(i));
            } else {
                // A switch: a rounded track with a knob.
                const QRectF track(margin + labelWidth, top + (rowHeight - size) / 2.0, size * 1.8, size);
                p.setPen(Qt::NoPen);
                p.setBrush(on.at(i) ? look.theme.accent : look.theme.rule);
                p.drawRoundedRect(track, size / 2.0, size / 2.0);
                p.setBrush(Qt::white);
                // The knob is 4 px smaller than the track height and sits 2 px inside the left end
                // when off, the right end when on.
                const double knob = size - 4;
                p.drawEllipse(QRectF(on.at(i) ? track.right() - knob - 2 : track.left() + 2, track.top() + 2, knob,
                                     knob));
            }
        }
        // Buttons at the bottom right; the last one is the default, filled.
        int x = width - margin;
        // Buttons share the last row and are laid out right to left, starting from the last one.
        const int top = height - margin - rowHeight;
        for (int i = int(buttons.size()) - 1; i >= 0; --i) {
            const bool isDefault = i == int(buttons.size()) - 1;
            const int w = metrics.horizontalAdvance(buttons.at(i)) + 2 * size;
            x -= w;
            const QRectF rect(x, top + rowHeight * 0.12, w, rowHeight * 0.76);
            p.setPen(isDefault ? Qt::NoPen : QPen(fieldBorder, 1));
            p.setBrush(isDefault ? look.theme.accent : look.theme.field);
            p.drawRoundedRect(rect, 5, 5);
            p.setPen(isDefault ? look.theme.accentText : look.theme.text);
            p.drawText(x + size, baselineIn(metrics, top, rowHeight), buttons.at(i));
            // Half a size of gap before the next button to the left.
            x -= size / 2;
        }
    });
    QStringList truth;
    if (!title.isEmpty())
        truth << title;
    // Each label carries its value only for fields, since boxes and switches show no text.
    for (int i = 0; i < labels.size(); ++i)
        truth << (kinds.at(i) == 0 ? labels.at(i) + u' ' + values.at(i) : labels.at(i));
    // The buttons on one line, in list order, which is left to right as drawn.
    truth << buttons.join(u' ');
    return {image, truth, family};
}

// The harder crops users send: a price list in a table with real grid lines
// and borders close to the text, prices with a currency prefix, sometimes a
// coloured header, thick or doubled outer borders and serif text.
Drawn gridTable(Generator &g, const Vocabulary &v, Locale locale, const Look &look, int size) {
    // Three in ten grid tables use serif faces.
    const QString style = g.chance(0.3) ? QStringLiteral("serif") : QStringLiteral("sans");
    const QString family = g.pick(families(locale, style));
    const QFont f = font(family, size, look);
    const QFont headerFont = font(family, size, look, g.chance(0.5));
    const QFontMetrics metrics(f);
    const QFontMetrics headerMetrics(headerFont);
    // Headers are fixed per locale rather than taken from the vocabulary.
    const QStringList headers =
        locale == Locale::Traditional  ? QStringList{QStringLiteral("品項"), QStringLiteral("單價"),
                                                    QStringLiteral("數量"), QStringLiteral("小計")}
        : locale == Locale::Simplified ? QStringList{QStringLiteral("品项"), QStringLiteral("单价"),
                                                     QStringLiteral("数量"), QStringLiteral("小计")}
                                       : QStringList{QStringLiteral("Item"), QStringLiteral("Price"),
                                                     QStringLiteral("Qty"), QStringLiteral("Total")};
    // Two to four columns, so quantity and total are not always present.
    const int columns = 2 + g.pick(3);
    const QStringList dishes = g.pickDistinct(v.dishes, 3 + g.pick(4));
    QList<QStringList> cells{headers.mid(0, columns)};
    for (const QString &dish : dishes) {
        // English prices run from 3 to 22 with cents added by money; Chinese prices from 25 to 320
        // in steps of 5, whole numbers after the currency.
        const int price = locale == Locale::English ? 3 + g.pick(20) : 25 + 5 * g.pick(60);
        const int quantity = 1 + g.pick(12);
        const auto money = [&](int amount) {
            return locale == Locale::English
                       ? QStringLiteral("%1%2.%3").arg(v.currency).arg(amount).arg(g.pick(100), 2, 10, QLatin1Char('0'))
                       : v.currency + QString::number(amount);
        };
        QStringList row{dish, money(price), QString::number(quantity), money(price * quantity)};
        // The full row is built, using its random numbers, and then cut to the chosen columns;
        // with 2 columns only item and price remain.
        cells << row.mid(0, columns);
    }
    // Cells are padded little: the rules run a few pixels from the glyphs.
    const int pad = std::max(3, size * g.between(3, 7) / 10);
    // Each column is as wide as its widest cell in the header font plus pad on both sides; pad is
    // 30 to 70 percent of the size but at least 3, e.g. 8 px for 16 px text at 5.
    QList<int> widths(columns, 0);
    for (const QStringList &row : std::as_const(cells)) {
        for (int c = 0; c < columns; ++c)
            widths[c] = std::max(widths[c], headerMetrics.horizontalAdvance(row.at(c)) + 2 * pad);
    }
    const int rowHeight = qRound(size * (1.35 + 0.1 * g.pick(5)));
    // Inner rules are 1 or 2 px; the outer border is as thick or one pixel thicker.
    const int rule = g.chance(0.3) ? 2 : 1;
    const int border = g.chance(0.4) ? rule + 1 : rule;
    const bool doubled = g.chance(0.15);
    // The inset leaves room for the border and, when doubled, for the second frame 3 px further
    // out, so neither is cut off.
    const int inset = border + (doubled ? 3 : 0);
    int width = 0;
    for (int w : std::as_const(widths))
        width += w;
    const int height = int(cells.size()) * rowHeight;
    const bool dark = look.theme.name == u"dark";
    // Half the time the theme's rule colour, otherwise a stronger fixed colour per theme.
    const QColor ruleColour =
        g.chance(0.5) ? look.theme.rule : (dark ? QColor(0x9a, 0x9a, 0xa0) : QColor(0x33, 0x33, 0x33));
    const QList<QColor> headerFills =
        dark ? QList<QColor>{look.theme.header, QColor(0x1d, 0x4e, 0x5a), QColor(0x4a, 0x3b, 0x12)}
             : QList<QColor>{look.theme.header, QColor(0xfc, 0xe8, 0xb2), QColor(0xd9, 0xea, 0xd3)};
    // The header is filled with the theme's header colour or one of two tints.
    const QColor headerFill = headerFills.at(g.pick(int(headerFills.size())));
    const bool alternate = g.chance(0.3);
    const QSize content(width + 2 * inset, height + 2 * inset);
    const QImage image = compose(g, look, content, [&](QPainter &p) {
        p.fillRect(QRect(QPoint(), content), look.theme.field);
        // After the translation the table's corner is (0, 0), and the frames drawn at negative
        // offsets land inside the inset.
        p.translate(inset, inset);
        p.fillRect(QRect(0, 0, width, rowHeight), headerFill);
        // Shading starts at row 2 and covers every other row.
        for (int r = 2; alternate && r < cells.size(); r += 2)
            p.fillRect(QRect(0, r * rowHeight, width, rowHeight), look.theme.alternate);
        for (int r = 0; r < cells.size(); ++r) {
            int x = 0;
            const int baseline = baselineIn(metrics, r * rowHeight, rowHeight);
            p.setFont(r == 0 ? headerFont : f);
            p.setPen(look.theme.text);
            for (int c = 0; c < columns; ++c) {
                const QString &cell = cells.at(r).at(c);
                // Every body cell after the first column is a number or an amount and is
                // right-aligned pad from the cell's edge.
                const bool number = r > 0 && c > 0;
                const int textX = number ? x + widths[c] - pad - metrics.horizontalAdvance(cell) : x + pad;
                p.drawText(textX, baseline, cell);
                x += widths[c];
            }
        }
        // Rules are drawn after fills and text; flat caps keep them from reaching past the table's
        // ends.
        p.setPen(QPen(ruleColour, rule, Qt::SolidLine, Qt::FlatCap));
        for (int r = 1; r < cells.size(); ++r)
            p.drawLine(QPointF(0, r * rowHeight), QPointF(width, r * rowHeight));
        int x = 0;
        // Only rules between columns; the outer edges come from the border rectangle.
        for (int c = 0; c + 1 < columns; ++c) {
            x += widths[c];
            p.drawLine(QPointF(x, 0), QPointF(x, height));
        }
        // Square caps and mitred joins give the border sharp corners.
        p.setPen(QPen(ruleColour, border, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(0, 0, width, height));
        if (doubled)
            p.drawRect(QRectF(-3, -3, width + 6, height + 6));
    });
    QStringList truth;
    for (const QStringList &row : std::as_const(cells))
        truth << row.join(u' ');
    return {image, truth, family};
}

// Dark interfaces with areas of other colours: a menu whose highlighted row
// is blue, green or orange, with a coloured section title, or a chat whose
// bubbles are lighter or darker than the window, some with dark text.
Drawn darkInterface(Generator &g, const Vocabulary &v, Locale locale, const Look &look, int size) {
    const QString family = g.pick(families(locale, QStringLiteral("sans")));
    const QFont f = font(family, size, look);
    const QFontMetrics metrics(f);
    const QList<QColor> windows{QColor(0x1e, 0x1e, 0x1e), QColor(0x1e, 0x1e, 0x2e), QColor(0x26, 0x32, 0x38),
                                QColor(0x2b, 0x2b, 0x2f)};
    const QColor window = windows.at(g.pick(int(windows.size())));
    const QColor text(0xe6, 0xe6, 0xe6);
    const QList<QColor> accents{QColor(0x2f, 0x6f, 0xeb), QColor(0x00, 0x89, 0x7b), QColor(0xd9, 0x82, 0x2b),
                                QColor(0x7e, 0x57, 0xc2), QColor(0x5a, 0x5a, 0x62)};
    // Half of these samples are a menu, the other half a chat.
    QStringList truth;
    if (g.chance(0.5)) {
        // A menu: items or dishes with prices, one highlighted row, perhaps a
        // coloured section title.
        const bool board = g.chance(0.5);
        // A board lists dishes, each with a price; otherwise menu items, half of them with a
        // shortcut. Four to seven rows either way.
        const QStringList items = g.pickDistinct(board ? v.dishes : v.menuItems, 4 + g.pick(4));
        QStringList right;
        for (int i = 0; i < items.size(); ++i) {
            right << (board ? v.currency +
                                  QString::number(locale == Locale::English ? 3 + g.pick(20) : 30 + 5 * g.pick(50))
                      : g.chance(0.5) ? g.pick(OcrTexts::menuShortcuts)
                                      : QString());
        }
        const QString title = g.chance(0.5) ? g.pick(v.titles) : QString();
        const QColor accent = accents.at(g.pick(int(accents.size())));
        // The title colour is one of the first four accents, lightened; the fifth, grey, is never
        // used for it.
        const QColor titleColour = accents.at(g.pick(4)).lighter(150);
        const int rowHeight = qRound(size * (1.6 + 0.1 * g.pick(4)));
        int labelWidth = 0;
        int rightWidth = 0;
        for (int i = 0; i < items.size(); ++i) {
            labelWidth = std::max(labelWidth, metrics.horizontalAdvance(items.at(i)));
            rightWidth = std::max(rightWidth, metrics.horizontalAdvance(right.at(i)));
        }
        // A size of margin on each side, the widest label, a gap of two sizes and the widest
        // right-hand text, which is right-aligned.
        const int width = size + labelWidth + 2 * size + rightWidth + size;
        const int titleHeight = title.isEmpty() ? 0 : rowHeight;
        // Four pixels above and below the title and rows.
        const int height = 8 + titleHeight + int(items.size()) * rowHeight;
        // Exactly one row is always highlighted, its text white on the accent.
        const int highlighted = g.pick(int(items.size()));
        const QImage image = compose(g, look, QSize(width, height), [&](QPainter &p) {
            p.fillRect(QRect(0, 0, width, height), window);
            p.setFont(f);
            int top = 4;
            if (!title.isEmpty()) {
                p.setPen(titleColour);
                p.drawText(size, baselineIn(metrics, top, rowHeight), title);
                top += rowHeight;
            }
            for (int i = 0; i < items.size(); ++i) {
                const bool active = i == highlighted;
                if (active) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(accent);
                    p.drawRoundedRect(QRectF(4, top, width - 8, rowHeight), 4, 4);
                }
                const int baseline = baselineIn(metrics, top, rowHeight);
                p.setPen(active ? QColor(Qt::white) : text);
                p.drawText(size, baseline, items.at(i));
                p.setPen(active ? QColor(Qt::white) : QColor(0xa0, 0xa0, 0xa6));
                p.drawText(width - size - metrics.horizontalAdvance(right.at(i)), baseline, right.at(i));
                top += rowHeight;
            }
        });
        if (!title.isEmpty())
            truth << title;
        // Truth per row: the item, then a space and its price or shortcut when it has one.
        for (int i = 0; i < items.size(); ++i)
            truth << (right.at(i).isEmpty() ? items.at(i) : items.at(i) + u' ' + right.at(i));
        return {image, truth, family};
    }
    // A chat: bubbles of another colour than the window, left or right.
    QStringList messages = g.pickDistinct(v.orderChat, 1 + g.pick(2)) + g.pickDistinct(v.chat, 1 + g.pick(2));
    // The shuffle is seeded from the Generator, so the order of order messages and chat messages
    // is still reproducible.
    std::shuffle(messages.begin(), messages.end(), std::mt19937(unsigned(g.between(0, 1 << 30))));
    const QList<QColor> mineColours{QColor(0x3a, 0x7d, 0x44), QColor(0x0b, 0x5c, 0xad), QColor(0x6b, 0x4f, 0xbb)};
    const QColor mine = mineColours.at(g.pick(int(mineColours.size())));
    // Light bubbles for the other side in 35 percent of chats; their text is drawn dark.
    const bool lightTheirs = g.chance(0.35);
    const QColor theirs = lightTheirs ? QColor(0xe5, 0xe5, 0xea) : QColor(0x3a, 0x3a, 0x40);
    const int padX = size * 3 / 4;
    const int padY = size / 2;
    const int bubbleHeight = metrics.height() + 2 * padY;
    const int gap = size / 2;
    int widest = 0;
    for (const QString &message : std::as_const(messages))
        widest = std::max(widest, metrics.horizontalAdvance(message) + 2 * padX);
    // One size of margin on each side plus one spare, so the widest bubble fits on either side.
    const int width = widest + 3 * size;
    // Each bubble is followed by a gap, with one more gap at the top.
    const int height = int(messages.size()) * (bubbleHeight + gap) + gap;
    QList<bool> fromMe;
    for (int i = 0; i < messages.size(); ++i)
        fromMe << g.chance(0.5);
    const QImage image = compose(g, look, QSize(width, height), [&](QPainter &p) {
        p.fillRect(QRect(0, 0, width, height), window);
        p.setFont(f);
        int top = gap;
        for (int i = 0; i < messages.size(); ++i) {
            const int w = metrics.horizontalAdvance(messages.at(i)) + 2 * padX;
            // Own messages end one size from the right edge; the others start one size from the
            // left.
            const int left = fromMe.at(i) ? width - size - w : size;
            p.setPen(Qt::NoPen);
            p.setBrush(fromMe.at(i) ? mine : theirs);
            p.drawRoundedRect(QRectF(left, top, w, bubbleHeight), size * 0.6, size * 0.6);
            p.setPen(!fromMe.at(i) && lightTheirs ? QColor(0x11, 0x11, 0x11) : QColor(0xf2, 0xf2, 0xf2));
            p.drawText(left + padX, top + padY + metrics.ascent(), messages.at(i));
            top += bubbleHeight + gap;
        }
    });
    // Truth is the messages top to bottom, whichever side they sit on.
    return {image, messages, family};
}

// Traditional Chinese in serif faces with thin horizontal strokes (Ming
// style), at small sizes: a menu board of dishes with prices or a paragraph.
Drawn serifTraditional(Generator &g, const Vocabulary &v, const Look &look, int size) {
    const QString family = g.pick(families(Locale::Traditional, QStringLiteral("serif")));
    // Bold in two of ten samples.
    const QFont f = font(family, size, look, g.chance(0.2));
    const QFontMetrics metrics(f);
    QStringList lines;
    // Half are dish lines with prices from 30 to 275 in steps of 5, each kept on one line; the
    // rest one or two sentences wrapped to 12 to 24 sizes.
    if (g.chance(0.5)) {
        const QStringList dishes = g.pickDistinct(v.dishes, 3 + g.pick(4));
        for (const QString &dish : dishes)
            lines << dish + u' ' + v.currency + QString::number(30 + 5 * g.pick(50));
    } else {
        const QString text = g.pickDistinct(v.sentences, 1 + g.pick(2)).join(QString());
        lines = wrap(text, metrics, size * g.between(12, 24), 0);
    }
    int width = 0;
    for (const QString &line : std::as_const(lines))
        width = std::max(width, metrics.horizontalAdvance(line));
    const int lineHeight = qRound(size * (1.5 + 0.1 * g.pick(4)));
    const int margin = g.between(4, 12);
    // The width is the widest line, so dish lines and wrapped text both fit.
    const QSize content(width + 2 * margin, int(lines.size()) * lineHeight + 2 * margin);
    const QImage image = compose(g, look, content, [&](QPainter &p) {
        p.fillRect(QRect(QPoint(), content), look.theme.window);
        p.setFont(f);
        p.setPen(look.theme.text);
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(margin, margin + i * lineHeight + metrics.ascent(), lines.at(i));
    });
    return {image, lines, family};
}

// Order matters: generate seeds each category from its position in categories(), which lists these
// first.
const QStringList drawnCategories{QStringLiteral("paragraph-sc"), QStringLiteral("paragraph-tc"),
                                  QStringLiteral("paragraph-en"), QStringLiteral("code"),
                                  QStringLiteral("mixed"),        QStringLiteral("menu"),
                                  QStringLiteral("table"),        QStringLiteral("settings")};
// After the widget categories, so that the earlier categories keep their seeds.
const QStringList hardCategories{QStringLiteral("grid-table"), QStringLiteral("dark-ui"), QStringLiteral("serif-tc")};

// Paragraph categories and serif-tc have a fixed locale and draw no random number; hard categories
// favour Traditional (12 in 20, then 5 Simplified, 3 English); the rest are 4 in 10 Simplified, 3
// Traditional, 3 English.
Locale localeFor(Generator &g, const QString &category) {
    if (category == u"paragraph-sc")
        return Locale::Simplified;
    if (category == u"paragraph-tc")
        return Locale::Traditional;
    if (category == u"paragraph-en")
        return Locale::English;
    if (category == u"serif-tc")
        return Locale::Traditional;
    if (hardCategories.contains(category)) {
        const int pick = g.pick(20);
        return pick < 12 ? Locale::Traditional : pick < 17 ? Locale::Simplified : Locale::English;
    }
    const int pick = g.pick(10);
    return pick < 4 ? Locale::Simplified : pick < 7 ? Locale::Traditional : Locale::English;
}

Look lookFor(Generator &g, int index) {
    Look look;
    // Every third sample, at indices 2, 5, 8 and so on, is drawn at 2x; LCD rendering is only
    // chosen at 1x, with chance 0.3.
    look.scale = index % 3 == 2 ? 2 : 1;
    look.lcd = look.scale == 1 && g.chance(0.3);
    const int theme = g.pick(10);
    // Themes: light 5 in 10, dark 3, grey 2.
    look.theme = SampleCanvas::theme(theme < 5 ? QStringLiteral("light")
                                     : theme < 8 ? QStringLiteral("dark")
                                                 : QStringLiteral("grey"));
    const QList<QFont::HintingPreference> hinting{QFont::PreferNoHinting, QFont::PreferVerticalHinting,
                                                  QFont::PreferFullHinting};
    // One of three hinting preferences, evenly.
    look.hinting = hinting.at(g.pick(3));
    return look;
}

Sample make(Generator &g, const QString &category, OcrTexts::Half half, int index) {
    Look look = lookFor(g, index);
    if (category == u"dark-ui")
        look.theme = SampleCanvas::theme(QStringLiteral("dark"));
    // 2x samples take one of the six smallest sizes (at most 18), serif-tc at 1x the seven
    // smallest (at most 20), the rest any of the ten. The 2x test comes first, so a serif-tc
    // sample at 2x also stops at 18.
    const QList<int> sizes{12, 13, 14, 15, 16, 18, 20, 22, 24, 28};
    // Screens at 2x show the same logical sizes with twice the pixels; they
    // rarely use the largest sizes.
    // Serif Traditional text is hardest small; it is drawn at 20 pixels at most.
    const int size = sizes.at(g.pick(look.scale == 2 ? 6 : category == u"serif-tc" ? 7 : int(sizes.size())));
    const Locale locale = localeFor(g, category);
    // Vocabulary for this locale and this set's half, so tuning and held-back texts differ.
    const Vocabulary v = OcrTexts::vocabulary(locale, half);
    Drawn drawn;
    // The three paragraph categories share one drawer, their locale set by localeFor; any category
    // not matched below is drawn by WidgetSamples.
    if (category.startsWith(u"paragraph"))
        drawn = paragraph(g, v, locale, look, size);
    else if (category == u"code")
        drawn = code(g, v, half, look, size);
    else if (category == u"mixed")
        drawn = mixed(g, v, locale, look, size);
    else if (category == u"menu")
        drawn = menu(g, v, locale, look, size);
    else if (category == u"table")
        drawn = table(g, v, locale, look, size);
    else if (category == u"settings")
        drawn = settings(g, v, locale, look, size);
    else if (category == u"grid-table")
        drawn = gridTable(g, v, locale, look, size);
    else if (category == u"dark-ui")
        drawn = darkInterface(g, v, locale, look, size);
    else if (category == u"serif-tc")
        drawn = serifTraditional(g, v, look, size);
    else
        drawn = WidgetSamples::make(g, category, v, look, size);
    Sample sample;
    // The category plus a two-digit index, e.g. menu-03.
    sample.name = QStringLiteral("%1-%2").arg(category).arg(index, 2, 10, QLatin1Char('0'));
    sample.category = category;
    sample.image = drawn.image;
    // Truth lines joined with newlines; the quality bench drops white space before comparing.
    sample.truth = drawn.truth.join(u'\n');
    // Code comments carry the script of the locale only when one was drawn.
    sample.script = v.script;
    sample.font = drawn.font;
    sample.pixelSize = size;
    sample.scale = look.scale;
    sample.theme = look.theme.name;
    sample.lcd = look.lcd;
    return sample;
}

} // namespace

QStringList categories() {
    // Drawn categories, then widget categories, then hard ones; this order fixes each category's
    // seed.
    return drawnCategories + WidgetSamples::categories() + hardCategories;
}

std::vector<Sample> generate(Set set, int countPerCategory) {
    const OcrTexts::Half half = set == Set::Tuning ? OcrTexts::Half::Tuning : OcrTexts::Half::HeldBack;
    std::vector<Sample> samples;
    const QStringList all = categories();
    // c is the category's position in categories(); the seed adds 7919 per position to a base that
    // differs between the two sets.
    for (int c = 0; c < all.size(); ++c) {
        // A seed per category, so adding samples to one leaves the others as they were.
        Generator g((set == Set::Tuning ? 20240517u : 77123u) + 7919u * unsigned(c));
        // Samples are drawn one after another from their category's Generator, so raising
        // countPerCategory adds samples at the end and leaves the earlier ones unchanged.
        for (int i = 0; i < countPerCategory; ++i)
            samples.push_back(make(g, all.at(c), half, i));
    }
    return samples;
}

std::vector<Sample> latencyCrops() {
    // Fixed looks at 1x in the light theme: the shapes differ, nothing else.
    Generator g(4242u);
    // A fixed seed and look make the crops the same on every run; the four draws share the
    // Generator, so their order matters.
    Look look;
    look.theme = theme(QStringLiteral("light"));
    look.hinting = QFont::PreferVerticalHinting;
    const Vocabulary sc = OcrTexts::vocabulary(Locale::Simplified, OcrTexts::Half::Tuning);
    std::vector<Sample> crops;
    // Each crop's category is its name, and its script is that of the Simplified vocabulary.
    const auto add = [&](const QString &name, const Drawn &drawn) {
        Sample sample;
        sample.name = name;
        sample.category = name;
        sample.image = drawn.image;
        sample.truth = drawn.truth.join(u'\n');
        sample.script = sc.script;
        sample.font = drawn.font;
        sample.pixelSize = 16;
        crops.push_back(sample);
    };
    // A single line of mixed text: the lineCount of 1 overrides the random count.
    add(QStringLiteral("line"), mixed(g, sc, Locale::Simplified, look, 16, 1));
    add(QStringLiteral("paragraph"), paragraph(g, sc, Locale::Simplified, look, 16));
    // Table and menu come from the widget categories at 14 px rather than from this file's own
    // drawers.
    add(QStringLiteral("table"), WidgetSamples::make(g, QStringLiteral("widget-table"), sc, look, 14));
    add(QStringLiteral("menu"), WidgetSamples::make(g, QStringLiteral("widget-menu"), sc, look, 14));
    return crops;
}

} // namespace OcrSamples
