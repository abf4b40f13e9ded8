/*
 * Shows and edits the AI polish settings: service address, model, API key and polish prompt, all
 * held in the preferences. Edits write the preferences at once, and preference change signals
 * write back only when the shown text differs, so neither side loops. The key draft is sent to the
 * preferences and cleared; the stored key is never shown. testConnection reads the stored key on a
 * worker thread, then sends one test polish request, and finishTest shows the result.
 * updateKeyState and updateTestStatus rebuild the visible state from the preferences and the last
 * test result, and retranslate reruns them for a new language.
 */
#include "VelloraAISettingsView.h"

#include "AIKeychain.h"
#include "TextPolisher.h"
#include "VelloraLocalization.h"
#include "VelloraPreferences.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <functional>

namespace {

// The prompt editor asks for its minimum height only; the pane gives it the
// rest of the tab, and the tab scrolls only when that is not enough. A paste
// keeps the prompt within its limit: laying out a megabyte would stall the
// window before the preferences could cut it.
class PromptEditor final : public QPlainTextEdit {
public:
    static constexpr int MinimumHeight = 130;
    PromptEditor() { setMinimumHeight(MinimumHeight); }
    // The width comes from the base class; the height asks for the minimum only, so the layout
    // gives the editor the remaining space.
    QSize sizeHint() const override { return {QPlainTextEdit::sizeHint().width(), MinimumHeight}; }

    // Called after a paste was cut to fit.
    std::function<void()> onPasteCut;

protected:
    void insertFromMimeData(const QMimeData *source) override {
        // characterCount includes the closing paragraph separator, hence the minus one, and the
        // selection will be replaced, so it frees room. Example: a limit of 100, 91 characters
        // shown and 5 selected gives 100 - (92 - 1 - 5) = 14.
        const qsizetype room = VelloraPreferences::MaximumPromptLength -
                               (document()->characterCount() - 1 - textCursor().selectedText().size());
        // Non-text data and pastes that fit go through the base class unchanged.
        if (!source->hasText() || source->text().size() <= room) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        // The room is negative when the text is already over the limit; qMax then makes the kept
        // part empty.
        QString text = source->text().left(qMax<qsizetype>(room, 0));
        // Dropping a trailing high surrogate keeps a cut from splitting a surrogate pair.
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
        insertPlainText(text);
        if (onPasteCut)
            onPasteCut();
    }
};

QWidget *fieldRow(QLabel *label, QWidget *field) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    // A shared minimum label width lines up the fields of rows whose labels are narrower than 96.
    label->setMinimumWidth(96);
    layout->addWidget(label);
    layout->addWidget(field, 1);
    return row;
}

// Replaces a line edit's text only when it differs, so typing keeps its cursor.
void showText(QLineEdit *edit, const QString &text) {
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

VelloraAISettingsView::VelloraAISettingsView(VelloraPreferences &preferences, SecretStore &keyStore,
                                             QNetworkAccessManager &network, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_keyStore(keyStore)
    , m_network(network)
    , m_baseURL(new QLineEdit)
    , m_model(new QLineEdit)
    , m_keyDraft(new QLineEdit)
    , m_saveKey(new QPushButton)
    , m_deleteKey(new QPushButton)
    , m_keyStoredNote(new SettingsCaption)
    , m_testConnection(new QPushButton)
    , m_keyError(new SettingsCaption)
    , m_testStatus(new SettingsCaption)
    , m_keyHostRow(new QWidget)
    , m_keyHostNotice(new SettingsCaption)
    , m_confirmKeyHost(new QPushButton)
    , m_prompt(new PromptEditor)
    , m_textLimitNotice(new SettingsCaption) {
    setObjectName(QStringLiteral("aiSettingsView"));
    m_baseURL->setObjectName(QStringLiteral("aiBaseURL"));
    m_model->setObjectName(QStringLiteral("aiModel"));
    m_keyDraft->setObjectName(QStringLiteral("keyDraft"));
    m_saveKey->setObjectName(QStringLiteral("saveKey"));
    m_deleteKey->setObjectName(QStringLiteral("deleteKey"));
    m_keyStoredNote->setObjectName(QStringLiteral("keyStoredNote"));
    m_testConnection->setObjectName(QStringLiteral("testConnection"));
    m_keyError->setObjectName(QStringLiteral("keyError"));
    m_testStatus->setObjectName(QStringLiteral("aiTestStatus"));
    m_keyHostRow->setObjectName(QStringLiteral("keyHostRow"));
    m_keyHostNotice->setObjectName(QStringLiteral("keyHostNotice"));
    m_confirmKeyHost->setObjectName(QStringLiteral("confirmKeyHost"));
    m_prompt->setObjectName(QStringLiteral("polishPrompt"));
    m_textLimitNotice->setObjectName(QStringLiteral("textLimitNotice"));

    m_keyStoredNote->setWordWrap(false);
    // The key is typed hidden.
    m_keyDraft->setEchoMode(QLineEdit::Password);
    m_keyDraft->setClearButtonEnabled(true);
    m_baseURL->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    m_model->setInputMethodHints(Qt::ImhNoAutoUppercase);
    m_prompt->setTabChangesFocus(true);
    // The fields stop typing at the same lengths the preferences allow.
    m_baseURL->setMaxLength(int(VelloraPreferences::MaximumBaseURLLength));
    m_model->setMaxLength(int(VelloraPreferences::MaximumModelLength));
    // The cast holds because m_prompt is created as a PromptEditor in the initializer list.
    static_cast<PromptEditor *>(m_prompt)->onPasteCut = [this] {
        m_preferences.setTextLimitNotice(VelloraPreferences::promptCutNotice());
    };
    m_textLimitNotice->setTextColor(SettingsColors::failure());

    // The service.
    auto *service = new SettingsSection;
    service->setObjectName(QStringLiteral("serviceSection"));
    // Bound texts are filled in by m_texts.apply during retranslate, and again on each language
    // change.
    m_texts.bindText(service->titleLabel(), VELLORA_L10N_KEY("OpenAI 兼容服务"));
    auto *baseURLLabel = new QLabel;
    m_texts.bindText(baseURLLabel, VELLORA_L10N_KEY("API 根地址"));
    baseURLLabel->setBuddy(m_baseURL);
    service->addRow(fieldRow(baseURLLabel, m_baseURL));
    auto *modelLabel = new QLabel;
    m_texts.bindText(modelLabel, VELLORA_L10N_KEY("模型"));
    modelLabel->setBuddy(m_model);
    auto *reasoningCaption = new SettingsCaption;
    m_texts.bindText(reasoningCaption, VELLORA_L10N_KEY("对已知支持的模型，润色请求会自动关闭思考以缩短等待。"));
    service->addGroup({fieldRow(modelLabel, m_model), reasoningCaption});

    auto *keyRows = new QWidget;
    auto *keyLayout = new QVBoxLayout(keyRows);
    keyLayout->setContentsMargins(0, 2, 0, 2);
    keyLayout->setSpacing(8);
    keyLayout->addWidget(m_keyDraft);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_saveKey);
    buttons->addWidget(m_deleteKey);
    buttons->addWidget(m_keyStoredNote);
    buttons->addStretch(1);
    buttons->addWidget(m_testConnection);
    keyLayout->addLayout(buttons);
    keyLayout->addWidget(m_keyError);
    keyLayout->addWidget(m_testStatus);
    // The address changed elsewhere (a synced or edited settings file): the
    // key waits for the user's word before it goes to the new host.
    auto *hostLayout = new QHBoxLayout(m_keyHostRow);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->setSpacing(8);
    m_keyHostNotice->setWordWrap(true);
    m_keyHostNotice->setTextColor(SettingsColors::failure());
    hostLayout->addWidget(m_keyHostNotice, 1);
    hostLayout->addWidget(m_confirmKeyHost, 0, Qt::AlignTop);
    keyLayout->addWidget(m_keyHostRow);
    service->addRow(keyRows);
    m_texts.bindText(m_saveKey, VELLORA_L10N_KEY("保存密钥"));
    m_texts.bindText(m_deleteKey, VELLORA_L10N_KEY("删除密钥"));
    m_texts.bindText(m_keyStoredNote, VELLORA_L10N_KEY("已存储在本机钥匙串"));
    m_keyError->setTextColor(SettingsColors::failure());

    // The prompt.
    auto *promptSection = new SettingsSection;
    promptSection->setObjectName(QStringLiteral("promptSection"));
    m_texts.bindText(promptSection->titleLabel(), VELLORA_L10N_KEY("润色提示词"));
    auto *promptRows = new QWidget;
    auto *promptLayout = new QVBoxLayout(promptRows);
    promptLayout->setContentsMargins(0, 4, 0, 2);
    promptLayout->setSpacing(8);
    promptLayout->addWidget(m_prompt);
    promptLayout->addWidget(m_textLimitNotice);
    auto *privacyCaption = new SettingsCaption;
    m_texts.bindText(privacyCaption, VELLORA_L10N_KEY("从菜单选择“选区识字并 AI 润色”时，识别文字会发送到配置的 AI "
                                                      "服务；普通识字始终在本机完成。"));
    promptLayout->addWidget(privacyCaption);
    promptSection->addRow(promptRows);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 12, 12, 12);
    layout->setSpacing(14);
    layout->addWidget(service);
    // The stretch goes to the prompt section, so the editor grows with the window.
    layout->addWidget(promptSection, 1);

    // Both ways: edits write the preferences, preference changes show here.
    m_baseURL->setText(m_preferences.aiBaseURL());
    m_model->setText(m_preferences.aiModel());
    // The fields are filled before the connections below exist, so this initial load writes
    // nothing back.
    m_prompt->setPlainText(m_preferences.polishPrompt());
    // An address typed here is the user's own choice: the key follows it.
    connect(m_baseURL, &QLineEdit::textEdited, this, [this](const QString &text) {
        // The confirmation is read before the address is set, and is renewed afterwards only if it
        // held before the edit.
        const bool confirmed = m_preferences.keyHostConfirmed();
        m_preferences.setAiBaseURL(text);
        if (confirmed)
            m_preferences.confirmKeyHost();
    });
    connect(m_confirmKeyHost, &QPushButton::clicked, &m_preferences, &VelloraPreferences::confirmKeyHost);
    connect(&m_preferences, &VelloraPreferences::keyHostChanged, this, &VelloraAISettingsView::updateKeyState);
    // textEdited fires for user edits only, so showText updating the field does not write the
    // preferences again.
    connect(m_model, &QLineEdit::textEdited, &m_preferences, &VelloraPreferences::setAiModel);
    connect(m_prompt, &QPlainTextEdit::textChanged, this, [this] {
        // m_settingPrompt is true while a preference change is being shown, which stops that text
        // from being written back.
        if (!m_settingPrompt)
            m_preferences.setPolishPrompt(m_prompt->toPlainText());
    });
    connect(&m_preferences, &VelloraPreferences::aiBaseURLChanged, this,
            [this] { showText(m_baseURL, m_preferences.aiBaseURL()); });
    connect(&m_preferences, &VelloraPreferences::aiModelChanged, this,
            [this] { showText(m_model, m_preferences.aiModel()); });
    connect(&m_preferences, &VelloraPreferences::polishPromptChanged, this, [this] {
        // Equal text returns early, so the user's own edit keeps its cursor and undo history.
        if (m_prompt->toPlainText() == m_preferences.polishPrompt())
            return;
        m_settingPrompt = true;
        m_prompt->setPlainText(m_preferences.polishPrompt());
        m_settingPrompt = false;
    });

    // textChanged also fires for the clear in saveDraft, so the save button is disabled again
    // after saving.
    connect(m_keyDraft, &QLineEdit::textChanged, this, &VelloraAISettingsView::updateKeyState);
    connect(m_keyDraft, &QLineEdit::returnPressed, this, [this] {
        // Return saves only when the button would, i.e. when the draft is not blank.
        if (m_saveKey->isEnabled())
            saveDraft();
    });
    connect(m_saveKey, &QPushButton::clicked, this, &VelloraAISettingsView::saveDraft);
    connect(m_deleteKey, &QPushButton::clicked, this, &VelloraAISettingsView::confirmKeyRemoval);
    connect(m_testConnection, &QPushButton::clicked, this, &VelloraAISettingsView::testConnection);
    connect(&m_preferences, &VelloraPreferences::keySavedChanged, this, &VelloraAISettingsView::updateKeyState);
    connect(&m_preferences, &VelloraPreferences::keyBusyChanged, this, &VelloraAISettingsView::updateKeyState);
    connect(&m_preferences, &VelloraPreferences::keyErrorChanged, this, &VelloraAISettingsView::updateKeyState);
    connect(&m_preferences, &VelloraPreferences::languageChanged, this, &VelloraAISettingsView::retranslate);
    connect(&m_preferences, &VelloraPreferences::textLimitNoticeChanged, this,
            &VelloraAISettingsView::updateTextLimitNotice);

    // Fills every bound text and derived state once before the view is shown.
    retranslate();
}

VelloraAISettingsView::~VelloraAISettingsView() = default;

QString VelloraAISettingsView::language() const {
    return m_preferences.language();
}

QString VelloraAISettingsView::keyDraft() const {
    return m_keyDraft->text();
}

QString VelloraAISettingsView::aiTestStatus() const {
    return m_testStatus->text();
}

void VelloraAISettingsView::retranslate() {
    m_texts.apply(language());
    // The key, test and notice texts are built in code rather than bound, so each update reruns in
    // the new language.
    updateKeyState();
    updateTestStatus();
    updateTextLimitNotice();
}

void VelloraAISettingsView::updateTextLimitNotice() {
    const QString notice = m_preferences.textLimitNotice();
    // The notice holds a localisation key; an empty key hides the caption.
    m_textLimitNotice->setText(velloraLocalized(notice, language()));
    m_textLimitNotice->setVisible(!notice.isEmpty());
}

void VelloraAISettingsView::updateKeyState() {
    const bool saved = m_preferences.keySaved();
    m_keyDraft->setPlaceholderText(saved
                                       ? velloraLocalized(QStringLiteral("已保存 API Key；输入新值可替换"), language())
                                       : velloraLocalized(QStringLiteral("API Key"), language()));
    m_keyDraft->setAccessibleName(velloraLocalized(QStringLiteral("API Key"), language()));
    // A draft of only spaces cannot be saved.
    m_saveKey->setEnabled(!m_keyDraft->text().trimmed().isEmpty());
    m_deleteKey->setVisible(saved);
    m_keyStoredNote->setVisible(saved);
    // While the keyring works the stored key may be about to change; a test waits for it.
    m_testConnection->setEnabled(saved && !m_testingAI && !m_preferences.keyBusy());
    m_testConnection->setText(m_testingAI ? velloraLocalized(QStringLiteral("测试中…"), language())
                                          : velloraLocalized(QStringLiteral("测试连接"), language()));
    const QString error = m_preferences.keyError();
    m_keyError->setText(velloraLocalized(error, language()));
    m_keyError->setVisible(!error.isEmpty());
    // Runs last because it may disable the test button that was just enabled.
    updateKeyHost();
}

void VelloraAISettingsView::updateKeyHost() {
    // The host row shows only for a saved key whose host has not been confirmed.
    const bool waiting = m_preferences.keySaved() && !m_preferences.keyHostConfirmed();
    m_keyHostRow->setVisible(waiting);
    // Nothing is sent to a host the key is not tied to, a test neither.
    if (waiting)
        m_testConnection->setEnabled(false);
    if (!waiting)
        return;
    // An address with no host shows a dash in the notice.
    const QString newHost = VelloraPreferences::hostOf(m_preferences.aiBaseURL());
    m_keyHostNotice->setText(velloraLocalizedFormatValuesIn(
        language(), VELLORA_L10N_KEY("API Key 是为 %@ 保存的，服务地址已改为 %@。确认后密钥才会发送到新地址。"),
        {m_preferences.aiKeyHost(), newHost.isEmpty() ? QStringLiteral("—") : newHost}));
    m_confirmKeyHost->setText(velloraLocalized(QStringLiteral("改用新地址"), language()));
}

void VelloraAISettingsView::updateTestStatus() {
    // An empty status key means no test has finished since the last start, so the line is hidden.
    if (m_testStatusKey.isEmpty()) {
        m_testStatus->clear();
        m_testStatus->hide();
        return;
    }
    const QString detail = velloraLocalizedDescription(m_testStatusDetail, language());
    // A plain lookup is used when there is no detail and the key has no "%@"; otherwise the detail
    // is formatted into the key.
    m_testStatus->setText(m_testStatusDetail.isEmpty() && !m_testStatusKey.contains(QLatin1String("%@"))
                              ? velloraLocalized(m_testStatusKey, language())
                              : velloraLocalizedFormatIn(language(), m_testStatusKey, detail));
    // Only the success key is coloured as success; every failure key takes the failure colour.
    m_testStatus->setTextColor(m_testStatusKey == QStringLiteral("连接成功") ? SettingsColors::success()
                                                                             : SettingsColors::failure());
    m_testStatus->show();
}

void VelloraAISettingsView::saveDraft() {
    // Clearing the draft triggers updateKeyState through textChanged.
    m_preferences.saveKey(m_keyDraft->text());
    m_keyDraft->clear();
}

void VelloraAISettingsView::confirmKeyRemoval() {
    // The box is window-modal, opened without blocking, and deletes itself on close.
    auto *box = new QMessageBox(QMessageBox::Warning, velloraLocalized(QStringLiteral("Vellora 设置"), language()),
                                velloraLocalized(QStringLiteral("删除 AI 服务密钥？"), language()),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("keyRemovalConfirmation"));
    box->setInformativeText(
        velloraLocalized(QStringLiteral("下次使用 AI 润色前，需要重新保存此服务的 API Key。"), language()));
    QPushButton *cancel = box->addButton(velloraLocalized(QStringLiteral("取消"), language()), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelKeyRemoval"));
    QPushButton *remove =
        box->addButton(velloraLocalized(QStringLiteral("删除密钥"), language()), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("confirmKeyRemoval"));
    // Return and Escape both pick Cancel, so removal needs an explicit click.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton *clicked) {
        if (clicked == remove)
            m_preferences.saveKey(QString());
    });
    box->open();
}

void VelloraAISettingsView::testConnection() {
    // A second click while a test runs does nothing.
    if (m_testingAI)
        return;
    m_testingAI = true;
    // The previous result is cleared, so the status line hides during the test.
    m_testStatusKey.clear();
    m_testStatusDetail.clear();
    updateTestStatus();
    updateKeyState();

    // The keyring blocks on D-Bus; read it off the GUI thread.
    SecretStore &store = m_keyStore;
    // Both watchers are children of the view, and each deletes itself after reading its result.
    auto *reading = new QFutureWatcher<Result<std::optional<QString>>>(this);
    connect(reading, &QFutureWatcherBase::finished, this, [this, reading] {
        const Result<std::optional<QString>> stored = reading->result();
        reading->deleteLater();
        // A failed keyring read is reported with its description.
        if (!stored) {
            finishTest(VELLORA_L10N_KEY("连接失败：%@"), stored.error().description);
            return;
        }
        // A successful read with no key means nothing is saved.
        if (!stored.value()) {
            finishTest(VELLORA_L10N_KEY("请先保存 API Key。"));
            return;
        }
        // The stored key is what is tested, never the draft.
        auto *polishing = new QFutureWatcher<Result<QString>>(this);
        connect(polishing, &QFutureWatcherBase::finished, this, [this, polishing] {
            const Result<QString> polished = polishing->result();
            polishing->deleteLater();
            if (polished)
                finishTest(VELLORA_L10N_KEY("连接成功"));
            else
                finishTest(VELLORA_L10N_KEY("连接失败：%@"), polished.error().description);
        });
        // The test polishes a fixed short text with the current address and model, using the key
        // just read.
        polishing->setFuture(TextPolisher::polish(QStringLiteral("测试"), m_preferences.aiBaseURL(),
                                                  m_preferences.aiModel(), QStringLiteral("请只回复：连接成功"),
                                                  *stored.value(), &m_network));
    });
    // The worker captures the store by reference; only the keyring read runs off the GUI thread.
    reading->setFuture(QtConcurrent::run([&store] { return AIKeychain::read(store); }));
}

void VelloraAISettingsView::finishTest(const QString &statusKey, const QString &detail) {
    m_testStatusKey = statusKey;
    m_testStatusDetail = detail;
    // The flag is cleared before the updates, so the test button is enabled again and its label
    // goes back to its idle text.
    m_testingAI = false;
    updateTestStatus();
    updateKeyState();
    // Emitted after the status is shown, so a listener sees the final text through aiTestStatus.
    emit connectionTestFinished();
}
