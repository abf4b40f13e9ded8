/*
 * Turns a downloaded update into a staged, checked bundle, and then hands over to the installation
 * helper. prepare() first hashes update.zip and compares the digest with the manifest. It then
 * unpacks only the <appName>.app folder under the given limits, and runs checkApplication() on the
 * result. Any failure in these steps removes the whole work folder. launchHelper() is called later
 * with the bundle path that prepare() returned. It starts that bundle's executable in helper mode,
 * passing the bundle to replace and this process's identifier.
 */
#include "NativeUpdateInstaller.h"

#include "AppBundle.h"
#include "BundleSignature.h"
#include "ExecutableAssessment.h"
#include "NativeUpdateDownload.h"
#include "NativeUpdateHelper.h"
#include "NativeUpdatePolicy.h"
#include "UpdaterLocalization.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLoggingCategory>
#include <QProcess>

#include <unistd.h>

#include <filesystem>

namespace NativeUpdateInstaller {
namespace {

// Why a check refused, for whoever looks into a failed update: the user sees
// only the failure's own text.
Q_LOGGING_CATEGORY(lcInstaller, "vellora.updater.installer", QtWarningMsg)

Error refuse(const QString &reason, Failure failure = Failure::invalidApplication) {
    // The category's threshold is QtWarningMsg, so by default Qt drops this info message. The
    // reason appears only when logging rules enable info for this category; the caller gets only
    // the failure's generic text.
    qCInfo(lcInstaller) << "update refused:" << reason;
    return error(failure);
}

// What an unpacking failure means to the user.
Failure unpackFailure(const Error &failure) {
    // The error's code is read as a BundleArchive::Refusal. Unreadable and cannotWrite fall
    // through, as does any code outside the enum, and all of them end as invalidArchive after the
    // switch.
    switch (static_cast<BundleArchive::Refusal>(failure.code)) {
    case BundleArchive::Refusal::unsafe:
        return Failure::unsafeArchive;
    case BundleArchive::Refusal::tooLarge:
        return Failure::archiveTooLarge;
    case BundleArchive::Refusal::diskFull:
        return Failure::diskFull;
    case BundleArchive::Refusal::unreadable:
    case BundleArchive::Refusal::cannotWrite:
        break;
    }
    return Failure::invalidArchive;
}

// Cheap Info.plist checks come first, then the signature, and only then the checks that touch or
// run the executable (checkMachine and probe). Every refusal is logged with its reason, and the
// folder's path is returned only when all of them pass.
Result<QString> checkApplication(const QString &work, const NativeUpdateManifest &manifest,
                                 const NativeUpdateConfiguration &configuration) {
    const std::optional<AppBundle> bundle = AppBundle::open(QDir(work).filePath(configuration.appName + u".app"));
    if (!bundle)
        return refuse(QStringLiteral("no bundle ") + configuration.appName + u".app", Failure::wrongApplication);
    if (bundle->identifier() != configuration.bundleIdentifier)
        return refuse(QStringLiteral("another bundle identifier"), Failure::wrongApplication);
    if (bundle->string(QLatin1StringView("CFBundleShortVersionString")) != manifest.version)
        return refuse(QStringLiteral("another version"), Failure::wrongApplication);
    const std::optional<QString> build = bundle->string(QLatin1StringView("CFBundleVersion"));
    // A build string that does not parse gives no value, so it can never equal the manifest's
    // build and is refused as another build.
    if (!build || NativeUpdatePolicy::parseInteger(*build) != manifest.build)
        return refuse(QStringLiteral("another build"), Failure::wrongApplication);
    const std::optional<QString> executable = bundle->executablePath();
    if (!executable)
        return refuse(QStringLiteral("no executable"), Failure::wrongApplication);
    // The signature first: nothing downloaded runs before it is known to be the team's.
    if (const Result<void> signed_ = BundleSignature::verify(bundle->path(), configuration.bundleIdentifier,
                                                             configuration.teamIdentifier, configuration.teamPublicKeys);
        !signed_)
        return refuse(signed_.error().description);
    if (const Result<void> machine = ExecutableAssessment::checkMachine(*executable); !machine)
        return refuse(machine.error().description, Failure::cannotRun);
    const Result<QByteArray> answer = ExecutableAssessment::probe(*executable);
    if (!answer)
        return refuse(answer.error().description, Failure::cannotRun);
    // The probe's output must match the expected answer byte for byte. trimmed() is applied only
    // to the logged text.
    if (answer.value() != ExecutableAssessment::probeAnswer(configuration.bundleIdentifier, *build))
        return refuse(QStringLiteral("the probe answered ") + QString::fromUtf8(answer.value().trimmed()),
                      Failure::cannotRun);
    return bundle->path();
}

} // namespace

// Each case returns a distinct text that error() passes to updaterCopy() as a lookup key. A value
// outside the enum returns an empty string.
QString failureKey(Failure failure) {
    switch (failure) {
    case Failure::invalidArchive:
        return QStringLiteral("更新包已损坏，请重新下载。");
    case Failure::invalidApplication:
        return QStringLiteral("更新包未通过开发者签名或公证校验。");
    case Failure::unsafeArchive:
        return QStringLiteral("更新包含有不安全的内容，已拒绝。");
    case Failure::archiveTooLarge:
        return QStringLiteral("更新包解压后过大，已拒绝。");
    case Failure::wrongApplication:
        return QStringLiteral("更新包中的应用与更新信息不符。");
    case Failure::cannotRun:
        return QStringLiteral("更新后的程序无法在这台电脑上运行。");
    case Failure::installFolderNotWritable:
        return QStringLiteral("无法写入应用所在的文件夹，更新无法安装。");
    case Failure::diskFull:
        return QStringLiteral("磁盘空间不足，无法保存更新。");
    }
    return {};
}

Error error(Failure failure) {
    // The code is the enum's position, from invalidArchive = 0 up to diskFull = 7.
    return Error{FailureDomain, static_cast<qint64>(failure), updaterCopy(failureKey(failure))};
}

void removeWorkFolder(const QString &work) {
    std::error_code ignored;
    // Errors are ignored, and a folder that does not exist is simply left as it is.
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(work).toStdString()), ignored);
}

Result<QString> prepare(const QString &work, const NativeUpdateManifest &manifest,
                        const NativeUpdateConfiguration &configuration, const BundleArchive::Limits &limits) {
    // Every early return goes through this, so a refused or broken update never leaves its work
    // folder or archive behind.
    const auto failed = [&work](Error failure) -> Result<QString> {
        removeWorkFolder(work);
        return failure;
    };
    QFile archive(NativeUpdateDownload::archivePath(work));
    if (!archive.open(QIODevice::ReadOnly))
        return failed(Error{QStringLiteral("QFileDevice"), archive.error(), archive.errorString()});
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // addData() reports read failures itself, and the file's error state is checked as well, so a
    // short read is never hashed as a whole archive.
    if (!digest.addData(&archive) || archive.error() != QFileDevice::NoError)
        return failed(Error{QStringLiteral("QFileDevice"), archive.error(), archive.errorString()});
    archive.close();
    // toHex() gives lowercase digits, so the manifest's digest is lowercased before comparing. For
    // example, "AB12…" matches "ab12…".
    if (QString::fromLatin1(digest.result().toHex()) != manifest.sha256.toLower())
        return failed(error(Failure::invalidArchive));

    // This is a copy, so the caller's limits stay unchanged. Only entries inside <appName>.app are
    // accepted, and any other top-level entry fails the unpacking.
    BundleArchive::Limits bounded = limits;
    // Nothing beside the bundle: only its folder is covered by the signature.
    bounded.topLevel = QFile::encodeName(configuration.appName + u".app");
    if (const Result<void> unpacked = BundleArchive::unpack(archive.fileName(), work, bounded); !unpacked)
        return failed(refuse(unpacked.error().description, unpackFailure(unpacked.error())));
    Result<QString> application = checkApplication(work, manifest, configuration);
    if (!application)
        return failed(application.error());
    return application;
}

Result<void> launchHelper(const QString &stagedApplication, const QString &replacing) {
    const std::optional<AppBundle> staged = AppBundle::open(stagedApplication);
    const std::optional<QString> executable = staged ? staged->executablePath() : std::nullopt;
    if (!executable)
        return error(Failure::invalidApplication);
    QProcess helper;
    helper.setProgram(*executable);
    // These are exactly the four arguments runIfRequested() accepts: the helper flag, the
    // installed bundle's path, and this process's decimal identifier, which the helper waits on
    // before swapping.
    helper.setArguments({NativeUpdateHelper::argument, replacing, QString::number(::getpid())});
    helper.setWorkingDirectory(QDir::homePath());
    if (!helper.startDetached())
        return Error{QStringLiteral("QProcess"), helper.error(), helper.errorString()};
    return {};
}

} // namespace NativeUpdateInstaller
