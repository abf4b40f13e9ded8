#include "NativeUpdateHelper.h"

#include "AppBundle.h"
#include "FileLock.h"
#include "NativeUpdatePolicy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <system_error>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace NativeUpdateHelper {
namespace {

namespace fs = std::filesystem;

// How long a second helper (another session of the same user) waits for the first.
constexpr std::chrono::seconds LockWait{60};

Error fileSystemError(int code, const QString &what) {
    return Error{QStringLiteral("POSIX"), code,
                 what + QStringLiteral(": ") + QString::fromStdString(std::generic_category().message(code))};
}

fs::path nativePath(const QString &path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

QByteArray encoded(const QString &path) {
    return QFile::encodeName(path);
}

// A new name beside `path`: ".<name>.<tag>-<UUID>".
QString hiddenSibling(const QString &path, QLatin1StringView tag) {
    const QFileInfo info(path);
    return info.dir().filePath(u'.' + info.fileName() + u'.' + tag + u'-'
                               + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

// Removes a folder with every entry, whatever its name's bytes (QDir skips
// names that are not valid in the locale's encoding).
void removeTree(const QByteArray &path) {
    std::error_code ignored;
    fs::remove_all(fs::path(path.toStdString()), ignored);
}

void removeTree(const QString &path) {
    removeTree(encoded(path));
}

// Flushes what was written on the folder's file system, and the folder's own
// entries, so that a power cut after the swap cannot leave a bundle of empty files.
void flush(const QString &folder) {
    const int descriptor = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::syncfs(descriptor);
    ::fsync(descriptor);
    ::close(descriptor);
}

enum class Exchange { exchanged, renamed };

// Exchanges the two folders in one step; where the file system cannot, moves
// `to` to a backup and `from` into its place. Returns how, and where the
// folder that was at `to` now is.
Result<std::pair<Exchange, QString>> exchange(const QString &from, const QString &to) {
    if (::renameat2(AT_FDCWD, encoded(from).constData(), AT_FDCWD, encoded(to).constData(), RENAME_EXCHANGE) == 0)
        return std::pair{Exchange::exchanged, from};
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return fileSystemError(errno, QStringLiteral("cannot exchange ") + from + QStringLiteral(" with ") + to);
    const QString backup = hiddenSibling(to, QLatin1StringView("previous"));
    if (::rename(encoded(to).constData(), encoded(backup).constData()) != 0)
        return fileSystemError(errno, QStringLiteral("cannot move ") + to + QStringLiteral(" aside"));
    if (::rename(encoded(from).constData(), encoded(to).constData()) != 0) {
        const int code = errno;
        ::rename(encoded(backup).constData(), encoded(to).constData());
        return fileSystemError(code, QStringLiteral("cannot move ") + from);
    }
    return std::pair{Exchange::renamed, backup};
}

// Undoes exchange(): the folder at `old` goes back to `to`, the new one to `from`.
void exchangeBack(Exchange how, const QString &old, const QString &from, const QString &to) {
    if (how == Exchange::exchanged) {
        ::renameat2(AT_FDCWD, encoded(old).constData(), AT_FDCWD, encoded(to).constData(), RENAME_EXCHANGE);
        return;
    }
    ::rename(encoded(to).constData(), encoded(from).constData());
    ::rename(encoded(old).constData(), encoded(to).constData());
}

std::optional<dev_t> deviceOf(const QString &path) {
    struct stat status {};
    if (::stat(encoded(path).constData(), &status) != 0)
        return std::nullopt;
    return status.st_dev;
}

bool isFolder(const QString &path) {
    struct stat status {};
    return ::lstat(encoded(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The names in a folder, as the file system's bytes.
QByteArrayList entries(const QString &folder) {
    QByteArrayList names;
    DIR *directory = ::opendir(encoded(folder).constData());
    if (!directory)
        return names;
    while (const dirent *entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(directory);
    return names;
}

// The leftovers beside the bundle; the caller holds the folder's lock.
void removeLeftoversLocked(const QString &installed) {
    const QFileInfo info(installed);
    const QString parent = info.path();
    const QByteArray previous = encoded(u'.' + info.fileName() + QStringLiteral(".previous-"));
    const QByteArray incoming = encoded(u'.' + info.fileName() + QStringLiteral(".incoming-"));
    QByteArrayList backups;
    for (const QByteArray &name : entries(parent)) {
        if (name.startsWith(previous))
            backups.append(name);
        else if (name.startsWith(incoming))
            removeTree(QByteArray(encoded(parent) + '/' + name)); // a copy that may be partial
    }
    // Only a swap on a file system that cannot exchange leaves the bundle
    // missing, and then its backup is whole: it was in place a moment earlier.
    if (!isFolder(installed) && !backups.isEmpty()) {
        std::sort(backups.begin(), backups.end(), [&parent](const QByteArray &a, const QByteArray &b) {
            struct stat first {}, second {};
            ::lstat(QByteArray(encoded(parent) + '/' + a).constData(), &first);
            ::lstat(QByteArray(encoded(parent) + '/' + b).constData(), &second);
            return first.st_mtim.tv_sec < second.st_mtim.tv_sec;
        });
        if (::rename(QByteArray(encoded(parent) + '/' + backups.last()).constData(), encoded(installed).constData()) == 0)
            backups.removeLast();
    }
    for (const QByteArray &name : backups)
        removeTree(QByteArray(encoded(parent) + '/' + name));
}

// The installation: the new bundle is the one this helper runs from.
void install(const QString &installed, pid_t oldProcess) {
    const QString parent = QFileInfo(installed).path();
    // One swap at a time in this folder: two sessions of the same user may
    // both have downloaded the update.
    // Taken before the wait: the identifier may be given to another process once it has ended.
    const std::optional<ProcessIdentity> old = identify(oldProcess);
    const Result<std::optional<FileLock>> lock = FileLock::lockDirectory(parent, FileLock::Mode::Exclusive, LockWait);
    // An application that does not quit (hung in a file system, stopped) is
    // ended: the new version is started in its place, and never nothing.
    if (old && !waitForExit(*old) && !endProcess(*old, installed))
        return;
    const std::optional<AppBundle> &own = AppBundle::main();
    if (!lock || !lock.value() || !own) {
        (void)relaunch(installed);
        return;
    }
    removeLeftoversLocked(installed);
    const QString staged = own->path();
    const QString work = QFileInfo(staged).path();

    // Another helper got here first with this build or a newer one.
    const std::optional<AppBundle> current = AppBundle::open(installed);
    const auto build = [](const std::optional<AppBundle> &bundle) {
        return NativeUpdatePolicy::runningBuild(bundle);
    };
    Result<void> swapped;
    if (current && build(current) >= build(own))
        swapped = relaunch(installed);
    else
        swapped = replaceApplication(staged, installed, &relaunch);
    if (!swapped) {
        // The old version, back where it was.
        (void)relaunch(installed);
        return;
    }
    // What is left of the work folder: the archive it was unpacked from, and
    // the bundle that lost when another helper came first.
    if (isFolder(staged) && QFileInfo(work).fileName().contains(QStringLiteral("-update-")))
        removeTree(staged);
    QFile::remove(QDir(work).filePath(QStringLiteral("update.zip")));
    QDir().rmdir(work);
}

} // namespace

bool isRunning(pid_t pid) {
    if (::kill(pid, 0) != 0)
        return errno != ESRCH;
    // A process that has ended but whose parent has not collected it yet (or
    // never will, under an init that does not reap) is gone too.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    const char state = end >= 0 && end + 2 < line.size() ? line.at(end + 2) : '?';
    return state != 'Z' && state != 'X';
}

bool waitForExit(pid_t pid, const WaitTiming &timing) {
    const auto exists = [pid] { return isRunning(pid); };
    for (int poll = 0; poll < timing.polls; ++poll) {
        if (!exists())
            return true;
        std::this_thread::sleep_for(timing.interval);
    }
    return !exists();
}

namespace {

// The fields of /proc/<pid>/stat after the command's closing parenthesis.
QByteArrayList statFields(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end < 0 ? QByteArrayList() : line.mid(end + 2).split(' ');
}

// The field "starttime" (the 22nd) is the 20th after the command.
std::optional<unsigned long long> startTimeOf(pid_t pid) {
    const QByteArrayList fields = statFields(pid);
    bool numeric = false;
    const unsigned long long ticks = fields.value(19).toULongLong(&numeric);
    return numeric ? std::optional(ticks) : std::nullopt;
}

// A descriptor of the process itself (pidfd), which a signal through it can
// never miss for another; absent where the kernel has none.
struct ProcessDescriptor {
    int descriptor = -1;
    explicit ProcessDescriptor(pid_t pid) : descriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
    ~ProcessDescriptor() {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    ProcessDescriptor(const ProcessDescriptor &) = delete;
    ProcessDescriptor &operator=(const ProcessDescriptor &) = delete;
};

// Sends the signal to this very process; false when it is no longer there.
bool signalProcess(const ProcessIdentity &process, int signal) {
    const ProcessDescriptor handle(process.pid);
    // Checked after the descriptor was opened: it then holds the right process.
    if (!isRunning(process))
        return false;
    if (handle.descriptor >= 0)
        return ::syscall(SYS_pidfd_send_signal, handle.descriptor, signal, nullptr, 0) == 0;
    return ::kill(process.pid, signal) == 0;
}

} // namespace

std::optional<ProcessIdentity> identify(pid_t pid) {
    if (!isRunning(pid))
        return std::nullopt;
    const std::optional<unsigned long long> started = startTimeOf(pid);
    if (!started)
        return std::nullopt;
    return ProcessIdentity{pid, *started};
}

bool isRunning(const ProcessIdentity &process) {
    return isRunning(process.pid) && startTimeOf(process.pid) == process.startTime;
}

bool waitForExit(const ProcessIdentity &process, const WaitTiming &timing) {
    for (int poll = 0; poll < timing.polls; ++poll) {
        if (!isRunning(process))
            return true;
        std::this_thread::sleep_for(timing.interval);
    }
    return !isRunning(process);
}

bool endProcess(const ProcessIdentity &process, const QString &bundle, const EndTiming &timing) {
    if (!isRunning(process))
        return true;
    // Only the installed application is ended, never a program that happens to have been named.
    const QString executable = QFileInfo(QStringLiteral("/proc/%1/exe").arg(process.pid)).canonicalFilePath();
    const QString folder = QFileInfo(bundle).canonicalFilePath();
    if (folder.isEmpty() || !executable.startsWith(folder + u'/'))
        return !isRunning(process);
    if (signalProcess(process, SIGTERM) && waitForExit(process, timing.afterTerminate))
        return true;
    signalProcess(process, SIGKILL);
    return waitForExit(process, timing.afterKill);
}

Result<void> relaunch(const QString &applicationPath) {
    const std::optional<AppBundle> bundle = AppBundle::open(applicationPath);
    const std::optional<QString> executable = bundle ? bundle->executablePath() : std::nullopt;
    if (!executable)
        return Error{QStringLiteral("NativeUpdateHelper"), 2, applicationPath + QStringLiteral(" has no executable")};
    QProcess application;
    application.setProgram(*executable);
    application.setWorkingDirectory(QDir::homePath());
    if (!application.startDetached())
        return Error{QStringLiteral("QProcess"), application.error(), application.errorString()};
    return {};
}

Result<void> replaceApplication(const QString &source, const QString &current,
                                const std::function<Result<void>(const QString &)> &relaunch) {
    if (!isFolder(current))
        return fileSystemError(ENOENT, QStringLiteral("no bundle at ") + current);
    if (!isFolder(source))
        return fileSystemError(ENOENT, QStringLiteral("no bundle at ") + source);
    const QString parent = QFileInfo(current).path();

    // A bundle on another file system is copied beside the installed one
    // first; only a rename within one file system can be atomic.
    QString from = source;
    QString copy;
    if (deviceOf(source) != deviceOf(parent)) {
        copy = hiddenSibling(current, QLatin1StringView("incoming"));
        std::error_code code;
        fs::copy(nativePath(source), nativePath(copy), fs::copy_options::recursive | fs::copy_options::copy_symlinks,
                 code);
        if (code) {
            removeTree(copy);
            return fileSystemError(code.value(), QStringLiteral("cannot copy ") + source);
        }
        from = copy;
    }
    flush(parent);

    const Result<std::pair<Exchange, QString>> exchanged = exchange(from, current);
    if (!exchanged) {
        if (!copy.isEmpty())
            removeTree(copy);
        return exchanged.error();
    }
    const auto [how, old] = exchanged.value();
    flush(parent);

    if (const Result<void> started = relaunch(current); !started) {
        exchangeBack(how, old, from, current);
        flush(parent);
        if (!copy.isEmpty())
            removeTree(copy);
        return started;
    }
    removeTree(old);
    // The staged bundle was copied, not moved: the original goes too.
    if (!copy.isEmpty())
        removeTree(source);
    return {};
}

QString workFolderName(const QString &product) {
    return product + QStringLiteral("-update-") + QString::number(::getpid()) + u'-'
           + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void removeAbandonedWorkFolders(const QString &folder, const QString &product) {
    const QByteArray prefix = encoded(product + QStringLiteral("-update-"));
    const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
    for (const QByteArray &name : entries(folder)) {
        if (!name.startsWith(prefix))
            continue;
        const QByteArray path = encoded(folder) + '/' + name;
        struct stat status {};
        if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        // "<pid>-<UUID>": the owner is known. A bare UUID is an older
        // version's folder; it is left for a day in case that version still
        // runs in another session.
        const QByteArray rest = name.mid(prefix.size());
        const qsizetype dash = rest.indexOf('-');
        bool numeric = false;
        const qint64 pid = dash > 0 ? rest.left(dash).toLongLong(&numeric) : 0;
        const bool abandoned = numeric && pid > 0 ? !isRunning(static_cast<pid_t>(pid))
                                                  : status.st_mtim.tv_sec < dayAgo.toSecsSinceEpoch();
        if (abandoned)
            removeTree(path);
    }
}

void removeLeftovers(const QString &installed, const QString &product) {
    const QString parent = QFileInfo(installed).path();
    const Result<std::optional<FileLock>> lock =
        FileLock::lockDirectory(parent, FileLock::Mode::Exclusive, std::chrono::milliseconds(0));
    if (!lock || !lock.value())
        return;
    removeLeftoversLocked(installed);
    removeAbandonedWorkFolders(parent, product);
}

bool runIfRequested(const QStringList &arguments) {
    if (arguments.size() != 4 || arguments.at(1) != argument)
        return false;
    const std::optional<qint64> pid = NativeUpdatePolicy::parseInteger(arguments.at(3), 32);
    if (!pid || *pid < 1)
        return false;
    install(arguments.at(2), static_cast<pid_t>(*pid));
    return true;
}

} // namespace NativeUpdateHelper
