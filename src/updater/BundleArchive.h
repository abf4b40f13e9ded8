#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>

// Zip archives of application bundles, through libarchive.
namespace BundleArchive {

// What one archive may unpack to. A bundle is a few dozen files and tens of
// megabytes; these bounds leave room for growth and stop archive bombs.
struct Limits {
    qint64 maximumEntries = 2000;
    qint64 maximumBytes = qint64(512) << 20;
    // When set, the one top-level entry allowed: every entry is this folder or lies in it.
    QByteArray topLevel;
};

// Why unpack() failed: the error's code.
enum class Refusal {
    // Not a zip archive, or a damaged one (truncated, bad checksums).
    unreadable = 1,
    // An entry that may not be written: absolute, "..", a link out, a device,
    // a hard link, a name twice, a name that is not UTF-8, outside topLevel.
    unsafe = 2,
    // More entries or bytes than the limits allow.
    tooLarge = 3,
    // The file system refused a write.
    cannotWrite = 4,
    // The file system is full.
    diskFull = 5,
};

// Unpacks the zip archive at archivePath into directory, which must exist.
// Refuses (and stops at) an absolute path, a ".." component, a name that comes
// twice or is not valid UTF-8, a hard link, a symbolic link that is absolute or
// leads outside the directory, a device file, FIFO or socket, an entry outside
// limits.topLevel, and more entries or more bytes than the limits allow (an
// archive whose table of contents announces too many entries is refused
// before any is read); a refusal leaves what was already written. The error's
// code is a Refusal. Regular
// files get mode 0755 when the archive marks them executable by their owner,
// else 0644; folders 0755. Blocks; any thread.
Result<void> unpack(const QString &archivePath, const QString &directory, const Limits &limits = {});

// Writes the folder as a zip archive whose entries all lie under the folder's
// own name ("Vellora.app/…"), in byte order of their paths, with the modes
// unpack() restores. Blocks; any thread.
Result<void> pack(const QString &folder, const QString &archivePath);

} // namespace BundleArchive
