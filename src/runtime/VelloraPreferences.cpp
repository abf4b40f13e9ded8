/*
 * Loads every setting from a UserDefaults store, falling back per setting and cutting over-long
 * texts, then keeps the values in memory and writes each assignment back. Each setter runs in the
 * same order: store in memory, emit the change signal, persist, then run the installed callbacks.
 * Keyring reads, writes and removals go through runKeyOperation, which runs them on the one-thread
 * m_keyQueue and applies their result back on this object's thread through a QFutureWatcher. A
 * counter of pending operations drives keyBusy. The key host ties the stored API key to the host
 * of the base URL, and confirmKeyHost moves that tie.
 */
#include "VelloraPreferences.h"

#include "AIKeychain.h"
#include "SecretStore.h"
#include "UserDefaults.h"
#include "VelloraDefaultPrompt.h"
#include "VelloraLocalization.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QUrl>
#include <QtConcurrent>

#include <type_traits>

namespace {

// Keys in the UserDefaults domain; renaming one leaves values already stored under the old name
// unread, so that setting falls back to its default.
const QString aiBaseURLKey = QStringLiteral("aiBaseURL");
const QString aiKeyHostKey = QStringLiteral("aiKeyHost");
const QString aiModelKey = QStringLiteral("aiModel");
const QString polishPromptKey = QStringLiteral("polishPrompt");
const QString hideMenuBarIconKey = QStringLiteral("hideMenuBarIcon");
const QString hideDockIconKey = QStringLiteral("hideDockIcon");
const QString shortcutKey = QStringLiteral("shortcut");
const QString colorModeKey = QStringLiteral("colorMode");
const QString languageKey = QStringLiteral("language");

// QCoreApplication::arguments() needs an application object; without one the list is empty, so the
// preview switch cannot suppress the key read.
QStringList processArguments() {
    return QCoreApplication::instance() != nullptr ? QCoreApplication::arguments() : QStringList();
}

} // namespace

VelloraPreferences::VelloraPreferences(UserDefaults &defaults, SecretStore &keyStore, bool readKey, QObject *parent)
    : VelloraPreferences(defaults, keyStore, readKey, processArguments(), parent) {}

VelloraPreferences::VelloraPreferences(UserDefaults &defaults, SecretStore &keyStore, bool readKey,
                                       const QStringList &arguments, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_keyStore(keyStore) {
    m_keyQueue.setMaxThreadCount(1);

    // Read first because the fallback prompt and its migration depend on it; m_language itself is
    // assigned further down.
    const QString language = defaults.string(languageKey).value_or(QStringLiteral("system"));
    // Each cut sets textLimitNotice, and a later setting that fits clears only its own notice. For
    // example, a 3000-character URL is cut to 2048 and its notice stays even though a 10-character
    // model then fits.
    m_aiBaseURL =
        bounded(defaults.string(aiBaseURLKey).value_or(defaultBaseURL()), MaximumBaseURLLength, baseURLCutNotice());
    m_aiModel = bounded(defaults.string(aiModelKey).value_or(defaultModel()), MaximumModelLength, modelCutNotice());
    // A key saved before keys were tied to a host belongs to the host in use
    // now; that is written down once the keyring says there is a key.
    const std::optional<QString> keyHost = defaults.string(aiKeyHostKey);
    m_aiKeyHost = keyHost.value_or(hostOf(m_aiBaseURL));
    const bool keyHostStored = keyHost.has_value();
    const QString storedPrompt = defaults.string(polishPromptKey).value_or(VelloraDefaultPrompt::forLanguage(language));
    const QString migratedPrompt = VelloraDefaultPrompt::migrate(storedPrompt, language);
    m_polishPrompt = bounded(migratedPrompt, MaximumPromptLength, promptCutNotice());
    m_hideMenuBarIcon = defaults.boolean(hideMenuBarIconKey).value_or(false);
    // With nothing stored, the menu bar icon shows (false) and so the dock icon is hidden (true);
    // both hidden is never the default.
    m_hideDockIcon = defaults.boolean(hideDockIconKey).value_or(!m_hideMenuBarIcon);

    // The preview of the settings window shows the state without a key, and
    // must not make the keyring ask for an unlock.
    if (readKey && !arguments.contains(QStringLiteral("--open-settings-preview"))) {
        // The worker captures the store, not this; the destructor's waitForDone keeps this object,
        // and so the store it refers to, alive while the read runs.
        SecretStore &store = m_keyStore;
        runKeyOperation([&store] { return AIKeychain::read(store); },
                        [this, keyHostStored](const Result<std::optional<QString>> &stored) {
                            // A failing read counts as no key; its error is not shown,
                            // except a locked keyring, which may well hold a key.
                            setKeySaved(stored.ok() && stored.value().has_value());
                            // The host is written only if a key exists, none was stored at start,
                            // and nothing has written one since, for instance confirmKeyHost after
                            // a saveKey queued meanwhile.
                            if (m_keySaved && !keyHostStored && !m_defaults.string(aiKeyHostKey))
                                m_defaults.setString(aiKeyHostKey, m_aiKeyHost);
                            if (!stored.ok() && AIKeychain::isLocked(stored.error()))
                                setKeyError(stored.error().description);
                        });
    }

    const std::optional<QByteArray> shortcutData = defaults.data(shortcutKey);
    // Both a missing value and JSON that fromJson rejects fall back to the default shortcut.
    m_shortcut = (shortcutData ? CapturedShortcut::fromJson(*shortcutData) : std::nullopt)
                     .value_or(CapturedShortcut::defaultShortcut());
    m_colorMode = defaults.string(colorModeKey).value_or(QStringLiteral("system"));
    m_language = language;

    // Only a replaced legacy prompt is written back; a text that was cut stays
    // stored as it was until the setting is next assigned.
    if (migratedPrompt != storedPrompt)
        m_defaults.setString(polishPromptKey, m_polishPrompt);
}

VelloraPreferences::~VelloraPreferences() {
    // A keyring call that is still running finishes before the store goes;
    // its result is dropped with the watchers.
    m_keyQueue.waitForDone();
}

QString VelloraPreferences::defaultBaseURL() {
    return QStringLiteral("https://api.deepseek.com/v1");
}

QString VelloraPreferences::defaultModel() {
    return QStringLiteral("deepseek-v4-flash");
}

QString VelloraPreferences::baseURLCutNotice() {
    return VELLORA_L10N_KEY("API 根地址超过 2048 个字符，多出的部分已删去。");
}

QString VelloraPreferences::modelCutNotice() {
    return VELLORA_L10N_KEY("模型名称超过 256 个字符，多出的部分已删去。");
}

QString VelloraPreferences::promptCutNotice() {
    return VELLORA_L10N_KEY("润色提示词超过 20000 个字符，多出的部分已删去。");
}

// The result has at most maximum characters; maximum must be at least 1, since at(length - 1) is
// read. With maximum 2048 and a high surrogate at index 2047, 2047 characters are kept so the pair
// is not split. Clearing happens only when the current notice is this setting's, so one fitting
// setting does not erase another's cut notice.
QString VelloraPreferences::bounded(const QString &text, qsizetype maximum, const QString &notice) {
    if (text.size() <= maximum) {
        if (m_textLimitNotice == notice)
            setTextLimitNotice(QString());
        return text;
    }
    qsizetype length = maximum;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    setTextLimitNotice(notice);
    return text.left(length);
}

// An empty std::function is skipped rather than called, which would throw bad_function_call.
void VelloraPreferences::call(const Callback &callback) {
    if (callback)
        callback();
}

// Trimmed and lower-cased. A text without a scheme, such as "api.example.com/v1", parses as a path
// and gives an empty host.
QString VelloraPreferences::hostOf(const QString &baseURL) {
    return QUrl(baseURL.trimmed()).host().toLower();
}

void VelloraPreferences::confirmKeyHost() {
    const QString host = hostOf(m_aiBaseURL);
    // Leaves early only when both the memory and the stored host already match, so a host never
    // written is written now; no signal is emitted in the early case.
    if (host == m_aiKeyHost && m_defaults.string(aiKeyHostKey) == host)
        return;
    m_aiKeyHost = host;
    m_defaults.setString(aiKeyHostKey, host);
    emit keyHostChanged();
}

void VelloraPreferences::setAiBaseURL(const QString &value) {
    // m_aiKeyHost stays as it was; keyHostChanged is emitted only when the new URL's host flips
    // the comparison with it.
    const bool wasConfirmed = keyHostConfirmed();
    m_aiBaseURL = bounded(value, MaximumBaseURLLength, baseURLCutNotice());
    emit aiBaseURLChanged();
    if (keyHostConfirmed() != wasConfirmed)
        emit keyHostChanged();
    m_defaults.setString(aiBaseURLKey, m_aiBaseURL);
    call(m_onConfigurationChange);
}

void VelloraPreferences::setAiModel(const QString &value) {
    m_aiModel = bounded(value, MaximumModelLength, modelCutNotice());
    emit aiModelChanged();
    m_defaults.setString(aiModelKey, m_aiModel);
    call(m_onConfigurationChange);
}

void VelloraPreferences::setPolishPrompt(const QString &value) {
    m_polishPrompt = bounded(value, MaximumPromptLength, promptCutNotice());
    emit polishPromptChanged();
    m_defaults.setString(polishPromptKey, m_polishPrompt);
    call(m_onConfigurationChange);
}

void VelloraPreferences::setHideMenuBarIcon(bool value) {
    m_hideMenuBarIcon = value;
    emit hideMenuBarIconChanged();
    m_defaults.setBoolean(hideMenuBarIconKey, value);
    call(m_onVisibilityChange);
    call(m_onConfigurationChange);
}

void VelloraPreferences::setHideDockIcon(bool value) {
    m_hideDockIcon = value;
    emit hideDockIconChanged();
    m_defaults.setBoolean(hideDockIconKey, value);
    call(m_onVisibilityChange);
    call(m_onConfigurationChange);
}

// Transient status: unlike the settings, it is neither persisted nor reported to the callbacks.
void VelloraPreferences::setKeySaved(bool value) {
    m_keySaved = value;
    emit keySavedChanged();
}

void VelloraPreferences::setKeyError(const QString &value) {
    m_keyError = value;
    emit keyErrorChanged();
}

void VelloraPreferences::setShortcut(const CapturedShortcut &value) {
    m_shortcut = value;
    emit shortcutChanged();
    m_defaults.setData(shortcutKey, value.toJson());
    call(m_onShortcutChange);
    call(m_onConfigurationChange);
}

void VelloraPreferences::setTextLimitNotice(const QString &value) {
    m_textLimitNotice = value;
    emit textLimitNoticeChanged();
}

void VelloraPreferences::setShortcutError(const QString &value) {
    m_shortcutError = value;
    emit shortcutErrorChanged();
}

void VelloraPreferences::setColorMode(const QString &value) {
    m_colorMode = value;
    emit colorModeChanged();
    m_defaults.setString(colorModeKey, value);
    applyColorMode();
    call(m_onConfigurationChange);
}

void VelloraPreferences::setLanguage(const QString &value) {
    m_language = value;
    emit languageChanged();
    m_defaults.setString(languageKey, value);
    // A built-in prompt follows the language; one the user edited stays.
    if (VelloraDefaultPrompt::all().contains(m_polishPrompt))
        setPolishPrompt(VelloraDefaultPrompt::forLanguage(value));
    call(m_onLanguageChange);
    call(m_onConfigurationChange);
}

void VelloraPreferences::saveKey(const QString &typed) {
    const QString key = typed.trimmed();
    SecretStore &store = m_keyStore;
    // A blank entry, once trimmed, removes the stored key. key is captured by value because the
    // work runs later on the worker thread.
    runKeyOperation([&store, key] { return key.isEmpty() ? AIKeychain::remove(store) : AIKeychain::write(store, key); },
                    [this, saved = !key.isEmpty()](const Result<void> &result) {
                        if (result) {
                            // A key saved now is meant for the service set now.
                            if (saved)
                                confirmKeyHost();
                            setKeySaved(saved);
                            setKeyError(QString());
                        } else {
                            // The message's language is the stored preference at this moment.
                            setKeyError(velloraLocalizedFormat(
                                QStringLiteral("保存密钥失败：%@"),
                                velloraLocalizedDescription(result.error().description, velloraStoredLanguage())));
                        }
                    });
}

VelloraPreferences::ColorScheme VelloraPreferences::colorSchemeFor(const QString &colorMode) {
    if (colorMode == QLatin1StringView("light"))
        return ColorScheme::Light;
    if (colorMode == QLatin1StringView("dark"))
        return ColorScheme::Dark;
    return ColorScheme::System;
}

void VelloraPreferences::applyColorMode() {
    if (m_colorSchemeApplier)
        m_colorSchemeApplier(colorSchemeFor(m_colorMode));
}

template <typename Work, typename Apply> void VelloraPreferences::runKeyOperation(Work work, Apply apply) {
    using Outcome = std::invoke_result_t<Work>;
    auto *watcher = new QFutureWatcher<Outcome>(this);
    // The handler runs on this object's thread because this is the context. The watcher is
    // parented to this, so results still pending at destruction are dropped with it.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, apply = std::move(apply)] {
        apply(watcher->result());
        watcher->deleteLater();
        // keyBusyChanged fires only on the 1→0 and 0→1 steps. With two saves queued the count goes
        // 0→1 (signal), 1→2, then 2→1, 1→0 (signal).
        if (--m_pendingKeyOperations == 0)
            emit keyBusyChanged();
    });
    if (m_pendingKeyOperations++ == 0)
        emit keyBusyChanged();
    // The future is handed over after connecting, so a future that finishes at once still delivers
    // finished to the handler.
    watcher->setFuture(QtConcurrent::run(&m_keyQueue, std::move(work)));
}
