// The updater's memory while it downloads an archive: it checks the manifest
// at the URL given, accepts the update it announces, and prints the process's
// peak resident set size once the download has ended (staged or refused).
//   vellora-update-download-bench MANIFEST_URL
// The server (bench/update-download-memory starts one) names the archive and
// how large it is; its CA certificate comes through VELLORA_EXTRA_CA_CERTS.
#include "AppBundle.h"
#include "NativeUpdater.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include <sys/resource.h>

namespace {

long peakResidentKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vellora-update-download-bench MANIFEST_URL\n");
        return 2;
    }
    const QUrl manifestURL(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir dir;
    // The running build 1, installed in a folder of its own: the archive is staged beside it.
    const QString running = dir.filePath(QStringLiteral("Vellora.app"));
    QDir().mkpath(running);
    QFile info(running + QStringLiteral("/bundle.json"));
    if (!info.open(QIODevice::WriteOnly) || info.write(R"({"CFBundleVersion": "1"})") < 0)
        return 2;
    info.close();
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.conf")));
    QNetworkAccessManager network;
    NativeUpdater updater(NativeUpdateConfiguration(QStringLiteral("vellora"), QStringLiteral("Vellora"),
                                                    QStringLiteral("quorvel.vellora"), QStringLiteral("K7Q2W9X4ZP"),
                                                    manifestURL, {manifestURL.host()}, true, {QByteArray(32, '\0')}),
                          defaults, network);
    updater.setRunningBundle(AppBundle::open(running));
    updater.setPreferredLanguages(QStringList{QStringLiteral("en")});
    updater.setPromptPresenter([](const NativeUpdatePrompt &, NativeUpdater::Completion answer) { answer(true); });
    QElapsedTimer clock;
    QObject::connect(&updater, &NativeUpdater::stateChanged, &application, [&](const NativeUpdateState &state) {
        if (state.kind == NativeUpdateState::Kind::downloading)
            clock.start();
        if (state.kind != NativeUpdateState::Kind::failed && state.kind != NativeUpdateState::Kind::ready)
            return;
        std::printf("peak_rss_mib=%.0f seconds=%.1f outcome=\"%s\"\n", peakResidentKiB() / 1024.0,
                    clock.isValid() ? clock.elapsed() / 1000.0 : 0.0, qPrintable(updater.statusText()));
        std::fflush(stdout);
        QTimer::singleShot(0, &application, &QCoreApplication::quit);
    });
    updater.checkForUpdates(true, true);
    return QApplication::exec();
}
