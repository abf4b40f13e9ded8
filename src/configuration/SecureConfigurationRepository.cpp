/*
 * Reads and writes one configuration file while holding a lock on its folder, and refuses anything
 * but a regular file no larger than maximumSize. The repository remembers the bytes it last read,
 * adopted or wrote. write goes through only while the file on disk still holds exactly those
 * bytes, so another writer's change is never overwritten unseen. replace overwrites whatever is
 * there, optionally keeping a backup first. Reads and writes refuse while a sync client's conflict
 * copies stand beside the file; readKeptData reads regardless.
 */
#include "SecureConfigurationRepository.h"

#include "FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using SecureConfiguration::error;

QString directoryOf(const QString &path) {
    return QFileInfo(path).absolutePath();
}

// The lock for `path`'s folder; `unavailable` when the wait ran out.
Result<FileLock> lockFolderOf(const QString &path, FileLock::Mode mode, std::chrono::milliseconds timeout) {
    // The lock call reports an error, an empty optional when the wait ran out, or the lock itself;
    // the three cases map to that error, unavailable, or the lock moved out.
    Result<std::optional<FileLock>> lock = FileLock::lockDirectory(directoryOf(path), mode, timeout);
    if (!lock)
        return lock.error();
    if (!lock.value())
        return error(SecureConfigurationError::unavailable);
    return std::move(*lock.value());
}

Error notRegularFile(const QString &path) {
    return Error{QStringLiteral("POSIX"), EINVAL,
                 QStringLiteral("Not a regular file (a link, pipe, device or folder): ") + path};
}

// The whole file, refusing more than the limit even when it grew after its size was checked.
// Only a regular file is read: the open neither follows a link nor waits for
// a pipe's writer, and what was opened is checked before anything is read.
Result<QByteArray> readWhole(const QString &path) {
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, and O_NONBLOCK keeps the open of a pipe
    // from waiting for a writer.
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return errno == ELOOP ? notRegularFile(path) : posixError(errno, path);
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int reason = errno;
        ::close(descriptor);
        // A regular mode here means fstat itself failed, so its errno is reported; otherwise the
        // opened thing is not a regular file.
        return S_ISREG(status.st_mode) ? posixError(reason, path) : notRegularFile(path);
    }
    // A first cheap check against the size the file had when opened.
    if (status.st_size > SecureConfigurationRepository::maximumSize) {
        ::close(descriptor);
        return error(SecureConfigurationError::tooLarge);
    }
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        // A read interrupted by a signal is simply repeated.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            const int reason = errno;
            ::close(descriptor);
            return posixError(reason, path);
        }
        if (count == 0)
            break;
        data.append(buffer, count);
        // Checked after every chunk too, so a file that grows while being read stops at the limit
        // rather than filling memory.
        if (data.size() > SecureConfigurationRepository::maximumSize) {
            ::close(descriptor);
            return error(SecureConfigurationError::tooLarge);
        }
    }
    ::close(descriptor);
    return data;
}

// Whether a file is at `path`. Anything but a regular file there (a link, a
// pipe, a folder) is refused: writing would replace a link's target, or wait
// on a pipe.
Result<bool> exists(const QString &path) {
    struct stat status = {};
    // lstat does not follow links, so a link counts as not regular even when it points at a
    // regular file.
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0)
        return S_ISREG(status.st_mode) ? Result<bool>(true) : Result<bool>(notRegularFile(path));
    // Only "no such entry" means absent; any other failure, a permission error say, is reported
    // instead of guessed at.
    if (errno == ENOENT)
        return false;
    return posixError(errno, path);
}

Result<void> writeAtomically(const QString &path, const QByteArray &data) {
    QSaveFile file(path);
    // QSaveFile writes a temporary file beside the target and renames it on commit, so a failed
    // write leaves the old content in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return Error{QStringLiteral("QFileDevice"), file.error(), file.errorString() + QStringLiteral(": ") + path};
    return {};
}

Result<void> copyFile(const QString &from, const QString &to) {
    // The backup's folder is made first, since the copy does not make it.
    if (const Result<void> made = SecureConfigurationRepository::createDirectory(directoryOf(to)); !made)
        return made;
    QFile source(from);
    if (!source.copy(to))
        return Error{QStringLiteral("QFileDevice"), source.error(), source.errorString() + QStringLiteral(": ") + to};
    return {};
}

Result<void> checkNoConflicts(const QString &path) {
    if (!SecureConfigurationRepository::conflictVersions(path).isEmpty())
        return error(SecureConfigurationError::conflict);
    return {};
}

} // namespace

SecureConfigurationRepository::SecureConfigurationRepository(const QString &path, std::chrono::milliseconds lockTimeout)
    : m_path(standardizedPath(path))
    , m_lockTimeout(lockTimeout) {}

Result<void> SecureConfigurationRepository::createDirectory(const QString &directory) {
    // Folder by folder, so that a failure names the folder that refused and
    // why (a read-only cloud root, say), not the one that is then missing.
    const QString absolute = QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
    // Starting past index 0 skips the leading slash, so "/a/b" is made as "/a" and then "/a/b".
    qsizetype from = 1;
    for (;;) {
        const qsizetype slash = absolute.indexOf(u'/', from);
        const QString prefix = slash < 0 ? absolute : absolute.left(slash);
        const QByteArray native = QFile::encodeName(prefix);
        // A failing mkdir is accepted when a folder already stands there; stat follows links, so a
        // link to a folder also counts, and when stat fails too mkdir's own errno is reported.
        if (::mkdir(native.constData(), 0777) != 0) {
            const int reason = errno;
            struct stat status = {};
            if (::stat(native.constData(), &status) != 0)
                return posixError(reason, prefix);
            if (!S_ISDIR(status.st_mode))
                return posixError(ENOTDIR, prefix);
        }
        if (slash < 0)
            return {};
        from = slash + 1;
    }
}

QString SecureConfigurationRepository::standardizedPath(const QString &path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

Result<QByteArray> SecureConfigurationRepository::readData(const QString &path, std::chrono::milliseconds lockTimeout) {
    const Result<FileLock> lock = lockFolderOf(path, FileLock::Mode::Shared, lockTimeout);
    if (!lock)
        return lock.error();
    // Checked under the lock, so no writer holding it can add or remove the file between the check
    // and the read.
    if (const Result<void> clear = checkNoConflicts(path); !clear)
        return clear.error();
    return readChecked(path);
}

Result<QByteArray> SecureConfigurationRepository::readKeptData(const QString &path,
                                                               std::chrono::milliseconds lockTimeout) {
    const Result<FileLock> lock = lockFolderOf(path, FileLock::Mode::Shared, lockTimeout);
    if (!lock)
        return lock.error();
    return readChecked(path);
}

Result<QByteArray> SecureConfigurationRepository::readChecked(const QString &path) {
    // readWhole checks the size of what it opened.
    return readWhole(path);
}

Result<QByteArray> SecureConfigurationRepository::read() {
    const Result<QByteArray> data = readData(m_path, m_lockTimeout);
    if (!data)
        return data;
    // Only a successful read becomes the bytes that a later write compares against.
    return adopt(data.value());
}

Result<QByteArray> SecureConfigurationRepository::adopt(const QByteArray &data) {
    if (data.size() > maximumSize)
        return error(SecureConfigurationError::tooLarge);
    setExpected(data);
    return data;
}

bool SecureConfigurationRepository::isCurrent(const QByteArray &data) const {
    // False until something was read, adopted or written.
    return m_expected && *m_expected == data;
}

Result<void> SecureConfigurationRepository::write(const QByteArray &data) {
    if (data.size() > maximumSize)
        return error(SecureConfigurationError::tooLarge);
    // The folder is made before its lock is taken and before anything is compared.
    if (const Result<void> made = SecureConfigurationRepository::createDirectory(directoryOf(m_path)); !made)
        return made;
    {
        // The lock is held from the comparison to the rename: no writer that
        // takes it can come in between.
        const Result<FileLock> lock = lockFolderOf(m_path, FileLock::Mode::Exclusive, m_lockTimeout);
        if (!lock)
            return lock.error();
        // Writing while conflict copies wait would bury the conflict under a
        // fresh file that looks in step.
        if (const Result<void> clear = checkNoConflicts(m_path); !clear)
            return clear;
        const Result<bool> present = exists(m_path);
        if (!present)
            return present.error();
        // Left empty for an absent file.
        std::optional<QByteArray> current;
        if (present.value()) {
            const Result<QByteArray> bytes = readWhole(m_path);
            if (!bytes) {
                // A file over the limit is simply not what this repository expects.
                if (SecureConfiguration::errorCase(bytes.error()) != SecureConfigurationError::tooLarge)
                    return bytes.error();
                return error(SecureConfigurationError::externalChange);
            }
            current = bytes.value();
        }
        // An absent file matches only when nothing is expected, as for the first write of a new
        // file; a present file that this repository never read or wrote fails here.
        if (current != m_expected)
            return error(SecureConfigurationError::externalChange);
        if (const Result<void> written = writeAtomically(m_path, data); !written)
            return written;
    }
    // Recorded after the lock is released, and only once the rename went through.
    setExpected(data);
    return {};
}

// Unlike write, no comparison and no conflict check: the local settings replace whatever the file
// holds.
Result<void> SecureConfigurationRepository::replace(const QByteArray &data, const std::optional<QString> &backupPath) {
    if (const Result<void> made = SecureConfigurationRepository::createDirectory(directoryOf(m_path)); !made)
        return made;
    {
        const Result<FileLock> lock = lockFolderOf(m_path, FileLock::Mode::Exclusive, m_lockTimeout);
        if (!lock)
            return lock.error();
        const Result<bool> present = exists(m_path);
        if (!present)
            return present.error();
        // A backup is made only when a file is there to copy; a failed copy stops the replace
        // before anything is written.
        if (backupPath) {
            if (present.value()) {
                if (const Result<void> copied = copyFile(m_path, *backupPath); !copied)
                    return copied;
            }
        }
        if (const Result<void> written = writeAtomically(m_path, data); !written)
            return written;
    }
    setExpected(data);
    return {};
}

void SecureConfigurationRepository::setExpected(const QByteArray &data) {
    m_expected = data;
    // The revision grows on every adopt, write and replace, even when the bytes are the same as
    // before.
    ++m_revision;
}

bool SecureConfigurationRepository::isConflictVersionName(const QString &name, const QString &fileName) {
    const QFileInfo file(fileName);
    const QString suffix = file.suffix();
    // For "config.json" the stem is "config" and the extension ".json", so
    // "config.sync-conflict-x.json" and "config (conflicted copy).json" match; a name without a
    // suffix is used whole as the stem.
    const QString stem = QRegularExpression::escape(suffix.isEmpty() ? fileName : file.completeBaseName());
    const QString extension = suffix.isEmpty() ? QString() : QRegularExpression::escape(u'.' + suffix);
    // Syncthing; Nextcloud and ownCloud (two forms); Dropbox.
    const QString pattern = QStringLiteral("^%1(?:\\.sync-conflict-.*|_conflict-.*| \\(conflicted copy.*\\)"
                                           "| \\(.* conflicted copy.*\\))%2$")
                                .arg(stem, extension);
    // Case is ignored, and ".*" may also span line breaks within the name.
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption |
                                                     QRegularExpression::DotMatchesEverythingOption);
    return expression.match(name).hasMatch();
}

QStringList SecureConfigurationRepository::conflictVersions(const QString &path) {
    const QFileInfo file(path);
    QStringList versions;
    // Hidden and system entries are listed too, so conflict copies whose names start with a dot
    // are found; folders are left out.
    const QStringList names = file.dir().entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        if (isConflictVersionName(name, file.fileName()))
            versions.append(name);
    }
    return versions;
}
