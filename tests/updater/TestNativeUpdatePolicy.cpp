/*
 * Tests the update policy layer with Qt data-driven tests. It covers decoding manifest JSON into
 * error codes, validating a decoded manifest against a fixed product configuration, reading the
 * running build from a bundle's JSON, strict decimal integer parsing, choosing localized release
 * notes, per-language changelog addresses and the version label. Each `_data` slot fills a table
 * whose rows QTest feeds, one at a time, into the slot of the same name without the suffix.
 * Manifests come from manifestJson, which starts from a valid document and changes one key, so
 * each row isolates a single rule. Bundle-based tests write a bundle.json into a temporary folder
 * and open it with AppBundle.
 */
#include "NativeUpdatePolicy.h"

#include "AppBundle.h"
#include "NativeAppVersion.h"
#include "NativeUpdateManifest.h"
#include "UpdaterLocalization.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Shared by the validation and changelog tests. The allowed-host list holds the manifest's own
// host and a second host, which the "the mirror, with a port" row relies on; the product
// identifier here is what the manifest's product must equal exactly.
NativeUpdateConfiguration configuration() {
    return NativeUpdateConfiguration("vellora", "Vellora", "quorvel.vellora", "K7Q2W9X4ZP",
                                     QUrl("https://vellora.quorvel.app/downloads/update.json"),
                                     {"vellora.quorvel.app", "mirror.example.net"}, true, {});
}

// Sixty-four lowercase hex digits, the length the checksum rule accepts; the 63- and 65-digit rows
// miss it by one.
const QByteArray digest(64, 'a');

// A valid manifest's JSON with one key replaced (or removed, with an empty value).
QByteArray manifestJson(const QByteArray &key = {}, const QByteArray &value = {}) {
    // QMap keeps its keys sorted, so the members come out in alphabetical order rather than the
    // order written here. Values are raw JSON text, which is why strings carry their own escaped
    // quotes.
    QMap<QByteArray, QByteArray> fields{{"schemaVersion", "1"},
                                        {"product", "\"vellora\""},
                                        {"version", "\"2.0\""},
                                        {"build", "7"},
                                        {"downloadURL", "\"https://vellora.quorvel.app/downloads/Vellora-2.0.zip\""},
                                        {"sha256", '"' + digest + '"'}};
    // An empty key leaves the valid manifest as is. A key with an empty value removes that key, so
    // manifestJson("build") drops build and decoding reports code 2. Any other value replaces or
    // adds the key verbatim, so it must already be valid JSON text.
    if (!key.isEmpty()) {
        if (value.isEmpty())
            fields.remove(key);
        else
            fields[key] = value;
    }
    // Each member is written as "key":value with no spaces, which lets callers search the text for
    // "\"build\":7" and replace it.
    QByteArrayList members;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        members.append('"' + it.key() + "\":" + it.value());
    return '{' + members.join(',') + '}';
}

} // namespace

// A Qt test object: every private slot is run by QTest as a test function, in declaration order.
class TestNativeUpdatePolicy final : public QObject {
    Q_OBJECT

private slots:
    // The error column expects 0 for a manifest that decodes. It expects 1 for a value of the
    // wrong type or form, and 2 for a required key that is missing or null.
    void decodingIsStrictAboutRequiredKeys_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("error"); // 0: decodes
        QTest::newRow("valid") << manifestJson() << qint64(0);
        QTest::newRow("unknown keys are ignored") << manifestJson("extra", "[1,2]") << qint64(0);
        // A whole-valued JSON number such as 7.0 counts as an integer build, while 7.5 is refused
        // below.
        QTest::newRow("build 7.0 is a whole number") << manifestJson("build", "7.0") << qint64(0);
        // Null on the optional releaseNotes key is taken as absent, unlike null on the required
        // product key, which is code 2.
        QTest::newRow("null notes are absent") << manifestJson("releaseNotes", "null") << qint64(0);
        // Text that is not JSON, and JSON whose top level is not an object, both give code 1, the
        // same code as a wrongly typed value.
        QTest::newRow("not JSON") << QByteArray("<html>") << qint64(1);
        QTest::newRow("an array") << QByteArray("[]") << qint64(1);
        QTest::newRow("build missing") << manifestJson("build") << qint64(2);
        QTest::newRow("product null") << manifestJson("product", "null") << qint64(2);
        QTest::newRow("build as text") << manifestJson("build", "\"7\"") << qint64(1);
        QTest::newRow("build with a fraction") << manifestJson("build", "7.5") << qint64(1);
        QTest::newRow("version as a number") << manifestJson("version", "2") << qint64(1);
        // An empty string and an address with a space in its host both fail while decoding, so
        // validation never sees them.
        QTest::newRow("download address no URL") << manifestJson("downloadURL", "\"\"") << qint64(1);
        QTest::newRow("download address with spaces") << manifestJson("downloadURL", "\"https://a b/c\"") << qint64(1);
        QTest::newRow("notes by locale not text") << manifestJson("releaseNotesByLocale", "{\"en\":1}") << qint64(1);
        QTest::newRow("notes not text") << manifestJson("releaseNotes", "[]") << qint64(1);
    }

    // Successful rows also check build and the download host, showing that the untouched fields
    // decode. Failing rows check the error's domain string and numeric code.
    void decodingIsStrictAboutRequiredKeys() {
        QFETCH(QByteArray, json);
        QFETCH(qint64, error);
        const Result<NativeUpdateManifest> manifest = NativeUpdateManifest::decode(json);
        if (error == 0) {
            QVERIFY(manifest.ok());
            QCOMPARE(manifest.value().build, 7);
            QCOMPARE(manifest.value().downloadURL.host(), "vellora.quorvel.app");
        } else {
            QVERIFY(!manifest.ok());
            QCOMPARE(manifest.error().domain, "NativeUpdateManifest");
            QCOMPARE(manifest.error().code, error);
        }
    }

    // The failure column holds a NativeUpdatePolicy::Failure as an int, or -1 for a manifest that
    // passes. The rules run in order: schema, product, version and build, download address,
    // checksum.
    void validationTakesTheFirstFailure_data() {
        using F = NativeUpdatePolicy::Failure;
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("failure"); // -1: valid
        QTest::newRow("valid") << manifestJson() << -1;
        QTest::newRow("schema 2 with all else valid") << manifestJson("schemaVersion", "2") << int(F::invalidSchema);
        // Both the product and the build are wrong here, yet wrongProduct is expected, which shows
        // the first failing rule decides the code. The replace works because "\"build\":7" appears
        // exactly once in the serialized text.
        QTest::newRow("schema 1, wrong product and build 0")
            << manifestJson("product", "\"other\"").replace("\"build\":7", "\"build\":0") << int(F::wrongProduct);
        // The product comparison is case-sensitive.
        QTest::newRow("product capitalised") << manifestJson("product", "\"Vellora\"") << int(F::wrongProduct);
        // Builds must be positive: 0 and -3 both fail as invalidVersion.
        QTest::newRow("build 0") << manifestJson("build", "0") << int(F::invalidVersion);
        QTest::newRow("build negative") << manifestJson("build", "-3") << int(F::invalidVersion);
        QTest::newRow("empty version") << manifestJson("version", "\"\"") << int(F::invalidVersion);
        // Any non-empty version text passes; only the build number is compared for ordering.
        QTest::newRow("any version text") << manifestJson("version", "\"spring edition\"") << -1;
        QTest::newRow("http") << manifestJson("downloadURL", "\"http://vellora.quorvel.app/a.zip\"")
                              << int(F::invalidDownloadURL);
        // The scheme must be lowercase https. By contrast, the host match ignores case (next row)
        // and ignores a port (the mirror row).
        QTest::newRow("scheme in capitals") << manifestJson("downloadURL", "\"HTTPS://vellora.quorvel.app/a.zip\"")
                                            << int(F::invalidDownloadURL);
        QTest::newRow("host in capitals") << manifestJson("downloadURL", "\"https://VELLORA.quorvel.APP/a.zip\"") << -1;
        QTest::newRow("the mirror, with a port") << manifestJson("downloadURL", "\"https://mirror.example.net:8443/a\"")
                                                 << -1;
        QTest::newRow("another host") << manifestJson("downloadURL", "\"https://evil.example/a.zip\"")
                                      << int(F::invalidDownloadURL);
        // "https:/a.zip" parses with no host and is refused.
        QTest::newRow("no host") << manifestJson("downloadURL", "\"https:/a.zip\"") << int(F::invalidDownloadURL);
        // Uppercase hex digits are accepted; only the length of exactly 64 and the hex alphabet
        // are enforced, so a trailing 'g' fails.
        QTest::newRow("digest in capitals") << manifestJson("sha256", '"' + QByteArray(64, 'A') + '"') << -1;
        QTest::newRow("63 digits") << manifestJson("sha256", '"' + QByteArray(63, 'a') + '"') << int(F::invalidChecksum);
        QTest::newRow("65 digits") << manifestJson("sha256", '"' + QByteArray(65, 'a') + '"') << int(F::invalidChecksum);
        QTest::newRow("a g") << manifestJson("sha256", '"' + QByteArray(63, 'a') + "g\"") << int(F::invalidChecksum);
    }

    void validationTakesTheFirstFailure() {
        QFETCH(QByteArray, json);
        QFETCH(int, failure);
        // Every row in this table must decode, so each one is built from JSON that passes decoding
        // and differs only in what validation checks.
        const Result<NativeUpdateManifest> manifest = NativeUpdateManifest::decode(json);
        QVERIFY(manifest.ok());
        const Result<void> valid = NativeUpdatePolicy::validate(manifest.value(), configuration());
        if (failure < 0) {
            QVERIFY(valid.ok());
            return;
        }
        QVERIFY(!valid.ok());
        QCOMPARE(valid.error().domain, NativeUpdatePolicy::FailureDomain);
        QCOMPARE(valid.error().code, failure);
        // Described in the bundle's language: English without a bundle.
        QCOMPARE(valid.error().description,
                 updaterCopy(NativeUpdatePolicy::failureKey(NativeUpdatePolicy::Failure(failure)), QStringList{"en"}));
    }

    // A bundleVersion of "-" writes {} with no CFBundleVersion key. A signed decimal string is
    // read as the build, with a leading + accepted and a negative sign kept. Empty text, trailing
    // characters, a trailing space or a value outside the range all give 0.
    void theRunningBuildAndNewerRule_data() {
        QTest::addColumn<QString>("bundleVersion"); // "-": no key
        QTest::addColumn<qint64>("running");
        QTest::newRow("41") << "41" << qint64(41);
        QTest::newRow("+41") << "+41" << qint64(41);
        QTest::newRow("-2") << "-2" << qint64(-2);
        QTest::newRow("no key") << "-" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("letters after the digits") << "41b" << qint64(0);
        QTest::newRow("a space after") << "41 " << qint64(0);
        QTest::newRow("too large") << "99999999999999999999" << qint64(0);
    }

    // After reading the running build, this checks that isNewer is strict: an equal build is not
    // newer, while build + 1 is. For the -2 row, -1 counts as newer than -2.
    void theRunningBuildAndNewerRule() {
        QFETCH(QString, bundleVersion);
        QFETCH(qint64, running);
        // The QTemporaryDir and the bundle.json in it are removed when dir goes out of scope at
        // the end of the slot.
        QTemporaryDir dir;
        QFile info(dir.filePath("bundle.json"));
        QVERIFY(info.open(QIODevice::WriteOnly));
        // The version text is spliced into a JSON string as is; none of the rows contains a quote
        // or backslash, so the document stays valid.
        info.write(bundleVersion == "-" ? QByteArray("{}")
                                        : QByteArray("{\"CFBundleVersion\":\"" + bundleVersion.toUtf8() + "\"}"));
        info.close();
        QCOMPARE(NativeUpdatePolicy::runningBuild(AppBundle::open(dir.path())), running);

        NativeUpdateManifest manifest;
        manifest.build = running;
        QVERIFY(!NativeUpdatePolicy::isNewer(manifest, running));
        manifest.build = running + 1;
        QVERIFY(NativeUpdatePolicy::isNewer(manifest, running));
    }

    // bits sets the signed range. With 32 bits the range is -2147483648 to 2147483647, and one
    // past either end gives nullopt; 64 bits works the same at qint64's limits. Only ASCII decimal
    // digits after at most one sign are accepted.
    void integersAreDecimalAndBounded_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bits");
        QTest::addColumn<std::optional<qint64>>("value");
        QTest::newRow("0") << "0" << 32 << std::optional<qint64>(0);
        QTest::newRow("+7") << "+7" << 32 << std::optional<qint64>(7);
        QTest::newRow("-5") << "-5" << 32 << std::optional<qint64>(-5);
        QTest::newRow("largest 32-bit") << "2147483647" << 32 << std::optional<qint64>(2147483647);
        QTest::newRow("past 32 bits") << "2147483648" << 32 << std::optional<qint64>();
        QTest::newRow("smallest 32-bit") << "-2147483648" << 32 << std::optional<qint64>(-2147483648LL);
        QTest::newRow("largest 64-bit") << "9223372036854775807" << 64
                                        << std::optional<qint64>(std::numeric_limits<qint64>::max());
        QTest::newRow("past 64 bits") << "9223372036854775808" << 64 << std::optional<qint64>();
        QTest::newRow("sign alone") << "-" << 32 << std::optional<qint64>();
        QTest::newRow("empty") << "" << 32 << std::optional<qint64>();
        QTest::newRow("hex") << "0x10" << 32 << std::optional<qint64>();
        // Digits from another script are refused, even though Unicode classes them as decimal
        // digits.
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("١٢") << 32 << std::optional<qint64>();
    }

    void integersAreDecimalAndBounded() {
        QFETCH(QString, text);
        QFETCH(int, bits);
        QFETCH(std::optional<qint64>, value);
        QCOMPARE(NativeUpdatePolicy::parseInteger(text, bits), value);
    }

    // The notes column is raw member text that starts with a comma and is spliced in before the
    // closing brace; an empty QByteArray adds nothing. The rows show the lookup order: the
    // requested language's entry if it has non-whitespace text, then "en", then plain
    // releaseNotes, else nullopt.
    void releaseNotesFollowTheLanguage_data() {
        QTest::addColumn<QByteArray>("notes");
        QTest::addColumn<QString>("language");
        QTest::addColumn<std::optional<QString>>("shown");
        const QByteArray byLocale = R"(,"releaseNotesByLocale":{"en":"English","zh-Hans":"简体","zh-Hant":" \n"})";
        QTest::newRow("its own language") << byLocale << "zh-Hans" << std::optional<QString>("简体");
        // The zh-Hant entry holds only whitespace, so it counts as blank and falls back to
        // English.
        QTest::newRow("blank: English") << byLocale << "zh-Hant" << std::optional<QString>("English");
        QTest::newRow("no entry: English") << QByteArray(R"(,"releaseNotesByLocale":{"en":"English"})") << "zh-Hans"
                                           << std::optional<QString>("English");
        // The "en" entry is blank and "fr" is not requested, so the plain notes are used.
        QTest::newRow("nothing usable: the plain notes")
            << QByteArray(R"(,"releaseNotes":"plain","releaseNotesByLocale":{"en":"  ","fr":"Français"})") << "en"
            << std::optional<QString>("plain");
        QTest::newRow("nothing at all") << QByteArray() << "en" << std::optional<QString>();
        // A usable entry is returned exactly as stored, with its surrounding whitespace kept.
        QTest::newRow("not trimmed") << QByteArray(R"(,"releaseNotesByLocale":{"en":"  x\n"})") << "en"
                                     << std::optional<QString>("  x\n");
    }

    void releaseNotesFollowTheLanguage() {
        QFETCH(QByteArray, notes);
        QFETCH(QString, language);
        QFETCH(std::optional<QString>, shown);
        QByteArray json = manifestJson();
        // json.size() - 1 is the index of the final '}', so the notes land inside the object.
        json.insert(json.size() - 1, notes);
        const Result<NativeUpdateManifest> manifest = NativeUpdateManifest::decode(json);
        QVERIFY(manifest.ok());
        QCOMPARE(manifest.value().localizedReleaseNotes(QStringList{language}), shown);
    }

    // Traditional Chinese variants (zh-Hant, zh_HK with an underscore, lowercase zh-tw) map to the
    // /zh-tw/ path, while zh-Hans and bare zh map to /zh/. Any other language, French included,
    // gets the root changelog.
    void theChangelogSitsAtTheSiteRoot_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("address");
        QTest::newRow("zh-Hant") << "zh-Hant" << "https://vellora.quorvel.app/zh-tw/changelog/";
        QTest::newRow("zh_HK") << "zh_HK" << "https://vellora.quorvel.app/zh-tw/changelog/";
        QTest::newRow("zh-tw") << "zh-tw" << "https://vellora.quorvel.app/zh-tw/changelog/";
        QTest::newRow("zh-Hans") << "zh-Hans" << "https://vellora.quorvel.app/zh/changelog/";
        QTest::newRow("zh") << "zh" << "https://vellora.quorvel.app/zh/changelog/";
        QTest::newRow("en") << "en" << "https://vellora.quorvel.app/changelog/";
        QTest::newRow("fr") << "fr" << "https://vellora.quorvel.app/changelog/";
    }

    void theChangelogSitsAtTheSiteRoot() {
        QFETCH(QString, language);
        QFETCH(QString, address);
        QCOMPARE(configuration().changelogURL(language).toString(), address);
    }

    // The label reads "Version <short> (<build>)", taking the short version and build from the
    // bundle's JSON. Chinese uses its own word and full-width parentheses. With no bundle, both
    // values show as em dashes.
    void theVersionLabel() {
        QTemporaryDir dir;
        QFile info(dir.filePath("bundle.json"));
        QVERIFY(info.open(QIODevice::WriteOnly));
        info.write(R"({"CFBundleShortVersionString":"1.4","CFBundleVersion":"12"})");
        info.close();
        QCOMPARE(NativeAppVersion::displayText(AppBundle::open(dir.path()), QStringList{"en"}), "Version 1.4 (12)");
        QCOMPARE(NativeAppVersion::displayText(AppBundle::open(dir.path()), QStringList{"zh-Hans"}), "版本 1.4（12）");
        QCOMPARE(NativeAppVersion::displayText(std::nullopt, QStringList{"en"}), "Version \u2014 (\u2014)");
        // A build tree's copy names the version of its sources as a development build.
        QCOMPARE(NativeAppVersion::displayText(std::nullopt, QStringList{"en"}, "1.0.0"),
                 "Version 1.0.0 (development build)");
        QCOMPARE(NativeAppVersion::displayText(std::nullopt, QStringList{"zh-Hant"}, "1.0.0"), "版本 1.0.0（開發版）");
        QCOMPARE(NativeAppVersion::displayText(std::nullopt, QStringList{"zh-Hans"}, "1.0.0"), "版本 1.0.0（开发版）");
        // A bundle's own values win over the sources' version.
        QCOMPARE(NativeAppVersion::displayText(AppBundle::open(dir.path()), QStringList{"en"}, "1.0.0"),
                 "Version 1.4 (12)");
    }
};

// Supplies main with a QCoreApplication, since these tests need no GUI. The .moc include is
// required because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestNativeUpdatePolicy)
#include "TestNativeUpdatePolicy.moc"
