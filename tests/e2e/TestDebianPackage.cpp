// The Debian package as scripts/package lays it out, made from this build's
// executables: what it depends on, where its files go, what lintian and the
// desktop's validators say of it, and the packaged program's --version and
// --help. Installing it system-wide is scripts/check-package's part.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using TestSupport::ProcessResult;

namespace {

// The tools' output and the package's files are read as UTF-8.
QString text(const QByteArray &bytes) {
    return QString::fromUtf8(bytes);
}

// Joins standard output and standard error, so a failed check shows all that the command printed.
QString failure(const ProcessResult &result) {
    return text(result.standardOutput) + text(result.standardError);
}

} // namespace

class TestDebianPackage final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_deb;
    QString m_unpacked;

    QString field(const QString &name) const {
        // Reads one control field from the .deb; a missing field gives an empty string.
        return text(TestSupport::run("dpkg-deb", {"--field", m_deb, name}).standardOutput).trimmed();
    }

    // A private home, so the interface language is only what a test gives.
    QProcessEnvironment environment(const QString &languageVariable = "en_US.UTF-8",
                                    const QString &storedLanguage = {}) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Each combination gets its own home, for example "home-zh_TW" or "home-en_USzh-Hant", so
        // one row's stored language never reaches another's.
        const QString home = m_dir.filePath("home-" + languageVariable + storedLanguage);
        QDir().mkpath(home + "/.config/Vellora");
        if (!storedLanguage.isEmpty()) {
            QFile settings(home + "/.config/Vellora/Vellora.conf");
            if (settings.open(QIODevice::WriteOnly))
                settings.write("[General]\nlanguage=" + storedLanguage.toUtf8() + "\n");
        }
        environment.insert("HOME", home);
        environment.insert("XDG_CONFIG_HOME", home + "/.config");
        environment.remove("LC_ALL");
        environment.remove("LC_MESSAGES");
        // LC_ALL and LC_MESSAGES are removed and LANG is pinned to C.UTF-8, leaving LANGUAGE as
        // the variable that names the language.
        environment.insert("LANG", "C.UTF-8");
        environment.insert("LANGUAGE", languageVariable);
        return environment;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // The same script a release uses, from this build's executables;
        // gzip rather than xz, which takes minutes for the sanitizers' size.
        QProcessEnvironment packaging = QProcessEnvironment::systemEnvironment();
        packaging.insert("VELLORA_DEB_COMPRESSION", "gzip");
        const ProcessResult packaged = TestSupport::run(TestSupport::sourceDir() + "/scripts/package",
                                                        {"1.0", "1", "--deb", "--from-build", TestSupport::binaryDir(),
                                                         "--strip", "--output", m_dir.filePath("dist")},
                                                        {}, packaging, 240000);
        QVERIFY2(packaged.finished && packaged.exitCode == 0, qPrintable(failure(packaged)));
        // The last line the script prints is taken as the path of the .deb it made.
        m_deb = text(packaged.standardOutput).trimmed().split(u'\n').last();
        // The architecture in the expected name is read from the package's own control field, so
        // the check holds on any build machine.
        QVERIFY2(m_deb.endsWith("/vellora_1.0-1_" + field("Architecture") + ".deb"), qPrintable(m_deb));
        // Without a signing key no update bundle is made, only the package.
        QVERIFY(!QFileInfo::exists(m_dir.filePath("dist/Vellora.app")));
        m_unpacked = m_dir.filePath("unpacked");
        // Extracts the package's file tree without installing it; the file and help tests run
        // against this copy.
        const ProcessResult unpacked = TestSupport::run("dpkg-deb", {"-x", m_deb, m_unpacked});
        QVERIFY2(unpacked.exitCode == 0, qPrintable(failure(unpacked)));
    }

    void theControlFieldsNameWhatItNeeds() {
        QCOMPARE(field("Package"), "vellora");
        QCOMPARE(field("Version"), "1.0-1");
        // Debian counts Installed-Size in KiB, so this asks for more than about 1 MB.
        QVERIFY(field("Installed-Size").toInt() > 1000);
        // The libraries come from the executables themselves; the models and
        // a Chinese font are read at run time and named by hand.
        const QStringList depends = field("Depends").split(", ");
        for (const QString &needed :
             QStringList{"libqt6widgets6", "libqt6network6", "libqt6dbus6", "libtesseract5", "liblept5", "libopencc1.1",
                         "libsecret-1-0", "libsodium23", "libarchive13", "libxcb1", "tesseract-ocr-eng",
                         "tesseract-ocr-chi-sim", "tesseract-ocr-chi-tra", "fonts-noto-cjk"}) {
            const bool found = std::any_of(depends.begin(), depends.end(), [&](const QString &entry) {
                // Matches a bare name, a versioned entry such as "name (>= x)", or the first
                // choice of an alternative "name | other".
                return entry == needed || entry.startsWith(needed + " ") || entry.startsWith(needed + " |");
            });
            QVERIFY2(found, qPrintable(needed + " missing from " + depends.join(", ")));
        }
        const QString recommends = field("Recommends");
        for (const QString &service :
             QStringList{"gnome-keyring", "xdg-desktop-portal", "wl-clipboard", "qt6-translations-l10n"})
            QVERIFY2(recommends.contains(service), qPrintable(recommends));
    }

    void theFilesGoWhereTheDesktopAndManLook() {
        for (const char *file :
             {"usr/lib/vellora/vellora", "usr/lib/vellora/vellora-screencapture", "usr/lib/vellora/bundle.json",
              "usr/share/applications/vellora.desktop", "usr/share/metainfo/app.quorvel.vellora.metainfo.xml",
              "usr/share/man/man1/vellora.1.gz", "usr/share/doc/vellora/copyright",
              "usr/share/doc/vellora/changelog.Debian.gz", "usr/share/icons/hicolor/scalable/apps/vellora.svg"})
            QVERIFY2(QFileInfo(m_unpacked + "/" + file).isFile(), file);
        for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
            const QString icon =
                QStringLiteral("%1/usr/share/icons/hicolor/%2x%2/apps/vellora.png").arg(m_unpacked).arg(size);
            // A missing or unreadable PNG loads as a null image of size 0x0 and fails the
            // comparison.
            QCOMPARE(QImage(icon).size(), QSize(size, size));
        }
        const QFileInfo command(m_unpacked + "/usr/bin/vellora");
        QVERIFY(command.isSymLink());
        // symLinkTarget gives the absolute resolved path, which lands inside the unpacked tree
        // only for a relative link; an absolute /usr/lib link would fail here.
        QCOMPARE(command.symLinkTarget(), m_unpacked + "/usr/lib/vellora/vellora");
        QVERIFY(QFileInfo(command.symLinkTarget()).isExecutable());

        QFile info(m_unpacked + "/usr/lib/vellora/bundle.json");
        QVERIFY(info.open(QIODevice::ReadOnly));
        const QJsonObject bundle = QJsonDocument::fromJson(info.readAll()).object();
        QCOMPARE(bundle.value("CFBundleIdentifier").toString(), "quorvel.vellora");
        QCOMPARE(bundle.value("CFBundleShortVersionString").toString(), "1.0");
        QCOMPARE(bundle.value("CFBundleVersion").toString(), "1");
        // This is what keeps a packaged installation from updating itself.
        QCOMPARE(bundle.value("VelloraPackageManager").toString(), "apt");

        // The release and the product site are filled in; the AppStream id
        // names the same product as the bundle identifier.
        QFile metainfo(m_unpacked + "/usr/share/metainfo/app.quorvel.vellora.metainfo.xml");
        QVERIFY(metainfo.open(QIODevice::ReadOnly));
        const QString metadata = text(metainfo.readAll());
        // No '@' means no e-mail address is left in the metadata.
        QVERIFY(!metadata.contains(u'@'));
        QVERIFY(metadata.contains("<release version=\"1.0\" date=\""));
        // The screenshots it names are laid out for the site to publish.
        static const QRegularExpression screenshot("screenshots/([A-Za-z0-9._-]+\\.png)");
        int pictures = 0;
        // Each screenshot the metadata names must load from the dist folder's screenshots
        // directory; at least four are required.
        for (const QRegularExpressionMatch &match : screenshot.globalMatch(metadata)) {
            QVERIFY2(!QImage(m_dir.filePath("dist/screenshots/" + match.captured(1))).isNull(),
                     qPrintable(match.captured(1)));
            ++pictures;
        }
        QVERIFY(pictures >= 4);
    }

    void lintianFindsNoErrors() {
        const ProcessResult lint = TestSupport::run("lintian", {"--fail-on", "error", m_deb}, {},
                                                    QProcessEnvironment::systemEnvironment(), 240000);
        QVERIFY2(lint.finished && lint.exitCode == 0, qPrintable(failure(lint)));
        // The exit code alone isn't taken on trust: any output line starting with "E: " also fails
        // the test.
        QVERIFY2(!text(lint.standardOutput).contains(QRegularExpression("^E: ", QRegularExpression::MultilineOption)),
                 qPrintable(failure(lint)));
    }

    void theDesktopEntryAppStreamDataAndManualPageValidate() {
        const ProcessResult appstream =
            TestSupport::run("appstreamcli", {"validate", "--no-net", "--pedantic",
                                              m_unpacked + "/usr/share/metainfo/app.quorvel.vellora.metainfo.xml"});
        QVERIFY2(appstream.exitCode == 0, qPrintable(failure(appstream)));
        const ProcessResult desktop =
            TestSupport::run("desktop-file-validate", {m_unpacked + "/usr/share/applications/vellora.desktop"});
        // desktop-file-validate must also print nothing, so warnings fail the test too.
        QVERIFY2(desktop.exitCode == 0 && desktop.standardOutput.isEmpty(), qPrintable(failure(desktop)));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A fixed width and a UTF-8 locale keep the rendering the same on every machine; with
        // --warnings, an empty stderr means groff raised nothing.
        environment.insert("MANWIDTH", "80");
        environment.insert("LC_ALL", "C.UTF-8");
        const ProcessResult manual = TestSupport::run(
            "man", {"--warnings", "-E", "UTF-8", "-l", m_unpacked + "/usr/share/man/man1/vellora.1.gz"}, {},
            environment);
        QVERIFY2(manual.exitCode == 0 && manual.standardError.isEmpty(), qPrintable(text(manual.standardError)));
        // Every mode --help lists has its entry in the manual.
        const QString page = text(manual.standardOutput);
        // The page must also name both environment variables, the settings file and the packaged
        // version.
        for (const char *mode :
             {"--capture", "--capture-polish", "--ocr-file", "--benchmark-ocr-file", "--benchmark-ocr-warmup",
              "--set-ai-key-stdin", "--benchmark-ai", "--open-settings-ai", "--open-settings-appearance",
              "--open-settings-updates", "--verify-update-archive", "--help", "--version", "VELLORA_CLOUD_DRIVE",
              "VELLORA_EXTRA_CA_CERTS", "Vellora.conf", "Vellora 1.0"})
            QVERIFY2(page.contains(QLatin1String(mode)), mode);
    }

    void versionNamesTheBundleOrADevelopmentBuild() {
        // The packaged program finds its bundle through /usr/bin's link.
        const ProcessResult packaged =
            TestSupport::run(m_unpacked + "/usr/bin/vellora", {"--version"}, {}, environment());
        QCOMPARE(packaged.exitCode, 0);
        // The packaged version and build number are the ones the packaging script was given.
        QCOMPARE(text(packaged.standardOutput), "Vellora 1.0 (build 1)\n");
        QVERIFY(packaged.standardError.isEmpty());
        // The build tree's copy names the sources' version.
        const ProcessResult built = TestSupport::runVellora({"--version"}, {}, environment());
        QCOMPARE(built.exitCode, 0);
        // A build-tree executable has no bundle, so it reports a three-part version with
        // "(development build)".
        QVERIFY2(QRegularExpression("^Vellora \\d+\\.\\d+\\.\\d+ \\(development build\\)\\n$")
                     .match(text(built.standardOutput))
                     .hasMatch(),
                 built.standardOutput.constData());
    }

    void helpListsEveryModeInTheInterfaceLanguage_data() {
        QTest::addColumn<QString>("languageVariable");
        QTest::addColumn<QString>("storedLanguage");
        QTest::addColumn<QString>("usage");
        QTest::addColumn<QString>("ocrFile");
        QTest::newRow("English") << "en_GB"
                                 << ""
                                 << "Usage: vellora [OPTION]"
                                 << "Recognize an image file; print and copy the text";
        QTest::newRow("Simplified Chinese") << "zh_CN"
                                            << ""
                                            << "用法：vellora [选项]"
                                            << "识别图片文件，输出并复制文字";
        QTest::newRow("Traditional Chinese") << "zh_TW"
                                             << ""
                                             << "用法：vellora [選項]"
                                             << "辨識圖片檔，輸出並複製文字";
        // The language chosen in the settings wins over the environment's.
        QTest::newRow("chosen in the settings") << "en_US"
                                                << "zh-Hant"
                                                << "用法：vellora [選項]"
                                                << "辨識圖片檔，輸出並複製文字";
    }

    void helpListsEveryModeInTheInterfaceLanguage() {
        QFETCH(QString, languageVariable);
        QFETCH(QString, storedLanguage);
        QFETCH(QString, usage);
        QFETCH(QString, ocrFile);
        for (const QString &flag : QStringList{"--help", "-h"}) {
            const ProcessResult help = TestSupport::run(m_unpacked + "/usr/bin/vellora", {flag}, {},
                                                        environment(languageVariable, storedLanguage));
            QCOMPARE(help.exitCode, 0);
            QVERIFY(help.standardError.isEmpty());
            const QStringList lines = text(help.standardOutput).split(u'\n');
            QCOMPARE(lines.first(), usage);
            // Descriptions start at column 30: "  --ocr-file FILE" is 17 characters, padded with
            // spaces to 30, then the text.
            QVERIFY2(lines.contains(QString("  --ocr-file FILE").leftJustified(30) + ocrFile),
                     qPrintable(lines.join(u'\n')));
            // One line for each mode, each with its description.
            for (const char *mode :
                 {"--capture ", "--capture-polish ", "--benchmark-ocr-file FILE ", "--benchmark-ocr-warmup ",
                  "--set-ai-key-stdin ", "--benchmark-ai ", "--open-settings-ai ", "--open-settings-appearance ",
                  "--open-settings-updates ", "-h, --help ", "--version "}) {
                const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString &candidate) {
                    // The trailing space in each mode stops one mode from matching a longer one
                    // that starts with it.
                    return candidate.startsWith("  " + QLatin1String(mode));
                });
                QVERIFY2(line != lines.end(), mode);
                // Longer than 32 characters with text from column 30 on, so no mode is listed
                // without a description.
                QVERIFY2(line->size() > 32 && !line->mid(30).trimmed().isEmpty(), qPrintable(*line));
            }
        }
    }

    void anyOtherArgumentListStartsTheTrayApplication() {
        // Without a display the tray application says so and stops: that is
        // how these argument lists show they reached it.
        QProcessEnvironment environment = this->environment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        for (const QStringList &arguments :
             QList<QStringList>{{"--help", "more"}, {"--version", "--help"}, {"-help"}, {"--Version"}, {}}) {
            const ProcessResult run = TestSupport::runVellora(arguments, {}, environment);
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.standardOutput.isEmpty(), qPrintable(arguments.join(u' ')));
            // With no DISPLAY and no WAYLAND_DISPLAY, exit code 1 and this message show the list
            // reached the tray application, not the help or version output.
            QVERIFY2(run.standardError.startsWith("Vellora needs a display"), qPrintable(failure(run)));
        }
    }
};

QTEST_GUILESS_MAIN(TestDebianPackage)
#include "TestDebianPackage.moc"
