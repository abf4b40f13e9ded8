/*
 * Drives a floating status panel for a capture session. scheduleProgress arms a single-shot timer
 * whose timeout shows a spinner with the pending title. show puts a panel up at once and stops
 * both timers first, so a late progress can never replace a result, and it starts the dismiss
 * timer only for results. The ToastPanel is created on the first show and then reused. place puts
 * it on the capture screen, else the screen under the pointer, else the primary screen.
 * finishProgress hides only a progress panel and forgets the capture screen, so a result keeps
 * running out its own time.
 */
#include "VelloraToast.h"

#include "ToastPanel.h"
#include "VelloraLocalization.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

namespace {

bool isDark(const QPalette &palette)
{
    // Lightness runs from 0 to 255, so a window colour below the midpoint counts as a dark theme
    // and selects the brighter colour variants below.
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace

VelloraToast::VelloraToast(bool previewResults, QObject *parent)
    : QObject(parent)
    , m_language(velloraStoredLanguage)
{
    m_progressTimer.setSingleShot(true);
    m_progressTimer.setInterval(ProgressDelay);
    m_dismissTimer.setSingleShot(true);
    // With previewResults set, results stay up for PreviewResultDuration instead of
    // ResultDuration; setTimings can later override both intervals.
    m_dismissTimer.setInterval(previewResults ? PreviewResultDuration : ResultDuration);
    connect(&m_progressTimer, &QTimer::timeout, this, &VelloraToast::onProgressDue);
    connect(&m_dismissTimer, &QTimer::timeout, this, [this] {
        if (m_panel)
            m_panel->hide();
    });
}

VelloraToast::~VelloraToast() = default;

void VelloraToast::setLanguageSource(std::function<QString()> language)
{
    m_language = std::move(language);
}

void VelloraToast::setTimings(std::chrono::milliseconds progressDelay, std::chrono::milliseconds resultDuration)
{
    m_progressTimer.setInterval(progressDelay);
    m_dismissTimer.setInterval(resultDuration);
}

QColor VelloraToast::successColor()
{
    return isDark(QGuiApplication::palette()) ? QColor(48, 209, 88) : QColor(40, 180, 70);
}

QColor VelloraToast::warningColor()
{
    return isDark(QGuiApplication::palette()) ? QColor(255, 159, 10) : QColor(245, 140, 0);
}

QColor VelloraToast::labelColor()
{
    return QGuiApplication::palette().color(QPalette::WindowText);
}

QScreen *VelloraToast::captureScreen() const
{
    return m_captureScreen;
}

void VelloraToast::setCaptureScreen(QScreen *screen)
{
    m_captureScreen = screen;
}

QWidget *VelloraToast::panel() const
{
    return m_panel.get();
}

void VelloraToast::scheduleProgress(const QString &title)
{
    // A newer request wins: the delay restarts with the new title.
    m_pendingTitle = title;
    m_progressTimer.start();
}

void VelloraToast::onProgressDue()
{
    // A progress panel uses the plain label colour and no detail, and passes progress true so no
    // dismiss timer runs; only finishProgress or a later show removes it.
    show(m_pendingTitle, std::nullopt, ToastSymbol::Spinner, labelColor(), true);
}

void VelloraToast::show(const QString &title, const std::optional<QString> &detail, ToastSymbol symbol,
                        const QColor &color, bool progress)
{
    // Both timers stop first: a pending progress would otherwise overwrite this panel, and an
    // earlier dismiss would hide it too soon.
    m_dismissTimer.stop();
    m_progressTimer.stop();
    m_showingProgress = progress;
    if (!m_panel)
        m_panel = std::make_unique<ToastPanel>();
    // The palette is copied on every show, so a theme switch between toasts is picked up.
    m_panel->setPalette(QGuiApplication::palette());
    m_panel->setContent(title, detail, symbol, color);
    // The panel is moved before it is shown, so it does not first appear at a stale position.
    place();
    m_panel->show();
    m_panel->raise();
    if (!progress)
        m_dismissTimer.start();
}

QString LocalizedText::in(const QString &language) const
{
    // The key and its values are formatted only when this is called, so the same LocalizedText can
    // be rendered again after the language changes.
    return velloraLocalizedFormatValuesIn(language, key, values);
}

// The title is chosen in this order: no codes (split by polished), polished with codes, text plus
// one QR code or one barcode, text plus a count, several codes as a count, then a single code by
// its kind. For example, text with two codes gives the count form with the value 2.
LocalizedText VelloraToast::copiedTitle(const CopiedContent &content)
{
    const QList<ReadCode> &codes = content.codes;
    if (codes.isEmpty()) {
        return {content.polished ? VELLORA_L10N_KEY("润色完成，已复制到剪贴板")
                                 : VELLORA_L10N_KEY("识别成功，已复制到剪贴板"),
                {}};
    }
    // Only the text went to the AI service; the codes follow it as they were read.
    if (content.polished)
        return {VELLORA_L10N_KEY("润色完成，码的内容原样附上"), {}};
    const bool single = codes.size() == 1;
    const ReadCode::Kind kind = codes.first().kind;
    if (content.hasText) {
        if (single && kind == ReadCode::Kind::QRCode)
            return {VELLORA_L10N_KEY("已复制文字和二维码"), {}};
        if (single && kind == ReadCode::Kind::Barcode)
            return {VELLORA_L10N_KEY("已复制文字和条形码"), {}};
        return {VELLORA_L10N_KEY("已复制文字和 %d 个码"), {int(codes.size())}};
    }
    if (!single)
        return {VELLORA_L10N_KEY("已复制 %d 个码的内容"), {int(codes.size())}};
    switch (kind) {
    case ReadCode::Kind::QRCode:
        return {VELLORA_L10N_KEY("已复制二维码内容"), {}};
    case ReadCode::Kind::Barcode:
        return {VELLORA_L10N_KEY("已复制条形码内容"), {}};
    case ReadCode::Kind::MatrixCode:
        break;
    }
    // Data Matrix, Aztec and PDF417 go by their own names in every language.
    return {VELLORA_L10N_KEY("已复制 %@ 内容"), {codes.first().format}};
}

void VelloraToast::showCopied(int characterCount, bool polished)
{
    // Delegates with hasText true and no codes, which lands in copiedTitle's first branch.
    showCopied(characterCount, CopiedContent{polished, true, {}});
}

void VelloraToast::showCopied(int characterCount, const CopiedContent &content)
{
    // The language source is read once, so the title and the detail use the same language.
    const QString language = m_language();
    const QString title = copiedTitle(content).in(language);
    const QString detail = velloraLocalizedFormatIn(language, QStringLiteral("%d 个字 · 按 ⌘V 粘贴"), characterCount);
    show(title, detail, ToastSymbol::CheckmarkCircleFill, successColor(), false);
}

void VelloraToast::finishProgress()
{
    m_progressTimer.stop();
    if (m_showingProgress) {
        if (m_panel)
            m_panel->hide();
        m_showingProgress = false;
    }
    // Clearing the screen lets the next toast without a capture screen fall back to the pointer's
    // screen.
    m_captureScreen = nullptr;
}

void VelloraToast::place()
{
    QScreen *screen = m_captureScreen;
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the panel is shown where it is.
    if (!screen)
        return;
    const QRect frame = screen->geometry();
    const QRect visible = screen->availableGeometry();
    m_panel->setScreen(screen);
    // The panel is centred on the full frame, but its top is measured from the available area, so
    // it clears any reserved bar. On a 1920-wide screen at x 0, its left edge lands at 960 - 180 =
    // 780.
    m_panel->move(frame.left() + frame.width() / 2 - PanelWidth / 2, visible.top() + TopMargin);
}
