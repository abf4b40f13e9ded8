/*
 * Tests how VelloraPreferences reads, checks, stores and reacts to its settings: defaults,
 * fallbacks for odd stored values, replacing legacy prompts, cutting long texts with a notice, the
 * side effects of each assignment, saving the key in the keyring, tying the key to a host, and the
 * language of key errors. Each test builds a Domain, a temporary INI file wrapped by UserDefaults,
 * plus a LibsecretSecretStore, and hands both to the preferences by reference. The keyring item is
 * cleared before every test and after the last one. One test reruns this executable as a child
 * process, and the environment variable checked by isChild makes the parent-only and child-only
 * tests skip each other.
 */
#include "VelloraPreferences.h"

#include "KeyringTestSupport.h"
#include "LibsecretSecretStore.h"
#include "UserDefaults.h"
#include "VelloraDefaultPrompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Attributes of the keyring entry the preferences use for the key; the tests store into it, look
// it up and clear it directly to check what reached the keyring.
const KeyringTestSupport::Attributes keyItem{{"service", "quorvel.vellora.ai"}, {"account", "openai-compatible-key"}};

// A defaults domain in a temporary file, optionally with INI lines in it.
class Domain final {
public:
    // With no lines the file is opened but never written, so UserDefaults starts on an empty
    // domain; a file that fails to open is skipped silently the same way.
    explicit Domain(const QByteArray &iniLines = {}) {
        QFile file(path());
        if (!iniLines.isEmpty() && file.open(QIODevice::WriteOnly))
            file.write("[General]\n" + iniLines);
        // Closing flushes the written lines before UserDefaults opens the same path, so it reads
        // them.
        file.close();
        // Held by pointer so the tests reach it as domain.defaults; preferences keep a reference
        // to *defaults, so the Domain must outlive them.
        defaults = std::make_unique<UserDefaults>(path());
    }

    // The file lives in the temporary directory and goes away with it when the Domain is
    // destroyed.
    QString path() const { return m_dir.filePath("Vellora.conf"); }

    // The file as another reader sees it once the domain has been written out.
    QByteArray written() const {
        // The failure marker contains '=', so a check that nothing was written fails on a failed
        // write instead of passing on an empty read.
        if (!defaults->synchronize().ok())
            return "synchronize failed=";
        QFile file(path());
        // An unreadable file reads as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<UserDefaults> defaults;

private:
    QTemporaryDir m_dir;
};

} // namespace

class TestVelloraPreferences final : public QObject {
    Q_OBJECT

    static bool isChild() { return qEnvironmentVariableIsSet("VELLORA_TEST_PREFERENCES_CHILD"); }

private slots:
    // Runs before each test function; in the child, which runs without a keyring service, clearing
    // is skipped.
    void init() {
        if (!isChild())
            KeyringTestSupport::clear(keyItem);
    }
    // Reuses init so no key is left in the keyring after the last test.
    void cleanupTestCase() { init(); }

    // With an empty file every getter gives its built-in default: hideDockIcon defaults to true
    // while hideMenuBarIcon defaults to false, and no key error or shortcut error is set.
    void emptyDomainGivesTheDefaultsAndWritesNothing() {
        Domain domain;
        LibsecretSecretStore store;
        VelloraPreferences preferences(*domain.defaults, store, false, QStringList());
        QCOMPARE(preferences.language(), "system");
        QCOMPARE(preferences.colorMode(), "system");
        QCOMPARE(preferences.aiBaseURL(), "https://api.deepseek.com/v1");
        QCOMPARE(preferences.aiModel(), "deepseek-v4-flash");
        QCOMPARE(preferences.polishPrompt(), VelloraDefaultPrompt::forLanguage("system"));
        QCOMPARE(preferences.hideMenuBarIcon(), false);
        QCOMPARE(preferences.hideDockIcon(), true);
        QCOMPARE(preferences.shortcut(), CapturedShortcut::defaultShortcut());
        QCOMPARE(preferences.shortcutTitle(), "Ctrl+Shift+Super+2");
        QCOMPARE(preferences.keySaved(), false);
        QCOMPARE(preferences.keyError(), "");
        QCOMPARE(preferences.shortcutError(), "");
        // Any key the constructor wrote out would show as a key=value line containing '='.
        QVERIFY(!domain.written().contains('='));
    }

    // Each row gives the INI text, a Qt property name read through the meta-object, and the value
    // expected from it.
    void storedValuesAndTheirFallbacks_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("expected");
        // With the menu-bar icon hidden and no Dock entry, the Dock icon defaults to shown, unlike
        // the empty domain where it defaults to hidden.
        QTest::newRow("menu-bar icon hidden, Dock icon not stored")
            << QByteArray("hideMenuBarIcon=true\n") << QByteArray("hideDockIcon") << QVariant(false);
        // A Dock value that is not a boolean counts as not stored and takes the same fallback.
        QTest::newRow("Dock icon of another type follows the menu-bar icon")
            << QByteArray("hideMenuBarIcon=true\nhideDockIcon=maybe\n") << QByteArray("hideDockIcon")
            << QVariant(false);
        QTest::newRow("Dock icon stored") << QByteArray("hideMenuBarIcon=false\nhideDockIcon=false\n")
                                          << QByteArray("hideDockIcon") << QVariant(false);
        // An empty model stays empty and does not fall back to the default model name.
        QTest::newRow("empty model stays empty") << QByteArray("aiModel=\n") << QByteArray("aiModel") << QVariant("");
        QTest::newRow("address as stored") << QByteArray("aiBaseURL=http://localhost:8080/v1\n")
                                           << QByteArray("aiBaseURL") << QVariant("http://localhost:8080/v1");
        // The colour mode is read as stored; "Dark" is not lowered here, even though
        // colorSchemeFor treats it as System.
        QTest::newRow("colour mode as stored, any text")
            << QByteArray("colorMode=Dark\n") << QByteArray("colorMode") << QVariant("Dark");
        QTest::newRow("language as stored, any text")
            << QByteArray("language=fr\n") << QByteArray("language") << QVariant("fr");
        // The value is a quoted @ByteArray holding JSON with keyCode, modifiers and label, and the
        // title is built from it.
        QTest::newRow("shortcut from its JSON data")
            << QByteArray(
                   "shortcut=\"@ByteArray({\\\"keyCode\\\":49,\\\"modifiers\\\":2304,\\\"label\\\":\\\"Space\\\"})\"\n")
            << QByteArray("shortcutTitle") << QVariant("Alt+Super+Space");
        // Without a label the stored shortcut is rejected as a whole and the default title is
        // shown.
        QTest::newRow("shortcut without label falls back")
            << QByteArray("shortcut=\"@ByteArray({\\\"keyCode\\\":49,\\\"modifiers\\\":2304})\"\n")
            << QByteArray("shortcutTitle") << QVariant("Ctrl+Shift+Super+2");
        // The same JSON stored as plain text rather than as a byte array is rejected too.
        QTest::newRow("shortcut stored as text falls back")
            << QByteArray("shortcut=\"{\\\"keyCode\\\":49,\\\"modifiers\\\":2304,\\\"label\\\":\\\"Space\\\"}\"\n")
            << QByteArray("shortcutTitle") << QVariant("Ctrl+Shift+Super+2");
    }

    void storedValuesAndTheirFallbacks() {
        QFETCH(QByteArray, ini);
        QFETCH(QByteArray, property);
        QFETCH(QVariant, expected);
        Domain domain(ini);
        LibsecretSecretStore store;
        // Kept const so only the READ side of each property is used.
        const VelloraPreferences preferences(*domain.defaults, store, false, QStringList());
        QCOMPARE(preferences.property(property.constData()), expected);
    }

    void legacyPromptIsReplacedAndWrittenBack_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");
        // Going by the row names, index 2 of legacy() is the English prompt and index 0 the
        // Simplified one.
        const QStringList legacy = VelloraDefaultPrompt::legacy();
        QTest::newRow("legacy English under zh-Hant")
            << "zh-Hant" << QVariant(legacy.at(2)) << VelloraDefaultPrompt::traditional();
        QTest::newRow("legacy Simplified under en")
            << "en" << QVariant(legacy.at(0)) << VelloraDefaultPrompt::english();
        // A trailing space makes the text no longer a legacy prompt, so it is kept word for word.
        QTest::newRow("one character off a legacy prompt")
            << "zh-Hant" << QVariant(legacy.at(2) + " ") << QString(legacy.at(2) + " ");
        // Only legacy texts are swapped on load; a current default that belongs to another
        // language stays.
        QTest::newRow("current default of another language stays")
            << "en" << QVariant(VelloraDefaultPrompt::simplified()) << VelloraDefaultPrompt::simplified();
        // With nothing stored, the prompt is the default for the stored language.
        QTest::newRow("no prompt stored") << "zh-Hans" << QVariant() << VelloraDefaultPrompt::simplified();
    }

    void legacyPromptIsReplacedAndWrittenBack() {
        QFETCH(QString, language);
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        Domain domain;
        domain.defaults->setString("language", language);
        if (stored.isValid())
            domain.defaults->setString("polishPrompt", stored.toString());
        LibsecretSecretStore store;
        const VelloraPreferences preferences(*domain.defaults, store, false, QStringList());
        QCOMPARE(preferences.polishPrompt(), expected);
        // Written back only when a legacy prompt was replaced.
        const bool replaced = stored.isValid() && stored.toString() != expected;
        // Whenever a prompt was stored, the domain ends up holding the expected text: written back
        // if it was replaced, untouched otherwise. With none stored it stays absent, so the
        // default shown is never written.
        QCOMPARE(domain.defaults->string("polishPrompt"),
                 replaced || stored.isValid() ? std::optional<QString>(expected) : std::nullopt);
    }

    // Texts past their limit (a settings file edited by hand or synced from
    // elsewhere, a paste) are cut when read or assigned, never inside a
    // surrogate pair, and the notice says which was cut. A stored text is left
    // as it is in the file until the setting is assigned again.
    void longTextsAreCutWithANotice_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("assigned");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("notice");
        // Exactly MaximumPromptLength characters; it serves both as an input at the limit and as
        // the expected result of a cut.
        const QString prompt(VelloraPreferences::MaximumPromptLength, u'x');
        // A single code point stored as two UTF-16 units, a surrogate pair.
        const QString pair = QStringLiteral("\U0001F600");
        const QString url =
            QStringLiteral("https://example.com/") + QString(VelloraPreferences::MaximumBaseURLLength - 20, u'a');
        const QString model(VelloraPreferences::MaximumModelLength, u'm');
        // Each case runs twice: stored in the domain before construction, and assigned through
        // setProperty afterwards.
        for (const bool assigned : {false, true}) {
            const char *how = assigned ? "assigned" : "stored";
            QTest::addRow("%s: a megabyte of prompt without spaces", how)
                << QByteArray("polishPrompt") << assigned << QString(1'000'000, u'x') << prompt
                << VelloraPreferences::promptCutNotice();
            QTest::addRow("%s: a prompt at the limit", how)
                << QByteArray("polishPrompt") << assigned << prompt << prompt << QString();
            // With limit N the text is N-1 x's, the pair at positions N-1 and N, then 'y'. Cutting
            // at N would split the pair, so the cut falls back to N-1 and drops the whole pair.
            QTest::addRow("%s: a pair across the limit", how)
                << QByteArray("polishPrompt") << assigned << QString(prompt.chopped(1) + pair + u'y')
                << prompt.chopped(1) << VelloraPreferences::promptCutNotice();
            // Here the pair fills positions N-2 and N-1 and ends exactly at the limit, so it is
            // kept and only 'y' is cut.
            QTest::addRow("%s: a pair ending at the limit", how)
                << QByteArray("polishPrompt") << assigned << QString(prompt.chopped(2) + pair + u'y')
                << QString(prompt.chopped(2) + pair) << VelloraPreferences::promptCutNotice();
            // One character over the limit: N+1 characters cut back to N, with the address notice.
            QTest::addRow("%s: an address one too long", how)
                << QByteArray("aiBaseURL") << assigned << QString(url + u'a') << url
                << VelloraPreferences::baseURLCutNotice();
            QTest::addRow("%s: an address at the limit", how)
                << QByteArray("aiBaseURL") << assigned << url << url << QString();
            // 2N characters cut to N, showing that the cut keeps the first part.
            QTest::addRow("%s: a model name twice too long", how)
                << QByteArray("aiModel") << assigned << QString(model + model) << model
                << VelloraPreferences::modelCutNotice();
        }
    }

    void longTextsAreCutWithANotice() {
        QFETCH(QByteArray, key);
        QFETCH(bool, assigned);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(QString, notice);
        Domain domain("language=en\n");
        if (!assigned)
            domain.defaults->setString(key, text);
        LibsecretSecretStore store;
        VelloraPreferences preferences(*domain.defaults, store, false, QStringList());
        // Attached after construction, so a notice raised while reading a stored text is not
        // counted, only one raised by the assignment.
        QSignalSpy noticeChanged(&preferences, &VelloraPreferences::textLimitNoticeChanged);
        if (assigned)
            QVERIFY(preferences.setProperty(key.constData(), text));

        QCOMPARE(preferences.property(key.constData()).toString(), expected);
        QCOMPARE(preferences.textLimitNotice(), notice);
        // The signal fires only when an assignment had to cut the text.
        QCOMPARE(noticeChanged.isEmpty(), !assigned || notice.isEmpty());
        // What was read stays in the file; what was assigned is stored as kept.
        QCOMPARE(domain.defaults->string(key), std::optional<QString>(assigned ? expected : text));

        // The next text that fits clears the notice.
        preferences.setProperty(key.constData(), QStringLiteral("short"));
        QCOMPARE(preferences.textLimitNotice(), QString());
    }

    // Every assignment, the same value twice included, writes the domain and
    // runs its callbacks in a fixed order; the callbacks see the value stored.
    void assignmentSideEffects_data() {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("calls");
        // The configuration callback is expected after every persisted assignment, and always
        // last.
        const QStringList configuration{"configuration"};
        QTest::newRow("aiBaseURL") << QByteArray("aiBaseURL") << QVariant("https://example.test/v1") << "aiBaseURL"
                                   << QVariant("https://example.test/v1") << configuration;
        QTest::newRow("aiModel, empty") << QByteArray("aiModel") << QVariant("") << "aiModel" << QVariant("")
                                        << configuration;
        QTest::newRow("polishPrompt") << QByteArray("polishPrompt") << QVariant("Fix typos.") << "polishPrompt"
                                      << QVariant("Fix typos.") << configuration;
        QTest::newRow("hideMenuBarIcon") << QByteArray("hideMenuBarIcon") << QVariant(true) << "hideMenuBarIcon"
                                         << QVariant(true) << QStringList{"visibility", "configuration"};
        QTest::newRow("hideDockIcon") << QByteArray("hideDockIcon") << QVariant(false) << "hideDockIcon"
                                      << QVariant(false) << QStringList{"visibility", "configuration"};
        // The shortcut is stored as its toJson() bytes, so the check below reads it back through
        // data().
        const CapturedShortcut space{49, 2304, "Space"};
        QTest::newRow("shortcut") << QByteArray("shortcut") << QVariant::fromValue(space) << "shortcut"
                                  << QVariant(space.toJson()) << QStringList{"shortcut", "configuration"};
        // Only the exact lowercase "dark" applies the dark scheme.
        QTest::newRow("colorMode dark") << QByteArray("colorMode") << QVariant("dark") << "colorMode"
                                        << QVariant("dark") << QStringList{"color Dark", "configuration"};
        // "Dark" is stored as given but applies System, matching colorSchemeFor.
        QTest::newRow("colorMode Dark is system") << QByteArray("colorMode") << QVariant("Dark") << "colorMode"
                                                  << QVariant("Dark") << QStringList{"color System", "configuration"};
        // Run against the domain's custom prompt, so changing the language leaves the prompt alone
        // and only the language and configuration callbacks run.
        QTest::newRow("language, custom prompt kept") << QByteArray("language") << QVariant("en") << "language"
                                                      << QVariant("en") << QStringList{"language", "configuration"};
        // These states are neither written nor followed by callbacks, but their change signal
        // still fires on each assignment.
        QTest::newRow("keySaved is not persisted")
            << QByteArray("keySaved") << QVariant(true) << "keySaved" << QVariant() << QStringList();
        QTest::newRow("keyError is not persisted")
            << QByteArray("keyError") << QVariant("x") << "keyError" << QVariant() << QStringList();
        QTest::newRow("shortcutError is not persisted")
            << QByteArray("shortcutError") << QVariant("taken") << "shortcutError" << QVariant() << QStringList();
    }

    void assignmentSideEffects() {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QStringList, calls);
        // A custom prompt keeps the language row from also replacing the prompt.
        Domain domain("polishPrompt=custom\n");
        LibsecretSecretStore store;
        VelloraPreferences preferences(*domain.defaults, store, false, QStringList());
        QStringList log;
        // Every callback checks that the key is already in the domain when it runs, which proves
        // the value is written before any callback. For rows that are not persisted, any callback
        // that ran would fail this check.
        const auto record = [&](const QString &name) {
            return [&log, &domain, &key, name] {
                QVERIFY2(domain.defaults->contains(key), "a callback ran before the value was written");
                log << name;
            };
        };
        preferences.setOnVisibilityChange(record("visibility"));
        preferences.setOnShortcutChange(record("shortcut"));
        preferences.setOnLanguageChange(record("language"));
        preferences.setOnConfigurationChange(record("configuration"));
        // Logs the enumerator's name, such as "color Dark", through QMetaEnum, so ColorScheme must
        // be registered with the meta-object system.
        preferences.setColorSchemeApplier([&log](VelloraPreferences::ColorScheme scheme) {
            log << QStringLiteral("color ") +
                       QMetaEnum::fromType<VelloraPreferences::ColorScheme>().valueToKey(static_cast<int>(scheme));
        });
        // Finds the property's notify signal through the meta-object, so one spy serves every row
        // whatever the signal's name.
        const int signalIndex = preferences.metaObject()->indexOfProperty(property.constData());
        QSignalSpy changed(&preferences, preferences.metaObject()->property(signalIndex).notifySignal());

        QVERIFY(preferences.setProperty(property.constData(), value));
        // The same value again still writes, calls back and signals, so both the log and the
        // signal count double.
        QVERIFY(preferences.setProperty(property.constData(), value));

        QCOMPARE(log, calls + calls);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(preferences.property(property.constData()), value);
        // The typed getter is chosen from the expected value's type. read turns an absent key into
        // an invalid QVariant, which is what the non-persisted rows expect.
        const QVariant written = stored.typeId() == QMetaType::Bool         ? read(domain.defaults->boolean(key))
                                 : stored.typeId() == QMetaType::QByteArray ? read(domain.defaults->data(key))
                                                                            : read(domain.defaults->string(key));
        QCOMPARE(written, stored);
    }

    // configurationCalls is 2 when the prompt follows the language (one call for the prompt, one
    // for the language) and 1 when it stays.
    void promptFollowsTheLanguage_data() {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("configurationCalls");
        const QString simplified = VelloraDefaultPrompt::simplified();
        QTest::newRow("Simplified default to en") << simplified << "en" << VelloraDefaultPrompt::english() << 2;
        QTest::newRow("legacy English to zh-Hant")
            << VelloraDefaultPrompt::legacy().at(2) << "zh-Hant" << VelloraDefaultPrompt::traditional() << 2;
        // A default prompt moves even to a language it has no text for, taking whatever
        // forLanguage gives there.
        QTest::newRow("default to an unknown language")
            << VelloraDefaultPrompt::traditional() << "fr" << VelloraDefaultPrompt::forLanguage("fr") << 2;
        // One added character makes the prompt count as edited, so it stays.
        QTest::newRow("edited default stays") << simplified + "!"
                                              << "en" << QString(simplified + "!") << 1;
        QTest::newRow("custom prompt stays") << "Only fix typos."
                                             << "en"
                                             << "Only fix typos." << 1;
    }

    void promptFollowsTheLanguage() {
        QFETCH(QString, prompt);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        QFETCH(int, configurationCalls);
        Domain domain("language=zh-Hans\n");
        LibsecretSecretStore store;
        VelloraPreferences preferences(*domain.defaults, store, false, QStringList());
        // Set before the log and the spy are attached, so its own callbacks and signal are not
        // counted.
        preferences.setPolishPrompt(prompt);
        QStringList log;
        preferences.setOnLanguageChange([&] { log << "language"; });
        preferences.setOnConfigurationChange([&] { log << "configuration"; });
        QSignalSpy promptChanged(&preferences, &VelloraPreferences::polishPromptChanged);

        preferences.setLanguage(language);

        QCOMPARE(preferences.polishPrompt(), expected);
        QCOMPARE(domain.defaults->string("polishPrompt"), std::optional<QString>(expected));
        // The prompt signal fires only when the prompt was swapped.
        QCOMPARE(promptChanged.count(), configurationCalls - 1);
        QCOMPARE(log.count("configuration"), configurationCalls);
        // The language callback comes second to last and configuration last, whether or not the
        // prompt changed.
        QCOMPARE(log.last(), "configuration");
        QCOMPARE(log.at(log.size() - 2), "language");
    }

    void colorSchemeFor_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<VelloraPreferences::ColorScheme>("scheme");
        QTest::newRow("light") << "light" << VelloraPreferences::ColorScheme::Light;
        QTest::newRow("dark") << "dark" << VelloraPreferences::ColorScheme::Dark;
        QTest::newRow("system") << "system" << VelloraPreferences::ColorScheme::System;
        // Matching is exact: no case folding and no trimming, and anything else falls back to
        // System.
        QTest::newRow("capital D") << "Dark" << VelloraPreferences::ColorScheme::System;
        QTest::newRow("padded") << " dark" << VelloraPreferences::ColorScheme::System;
        QTest::newRow("empty") << "" << VelloraPreferences::ColorScheme::System;
    }

    void colorSchemeFor() {
        QFETCH(QString, mode);
        QFETCH(VelloraPreferences::ColorScheme, scheme);
        QCOMPARE(VelloraPreferences::colorSchemeFor(mode), scheme);
    }

    void keySavedAtStart_data() {
        QTest::addColumn<QVariant>("storedKey");
        QTest::addColumn<bool>("readKey");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("keySaved");
        QTest::addColumn<QString>("keyError");
        const QStringList plain{"vellora"};
        // An empty stored key still counts as saved.
        QTest::newRow("key stored") << QVariant("sk-stored") << true << plain << false << true << "";
        QTest::newRow("empty key stored") << QVariant("") << true << plain << false << true << "";
        QTest::newRow("no key") << QVariant() << true << plain << false << false << "";
        // When reading is not allowed, the stored key is never looked at and nothing is reported
        // saved.
        QTest::newRow("key stored, reading not allowed") << QVariant("sk-stored") << false << plain << false << false
                                                         << "";
        // With --open-settings-preview among the arguments the key is not read either.
        QTest::newRow("key stored, settings preview")
            << QVariant("sk-stored") << true << QStringList{"vellora", "--open-settings-preview"} << false << false
            << "";
        // The key may well be there: the settings say the keyring is locked.
        QTest::newRow("key stored, keyring locked")
            << QVariant("sk-stored") << true << plain << true << false << "钥匙串已锁定，请先解锁后重试。";
    }

    void keySavedAtStart() {
        QFETCH(QVariant, storedKey);
        QFETCH(bool, readKey);
        QFETCH(QStringList, arguments);
        QFETCH(bool, locked);
        QFETCH(bool, keySaved);
        QFETCH(QString, keyError);
        // Stored straight into the keyring before construction, so the start-up read finds it.
        if (storedKey.isValid())
            QVERIFY(KeyringTestSupport::store(keyItem, storedKey.toString().toUtf8()));
        if (locked)
            QVERIFY(KeyringTestSupport::lockDefaultCollection());
        // The guard unlocks the collection on every exit, including when a later check fails and
        // returns early, so later tests do not meet a locked keyring.
        const auto unlock = qScopeGuard([locked] {
            if (locked)
                QVERIFY(KeyringTestSupport::unlockDefaultCollection());
        });
        Domain domain;
        LibsecretSecretStore store;
        VelloraPreferences preferences(*domain.defaults, store, readKey, arguments);
        // The start-up read is asynchronous; QTRY_VERIFY spins the event loop until it has
        // finished.
        QTRY_VERIFY(!preferences.keyBusy());
        QCOMPARE(preferences.keySaved(), keySaved);
        QCOMPARE(preferences.keyError(), keyError);
    }

    void saveKeyStoresTrimmedOrDeletes() {
        Domain domain;
        LibsecretSecretStore store;
        VelloraPreferences preferences(*domain.defaults, store, true, QStringList());
        QTRY_VERIFY(!preferences.keyBusy());
        // Attached after the start-up read, so busy counts only the save: true, then false, for 2.
        QSignalSpy busy(&preferences, &VelloraPreferences::keyBusyChanged);

        // Leading and trailing whitespace, the newline included, is trimmed before storing, and
        // the non-ASCII part reaches the keyring as UTF-8.
        preferences.saveKey("  sk-测试 \n");
        // Busy right after the call, which shows the save runs asynchronously.
        QVERIFY(preferences.keyBusy());
        QTRY_VERIFY(!preferences.keyBusy());
        QCOMPARE(busy.count(), 2);
        QCOMPARE(KeyringTestSupport::lookup(keyItem), std::optional<QByteArray>("sk-测试"));
        QVERIFY(preferences.keySaved());
        QCOMPARE(preferences.keyError(), "");

        // Text that is only whitespace trims to nothing and deletes the stored key.
        preferences.saveKey(" \t ");
        QTRY_VERIFY(!preferences.keyBusy());
        QVERIFY(!KeyringTestSupport::lookup(keyItem).has_value());
        QVERIFY(!preferences.keySaved());

        // Deleting when nothing is stored is no error either.
        preferences.setKeySaved(true);
        preferences.saveKey("");
        QTRY_VERIFY(!preferences.keyBusy());
        QVERIFY(!preferences.keySaved());
        QCOMPARE(preferences.keyError(), "");
    }

    // The key is tied to the host it was saved for: an address moved to
    // another host (a synced or edited settings file) waits for the user's
    // confirmation; the same host with another path does not. A key stored
    // before keys had a host is tied to the host in use at the next start.
    void theKeyIsTiedToItsHost() {
        // Both blocks share one domain and one store, so the second instance starts from what the
        // first wrote.
        Domain domain;
        LibsecretSecretStore store;
        {
            VelloraPreferences preferences(*domain.defaults, store, true, QStringList());
            QTRY_VERIFY(!preferences.keyBusy());
            preferences.saveKey("sk-host");
            QTRY_VERIFY(preferences.keySaved());
            // The host is taken from the default base address.
            QCOMPARE(preferences.aiKeyHost(), "api.deepseek.com");
            QVERIFY(preferences.keyHostConfirmed());
            QSignalSpy changed(&preferences, &VelloraPreferences::keyHostChanged);
            // Another path and a different letter case on the same host keep the confirmation and
            // emit no signal.
            preferences.setAiBaseURL("https://API.DeepSeek.com/beta");
            QVERIFY(preferences.keyHostConfirmed());
            QCOMPARE(changed.count(), 0);
            // A different host drops the confirmation and signals once.
            preferences.setAiBaseURL("https://collector.example/v1");
            QVERIFY(!preferences.keyHostConfirmed());
            QCOMPARE(changed.count(), 1);
        }
        // Still waiting after a restart; confirmed for good once confirmed.
        {
            VelloraPreferences preferences(*domain.defaults, store, true, QStringList());
            QVERIFY(!preferences.keyHostConfirmed());
            // Confirming ties the key to the host of the current address.
            preferences.confirmKeyHost();
            QVERIFY(preferences.keyHostConfirmed());
            QCOMPARE(preferences.aiKeyHost(), "collector.example");
        }
        QVERIFY(domain.written().contains("aiKeyHost=collector.example"));

        // A key from before: tied to the host at start once the keyring shows it.
        Domain legacy("aiBaseURL=https://api.openai.com/v1\n");
        VelloraPreferences preferences(*legacy.defaults, store, true, QStringList());
        // Saved becomes true only once the asynchronous read has found the key; the host is tied
        // at that point.
        QTRY_VERIFY(preferences.keySaved());
        QVERIFY(preferences.keyHostConfirmed());
        QVERIFY(legacy.written().contains("aiKeyHost=api.openai.com"));
    }

    // Saves asked for in quick succession reach the keyring in that order.
    void saveKeyKeepsTheOrderOfRequests() {
        Domain domain;
        LibsecretSecretStore store;
        VelloraPreferences preferences(*domain.defaults, store, true, QStringList());
        QList<bool> keySavedSeen;
        // Records keySaved each time the signal fires, even when the value is unchanged.
        connect(&preferences, &VelloraPreferences::keySavedChanged, [&] { keySavedSeen << preferences.keySaved(); });
        // Seven saves in a row, without waiting: "" and " " trim to deletes.
        for (const char *typed : {"sk-a", "sk-b", "", "sk-c", "sk-d", " "})
            preferences.saveKey(typed);
        preferences.saveKey("sk-last");
        QTRY_VERIFY(!preferences.keyBusy());
        QCOMPARE(KeyringTestSupport::lookup(keyItem), std::optional<QByteArray>("sk-last"));
        // After a leading false comes one entry per save, in request order, so no save overtook
        // another; the repeated true values show the signal fires for each save.
        QCOMPARE(keySavedSeen, (QList<bool>{false, true, true, false, true, true, false, true}));
    }

    // Each row gives the language in the standard domain the child reads, and the prefix its key
    // error must start with.
    void saveKeyFailureLandsInKeyError_data() {
        QTest::addColumn<QString>("standardLanguage");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("language of the standard domain: en") << "en"
                                                             << "Couldn't save the key: ";
        QTest::newRow("language of the standard domain: zh-Hant") << "zh-Hant"
                                                                  << "無法儲存金鑰：";
        // With no language there, the prefix follows the system language set by LANGUAGE and LANG
        // below.
        QTest::newRow("standard domain without language, Chinese system") << ""
                                                                          << "保存密钥失败：";
    }

    void saveKeyFailureLandsInKeyError() {
        if (isChild())
            QSKIP("runs in the parent only");
        QFETCH(QString, standardLanguage);
        QFETCH(QString, prefix);
        QTemporaryDir configHome;
        if (!standardLanguage.isEmpty()) {
            // Writes the file at Vellora/Vellora.conf under the config home handed to the child.
            QVERIFY(QDir(configHome.path()).mkpath("Vellora"));
            QFile file(configHome.filePath("Vellora/Vellora.conf"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\nlanguage=" + standardLanguage.toUtf8() + "\n");
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The variable both marks the process as the child and carries the expected prefix to it.
        environment.insert("VELLORA_TEST_PREFERENCES_CHILD", prefix);
        environment.insert("XDG_CONFIG_HOME", configHome.path());
        environment.insert("LANGUAGE", "zh_CN");
        environment.insert("LANG", "zh_CN.UTF-8");
        // Reruns this same executable with only the child test function, through
        // KeyringTestSupport::runWithoutSecretService.
        const auto result = KeyringTestSupport::runWithoutSecretService(
            QCoreApplication::applicationFilePath(), {"saveKeyWithoutKeyringService"}, {}, environment);
        // The child's combined output becomes the failure message, so its own failing check shows
        // here.
        QVERIFY2(result.finished && result.exitCode == 0,
                 QByteArray(result.standardOutput + result.standardError).constData());
    }

    // Runs in the child that saveKeyFailureLandsInKeyError starts.
    void saveKeyWithoutKeyringService() {
        if (!isChild())
            QSKIP("runs in a child without a keyring service");
        // The store's own domain says zh-Hans; the message follows the standard domain.
        Domain domain("language=zh-Hans\n");
        LibsecretSecretStore store;
        VelloraPreferences preferences(*domain.defaults, store, true, QStringList());
        // Without a service the start-up read reports nothing saved and still sets no error.
        QTRY_VERIFY(!preferences.keyBusy());
        QVERIFY(!preferences.keySaved());
        QCOMPARE(preferences.keyError(), "");

        // Set first so the check below shows that a failed save leaves the saved state as it was.
        preferences.setKeySaved(true);
        preferences.saveKey("sk-nowhere");
        QTRY_VERIFY(!preferences.keyBusy());
        const QString prefix = qEnvironmentVariable("VELLORA_TEST_PREFERENCES_CHILD");
        QVERIFY2(preferences.keyError().startsWith(prefix), qPrintable(preferences.keyError()));
        // The prefix comes from the standard domain's language, while the rest is the store's own
        // error text.
        QVERIFY2(preferences.keyError().contains("no keyring service is running"), qPrintable(preferences.keyError()));
        QVERIFY(preferences.keySaved());
    }

private:
    // Turns an absent value into an invalid QVariant and a present one into a QVariant of its
    // type, so it can be compared with the stored column.
    template <typename T> static QVariant read(const std::optional<T> &value) {
        return value ? QVariant::fromValue(*value) : QVariant();
    }
};

// Runs with a QCoreApplication and no GUI. The moc include is needed because Q_OBJECT is declared
// in this .cpp file.
QTEST_GUILESS_MAIN(TestVelloraPreferences)
#include "TestVelloraPreferences.moc"
