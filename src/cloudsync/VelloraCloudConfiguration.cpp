// config.json: the synced settings record and its exact bytes.
#include "VelloraCloudSettings.h"

#include "KeyCodeTable.h"
#include "NativeAccentPalette.h"
#include "VelloraLocalization.h"

#include <QJsonObject>

#include <nlohmann/json.hpp>

#include <cmath>
#include <exception>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

// Every failure to decode is one error for the user: the file is not a settings
// file this version understands. The version check keeps the Cocoa code that a
// Mac reports for it.
constexpr qint64 CorruptFileCode = 259;

// Codes other than CorruptFileCode mark which check failed, under a separate domain; all of them
// share the same user-facing message key.
Error formatError(qint64 code = CorruptFileCode) {
    return Error{code == CorruptFileCode ? QStringLiteral("NSCocoaErrorDomain")
                                         : QStringLiteral("VelloraCloudSettings.Decoding"),
                 code, VELLORA_L10N_KEY("配置文件的格式不正确。")};
}

// Returns nothing for a missing key or for any non-string value, so a number where text is
// expected fails the same way as a missing field.
std::optional<QString> text(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// An integer value, also when written with a zero fraction (1.0), as the macOS decoder accepts.
std::optional<qint64> integer(const Json &value) {
    // nlohmann stores non-negative parsed integers as unsigned, so signed storage here means a
    // negative number, which fits qint64 directly.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<qint64>();
    if (value.is_number_unsigned()) {
        // Values above the qint64 maximum are rejected rather than wrapped.
        const auto number = value.get<std::uint64_t>();
        return number <= std::uint64_t(std::numeric_limits<qint64>::max()) ? std::optional<qint64>(qint64(number))
                                                                           : std::nullopt;
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The 9.0e15 bound stays under 2^53, below which doubles still hold every integer exactly.
        // So 1.0 becomes 1, while 1.5 or 1e20 is rejected.
        if (std::floor(number) == number && std::abs(number) < 9.0e15)
            return qint64(number);
    }
    return std::nullopt;
}

std::optional<quint32> unsigned32(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    const std::optional<qint64> number = integer(*found);
    // Accepts 0 through 4294967295, the quint32 range; a value such as -1 or 2.5 makes the caller
    // reject the whole shortcut.
    if (!number || *number < 0 || *number > 4294967295)
        return std::nullopt;
    return quint32(*number);
}

std::string utf8(const QString &value) {
    return value.toStdString();
}

} // namespace

// Keys are written in a fixed order, which ordered_json preserves, so the same settings always
// produce the same bytes.
Result<QByteArray> VelloraCloudSettings::Configuration::encoded() const {
    Json object = Json::object();
    object["version"] = version;
    object["aiBaseURL"] = utf8(aiBaseURL);
    object["aiModel"] = utf8(aiModel);
    object["polishPrompt"] = utf8(polishPrompt);
    object["hideMenuBarIcon"] = hideMenuBarIcon;
    // An unset hideDockIcon is written as the opposite of hideMenuBarIcon, the same default that
    // decode applies when the key is missing or null.
    object["hideDockIcon"] = hideDockIcon.value_or(!hideMenuBarIcon);
    Json key = Json::object();
    key["keyCode"] = shortcut.keyCode;
    key["modifiers"] = shortcut.modifiers;
    key["label"] = utf8(shortcut.label);
    object["shortcut"] = std::move(key);
    object["colorMode"] = utf8(colorMode);
    object["language"] = utf8(language);
    object["accentPalette"] = utf8(accentPalette);
    std::string written;
    try {
        // dump throws on strings that are not valid UTF-8, and that becomes an encoding error
        // instead of an exception leaving this function.
        written = object.dump();
    } catch (const std::exception &error) {
        return Error{QStringLiteral("VelloraCloudSettings.Encoding"), 1, QString::fromUtf8(error.what())};
    }
    // The writer escapes quotes, backslashes and control characters as the
    // macOS encoder does (\b \f \n \r \t, else \u00xx in lower case); that
    // encoder also writes "/" as "\/". Outside strings JSON has no "/".
    QByteArray bytes = QByteArray::fromStdString(written);
    // For example, a prompt holding a/b is stored as a\/b.
    bytes.replace('/', "\\/");
    return bytes;
}

Result<VelloraCloudSettings::Configuration> VelloraCloudSettings::Configuration::decode(const QByteArray &bytes) {
    // No JSON text holds a NUL byte; the parser would stop at one and take
    // what follows for nothing.
    if (bytes.contains('\0'))
        return formatError(1);
    Json document;
    try {
        // Any parse error, including text left over after the value, becomes format error 1.
        document = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const std::exception &) {
        return formatError(1);
    }
    // A JSON array or scalar parses but is not a settings record, so it fails with code 2.
    if (!document.is_object())
        return formatError(2);
    Configuration result;
    // Every field is looked up before any is checked, so one combined test below reports any
    // missing or mistyped top-level field with code 3.
    const auto version = document.find("version");
    const std::optional<qint64> versionNumber = version != document.end() ? integer(*version) : std::nullopt;
    const auto aiBaseURL = text(document, "aiBaseURL");
    const auto aiModel = text(document, "aiModel");
    const auto polishPrompt = text(document, "polishPrompt");
    const auto hideMenuBarIcon = document.find("hideMenuBarIcon");
    const auto hideDockIcon = document.find("hideDockIcon");
    const auto shortcut = document.find("shortcut");
    const auto colorMode = text(document, "colorMode");
    const auto language = text(document, "language");
    const auto accentPalette = text(document, "accentPalette");
    if (!versionNumber || !aiBaseURL || !aiModel || !polishPrompt || hideMenuBarIcon == document.end() ||
        !hideMenuBarIcon->is_boolean() || shortcut == document.end() || !shortcut->is_object() || !colorMode ||
        !language || !accentPalette)
        return formatError(3);
    // Only hideDockIcon may be absent or null; any type other than bool or null is code 4.
    if (hideDockIcon != document.end() && !hideDockIcon->is_null() && !hideDockIcon->is_boolean())
        return formatError(4);
    const auto keyCode = unsigned32(*shortcut, "keyCode");
    const auto modifiers = unsigned32(*shortcut, "modifiers");
    const auto label = text(*shortcut, "label");
    // A shortcut with no string label, or with a key code or modifiers outside the unsigned 32-bit
    // range, is code 5.
    if (!keyCode || !modifiers || !label)
        return formatError(5);
    // Only version 1 is read; value_or spares GCC a false maybe-uninitialized warning.
    if (versionNumber.value_or(0) != 1)
        return formatError();

    // The version check comes after the structural checks, so an otherwise well-formed file of
    // another version reports CorruptFileCode, while a malformed file of any version reports codes
    // 1 to 5.
    result.version = 1;
    result.aiBaseURL = *aiBaseURL;
    result.aiModel = *aiModel;
    result.polishPrompt = *polishPrompt;
    result.hideMenuBarIcon = hideMenuBarIcon->get<bool>();
    // A missing or null hideDockIcon decodes to the opposite of hideMenuBarIcon, so the field is
    // always set after a successful decode.
    result.hideDockIcon = hideDockIcon != document.end() && hideDockIcon->is_boolean() ? hideDockIcon->get<bool>()
                                                                                       : !result.hideMenuBarIcon;
    result.shortcut = CapturedShortcut{*keyCode, *modifiers, *label};
    result.colorMode = *colorMode;
    result.language = *language;
    result.accentPalette = *accentPalette;
    return result;
}

const QStringList &VelloraCloudSettings::Configuration::settingNames() {
    // merge visits settings in this order and appends names to its lists in the same order;
    // version is not a setting and is never merged.
    static const QStringList names{QStringLiteral("aiBaseURL"),       QStringLiteral("aiModel"),
                                   QStringLiteral("polishPrompt"),    QStringLiteral("hideMenuBarIcon"),
                                   QStringLiteral("hideDockIcon"),    QStringLiteral("shortcut"),
                                   QStringLiteral("colorMode"),       QStringLiteral("language"),
                                   QStringLiteral("accentPalette")};
    return names;
}

// An unknown name gives a null QJsonValue. hideDockIcon reports its default when unset, so
// comparisons in merge always see a bool.
QJsonValue VelloraCloudSettings::Configuration::setting(const QString &name) const {
    if (name == u"aiBaseURL")
        return aiBaseURL;
    if (name == u"aiModel")
        return aiModel;
    if (name == u"polishPrompt")
        return polishPrompt;
    if (name == u"hideMenuBarIcon")
        return hideMenuBarIcon;
    if (name == u"hideDockIcon")
        return hideDockIcon.value_or(!hideMenuBarIcon);
    if (name == u"shortcut")
        return shortcut.toJsonObject();
    if (name == u"colorMode")
        return colorMode;
    if (name == u"language")
        return language;
    if (name == u"accentPalette")
        return accentPalette;
    return QJsonValue();
}

// Returns false and leaves the record unchanged when the name is unknown or the value has the
// wrong JSON type; it does not test values against unusableSettings.
bool VelloraCloudSettings::Configuration::setSetting(const QString &name, const QJsonValue &value) {
    if (name == u"hideMenuBarIcon" || name == u"hideDockIcon") {
        if (!value.isBool())
            return false;
        if (name == u"hideMenuBarIcon")
            hideMenuBarIcon = value.toBool();
        else
            hideDockIcon = value.toBool();
        return true;
    }
    if (name == u"shortcut") {
        const std::optional<CapturedShortcut> key = value.isObject()
                                                        ? CapturedShortcut::fromJsonObject(value.toObject())
                                                        : std::nullopt;
        if (!key)
            return false;
        shortcut = *key;
        return true;
    }
    QString *field = name == u"aiBaseURL"       ? &aiBaseURL
                     : name == u"aiModel"       ? &aiModel
                     : name == u"polishPrompt"  ? &polishPrompt
                     : name == u"colorMode"     ? &colorMode
                     : name == u"language"      ? &language
                     : name == u"accentPalette" ? &accentPalette
                                                : nullptr;
    if (!field || !value.isString())
        return false;
    *field = value.toString();
    return true;
}

QStringList VelloraCloudSettings::Configuration::unusableSettings() const {
    QStringList unusable;
    static const QStringList modes{QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")};
    static const QStringList languages{QStringLiteral("system"), QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"),
                                       QStringLiteral("en")};
    // The shortcut is unusable if it sets modifier bits outside MacModifierBits or if its key code
    // has no evdev equivalent in KeyCodeTable.
    if ((shortcut.modifiers & ~KeyCodeTable::MacModifierBits) != 0 || !KeyCodeTable::evdevFromMac(shortcut.keyCode))
        unusable.append(QStringLiteral("shortcut"));
    if (!modes.contains(colorMode))
        unusable.append(QStringLiteral("colorMode"));
    if (!languages.contains(language))
        unusable.append(QStringLiteral("language"));
    // The accent palette must be a raw value NativeAccentPalette recognises; aiBaseURL, aiModel
    // and polishPrompt are not checked here.
    if (!NativeAccentPalette::fromRawValue(accentPalette))
        unusable.append(QStringLiteral("accentPalette"));
    return unusable;
}

// Starts from the file's record and, for each setting, either keeps the file's value or writes the
// local one over it. ignored lists unusable file values, changedOnBothSides lists settings edited
// on both sides, and fromFile lists values taken from the file that differ from the local ones.
// needsWrite says the file must be rewritten to carry a kept local change.
VelloraCloudSettings::Merge VelloraCloudSettings::merge(const Configuration &local, const UnsyncedChanges &unsynced,
                                                        const Configuration &file, qint64 fileChangedAt) {
    Merge merged;
    merged.settings = file;
    merged.settings.hideDockIcon = file.hideDockIcon.value_or(!file.hideMenuBarIcon);
    const QStringList unusable = file.unusableSettings();
    for (const QString &name : Configuration::settingNames()) {
        const QJsonValue here = local.setting(name);
        const QJsonValue there = file.setting(name);
        const auto change = unsynced.constFind(name);
        bool keepLocal = false;
        // An unusable file value is never taken, whether or not the setting was changed locally.
        if (unusable.contains(name)) {
            merged.ignored.append(name);
            keepLocal = true;
        } else if (change != unsynced.constEnd()) {
            // The file still holds what the local change replaced (or already
            // holds the local value): the other side did not touch the setting.
            if (there == change->base || there == here) {
                keepLocal = true;
            } else {
                // Both sides changed it: the more recent change wins; a tie goes to this side.
                merged.changedOnBothSides.append(name);
                // Example: locally aiModel went from a to b (base a) at time 10. A file still
                // holding a keeps b. A file holding c wins if it changed at 12, while at 10 the
                // tie keeps b.
                keepLocal = change->changedAt >= fileChangedAt;
            }
        }
        // needsWrite follows only a pending local change that the file lacks; an unusable file
        // value with no local change keeps the local value without forcing a write.
        if (keepLocal && change != unsynced.constEnd() && there != here)
            merged.needsWrite = true;
        if (keepLocal) {
            merged.settings.setSetting(name, here);
        } else if (there != here) {
            // Values taken from the file are listed only when they differ, so a setting that is
            // equal on both sides appears in no list.
            merged.fromFile.append(name);
        }
    }
    return merged;
}
