/*
 * Translates the updater's texts, keyed by their Simplified Chinese wording, into English or
 * Traditional Chinese, and picks which of the three languages to use. The language comes from
 * resolve() over an explicit list of codes, or from current(), which matches the main bundle's
 * localisations against the system's UI languages. translate() looks keys up in hash tables built
 * once from the constant table; Simplified Chinese returns the key itself. updaterCopy() and
 * updaterCopyFormat() chain the language choice, the translation and fill()'s "%@" substitution.
 */
#include "UpdaterLocalization.h"

#include "AppBundle.h"

#include <QHash>
#include <QLocale>

namespace UpdaterLocalization {
namespace {

// One row: the key doubles as the Simplified Chinese text, and the other two are its translations.
// fill() replaces "%@" by position, so a translation's values appear in the key's order.
struct Entry {
    const char16_t *key;
    const char16_t *english;
    const char16_t *traditionalChinese;
};

// The updater's texts: the controller and its prompts (1, 3-24), the version
// label (2), the installer's failures (25, 26, 35-40), the manifest checks (27-31),
// the build-tree version label (32), an installation that the package
// manager updates (33, 34), the network's limit (41) and the cancel button (42).
constexpr Entry Table[] = {
    {u"正在准备重启…", u"Preparing to restart…", u"正在準備重新啟動…"},
    {u"版本 %@（%@）", u"Version %@ (%@)", u"版本 %@（%@）"},
    {u"开发版不自动更新", u"Development builds do not update automatically", u"開發版不會自動更新"},
    {u"自动提示新版已开启", u"Automatic update checks are on", u"已開啟自動提示新版本"},
    {u"自动提示新版已关闭", u"Automatic update checks are off", u"已關閉自動提示新版本"},
    {u"正在检查更新…", u"Checking for updates…", u"正在檢查更新…"},
    {u"已经是最新版本", u"You're up to date", u"目前已是最新版本"},
    {u"发现新版本 %@", u"Version %@ is available", u"發現新版本 %@"},
    {u"正在下载 %@…", u"Downloading %@…", u"正在下載 %@…"},
    {u"%@ 已下载，等待重启", u"%@ downloaded; restart to install", u"%@ 已下載，等待重新啟動"},
    {u"下载更新", u"Download Update", u"下載更新"},
    {u"重启并更新", u"Restart and Update", u"重新啟動並更新"},
    {u"检查更新", u"Check for Updates", u"檢查更新"},
    {u"开发版不检查正式更新。", u"Development builds do not check for production updates.", u"開發版不檢查正式更新。"},
    {u"%@ 已经是最新版本。", u"%@ is up to date.", u"%@ 已是最新版本。"},
    {u"检查更新失败：%@", u"Update check failed: %@", u"檢查更新失敗：%@"},
    {u"%@ %@ 可更新", u"%@ %@ is available", u"%@ %@ 可更新"},
    {u"可以现在下载。下载并校验完成后，应用会询问是否重启完成更新。",
     u"You can download it now. After verification, the app will ask to restart and finish the update.",
     u"可以立即下載。完成下載與驗證後，應用程式會詢問是否重新啟動以完成更新。"},
    {u"稍后", u"Later", u"稍後"},
    {u"下载更新失败：%@", u"Update download failed: %@", u"下載更新失敗：%@"},
    {u"%@ %@ 已准备好", u"%@ %@ is ready", u"%@ %@ 已準備好"},
    {u"重启应用即可完成更新。", u"Restart the app to finish updating.", u"重新啟動應用程式即可完成更新。"},
    {u"无法启动更新：%@", u"Unable to start the update: %@", u"無法啟動更新：%@"},
    {u"好", u"OK", u"好"},
    {u"更新包已损坏，请重新下载。", u"The update archive is damaged. Download it again.", u"更新套件已損毀，請重新下載。"},
    {u"更新包未通过开发者签名或公证校验。", u"The update did not pass the Vellora team's signature check.",
     u"更新套件未通過 Vellora 團隊的簽章檢查。"},
    {u"更新清单版本不受支持。", u"This update manifest version is not supported.", u"不支援此更新清單版本。"},
    {u"更新包不属于当前应用。", u"This update does not belong to the current app.", u"更新套件不屬於目前的應用程式。"},
    {u"更新版本信息无效。", u"The update version is invalid.", u"更新版本資訊無效。"},
    {u"更新下载地址无效。", u"The update download address is invalid.", u"更新下載位址無效。"},
    {u"更新包校验值无效。", u"The update checksum is invalid.", u"更新套件檢查碼無效。"},
    {u"开发版", u"development build", u"開發版"},
    {u"由系统的软件包管理器更新", u"Updated by the system's package manager", u"由系統的套件管理工具更新"},
    {u"%@ 由系统的软件包管理器安装和更新。", u"%@ is installed and updated by the system's package manager.",
     u"%@ 由系統的套件管理工具安裝與更新。"},
    {u"更新包含有不安全的内容，已拒绝。", u"The update archive holds unsafe entries and was refused.",
     u"更新套件含有不安全的內容，已拒絕。"},
    {u"更新包解压后过大，已拒绝。", u"The update archive unpacks to too much data and was refused.",
     u"更新套件解壓縮後過大，已拒絕。"},
    {u"更新包中的应用与更新信息不符。", u"The app in the update does not match the update's description.",
     u"更新套件中的 App 與更新資訊不符。"},
    {u"更新后的程序无法在这台电脑上运行。", u"The updated program cannot run on this computer.",
     u"更新後的程式無法在這台電腦上執行。"},
    {u"无法写入应用所在的文件夹，更新无法安装。", u"The folder the app is installed in cannot be written, so the update cannot be installed.",
     u"無法寫入 App 所在的資料夾，無法安裝更新。"},
    {u"磁盘空间不足，无法保存更新。", u"There is not enough disk space to save the update.", u"磁碟空間不足，無法儲存更新。"},
    {u"服务器长时间没有响应，请稍后再试。", u"The server stopped responding. Try again later.",
     u"伺服器長時間沒有回應，請稍後再試。"},
    {u"取消下载", u"Cancel Download", u"取消下載"},
};

// Both hashes share the Table's keys; if a key appeared twice, the later row's insert would
// replace the earlier one.
struct Tables {
    QHash<QString, QString> english;
    QHash<QString, QString> traditionalChinese;
};

// Built once, on first use (a function-local static is initialised thread-safely).
const Tables &tables() {
    static const Tables built = [] {
        Tables result;
        for (const Entry &entry : Table) {
            const QString key = QString::fromUtf16(entry.key);
            result.english.insert(key, QString::fromUtf16(entry.english));
            result.traditionalChinese.insert(key, QString::fromUtf16(entry.traditionalChinese));
        }
        return result;
    }();
    return built;
}

// Lower-cases and turns underscores into hyphens, so "zh_Hant_TW" becomes "zh-hant-tw" and
// compares equal to the hyphenated form.
QString normalized(const QString &code) {
    QString result = code.toLower();
    result.replace(u'_', u'-');
    return result;
}

// An exact match or the family followed by a hyphen: "zh-hk" is in the "zh" family, while "zha" is
// not.
bool isFamily(const QString &normalizedCode, QLatin1StringView family) {
    return normalizedCode == family || normalizedCode.startsWith(family + u'-');
}

// Whether a user's language asks for a bundle localisation: the same code, a
// regional form of it (en-GB for en), or the same Chinese script (zh-CN for zh-Hans).
bool matches(const QString &userLanguage, const QString &localization) {
    const QString user = normalized(userLanguage);
    const QString offered = normalized(localization);
    // Only the user's code may be the longer one: user "en-gb" matches offered "en", but user "en"
    // does not match offered "en-gb".
    if (user == offered || user.startsWith(offered + u'-'))
        return true;
    // Different Chinese codes still match when they resolve to the same script: "zh-tw" and
    // "zh-hant" both give traditionalChinese, while "zh-cn" and "zh-hant" do not.
    return isFamily(user, QLatin1StringView("zh")) && isFamily(offered, QLatin1StringView("zh"))
           && resolve({user}) == resolve({offered});
}

} // namespace

UpdaterLanguage resolve(const QStringList &codes) {
    for (const QString &code : codes) {
        const QString value = normalized(code);
        if (isFamily(value, QLatin1StringView("en")))
            return UpdaterLanguage::english;
        if (isFamily(value, QLatin1StringView("zh"))) {
            // Markers are found anywhere in the normalised code: "zh-hant-cn" is Traditional
            // through "hant", while "zh-sg" and bare "zh" fall through to Simplified. Codes of
            // other languages are skipped, so ["fr", "zh-HK"] gives Traditional.
            for (const char *marker : {"hant", "-tw", "-hk", "-mo"}) {
                if (value.contains(QLatin1StringView(marker)))
                    return UpdaterLanguage::traditionalChinese;
            }
            return UpdaterLanguage::simplifiedChinese;
        }
    }
    return UpdaterLanguage::english;
}

UpdaterLanguage current(const std::optional<QStringList> &bundleLocalizations, const QStringList &userLanguages) {
    // Without a bundle list, English is returned before the user's languages are looked at.
    if (!bundleLocalizations || bundleLocalizations->isEmpty())
        return UpdaterLanguage::english;
    // The bundle's preferred localisation: the first of the user's languages it
    // offers, else its first (development) localisation.
    for (const QString &user : userLanguages) {
        // The user's order wins over the bundle's: user ["zh-TW", "en"] against bundle ["en",
        // "zh-Hant"] matches "zh-Hant" on the first user language and gives Traditional Chinese.
        for (const QString &offered : *bundleLocalizations) {
            if (matches(user, offered))
                return resolve({offered});
        }
    }
    // Nothing matched, e.g. user ["fr"] with bundle ["zh-Hans", "en"], so the bundle's first entry
    // decides: Simplified Chinese.
    return resolve({bundleLocalizations->constFirst()});
}

UpdaterLanguage current() {
    const std::optional<AppBundle> &bundle = AppBundle::main();
    return current(bundle ? bundle->localizations() : std::nullopt, QLocale::system().uiLanguages());
}

UpdaterLanguage language(const std::optional<QStringList> &preferredLanguages) {
    // A present but empty list goes to resolve(), which gives English; only an absent list
    // consults the bundle.
    return preferredLanguages ? resolve(*preferredLanguages) : current();
}

QString localeKey(UpdaterLanguage language) {
    switch (language) {
    case UpdaterLanguage::english:
        return QStringLiteral("en");
    case UpdaterLanguage::simplifiedChinese:
        return QStringLiteral("zh-Hans");
    case UpdaterLanguage::traditionalChinese:
        return QStringLiteral("zh-Hant");
    }
    // Reached only by a value outside the three enumerators, which falls back to English.
    return QStringLiteral("en");
}

QString translate(const QString &key, UpdaterLanguage language) {
    switch (language) {
    case UpdaterLanguage::simplifiedChinese:
        // The keys are already the Simplified Chinese texts, so no table is consulted.
        return key;
    case UpdaterLanguage::english:
        // A key missing from the table comes back unchanged, so it shows in Simplified Chinese.
        return tables().english.value(key, key);
    case UpdaterLanguage::traditionalChinese:
        return tables().traditionalChinese.value(key, key);
    }
    return key;
}

// Read from Table on each call rather than from the hashes, so the order is the table's and a
// repeated key would appear twice.
QStringList keys() {
    QStringList result;
    for (const Entry &entry : Table)
        result.append(QString::fromUtf16(entry.key));
    return result;
}

// Placeholders take values by position: fill("%@ %@ 可更新", {"A", "B"}) gives "A B 可更新". With only
// {"A"}, values.value() yields an empty string for the second, giving "A  可更新"; extra values are
// ignored, and a "%" not followed by "@" is copied as is.
QString fill(const QString &format, const QStringList &values) {
    QString result;
    result.reserve(format.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format.at(i) == u'%' && i + 1 < format.size() && format.at(i + 1) == u'@') {
            result += values.value(next++);
            // Skips the "@" so it is not copied after the value.
            ++i;
        } else {
            result += format.at(i);
        }
    }
    return result;
}

} // namespace UpdaterLocalization

QString updaterCopy(const QString &key, const std::optional<QStringList> &preferredLanguages) {
    return UpdaterLocalization::translate(key, UpdaterLocalization::language(preferredLanguages));
}

QString updaterCopyFormat(const QString &key, const std::optional<QStringList> &preferredLanguages,
                          const QStringList &values) {
    // Translation happens before filling, so the placeholders come from the chosen language's
    // text, and the values are inserted untranslated.
    return UpdaterLocalization::fill(updaterCopy(key, preferredLanguages), values);
}
