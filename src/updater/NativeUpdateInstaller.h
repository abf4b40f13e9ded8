#pragma once

#include "BundleArchive.h"
#include "NativeUpdateConfiguration.h"
#include "NativeUpdateManifest.h"
#include "Result.h"

#include <QByteArray>
#include <QString>

// Turns a downloaded archive into a verified application staged in a work
// folder of its own, and later starts the installation helper from it.
namespace NativeUpdateInstaller {

inline constexpr QLatin1StringView FailureDomain{"NativeUpdateInstaller.Failure"};

// Each cause of a refusal has its own text, so that the user knows whether to
// download again, free some space, or give up on this update.
enum class Failure {
    // The digest differs, or the archive is not a whole zip archive.
    invalidArchive,
    // The bundle's signature is missing, broken or not the team's.
    invalidApplication,
    // An entry that may not be unpacked (a path out, a link out, a device, a
    // name that is not UTF-8, anything beside the bundle).
    unsafeArchive,
    // It unpacks to more entries or bytes than a bundle has.
    archiveTooLarge,
    // Another application, version or build than the manifest announced.
    wrongApplication,
    // Its executable is not for this machine or does not start here.
    cannotRun,
    // The folder the app is installed in cannot be written.
    installFolderNotWritable,
    // The disk is full.
    diskFull,
};

// The failure's key among the updater's texts.
QString failureKey(Failure failure);
// The failure as an error (code: the case's position) described in the
// bundle's language.
Error error(Failure failure);

// Checks the archive update.zip in the work folder `work` (see
// NativeUpdateDownload, which makes it) against the manifest's SHA-256
// (invalidArchive, before anything is unpacked), unpacks it there, and checks
// the bundle <appName>.app: the configuration's identifier, the manifest's
// version and build (wrongApplication), a signature by the team
// (invalidApplication), and an executable for this machine that answers the
// probe (cannotRun). An archive that cannot be read is invalidArchive, an
// unsafe entry unsafeArchive, a bomb archiveTooLarge, a full disk diskFull.
// Returns the bundle's path. File-system failures keep the system's wording. A
// failure removes the work folder. Blocks; runs off the GUI thread.
Result<QString> prepare(const QString &work, const NativeUpdateManifest &manifest,
                        const NativeUpdateConfiguration &configuration, const BundleArchive::Limits &limits = {});

// Removes a work folder with everything in it, whatever the names; any thread.
void removeWorkFolder(const QString &work);

// Starts the staged bundle's executable as the installation helper for the
// bundle at `replacing` and this process, and returns at once; the helper
// outlives this process. invalidApplication when the staged bundle has no
// executable; the system's error when it cannot start.
Result<void> launchHelper(const QString &stagedApplication, const QString &replacing);

} // namespace NativeUpdateInstaller
