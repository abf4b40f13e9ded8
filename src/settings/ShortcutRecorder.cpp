/*
 * Records the global hot key from a real key press. toggle stores the preferences, sets a hint and
 * installs the recorder as an application-wide event filter. eventFilter then swallows shortcut
 * overrides and key presses, and handleKeyPress turns each press into a CapturedShortcut through
 * shortcutFor. A press with a required modifier is written to the preferences and ends recording;
 * a press without one keeps recording with a hint. stop removes the filter, drops the preferences,
 * clears the message and emits recordingChanged only if recording was on.
 */
#include "ShortcutRecorder.h"

#include "KeyCodeTable.h"
#include "KeyboardLayout.h"
#include "VelloraLocalization.h"
#include "VelloraPreferences.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

constexpr quint32 MacSpace = 49;
constexpr quint32 MacReturn = 36;
constexpr quint32 MacEscape = 53;
// Shift is not in this mask, so Shift+A alone is refused with a hint.
constexpr quint32 RequiredModifiers = CapturedShortcut::Command | CapturedShortcut::Option | CapturedShortcut::Control;

} // namespace

ShortcutRecorder::ShortcutRecorder(QObject *parent)
    : QObject(parent) {}

ShortcutRecorder::~ShortcutRecorder() {
    // The filter is removed only while recording, and only while the application object still
    // exists.
    if (m_recording && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void ShortcutRecorder::toggle(VelloraPreferences &preferences) {
    if (m_recording) {
        stop();
        return;
    }
    m_preferences = &preferences;
    m_recording = true;
    // A new recording supersedes the last refusal; its message would only confuse now.
    preferences.setShortcutError(QString());
    setMessage(QStringLiteral("按下含 ⌘、⌃ 或 ⌥ 的快捷键；Esc 取消"));
    QCoreApplication::instance()->installEventFilter(this);
    emit recordingChanged(true);
}

void ShortcutRecorder::stop() {
    // Read before clearing, so calling stop while idle removes no filter and emits nothing, yet
    // still clears the message.
    const bool wasRecording = m_recording;
    if (wasRecording)
        QCoreApplication::instance()->removeEventFilter(this);
    m_recording = false;
    m_preferences.clear();
    setMessage(QString());
    if (wasRecording)
        emit recordingChanged(false);
}

void ShortcutRecorder::setMessage(const QString &message) {
    // An unchanged message emits no messageChanged.
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged();
}

std::optional<CapturedShortcut> ShortcutRecorder::shortcutFor(const QKeyEvent &event, const QString &language) {
    const std::optional<quint32> keyCode = KeyCodeTable::macFromX11KeyCode(event.nativeScanCode());
    // A scan code with no entry in the key-code table yields nothing; handleKeyPress then keeps
    // waiting.
    if (!keyCode)
        return std::nullopt;
    CapturedShortcut shortcut;
    shortcut.keyCode = *keyCode;
    shortcut.modifiers = KeyCodeTable::macModifiersFromQt(event.modifiers());
    if (*keyCode == MacSpace)
        shortcut.label = QStringLiteral("Space");
    else if (*keyCode == MacReturn)
        shortcut.label = QStringLiteral("↩");
    else
        // The key's own name: what it types with no modifier held, so Shift+2
        // is the key "2" and not the "@" it types with Shift.
        shortcut.label = KeyboardLayout::unmodifiedText(event.nativeScanCode(),
                                                        KeyboardLayout::groupOfState(event.nativeModifiers()))
                             .toUpper();
    // When the layout gives no text, the label names the code instead, e.g. a code of 96 is
    // formatted into the "%d" label as 96.
    if (shortcut.label.isEmpty())
        shortcut.label = velloraLocalizedFormatIn(language, QStringLiteral("按键 %d"), int(*keyCode));
    return shortcut;
}

bool ShortcutRecorder::eventFilter(QObject *watched, QEvent *event) {
    // If the preferences were destroyed mid-recording, the QPointer is null and events pass
    // through untouched.
    if (!m_recording || m_preferences.isNull())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claim every key, so no menu or button shortcut fires meanwhile.
        event->accept();
        return true;
    case QEvent::KeyPress:
        handleKeyPress(*static_cast<QKeyEvent *>(event));
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

void ShortcutRecorder::handleKeyPress(const QKeyEvent &event) {
    const std::optional<quint32> keyCode = KeyCodeTable::macFromX11KeyCode(event.nativeScanCode());
    // Escape is recognised both by Qt's key and by the mapped key code.
    if (event.key() == Qt::Key_Escape || keyCode == MacEscape) {
        stop();
        return;
    }
    const std::optional<CapturedShortcut> shortcut = shortcutFor(event, m_preferences->language());
    // A modifier on its own (and any key without a stored code) waits for the real key.
    if (!shortcut)
        return;
    if ((shortcut->modifiers & RequiredModifiers) == 0) {
        setMessage(QStringLiteral("请包含 ⌘、⌃ 或 ⌥，避免覆盖普通输入"));
        return;
    }
    // The shortcut is stored before stop, because stop clears m_preferences.
    m_preferences->setShortcut(*shortcut);
    stop();
}
