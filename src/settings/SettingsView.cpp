/*
 * Builds the settings view: a tab widget of four scrolled pages, whose general and appearance
 * controls mirror the preferences, cloud settings and appearance objects in both directions. Each
 * control is set from its model before its signal is connected, and each write-back first checks
 * that the value differs, so a model's change signal that sets the control again does not loop.
 * Bound texts live in m_texts; retranslate() re-applies them and re-runs the update methods whose
 * texts depend on state. The shortcut recorder stops when the tab changes, the view hides, the
 * focus window changes or the view is destroyed.
 */
#include "SettingsView.h"

#include "NativeAppAppearance.h"
#include "NativeAppearancePicker.h"
#include "ScreenRegionCapture.h"
#include "ShortcutRecorder.h"
#include "VelloraAISettingsView.h"
#include "VelloraCloudSettings.h"
#include "VelloraLocalization.h"
#include "VelloraPreferences.h"
#include "VelloraSettingsWindow.h"
#include "VelloraUpdatesSettingsView.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// A choice pairs a localisation key, translated for display through velloraLocalized, with the
// value stored in the preferences.
struct Choice {
    const char16_t *key;
    const char16_t *value;
};

// Keys of the language and colour-mode choices, in the order shown.
constexpr Choice LanguageChoices[] = {
    {u"跟随系统", u"system"}, {u"简体中文", u"zh-Hans"}, {u"繁體中文", u"zh-Hant"}, {u"English", u"en"}};
constexpr Choice ColorModeChoices[] = {{u"跟随系统", u"system"}, {u"浅色", u"light"}, {u"深色", u"dark"}};

// Marks the choice keys for the catalogue check; they are looked up by value above.
[[maybe_unused]] const QString ChoiceKeys[] = {VELLORA_L10N_KEY("跟随系统"), VELLORA_L10N_KEY("简体中文"),
                                               VELLORA_L10N_KEY("繁體中文"), VELLORA_L10N_KEY("English"),
                                               VELLORA_L10N_KEY("浅色"),     VELLORA_L10N_KEY("深色")};

// Wraps a tab page so that it scrolls only vertically. Because the area is widget-resizable and
// never scrolls sideways, the page is always as wide as the viewport, so wrapped captions break at
// the visible width.
QScrollArea *scrolling(QWidget *content) {
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area is no stop of its own: Tab goes straight to the controls inside.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    // With both backgrounds left unfilled, the tab widget's own background shows through the
    // scroll area.
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return area;
}

} // namespace

// The recorder is created with this view as parent. Whether permission is required, and whether it
// is granted, are read once here; nothing in this view reads them again later.
SettingsView::SettingsView(VelloraSettingsWindow &controller, VelloraPreferences &preferences,
                           NativeAppAppearance &appearance, VelloraCloudSettings &cloud, NativeUpdater &updater,
                           SecretStore &keyStore,
                           QNetworkAccessManager &network, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_preferences(preferences)
    , m_appearance(appearance)
    , m_cloud(cloud)
    , m_recorder(new ShortcutRecorder(this))
    , m_permissionRequired(ScreenRegionCapture::permissionSetup().required)
    , m_hasPermission(ScreenRegionCapture::permissionGranted()) {
    setObjectName(QStringLiteral("settingsView"));
    // The fixed page spacing in buildGeneralTab is chosen to fit this minimum size without
    // scrolling.
    setMinimumSize(600, 520);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->setIconSize(QSize(16, 16));
    // Tabs are added with empty titles in a fixed order (0 general, 1 AI, 2 appearance, 3
    // updates). The title bindings below and updateSymbols address the tabs by these indices, so
    // reordering them means changing all three places.
    m_tabs->addTab(scrolling(buildGeneralTab()), QString());
    m_aiSettings = new VelloraAISettingsView(preferences, keyStore, network);
    m_tabs->addTab(scrolling(m_aiSettings), QString());
    m_tabs->addTab(scrolling(buildAppearanceTab()), QString());
    m_tabs->addTab(scrolling(new VelloraUpdatesSettingsView(updater, preferences)), QString());
    // Restored before currentChanged is connected, so setting the initial tab does not echo back
    // into the controller.
    m_tabs->setCurrentIndex(m_controller.selectedTab());
    for (const auto &[index, key] : {std::pair{0, VELLORA_L10N_KEY("通用")}, std::pair{1, VELLORA_L10N_KEY("AI 润色")},
                                     std::pair{2, VELLORA_L10N_KEY("外观")}, std::pair{3, VELLORA_L10N_KEY("更新")}}) {
        // Tab titles have no widget of their own, so a custom setter is bound with the tab widget
        // as owner; it writes the translation into the tab at that index.
        m_texts.bind(m_tabs, key, [this, index](const QString &text) { m_tabs->setTabText(index, text); });
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(m_tabs);

    // The tab view and the controller's selectedTab, both ways; a tab change
    // ends a recording.
    connect(m_tabs, &QTabWidget::currentChanged, &m_controller, &VelloraSettingsWindow::setSelectedTab);
    // Any change of the selected tab stops a recording, including one requested by the controller.
    // The index is set only when it differs, so a change that came from the tab widget itself is
    // not applied again.
    connect(&m_controller, &VelloraSettingsWindow::selectedTabChanged, this, [this](int tab) {
        m_recorder->stop();
        if (m_tabs->currentIndex() != tab)
            m_tabs->setCurrentIndex(tab);
    });
    connect(m_recorder, &ShortcutRecorder::recordingChanged, &m_controller,
            &VelloraSettingsWindow::shortcutRecordingChanged);
    connect(m_recorder, &ShortcutRecorder::recordingChanged, this, &SettingsView::updateShortcut);
    connect(m_recorder, &ShortcutRecorder::messageChanged, this, &SettingsView::updateShortcut);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &SettingsView::onFocusWindowChanged);
    // The language combo box's own languageChanged handler is connected during buildGeneralTab,
    // earlier than this one, so it reselects the item before retranslate() runs.
    connect(&m_preferences, &VelloraPreferences::languageChanged, this, &SettingsView::retranslate);
    connect(&m_appearance, &NativeAppAppearance::selectionChanged, this, &SettingsView::updateAccent);

    // The accent palette is set before updateSymbols reads the WindowText colour. retranslate()
    // comes last because it fills the permission, shortcut and cloud texts built by the tabs
    // above.
    updateAccent();
    updateSymbols();
    retranslate();
}

SettingsView::~SettingsView() {
    // Ends any recording still running before the view and its children go away.
    m_recorder->stop();
}

QUrl SettingsView::permissionGuideURL() {
    return QUrl(QStringLiteral("https://vellora.quorvel.app/#faq"));
}

// Builds four sections (screen permission, entry icons, language and sync, capture shortcut) and
// connects their controls to the models. The members created here are later filled in by the
// update methods.
QWidget *SettingsView::buildGeneralTab() {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("generalTab"));

    // Screen capture permission: where the desktop asks for none (X11) the
    // section says so and offers nothing to press; where it asks, its panel
    // opens from here if the desktop has one.
    const ScreenRegionCapture::PermissionSetup setup = ScreenRegionCapture::permissionSetup();
    auto *permission = new SettingsSection;
    m_texts.bindText(permission->titleLabel(), VELLORA_L10N_KEY("屏幕录制权限"));
    m_permissionSymbol = new QLabel;
    m_permissionText = new QLabel;
    m_permissionText->setObjectName(QStringLiteral("permissionStatus"));
    m_permissionText->setWordWrap(true);
    auto *status = new QWidget;
    auto *statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(0, 2, 0, 0);
    statusLayout->setSpacing(6);
    statusLayout->addWidget(m_permissionSymbol);
    statusLayout->addWidget(m_permissionText, 1);
    auto *localOnly = new SettingsCaption;
    m_texts.bindText(localOnly, VELLORA_L10N_KEY("Vellora 只截取你框选的区域，在本机识别文字。"));
    m_guideLink = new SettingsLink;
    m_guideLink->setObjectName(QStringLiteral("permissionGuide"));
    m_guideLink->setUrl(permissionGuideURL());
    m_texts.bindText(m_guideLink, VELLORA_L10N_KEY("截图权限指南（简体中文）"));
    // When no permission is required, the status, the local-only note and the guide link form one
    // group and nothing can be pressed. Otherwise the guide link moves to the end of the advice
    // group.
    if (!m_permissionRequired) {
        permission->addGroup({status, localOnly, m_guideLink});
    } else {
        // Nothing here can tell whether the desktop will allow it: its portal
        // asks (or applies its stored answer) when the selection starts, so the
        // section offers no status to refresh, only the panel where there is one.
        permission->addGroup({status, localOnly});
        auto *advice = new SettingsCaption;
        advice->setObjectName(QStringLiteral("permissionAdvice"));
        if (setup.hasSettings()) {
            auto *openSettings = new QPushButton;
            openSettings->setObjectName(QStringLiteral("openPermissionSettings"));
            m_texts.bindText(openSettings, VELLORA_L10N_KEY("打开权限设置"));
            // The button only asks the capture class to open the desktop's permission panel. The
            // status text does not change afterwards, since m_hasPermission is not read again.
            connect(openSettings, &QPushButton::clicked, this, [] { ScreenRegionCapture::requestPermission(); });
            m_texts.bindText(advice, VELLORA_L10N_KEY("授权后若系统提示，请退出并重新打开 Vellora。"));
            permission->addGroup({SettingsSection::buttonRow({openSettings}), advice, m_guideLink});
        } else {
            m_texts.bindText(advice, VELLORA_L10N_KEY("此桌面会在截图时询问是否允许，没有可打开的权限设置。"));
            permission->addGroup({advice, m_guideLink});
        }
        // The reset section appears only when the setup provides a command. The command is shown
        // as text selectable with the mouse, in the fixed-width font, so it can be copied exactly.
        if (!setup.resetCommand.isEmpty()) {
            // The desktop keeps a denial and refuses every later capture at
            // once: this is the way back.
            auto *resetAdvice = new SettingsCaption;
            resetAdvice->setObjectName(QStringLiteral("permissionResetAdvice"));
            resetAdvice->setWordWrap(true);
            m_texts.bindText(resetAdvice,
                             VELLORA_L10N_KEY("桌面会记住对截图授权的拒绝，之后的截图都会立即被拒绝。运行以下命令，下次截图时桌面会重新询问："));
            auto *resetCommand = new QLabel(setup.resetCommand);
            resetCommand->setObjectName(QStringLiteral("permissionResetCommand"));
            resetCommand->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            resetCommand->setWordWrap(true);
            resetCommand->setTextInteractionFlags(Qt::TextSelectableByMouse);
            permission->addGroup({resetAdvice, resetCommand});
        }
    }

    // Where the application shows itself.
    auto *entry = new SettingsSection;
    m_texts.bindText(entry->titleLabel(), VELLORA_L10N_KEY("入口"));
    m_hideMenuBarIcon = new SettingsSwitch;
    m_hideMenuBarIcon->setObjectName(QStringLiteral("hideMenuBarIcon"));
    auto *menuBarLabel = new QLabel;
    m_texts.bindText(menuBarLabel, VELLORA_L10N_KEY("隐藏菜单栏图标"));
    // The same key is bound to the switch as well as to the label, so the switch carries the
    // translated name as its own text.
    m_texts.bindText(m_hideMenuBarIcon, VELLORA_L10N_KEY("隐藏菜单栏图标"));
    entry->addLabeledRow(menuBarLabel, m_hideMenuBarIcon);
    m_hideDockIcon = new SettingsSwitch;
    m_hideDockIcon->setObjectName(QStringLiteral("hideDockIcon"));
    auto *dockLabel = new QLabel;
    m_texts.bindText(dockLabel, VELLORA_L10N_KEY("隐藏 Dock 图标"));
    m_texts.bindText(m_hideDockIcon, VELLORA_L10N_KEY("隐藏 Dock 图标"));
    auto *hiddenCaption = new SettingsCaption;
    m_texts.bindText(hiddenCaption,
                     VELLORA_L10N_KEY("同时隐藏后，可从“应用程序”重新打开 Vellora 进入设置；截图快捷键仍可使用。"));
    entry->addGroup({SettingsSection::labeledRow(dockLabel, m_hideDockIcon), hiddenCaption});
    // The switches draw their own text-less face; the label beside them names them.
    m_hideMenuBarIcon->setChecked(m_preferences.hideMenuBarIcon());
    m_hideDockIcon->setChecked(m_preferences.hideDockIcon());
    connect(m_hideMenuBarIcon, &SettingsSwitch::toggled, &m_preferences, [this](bool on) {
        if (m_preferences.hideMenuBarIcon() != on)
            m_preferences.setHideMenuBarIcon(on);
    });
    connect(m_hideDockIcon, &SettingsSwitch::toggled, &m_preferences, [this](bool on) {
        if (m_preferences.hideDockIcon() != on)
            m_preferences.setHideDockIcon(on);
    });
    connect(&m_preferences, &VelloraPreferences::hideMenuBarIconChanged, m_hideMenuBarIcon,
            [this] { m_hideMenuBarIcon->setChecked(m_preferences.hideMenuBarIcon()); });
    connect(&m_preferences, &VelloraPreferences::hideDockIconChanged, m_hideDockIcon,
            [this] { m_hideDockIcon->setChecked(m_preferences.hideDockIcon()); });

    // Language.
    auto *languageSection = new SettingsSection;
    m_texts.bindText(languageSection->titleLabel(), VELLORA_L10N_KEY("语言与同步"));
    m_language = new QComboBox;
    m_language->setObjectName(QStringLiteral("language"));
    // Each item gets an empty text and its stored value as item data. The texts are filled by the
    // binding below, which relies on item i matching LanguageChoices[i].
    for (const Choice &choice : LanguageChoices)
        m_language->addItem(QString(), QString::fromUtf16(choice.value));
    auto *languageLabel = new QLabel;
    languageLabel->setBuddy(m_language);
    m_texts.bindText(languageLabel, VELLORA_L10N_KEY("语言"));
    // The combo box's accessible name is the translated key. Every item is re-translated into the
    // current preference language, so each language's name appears in the chosen language.
    m_texts.bind(m_language, VELLORA_L10N_KEY("语言"), [this](const QString &text) {
        m_language->setAccessibleName(text);
        for (int index = 0; index < m_language->count(); ++index)
            m_language->setItemText(
                index, velloraLocalized(QString::fromUtf16(LanguageChoices[index].key), m_preferences.language()));
    });
    languageSection->addLabeledRow(languageLabel, m_language);
    // findData returns -1 for an unknown stored value. That case falls back to index 0, the
    // "system" choice listed first.
    auto selectLanguage = [this] {
        const int index = m_language->findData(m_preferences.language());
        // A stored language that is none of the choices behaves as "system".
        m_language->setCurrentIndex(index >= 0 ? index : 0);
    };
    selectLanguage();
    // activated is emitted only for user choices, not for setCurrentIndex, so selectLanguage can
    // move the selection without writing the preference again.
    connect(m_language, &QComboBox::activated, &m_preferences, [this](int index) {
        const QString value = m_language->itemData(index).toString();
        if (m_preferences.language() != value)
            m_preferences.setLanguage(value);
    });
    connect(&m_preferences, &VelloraPreferences::languageChanged, m_language, selectLanguage);

    // Settings synced through the cloud folder: the switch and its status line.
    m_cloudSync = new SettingsSwitch;
    m_cloudSync->setObjectName(QStringLiteral("cloudSync"));
    auto *cloudLabel = new QLabel;
    m_texts.bindText(cloudLabel, VELLORA_L10N_KEY("iCloud 同步配置"));
    m_texts.bindText(m_cloudSync, VELLORA_L10N_KEY("iCloud 同步配置"));
    // The one-line status stands under the switch's label, beside the switch.
    m_cloudStatus = new SettingsCaption;
    m_cloudStatus->setObjectName(QStringLiteral("cloudStatus"));
    auto *cloudTexts = new QWidget;
    auto *cloudTextsLayout = new QVBoxLayout(cloudTexts);
    cloudTextsLayout->setContentsMargins(0, 0, 0, 0);
    cloudTextsLayout->setSpacing(0);
    cloudTextsLayout->addWidget(cloudLabel);
    cloudTextsLayout->addWidget(m_cloudStatus);
    auto *cloudCaption = new SettingsCaption;
    m_texts.bindText(cloudCaption,
                     VELLORA_L10N_KEY(
                         "同步语言、外观、图标显示、快捷键和 AI 服务设置。API Key、授权和屏幕录制权限仍保存在各台 Mac。"));
    auto *cloudGroup = new QWidget;
    // A two-column grid: the label and status stack on the left and stretch, the switch sits on
    // the right and is centred vertically, and the caption spans both columns underneath.
    auto *cloudGroupLayout = new QGridLayout(cloudGroup);
    cloudGroupLayout->setContentsMargins(0, 0, 0, 2);
    cloudGroupLayout->setHorizontalSpacing(12);
    cloudGroupLayout->setVerticalSpacing(3);
    cloudGroupLayout->addWidget(cloudTexts, 0, 0);
    cloudGroupLayout->addWidget(m_cloudSync, 0, 1, Qt::AlignVCenter);
    cloudGroupLayout->addWidget(cloudCaption, 1, 0, 1, 2);
    cloudGroupLayout->setColumnStretch(0, 1);
    languageSection->addRow(cloudGroup);
    // Taken from the cloud settings before toggled is connected, so the initial state does not
    // trigger setEnabled.
    m_cloudSync->setChecked(m_cloud.enabled());
    // Switching on finishes later (or not at all); the switch follows the controller.
    connect(m_cloudSync, &SettingsSwitch::toggled, &m_cloud, [this](bool on) {
        if (m_cloud.enabled() != on)
            m_cloud.setEnabled(on);
    });
    connect(&m_cloud, &VelloraCloudSettings::enabledChanged, m_cloudSync,
            [this](bool enabled) { m_cloudSync->setChecked(enabled); });
    connect(&m_cloud, &VelloraCloudSettings::statusChanged, this, &SettingsView::updateCloudStatus);
    // A palette picked here is a synced setting too.
    connect(&m_appearance, &NativeAppAppearance::selectionChanged, &m_cloud, &VelloraCloudSettings::save);

    // The capture shortcut.
    auto *shortcut = new SettingsSection;
    m_texts.bindText(shortcut->titleLabel(), VELLORA_L10N_KEY("截图快捷键"));
    m_shortcutTitle = new QLabel;
    m_shortcutTitle->setObjectName(QStringLiteral("shortcutTitle"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The shortcut is shown in the fixed-width font at 1.1 times the view's point size; for
    // example, a 13 pt view font gives 14.3 pt.
    mono.setPointSizeF(font().pointSizeF() * 1.1);
    m_shortcutTitle->setFont(mono);
    m_recordShortcut = new QPushButton;
    m_recordShortcut->setObjectName(QStringLiteral("recordShortcut"));
    // A recording swallows the keys; the button must not take Space or Return meanwhile.
    m_recordShortcut->setAutoDefault(false);
    auto *shortcutRow = new QWidget;
    m_shortcutRow = shortcutRow;
    auto *shortcutLayout = new QHBoxLayout(shortcutRow);
    shortcutLayout->setContentsMargins(0, 0, 0, 0);
    shortcutLayout->addWidget(m_shortcutTitle);
    shortcutLayout->addStretch(1);
    shortcutLayout->addWidget(m_recordShortcut);
    m_recorderMessage = new SettingsCaption;
    m_recorderMessage->setObjectName(QStringLiteral("recorderMessage"));
    m_shortcutError = new SettingsCaption;
    m_shortcutError->setObjectName(QStringLiteral("shortcutError"));
    m_shortcutError->setTextColor(SettingsColors::failure());
    m_shortcutRoute = new SettingsCaption;
    m_shortcutRoute->setObjectName(QStringLiteral("shortcutRoute"));
    m_shortcutRoute->setWordWrap(true);
    // One capture command per line. It is shown instead of the shortcut row only on routes where
    // the desktop's own settings run the commands, as decided in updateShortcut.
    m_captureCommands = new QLabel(captureCommands().join(u'\n'));
    m_captureCommands->setObjectName(QStringLiteral("captureCommands"));
    m_captureCommands->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_captureCommands->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Every widget of this group is added here; updateShortcut shows or hides the message, error,
    // shortcut row and command list.
    shortcut->addGroup({shortcutRow, m_recorderMessage, m_shortcutError, m_shortcutRoute, m_captureCommands});
    // The same button starts and cancels a recording; its text follows recording() through the
    // recordingChanged connection to updateShortcut.
    connect(m_recordShortcut, &QPushButton::clicked, this, [this] { m_recorder->toggle(m_preferences); });
    connect(&m_preferences, &VelloraPreferences::shortcutChanged, this, &SettingsView::updateShortcut);
    connect(&m_preferences, &VelloraPreferences::shortcutErrorChanged, this, &SettingsView::updateShortcut);

    // Spaced to fit the fixed window in every language and state (a recorder
    // message, a cloud status) without scrolling.
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 6, 12, 6);
    layout->setSpacing(8);
    for (SettingsSection *section : {permission, entry, languageSection, shortcut})
        layout->addWidget(section);
    layout->addStretch(1);
    return content;
}

// Builds the appearance page: a large title, the colour-mode picker and the appearance picker.
QWidget *SettingsView::buildAppearanceTab() {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("appearanceTab"));
    auto *title = new QLabel;
    QFont titleFont = title->font();
    // For example, a 13 pt base font becomes an 18.85 pt bold title.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.45);
    titleFont.setWeight(QFont::Bold);
    title->setFont(titleFont);
    m_texts.bindText(title, VELLORA_L10N_KEY("外观"));

    m_colorMode = new SegmentedControl;
    m_colorMode->setObjectName(QStringLiteral("colorMode"));
    auto *modeLabel = new QLabel;
    m_texts.bindText(modeLabel, VELLORA_L10N_KEY("界面模式"));
    // Segment titles are rebuilt from ColorModeChoices in order, so segment i always stands for
    // ColorModeChoices[i], the mapping that the activated handler relies on.
    m_texts.bind(m_colorMode, VELLORA_L10N_KEY("界面模式"), [this](const QString &text) {
        m_colorMode->setAccessibleName(text);
        QStringList titles;
        for (const Choice &choice : ColorModeChoices)
            titles.append(velloraLocalized(QString::fromUtf16(choice.key), m_preferences.language()));
        m_colorMode->setSegments(titles);
    });
    // Scans every choice without stopping early. An unknown stored mode leaves index 0, the
    // "system" segment.
    auto selectMode = [this] {
        int index = 0;
        for (int i = 0; i < int(std::size(ColorModeChoices)); ++i) {
            if (m_preferences.colorMode() == QString::fromUtf16(ColorModeChoices[i].value))
                index = i;
        }
        m_colorMode->setCurrentIndex(index);
    };
    // Unlike the other write-backs, this one has no inequality check. Writing is left to the
    // user's action, because programmatic setCurrentIndex emits nothing.
    connect(m_colorMode, &SegmentedControl::activated, &m_preferences,
            [this](int index) { m_preferences.setColorMode(QString::fromUtf16(ColorModeChoices[index].value)); });
    connect(&m_preferences, &VelloraPreferences::colorModeChanged, m_colorMode, selectMode);
    auto *modeRow = new QHBoxLayout;
    modeRow->setSpacing(12);
    modeRow->addWidget(modeLabel);
    modeRow->addWidget(m_colorMode);
    modeRow->addStretch(1);

    // The picker gets the language at creation; retranslate() passes it every later language.
    m_picker = new NativeAppearancePicker(m_appearance, m_preferences.language());

    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(22);
    layout->addWidget(title);
    layout->addLayout(modeRow);
    layout->addWidget(m_picker);
    layout->addStretch(1);
    // Three segments now; their titles come with the first retranslate().
    m_colorMode->setSegments({QString(), QString(), QString()});
    selectMode();
    return content;
}

// Re-applies every bound text in the stored language, then refreshes the texts built from state,
// which no binding covers.
void SettingsView::retranslate() {
    const QString language = m_preferences.language();
    m_texts.apply(language);
    m_picker->setLanguage(language);
    // "system" maps to the system locale; any other value, such as "zh-Hant", is passed to QLocale
    // directly.
    setLocale(language == QLatin1String("system") ? QLocale::system() : QLocale(language));
    // window() returns this view itself when it has no parent window; the title is set only when
    // the view sits inside another window.
    if (QWidget *top = window(); top != this)
        top->setWindowTitle(velloraLocalized(QStringLiteral("Vellora 设置"), language));
    updatePermission();
    updateShortcut();
    updateCloudStatus();
}

// The text picks one of three keys: no permission needed, granted, or not yet granted. The symbol
// depends only on m_hasPermission.
void SettingsView::updatePermission() {
    const QString language = m_preferences.language();
    m_permissionText->setText(!m_permissionRequired ? velloraLocalized(QStringLiteral("此桌面无需屏幕录制授权"), language)
                              : m_hasPermission     ? velloraLocalized(QStringLiteral("已允许截取屏幕"), language)
                                                    : velloraLocalized(QStringLiteral("尚未允许截取屏幕"), language));
    const QIcon symbol = m_hasPermission
                             ? settingsSymbolIcon(SettingsSymbol::CheckmarkCircleFill, SettingsColors::success(), 16)
                             : settingsSymbolIcon(SettingsSymbol::ExclamationCircle, SettingsColors::warning(), 16);
    // The pixmap is rendered at the widget's device pixel ratio, so it stays sharp on high-density
    // screens while taking up 16 by 16 logical pixels.
    m_permissionSymbol->setPixmap(symbol.pixmap(QSize(16, 16), devicePixelRatioF()));
}

void SettingsView::updateShortcut() {
    const QString language = m_preferences.language();
    m_shortcutTitle->setText(m_preferences.shortcutTitle());
    m_recordShortcut->setText(m_recorder->recording() ? velloraLocalized(QStringLiteral("取消录制"), language)
                                                      : velloraLocalized(QStringLiteral("录制快捷键"), language));
    const QString message = m_recorder->message();
    // The recorder's message and the preference's error are themselves localisation keys,
    // translated here. An empty one hides its caption, which frees its space in the group.
    m_recorderMessage->setText(velloraLocalized(message, language));
    m_recorderMessage->setVisible(!message.isEmpty());
    const QString error = m_preferences.shortcutError();
    m_shortcutError->setText(velloraLocalized(error, language));
    m_shortcutError->setVisible(!error.isEmpty());
    // The route text is set for each route. m_hotKeyRoute changes only through setHotKeyRoute,
    // which calls this method again.
    switch (m_hotKeyRoute) {
    case HotKeyRoute::KeyGrab:
        m_shortcutRoute->setText(velloraLocalized(VELLORA_L10N_KEY("快捷键由 X11 直接注册。"), language));
        break;
    case HotKeyRoute::DesktopPortal:
        m_shortcutRoute->setText(velloraLocalized(
            VELLORA_L10N_KEY("快捷键通过桌面的全局快捷键门户注册，桌面可能会请你确认。"), language));
        break;
    case HotKeyRoute::DesktopSettings:
        m_shortcutRoute->setText(velloraLocalized(
            VELLORA_L10N_KEY("此桌面没有全局快捷键门户：请在系统键盘设置中添加自定义快捷键，运行以下命令（识字并复制、识字并 AI 润色）："),
            language));
        break;
    case HotKeyRoute::PortalFailed:
        m_shortcutRoute->setText(velloraLocalized(
            VELLORA_L10N_KEY("桌面的全局快捷键门户未能绑定快捷键：请在系统键盘设置中添加自定义快捷键，运行以下命令（识字并复制、识字并 AI 润色）："),
            language));
        break;
    }
    // Where the desktop's settings run the commands nothing is registered
    // here: no combination to show, none to record.
    const bool commands = desktopSettingsRunCommands(m_hotKeyRoute);
    m_shortcutRow->setVisible(!commands);
    m_captureCommands->setVisible(commands);
}

// Set from outside once the hotkey registration has found its route; refreshes the shortcut texts
// and visibility straight away.
void SettingsView::setHotKeyRoute(HotKeyRoute route) {
    m_hotKeyRoute = route;
    updateShortcut();
}

void SettingsView::updateCloudStatus() {
    // Called on every status change and after a retranslation, because the status text is produced
    // in the current language.
    m_cloudStatus->setSingleLineText(m_cloud.statusText(m_preferences.language()));
}

// Puts the appearance's accent into this view's palette, which the child controls inherit. The
// m_applyingAccent flag is raised around setPalette, so the PaletteChange event that setPalette
// sends is ignored by changeEvent.
void SettingsView::updateAccent() {
    m_applyingAccent = true;
    const QColor accent = m_appearance.accent();
    // The accent as link text: the palette colour itself is too dark to read on a dark window.
    const QColor link = SettingsColors::isDark(QApplication::palette()) ? accent.lighter(165) : accent;
    QPalette own = palette();
    // Only the Active and Inactive groups are changed; disabled controls keep the palette's own
    // highlight and link colours.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        own.setColor(group, QPalette::Highlight, accent);
        own.setColor(group, QPalette::HighlightedText, Qt::white);
        own.setColor(group, QPalette::Link, link);
        own.setColor(group, QPalette::LinkVisited, link);
    }
    setPalette(own);
    m_applyingAccent = false;
}

// Symbols are drawn in the current WindowText colour, so they are recreated whenever the palette
// changes. The indices follow the tab order set in the constructor.
void SettingsView::updateSymbols() {
    const QColor color = palette().color(QPalette::WindowText);
    m_tabs->setTabIcon(0, settingsSymbolIcon(SettingsSymbol::Gear, color));
    m_tabs->setTabIcon(1, settingsSymbolIcon(SettingsSymbol::Sparkles, color));
    m_tabs->setTabIcon(2, settingsSymbolIcon(SettingsSymbol::PaintPalette, color));
    m_tabs->setTabIcon(3, settingsSymbolIcon(SettingsSymbol::ArrowsCirclepath, color));
}

void SettingsView::changeEvent(QEvent *event) {
    // An application palette change, such as a switch between light and dark, can change the link
    // colour, the window text colour and the permission icon, so all three are rebuilt. A palette
    // change of this view alone only needs new symbols.
    if (event->type() == QEvent::ApplicationPaletteChange && !m_applyingAccent) {
        updateAccent();
        updateSymbols();
        updatePermission();
    } else if (event->type() == QEvent::PaletteChange && !m_applyingAccent) {
        updateSymbols();
    }
    // The base class still receives every event, including the ones handled above.
    QWidget::changeEvent(event);
}

void SettingsView::hideEvent(QHideEvent *event) {
    // A hidden view cannot show a recording, so it ends here.
    m_recorder->stop();
    QWidget::hideEvent(event);
}

// Connected to the application's focusWindowChanged, and runs on every change of the focus window.
void SettingsView::onFocusWindowChanged(QWindow *) {
    // Another window became active (or none is): a recording ends, as it would
    // when the user clicks into another application.
    m_recorder->stop();
}
