#pragma once

#include "Result.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

#include <sys/types.h>

// The installation helper: a mode of the new, staged executable. The old
// application starts it just before it quits; the helper waits for the old
// process to end, exchanges the installed bundle with its own in one step,
// starts the new one, and removes the old one. An old process that does not
// end in time is asked to (SIGTERM) and then killed, if it still is the
// installed application; when it cannot be ended, nothing changes. When the
// start fails, the bundles are exchanged back and the old one is started. It tells nobody: it runs after the application
// that asked is gone.
namespace NativeUpdateHelper {

inline constexpr QLatin1StringView argument{"--native-update-helper"};

// Exactly: --native-update-helper, the installed bundle's path, and the old
// process's identifier (a decimal 32-bit integer of at least 1). Installs and
// returns true; false, doing nothing, for any other arguments.
bool runIfRequested(const QStringList &arguments);

struct WaitTiming {
    int polls = 200;
    std::chrono::microseconds interval{100000};
};

// Whether the process still runs: it exists (any answer of kill(pid, 0) but
// ESRCH, a permission error included) and has not ended as a zombie.
bool isRunning(pid_t pid);

// Whether the process has gone: up to `polls` tests with a sleep after each
// while it runs, then one last test.
bool waitForExit(pid_t pid, const WaitTiming &timing = {});

// One process, told from any later one the system gives the same identifier.
struct ProcessIdentity {
    pid_t pid = 0;
    // When it started, in clock ticks after boot (/proc/<pid>/stat).
    unsigned long long startTime = 0;
};

// The process that now has this identifier; nothing when none runs.
std::optional<ProcessIdentity> identify(pid_t pid);
// Whether that very process still runs (not a zombie, not a newer process with its identifier).
bool isRunning(const ProcessIdentity &process);
bool waitForExit(const ProcessIdentity &process, const WaitTiming &timing = {});

struct EndTiming {
    // How long it has to quit after SIGTERM, and to be gone after SIGKILL.
    WaitTiming afterTerminate{50, std::chrono::microseconds(100000)};
    WaitTiming afterKill{50, std::chrono::microseconds(100000)};
};

// Ends a process that did not quit by itself, if it runs an executable inside
// the folder `bundle`: SIGTERM, a wait, then SIGKILL and a wait. A process
// that merely carries its identifier now is never signalled. Returns whether
// it has gone; false, signalling nothing, for a process of another program.
bool endProcess(const ProcessIdentity &process, const QString &bundle, const EndTiming &timing = {});

// Starts the bundle's executable anew, detached, without arguments.
Result<void> relaunch(const QString &applicationPath);

// Puts `source` in the place of `current` so that a kill at any moment leaves
// one whole bundle there, old or new: a source on another file system is first
// copied beside `current` (".<name>.incoming-<UUID>"), everything is flushed to
// disk, and the two folders are exchanged with renameat2(RENAME_EXCHANGE).
// Where the file system cannot exchange, `current` is renamed to
// ".<name>.previous-<UUID>" and the source renamed into its place, and
// removeLeftovers() puts a lone backup back. Then `relaunch` runs on
// `current`; when it fails, the bundles are exchanged back and the error is
// returned. On success the old bundle is removed. When `current` is not a
// folder, nothing changes. The caller holds the lock of `current`'s folder.
Result<void> replaceApplication(const QString &source, const QString &current,
                                const std::function<Result<void>(const QString &)> &relaunch);

// What an interrupted swap or update left beside the installed bundle at
// `installed`: puts a lone ".<name>.previous-*" back when the bundle itself is
// missing, and removes the other ".<name>.previous-*" and ".<name>.incoming-*"
// folders and the "<product>-update-<pid>-*" work folders of processes that no
// longer run. Takes the folder's lock without waiting and does nothing while
// another process holds it (a helper at work). Blocks on the file system; any
// thread.
void removeLeftovers(const QString &installed, const QString &product);

// The work folder's name for this process: "<product>-update-<pid>-<UUID>".
QString workFolderName(const QString &product);

// Removes "<product>-update-<pid>-*" folders in `folder` whose process no
// longer runs (whatever their entries' names), and older "<product>-update-*"
// folders without a process identifier.
void removeAbandonedWorkFolders(const QString &folder, const QString &product);

} // namespace NativeUpdateHelper
