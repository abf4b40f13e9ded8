#include "NativeUpdateArchiveVerification.h"

#include "NativeUpdateDownload.h"
#include "NativeUpdateInstaller.h"
#include "NativeUpdatePolicy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace NativeUpdateArchiveVerification {
namespace {

void write(std::FILE *stream, const QString &line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

Result<QString> verify(const NativeUpdateConfiguration &configuration, const QStringList &arguments) {
    const std::optional<qint64> build = NativeUpdatePolicy::parseInteger(arguments.at(4));
    if (!build)
        return NativeUpdateInstaller::error(NativeUpdateInstaller::Failure::invalidArchive);
    NativeUpdateManifest manifest;
    manifest.schemaVersion = 1;
    manifest.product = configuration.product;
    manifest.version = arguments.at(3);
    manifest.build = *build;
    manifest.downloadURL = configuration.manifestURL;
    manifest.downloadURLText = configuration.manifestURL.toString();
    manifest.sha256 = arguments.at(5);

    QFile archive(arguments.at(2));
    if (!archive.open(QIODevice::ReadOnly))
        return Error{QStringLiteral("QFileDevice"), archive.error(), archive.errorString()};
    // Copied into a work folder of its own a piece at a time, as a download
    // arrives: the archive never has to fit in memory.
    Result<std::unique_ptr<NativeUpdateDownload>> copy = NativeUpdateDownload::start(configuration.product);
    if (!copy)
        return copy.error();
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = archive.read(piece.data(), piece.size());
        if (read < 0)
            return Error{QStringLiteral("QFileDevice"), archive.error(), archive.errorString()};
        if (read == 0)
            break;
        if (const auto written = copy.value()->append(QByteArrayView(piece).first(read)); !written)
            return written.error();
    }
    if (const auto written = copy.value()->finish(); !written)
        return written.error();
    return NativeUpdateInstaller::prepare(copy.value()->release(), manifest, configuration);
}

} // namespace

std::optional<int> runIfRequested(const NativeUpdateConfiguration &configuration, const QStringList &arguments) {
    if (arguments.size() != 6 || arguments.at(1) != argument)
        return std::nullopt;
    const Result<QString> application = verify(configuration, arguments);
    if (!application) {
        write(stderr, QStringLiteral("UPDATE VERIFY FAILED: ") + application.error().description);
        return 1;
    }
    QDir(QFileInfo(application.value()).path()).removeRecursively();
    write(stdout, QStringLiteral("UPDATE VERIFY PASS: checksum, app identity, Developer ID signature and notarization"));
    return 0;
}

} // namespace NativeUpdateArchiveVerification
