/*
 * Shows the updater's state as a settings tab and passes the user's actions on to it. The
 * constructor builds one section from labels, a progress bar, the automatic-check switch and two
 * buttons, then wires them in both directions: the switch writes the updater's flag and follows
 * its change signal, the action button calls performPrimaryAction, and every
 * NativeUpdater::changed runs refresh(). A language change first reapplies the bound static texts
 * and then refreshes, so the texts the updater supplies are read again too.
 */
#include "VelloraUpdatesSettingsView.h"

#include "NativeAppVersion.h"
#include "NativeUpdater.h"
#include "VelloraLocalization.h"
#include "VelloraPreferences.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Resolution of the download bar: a fraction such as 0.4567 becomes lround(456.7) = 457 of 1000
// steps.
constexpr int ProgressSteps = 1000;

} // namespace

VelloraUpdatesSettingsView::VelloraUpdatesSettingsView(NativeUpdater &updater, VelloraPreferences &preferences,
                                                       QWidget *parent)
    : QWidget(parent)
    , m_updater(updater)
    , m_preferences(preferences)
    , m_version(new QLabel)
    , m_status(new SettingsCaption)
    , m_progress(new QProgressBar)
    , m_automatic(new SettingsSwitch)
    , m_action(new QPushButton)
    , m_history(new QPushButton) {
    setObjectName(QStringLiteral("updatesTab"));
    m_version->setObjectName(QStringLiteral("versionLabel"));
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setObjectName(QStringLiteral("updateStatus"));
    m_progress->setObjectName(QStringLiteral("downloadProgress"));
    m_progress->setRange(0, ProgressSteps);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    m_automatic->setObjectName(QStringLiteral("automaticallyChecksForUpdates"));
    m_action->setObjectName(QStringLiteral("updateAction"));
    m_history->setObjectName(QStringLiteral("updateHistory"));

    auto *section = new SettingsSection;
    m_texts.bindText(section->titleLabel(), VELLORA_L10N_KEY("软件更新"));
    section->addGroup({m_version, m_status, m_progress});
    auto *automaticLabel = new QLabel;
    m_texts.bindText(automaticLabel, VELLORA_L10N_KEY("自动检查更新"));
    m_texts.bind(m_automatic, VELLORA_L10N_KEY("自动检查更新"),
                 [this](const QString &text) { m_automatic->setAccessibleName(text); });
    // The returned row is kept so that the whole labelled row, not just the switch, can be hidden
    // below.
    QWidget *automaticRow = section->addLabeledRow(automaticLabel, m_automatic);
    m_texts.bindText(m_history, VELLORA_L10N_KEY("查看完整更新日志"));
    section->addRow(SettingsSection::buttonRow({m_action, m_history}));
    // The package manager updates a packaged installation: there is nothing
    // to check for, download or switch on here, only the status line saying so.
    if (m_updater.configuration().isUpdatedByPackageManager) {
        // Only the switch's row and the action button are hidden; the version, the status line and
        // the changelog button remain.
        automaticRow->setVisible(false);
        m_action->setVisible(false);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 12, 12, 12);
    layout->addWidget(section);
    layout->addStretch(1);

    // The initial state is set before the toggled connection exists, so this setChecked does not
    // reach the updater as a change.
    m_automatic->setChecked(m_updater.automaticallyChecksForUpdates());
    connect(m_automatic, &SettingsSwitch::toggled, &m_updater, &NativeUpdater::setAutomaticallyChecksForUpdates);
    connect(&m_updater, &NativeUpdater::automaticallyChecksForUpdatesChanged, m_automatic, &SettingsSwitch::setChecked);
    // The updater is the connection's context object, so the connection ends with it; false is
    // what every click passes to performPrimaryAction.
    connect(m_action, &QPushButton::clicked, &m_updater, [this] { m_updater.performPrimaryAction(false); });
    connect(m_history, &QPushButton::clicked, &m_updater, &NativeUpdater::openUpdateHistory);
    connect(&m_updater, &NativeUpdater::changed, this, &VelloraUpdatesSettingsView::refresh);
    connect(&m_preferences, &VelloraPreferences::languageChanged, this, &VelloraUpdatesSettingsView::retranslate);
    // Fills both the static texts and the updater's state once, since neither signal has fired
    // yet.
    retranslate();
}

VelloraUpdatesSettingsView::~VelloraUpdatesSettingsView() = default;

void VelloraUpdatesSettingsView::retranslate() {
    m_texts.apply(m_preferences.language());
    // Runs after apply() so the updater-provided texts are refreshed in the same pass as the bound
    // ones.
    refresh();
}

void VelloraUpdatesSettingsView::refresh() {
    // The updater's own texts are already in the interface language it was given.
    m_version->setText(NativeAppVersion::displayText(m_updater.runningBundle(), m_updater.preferredLanguages(),
                                                     m_updater.configuration().developmentVersion));
    m_status->setText(m_updater.statusText());
    const std::optional<double> progress = m_updater.downloadProgress();
    // The bar is visible only while the updater reports a fraction; with none it hides and keeps
    // its last value.
    m_progress->setVisible(progress.has_value());
    if (progress)
        m_progress->setValue(static_cast<int>(std::lround(*progress * ProgressSteps)));
    m_action->setText(m_updater.actionTitle());
    m_action->setEnabled(!m_updater.actionDisabled());
}
