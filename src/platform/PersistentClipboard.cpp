/*
 * Copies text to the system clipboard so that it stays there after the calling process exits.
 * copy() forks twice to start a detached owner process that re-executes this same program, with an
 * environment variable naming two inherited pipe ends. runOwnerIfRequested() is that owner's side:
 * it reads the text to end of file from one pipe, takes the clipboard with a QGuiApplication, and
 * writes '1' or '0' on the other. It then keeps the clipboard until another client takes it. The
 * parent writes the text, closes its write end and waits up to ten seconds for that one-byte
 * answer.
 */
#include "PersistentClipboard.h"

#include "TimingMarks.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, copied into a vector before fork() so the child needs no allocation to
// build envp.
extern char **environ;

namespace {

// The owner finds its two pipe ends in this variable: "<text fd>,<ack fd>".
constexpr char OwnerVariable[] = "VELLORA_CLIPBOARD_OWNER_FDS";
// Ten seconds; each poll() interrupted by a signal starts the full wait again.
constexpr int AckTimeoutMs = 10000;

Error clipboardError(const QString &description)
{
    return Error{QStringLiteral("Vellora.Clipboard"), 1, description};
}

// Owns one descriptor (-1 for none) and closes it on destruction or reset(); copying is deleted so
// no descriptor is closed twice.
class FileDescriptor final {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// Loops over short writes: 100000 bytes into a pipe that takes 65536 at first go out in two
// writes. EINTR retries; any other error returns false with part of the data possibly written.
bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Reads until read() returns 0 at end of file; an error other than EINTR also ends the loop and
// returns what arrived so far.
QByteArray readAll(int fd)
{
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return data;
        data.append(buffer, got);
    }
}

// Waits for the owner's one-byte answer: '1' once it owns the clipboard.
bool waitForAck(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&entry, 1, AckTimeoutMs);
    } while (ready < 0 && errno == EINTR);
    // A timeout (0) or a poll error fails. A closed pipe counts as readable, but read() then
    // returns 0, so got is not 1 and the answer fails.
    if (ready <= 0)
        return false;
    char answer = 0;
    ssize_t got = 0;
    do {
        got = ::read(fd, &answer, 1);
    } while (got < 0 && errno == EINTR);
    return got == 1 && answer == '1';
}

} // namespace

namespace PersistentClipboard {

// Fails before any pipe or process is made when neither an X11 nor a Wayland display is set.
Result<void> copy(const QString &text)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return clipboardError(QStringLiteral("no display to hold the clipboard"));

    int textPipe[2];
    int ackPipe[2];
    // O_CLOEXEC keeps these ends out of any other program this process runs; only the owner clears
    // it on its two ends.
    if (::pipe2(textPipe, O_CLOEXEC) != 0)
        return clipboardError(QString::fromLocal8Bit(std::strerror(errno)));
    // Wrapped at once so each early return below closes the ends already made.
    FileDescriptor textRead(textPipe[0]), textWrite(textPipe[1]);
    if (::pipe2(ackPipe, O_CLOEXEC) != 0)
        return clipboardError(QString::fromLocal8Bit(std::strerror(errno)));
    FileDescriptor ackRead(ackPipe[0]), ackWrite(ackPipe[1]);

    // Everything the child needs is prepared before fork(): after it, only
    // async-signal-safe calls are allowed, since other threads may hold locks.
    char executable[4096];
    // readlink() writes no terminating NUL; one byte is kept free for it.
    const ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length <= 0)
        return clipboardError(QStringLiteral("cannot find the running executable"));
    executable[length] = '\0';
    // For example "VELLORA_CLIPBOARD_OWNER_FDS=5,8": fork() and execve() keep descriptor numbers,
    // so the owner reads the same numbers.
    const std::string variable = std::string(OwnerVariable) + '=' + std::to_string(textRead.get()) + ','
                                 + std::to_string(ackWrite.get());
    std::vector<std::string> environment{variable};
    // Any inherited value of the variable is dropped, so the one placed first is the only one the
    // owner sees.
    for (char **entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, OwnerVariable, sizeof OwnerVariable - 1) != 0)
            environment.emplace_back(*entry);
    }
    // envp points into the strings of environment, which must not change until execve().
    std::vector<char *> envp;
    for (std::string &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    // The owner's name in process listings says what it is.
    char ownerName[] = "vellora-clipboard-owner";
    char *argv[] = {ownerName, nullptr};
    const int textFd = textRead.get();
    const int ackFd = ackWrite.get();
    // Its timing marks go where ours do.
    const bool keepStandardError = TimingMarks::enabled();

    const pid_t child = ::fork();
    if (child < 0)
        return clipboardError(QString::fromLocal8Bit(std::strerror(errno)));
    if (child == 0) {
        // The intermediate child forks the owner and exits at once, so the owner
        // is adopted by init and never waits as a zombie of ours.
        if (::fork() != 0)
            ::_exit(0);
        ::setsid();
        // Stdin and stdout go to /dev/null; stderr stays when timing marks are on, so the owner's
        // marks appear with ours.
        const int devNull = ::open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            ::dup2(devNull, STDIN_FILENO);
            ::dup2(devNull, STDOUT_FILENO);
            if (!keepStandardError)
                ::dup2(devNull, STDERR_FILENO);
        }
        // Only the two pipe ends survive exec: clear their close-on-exec flag.
        ::fcntl(textFd, F_SETFD, 0);
        ::fcntl(ackFd, F_SETFD, 0);
        ::execve(executable, argv, envp.data());
        ::_exit(127);
    }
    // Reaps only the intermediate child, which exits at once; the owner is not waited for.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    // After this, the owner holds the only write end of the ack pipe. If it dies without
    // answering, waitForAck() sees end of file instead of waiting out the timeout.
    textRead.reset();
    ackWrite.reset();
    const QByteArray utf8 = text.toUtf8();
    const bool sent = writeAll(textWrite.get(), utf8.constData(), static_cast<size_t>(utf8.size()));
    // Closing the write end is what ends the owner's readAll(); waiting for the answer first would
    // stall both sides until the timeout.
    textWrite.reset();
    if (!sent || !waitForAck(ackRead.get()))
        return clipboardError(QStringLiteral("the clipboard owner could not take the clipboard"));
    TimingMarks::mark("clipboard.owner_answered");
    return {};
}

// Returns nothing when this process is not an owner; otherwise returns the exit code the owner
// should end with.
std::optional<int> runOwnerIfRequested(int argc, char **argv)
{
    const QByteArray fds = qgetenv(OwnerVariable);
    if (fds.isEmpty())
        return std::nullopt;
    // Removed so that processes the owner starts do not take themselves for owners.
    qunsetenv(OwnerVariable);
    const QList<QByteArray> parts = fds.split(',');
    bool textOk = false;
    bool ackOk = false;
    const int textFd = parts.value(0).toInt(&textOk);
    const int ackFd = parts.value(1).toInt(&ackOk);
    // "5,8" parses; "5" gives one part and an empty second value, and "5,8,9" gives three parts,
    // so both fail with 1.
    if (parts.size() != 2 || !textOk || !ackOk)
        return 1;
    // The ack end is wrapped before reading so it is closed on every return below.
    FileDescriptor ack(ackFd);
    QString text;
    {
        // The text end is closed at the end of this block, before the GUI starts.
        FileDescriptor input(textFd);
        text = QString::fromUtf8(readAll(input.get()));
    }

    TimingMarks::mark("clipboard_owner.text_read");
    QGuiApplication application(argc, argv);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(text, QClipboard::Clipboard);
    // The answer reflects whether setText() actually made this process the owner.
    const bool owns = clipboard->ownsClipboard();
    TimingMarks::mark("clipboard_owner.owns");
    const char answer = owns ? '1' : '0';
    writeAll(ack.get(), &answer, 1);
    ack.reset();
    if (!owns)
        return 1;
    // Only a change of the Clipboard mode to another owner ends the loop; selection changes are
    // ignored.
    QObject::connect(clipboard, &QClipboard::changed, &application, [clipboard](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard())
            QGuiApplication::quit();
    });
    // The owner's exit code is the event loop's.
    return QGuiApplication::exec();
}

} // namespace PersistentClipboard
