/*
 * Supplies the custom-painted widgets of the settings window and their helpers: a switch, a link
 * button, a segmented control, grouped-form sections drawn on a plate, captions whose colour
 * follows the palette, drawn symbol icons and shared colours. Each painted control takes its look
 * from its palette, uses SettingsColors::isDark to choose light or dark tints and the Highlight
 * role as the accent, and draws paintFocusRing while it has keyboard focus. LocalizedTexts keeps
 * widget, key and setter bindings so that apply can retranslate all of them at once.
 * SettingsSection puts rows inside a SectionPlate, which draws hairlines between whichever rows
 * are visible when it paints.
 */
#include "SettingsControls.h"

#include "VelloraLocalization.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr qreal PlateRadius = 8;

// Linear mix of each channel: t of 0 gives a, t of 1 gives b, and t of 0.75 lands three quarters
// of the way to b. The alpha of both inputs is dropped, so the result is opaque.
QColor blend(const QColor &a, const QColor &b, qreal t) {
    return QColor::fromRgbF(float(a.redF() * (1 - t) + b.redF() * t), float(a.greenF() * (1 - t) + b.greenF() * t),
                            float(a.blueF() * (1 - t) + b.blueF() * t));
}

// The keyboard focus of the window's own controls: the accent, half strong,
// around the control's shape.
void paintFocusRing(QPainter &painter, const QPalette &colors, const QRectF &shape, qreal radius, qreal width) {
    QColor ring = colors.color(QPalette::Highlight);
    ring.setAlphaF(0.5f);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ring, width));
    painter.drawRoundedRect(shape, radius, radius);
}

// The plate of a grouped-form section: a rounded card a step away from the
// window background, with hairlines between its rows.
class SectionPlate final : public QWidget {
public:
    explicit SectionPlate(QWidget *parent)
        : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette &colors = palette();
        const QColor window = colors.color(QPalette::Window);
        const bool dark = SettingsColors::isDark(colors);
        // Dark palettes lift the plate only 6% toward white; light palettes move it 75% toward
        // white, so the plate is almost white. The edge is a stronger step in the same direction
        // on dark palettes and a step toward black on light ones.
        const QColor plate = dark ? blend(window, Qt::white, 0.06) : blend(window, Qt::white, 0.75);
        const QColor edge = dark ? blend(window, Qt::white, 0.14) : blend(window, Qt::black, 0.10);
        painter.setPen(QPen(edge, 1));
        painter.setBrush(plate);
        // The half-pixel inset centres the 1 px border on whole pixels, so antialiasing does not
        // clip it at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), PlateRadius, PlateRadius);

        // Hairlines are drawn without antialiasing so that they stay one crisp pixel.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(edge, 1));
        // Only direct children count as rows, and hidden rows are left out so that no extra
        // hairline marks a gap.
        const QList<QWidget *> rows = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        QList<QWidget *> visible;
        for (QWidget *row : rows) {
            if (row->isVisible())
                visible.append(row);
        }
        // findChildren does not follow layout order, so the rows are sorted top to bottom before
        // neighbours are paired.
        std::sort(visible.begin(), visible.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        for (qsizetype index = 0; index + 1 < visible.size(); ++index) {
            // The hairline sits in the middle of the spacing gap: a row whose bottom() is 40 and a
            // next row whose top is 50 give (40 + 50) / 2 + 1 = 46.
            const int y = (visible.at(index)->geometry().bottom() + visible.at(index + 1)->geometry().top()) / 2 + 1;
            // The 12 px inset on each side matches the row layout's side margins set in the
            // SettingsSection constructor.
            painter.drawLine(12, y, width() - 12, y);
        }
    }
};

} // namespace

// --- LocalizedTexts ---

void LocalizedTexts::bind(QWidget *owner, const QString &key, Setter setter) {
    // Bindings are only appended, so binding one widget twice makes apply run both setters.
    m_bindings.append({owner, key, std::move(setter)});
}

void LocalizedTexts::bindText(QLabel *label, const QString &key) {
    bind(label, key, [label](const QString &text) { label->setText(text); });
}

void LocalizedTexts::bindText(QAbstractButton *button, const QString &key) {
    bind(button, key, [button](const QString &text) {
        button->setText(text);
        // The accessible name follows the visible text, so assistive tools read the translated
        // wording.
        button->setAccessibleName(text);
    });
}

// Each binding's key is looked up again for the given language, in the order the bindings were
// added. A binding is skipped while its owner tests null.
void LocalizedTexts::apply(const QString &language) {
    for (const Binding &binding : std::as_const(m_bindings)) {
        if (binding.owner)
            binding.setter(velloraLocalized(binding.key, language));
    }
}

// --- SettingsSwitch ---

SettingsSwitch::SettingsSwitch(QWidget *parent)
    : QAbstractButton(parent) {
    // Being checkable lets QAbstractButton toggle the state on click and key press, while the
    // fixed policy holds the switch at its 40 by 24 hint.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SettingsSwitch::sizeHint() const {
    return {40, 24};
}

void SettingsSwitch::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colors = palette();
    const bool dark = SettingsColors::isDark(colors);
    // The 38 by 22 track is centred in whatever size the widget is given.
    const QRectF track = QRectF(0, 0, 38, 22).translated((width() - 38) / 2.0, (height() - 22) / 2.0);
    QColor fill =
        isChecked() ? colors.color(QPalette::Highlight) : (dark ? QColor(255, 255, 255, 46) : QColor(0, 0, 0, 38));
    // A disabled switch keeps its colour but at 45% of its alpha.
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.45f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob is 4 px smaller than the track height, 18 px for a 22 px track, which leaves 2 px
    // on each side; checked puts it at the right end.
    const qreal knobSize = track.height() - 4;
    const qreal knobX = isChecked() ? track.right() - 2 - knobSize : track.left() + 2;
    // A faint dark disc half a pixel lower is drawn first and then covered by the knob, so it
    // shows as a shadow along the bottom edge.
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(QRectF(knobX, track.top() + 2.5, knobSize, knobSize));
    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(236, 236, 236));
    painter.drawEllipse(QRectF(knobX, track.top() + 2, knobSize, knobSize));
    if (hasFocus())
        paintFocusRing(painter, colors, track.adjusted(-1.5, -1.5, 1.5, 1.5), track.height() / 2 + 1.5, 2);
}

// --- SettingsLink ---

namespace {

constexpr int LinkPadding = 2;

} // namespace

SettingsLink::SettingsLink(QWidget *parent)
    : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // opened is emitted only for a valid URL that the desktop reports it opened.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_url.isValid() && QDesktopServices::openUrl(m_url))
            emit opened(m_url);
    });
}

void SettingsLink::setUrl(const QUrl &url) {
    m_url = url;
    // The tooltip shows the target, since the visible text is only a label.
    setToolTip(url.toDisplayString());
}

QSize SettingsLink::sizeHint() const {
    // Room around the text for the focus ring.
    return {fontMetrics().horizontalAdvance(text()) + 2 * LinkPadding, fontMetrics().height() + 2 * LinkPadding};
}

void SettingsLink::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colors = palette();
    QFont linkFont = font();
    linkFont.setUnderline(true);
    painter.setFont(linkFont);
    QColor color = colors.color(QPalette::Link);
    // The link darkens by 25% while it is pressed.
    if (isDown())
        color = color.darker(125);
    painter.setPen(color);
    painter.drawText(rect().adjusted(LinkPadding, LinkPadding, -LinkPadding, -LinkPadding),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus())
        paintFocusRing(painter, colors, QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 3, 1.5);
}

void SettingsLink::keyPressEvent(QKeyEvent *event) {
    // Return and Enter click the link as well; every other key, Space included, goes to the base
    // handler.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// --- SegmentedControl ---

SegmentedControl::SegmentedControl(QWidget *parent)
    : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void SegmentedControl::setSegments(const QStringList &titles) {
    m_titles = titles;
    // Shrinking the list keeps the selection in range: with index 3 selected and two new titles,
    // the current index becomes 1.
    m_current = qBound(0, m_current, int(titles.size()) - 1);
    // sizeHint depends on the titles, so the layout has to be told that it changed.
    updateGeometry();
    update();
}

void SegmentedControl::setCurrentIndex(int index) {
    // Out-of-range and unchanged indexes are ignored, and no activated signal is emitted here, so
    // activated reports only changes made by the user.
    if (index < 0 || index >= m_titles.size() || index == m_current)
        return;
    m_current = index;
    update();
}

// Every segment gets the same width: the widest title in the current font plus 28 px of padding.
int SegmentedControl::segmentWidth() const {
    int widest = 0;
    for (const QString &title : m_titles)
        widest = std::max(widest, fontMetrics().horizontalAdvance(title));
    return widest + 28;
}

QSize SegmentedControl::sizeHint() const {
    // The extra 4 px is the 2 px inset that segmentRect leaves on each side; the height is one
    // text line plus 12 px.
    return {int(segmentWidth() * m_titles.size()) + 4, fontMetrics().height() + 12};
}

QRectF SegmentedControl::segmentRect(int index) const {
    // Segments start at x = 2: with 80 px segments, index 1 spans 82 to 162. The width is
    // recomputed from the font on each call.
    return QRectF(2 + index * segmentWidth(), 2, segmentWidth(), height() - 4);
}

void SegmentedControl::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colors = palette();
    const bool dark = SettingsColors::isDark(colors);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(dark ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 30), 1));
    painter.setBrush(dark ? QColor(255, 255, 255, 22) : QColor(0, 0, 0, 14));
    painter.drawRoundedRect(frame, 7, 7);
    for (int index = 0; index < m_titles.size(); ++index) {
        const QRectF segment = segmentRect(index);
        const bool current = index == m_current;
        if (current) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors.color(QPalette::Highlight));
            painter.drawRoundedRect(segment, 5.5, 5.5);
        } else if (index > 0 && index - 1 != m_current) {
            painter.setPen(QPen(dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 36), 1));
            painter.drawLine(QPointF(segment.left(), segment.top() + 5), QPointF(segment.left(), segment.bottom() - 5));
        }
        // Titles on the accent fill are white; the others use the normal text colour.
        painter.setPen(current ? QColor(Qt::white) : colors.color(QPalette::WindowText));
        painter.drawText(segment, Qt::AlignCenter, m_titles.at(index));
    }
    if (hasFocus())
        paintFocusRing(painter, colors, QRectF(rect()).adjusted(1, 1, -1, -1), 7, 2);
}

void SegmentedControl::mousePressEvent(QMouseEvent *event) {
    for (int index = 0; index < m_titles.size(); ++index) {
        // A press on the current segment, or outside every segment, changes nothing and emits
        // nothing.
        if (segmentRect(index).contains(event->position()) && index != m_current) {
            m_current = index;
            update();
            emit activated(index);
            return;
        }
    }
}

void SegmentedControl::keyPressEvent(QKeyEvent *event) {
    // Left steps back and Right steps forward. Other keys, and steps past either end, go to
    // QWidget::keyPressEvent.
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    const int next = m_current + step;
    if (step == 0 || next < 0 || next >= m_titles.size()) {
        QWidget::keyPressEvent(event);
        return;
    }
    m_current = next;
    update();
    emit activated(next);
}

// --- SettingsSection ---

SettingsSection::SettingsSection(QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_plate(nullptr)
    , m_rows(nullptr) {
    // The title is demi-bold and indented 4 px.
    QFont titleFont = m_title->font();
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setContentsMargins(4, 0, 0, 0);
    // The rows layout belongs to the plate, so rows become the plate's children; its 12 px side
    // margins match the inset of the hairlines.
    auto *plate = new SectionPlate(this);
    m_rows = new QVBoxLayout(plate);
    m_rows->setContentsMargins(12, 6, 12, 6);
    m_rows->setSpacing(9);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(m_title);
    // The stretch factor of 1 gives any extra height to the plate rather than to the title.
    layout->addWidget(plate, 1);
}

QWidget *SettingsSection::addRow(QWidget *row) {
    // Parenting the row to the plate first makes it a direct child, which is what SectionPlate
    // looks for when it places hairlines.
    row->setParent(m_rows->parentWidget());
    m_rows->addWidget(row);
    return row;
}

// The widgets stay children of the group, not of the plate, so they form one row with 5 px spacing
// and no hairlines between them.
QWidget *SettingsSection::addGroup(std::initializer_list<QWidget *> widgets) {
    auto *group = new QWidget;
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(5);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    return addRow(group);
}

// The label's stretch pushes the control to the right edge. The row is only built and returned;
// the caller passes it to addRow.
QWidget *SettingsSection::labeledRow(QLabel *label, QWidget *control) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(label, 1);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

QWidget *SettingsSection::buttonRow(std::initializer_list<QWidget *> buttons) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    for (QWidget *button : buttons)
        layout->addWidget(button);
    // The trailing stretch keeps the buttons packed at the left.
    layout->addStretch(1);
    return row;
}

// --- SettingsCaption ---

SettingsCaption::SettingsCaption(QWidget *parent)
    : QLabel(parent) {
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont captionFont = font();
    // Captions use 90% of the inherited point size.
    captionFont.setPointSizeF(captionFont.pointSizeF() * 0.9);
    setFont(captionFont);
    // At construction the colour comes from the parent's palette if there is a parent, otherwise
    // from the caption's own.
    applyColor();
}

void SettingsCaption::setTextColor(const QColor &color) {
    m_color = color;
    applyColor();
}

void SettingsCaption::changeEvent(QEvent *event) {
    // applyColor's own setPalette sends a PaletteChange; m_applying stops that event from starting
    // applyColor again, while palette changes from outside still recompute the colour.
    if (event->type() == QEvent::PaletteChange && !m_applying)
        applyColor();
    QLabel::changeEvent(event);
}

void SettingsCaption::setSingleLineText(const QString &text) {
    // The first call switches the caption to single-line mode for good; later calls only replace
    // the text.
    if (!m_singleLine) {
        m_singleLine = true;
        setWordWrap(false);
        // The caption takes the width it is given instead of its text's.
        setMinimumWidth(1);
        setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    }
    m_singleLineText = text;
    // The accessible name keeps the full text even when the shown text is cut short.
    setAccessibleName(text);
    elide();
}

void SettingsCaption::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    // A new width can change how much of the text fits, so the text is elided again after each
    // resize.
    if (m_singleLine)
        elide();
}

void SettingsCaption::elide() {
    // The text is cut at the right to the contents width. The tooltip carries the full text only
    // when something was cut.
    const QString shown = fontMetrics().elidedText(m_singleLineText, Qt::ElideRight, contentsRect().width());
    setText(shown);
    setToolTip(shown == m_singleLineText ? QString() : m_singleLineText);
}

void SettingsCaption::applyColor() {
    m_applying = true;
    QPalette colors = palette();
    // An explicit colour wins. Otherwise the secondary colour is blended from the parent's
    // palette, so it rests on the parent's text colour and not on the colour this method set
    // before.
    colors.setColor(QPalette::WindowText,
                    m_color.isValid()
                        ? m_color
                        : SettingsColors::secondaryText(parentWidget() ? parentWidget()->palette() : palette()));
    setPalette(colors);
    m_applying = false;
}

// --- symbols ---

namespace {

void paintSymbol(QPainter &painter, SettingsSymbol symbol, const QRectF &frame, const QColor &color) {
    painter.setRenderHint(QPainter::Antialiasing);
    // Every symbol is drawn in proportion to the frame's width s; the shared pen is 9% of s wide
    // with round ends.
    const qreal s = frame.width();
    const QPointF c = frame.center();
    const QPen line(color, s * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (symbol) {
    case SettingsSymbol::Gear: {
        QPainterPath gear;
        const int teeth = 8;
        // The 16 steps of 22.5° alternate between outer radius 0.47 s and inner radius 0.36 s.
        // Each step adds two points about 8.4° either side of its angle, giving flat-topped teeth.
        for (int i = 0; i < teeth * 2; ++i) {
            const qreal angle = M_PI * i / teeth;
            for (const qreal offset : {-0.17, 0.17}) {
                const qreal radius = (i % 2 == 0 ? 0.47 : 0.36) * s;
                const QPointF point(c.x() + radius * std::cos(angle + offset * M_PI / teeth * 2.2),
                                    c.y() + radius * std::sin(angle + offset * M_PI / teeth * 2.2));
                if (gear.elementCount() == 0)
                    gear.moveTo(point);
                else
                    gear.lineTo(point);
            }
        }
        gear.closeSubpath();
        // The centre circle lies inside the outline, so the odd-even fill rule leaves it as a
        // hole.
        gear.addEllipse(c, s * 0.15, s * 0.15);
        gear.setFillRule(Qt::OddEvenFill);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(gear);
        break;
    }
    case SettingsSymbol::Sparkles: {
        auto star = [&](QPointF centre, qreal radius) {
            QPainterPath path;
            // Each of the four curves is pulled to within 22% of the radius from the centre, which
            // makes the sides concave and the points sharp.
            const qreal w = radius * 0.22;
            path.moveTo(centre.x(), centre.y() - radius);
            path.quadTo(centre.x() + w, centre.y() - w, centre.x() + radius, centre.y());
            path.quadTo(centre.x() + w, centre.y() + w, centre.x(), centre.y() + radius);
            path.quadTo(centre.x() - w, centre.y() + w, centre.x() - radius, centre.y());
            path.quadTo(centre.x() - w, centre.y() - w, centre.x(), centre.y() - radius);
            painter.drawPath(path);
        };
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        star(QPointF(frame.left() + s * 0.40, frame.top() + s * 0.58), s * 0.38);
        star(QPointF(frame.left() + s * 0.78, frame.top() + s * 0.22), s * 0.20);
        star(QPointF(frame.left() + s * 0.80, frame.top() + s * 0.80), s * 0.14);
        break;
    }
    case SettingsSymbol::PaintPalette: {
        QPainterPath plate;
        plate.addEllipse(frame.adjusted(s * 0.06, s * 0.1, -s * 0.06, -s * 0.1));
        QPainterPath notch;
        notch.addEllipse(QPointF(frame.left() + s * 0.66, frame.top() + s * 0.70), s * 0.11, s * 0.11);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(plate.subtracted(notch));
        // DestinationOut erases where the dots are drawn, cutting transparent paint wells out of
        // the plate; the normal mode is restored afterwards.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.setBrush(Qt::black);
        for (const QPointF &dot : {QPointF(0.30, 0.45), QPointF(0.46, 0.30), QPointF(0.66, 0.34)})
            painter.drawEllipse(QPointF(frame.left() + s * dot.x(), frame.top() + s * dot.y()), s * 0.07, s * 0.07);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    }
    case SettingsSymbol::CheckmarkCircleFill: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // A filled disc inset 4%, with a white check stroked on top.
        painter.drawEllipse(frame.adjusted(s * 0.04, s * 0.04, -s * 0.04, -s * 0.04));
        QPainterPath check;
        check.moveTo(frame.left() + s * 0.29, frame.top() + s * 0.52);
        check.lineTo(frame.left() + s * 0.44, frame.top() + s * 0.67);
        check.lineTo(frame.left() + s * 0.72, frame.top() + s * 0.36);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, s * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(check);
        break;
    }
    case SettingsSymbol::ArrowsCirclepath: {
        // Two arcs chasing each other, each ending in a filled arrowhead.
        const qreal radius = s * 0.34;
        const QRectF circle(c.x() - radius, c.y() - radius, radius * 2, radius * 2);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(line);
        for (const qreal start : {20.0, 200.0}) {
            QPainterPath arc;
            arc.arcMoveTo(circle, start);
            arc.arcTo(circle, start, 125.0);
            painter.drawPath(arc);
            // The end angle in radians; Qt's arc angles grow counter-clockwise with y pointing up,
            // so the tip's y uses minus sine. A start of 20° ends at 145°.
            const qreal end = (start + 125.0) * M_PI / 180.0;
            const QPointF tip(c.x() + radius * std::cos(end), c.y() - radius * std::sin(end));
            // The arc runs counter-clockwise on screen; its direction at the end.
            const QPointF along(-std::sin(end), -std::cos(end));
            // The arrowhead is a triangle whose base spans 0.26 s across the arc and whose point
            // lies 0.16 s ahead of the tip.
            const QPointF across(std::cos(end), -std::sin(end));
            QPainterPath head;
            head.moveTo(tip + along * (s * 0.16));
            head.lineTo(tip + across * (s * 0.13));
            head.lineTo(tip - across * (s * 0.13));
            head.closeSubpath();
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPath(head);
            painter.setBrush(Qt::NoBrush);
            // The arc's pen and empty brush are restored for the second arc.
            painter.setPen(line);
        }
        break;
    }
    case SettingsSymbol::ExclamationCircle: {
        painter.setPen(line);
        painter.setBrush(Qt::NoBrush);
        // A ring inset 8%, a stem from 28% to 56% of the height and a dot at 72%.
        painter.drawEllipse(frame.adjusted(s * 0.08, s * 0.08, -s * 0.08, -s * 0.08));
        painter.drawLine(QPointF(c.x(), frame.top() + s * 0.28), QPointF(c.x(), frame.top() + s * 0.56));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(c.x(), frame.top() + s * 0.72), s * 0.06, s * 0.06);
        break;
    }
    }
}

} // namespace

QIcon settingsSymbolIcon(SettingsSymbol symbol, const QColor &color, int size) {
    QIcon icon;
    // Pixmaps at ratios 1 and 2 keep the icon sharp on high-density screens; the device pixel
    // ratio lets the painting use logical coordinates.
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        // The fill starts the pixmap fully transparent, which the erasing composition mode of the
        // palette symbol relies on.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintSymbol(painter, symbol, QRectF(0, 0, size, size), color);
        // Painting is ended before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// --- colours ---

QColor SettingsColors::success() {
    // The status colours are fixed RGB values and do not follow the palette.
    return QColor(52, 168, 83);
}

QColor SettingsColors::warning() {
    return QColor(230, 126, 34);
}

QColor SettingsColors::failure() {
    return QColor(220, 53, 69);
}

bool SettingsColors::isDark(const QPalette &palette) {
    // A window colour whose lightness is below 128 of 255 counts as dark.
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor SettingsColors::secondaryText(const QPalette &palette) {
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    // The result lies 62% of the way from the window colour to the text colour: black text on a
    // white window gives a grey of about 97.
    return blend(window, text, 0.62);
}
