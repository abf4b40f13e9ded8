#pragma once

#include "ImageDecoding.h"
#include "Result.h"

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QProcess;
class QProcessEnvironment;
class QTimer;

// Lets the user drag a rectangle on the screen and hands back its pixels. The
// selection itself is vellora-screencapture, started as a child process that
// writes the pixels into a private temporary folder; the image is decoded into
// memory and the folder removed again. One capture at a time. Main thread only, except
// the static operations, which any thread may call.
//
// A selector can be started ahead (prepareSelector()): it waits, up and
// showing nothing, and reads the screen only when a capture tells it to go,
// so the overlay comes without a program start. One left unused for the
// standby time ends; a capture that finds none, or one that died or does not
// answer, starts a selector of its own as before.
class ScreenRegionCapture final : public QObject {
    Q_OBJECT

public:
    // An image, nothing when the user cancelled the selection, or an error.
    using Outcome = Result<std::optional<QImage>>;

    static constexpr qint64 MaximumPixels = ImageDecoding::MaximumPixels;

    // selectorPath: the selector executable; by default the one beside this executable.
    explicit ScreenRegionCapture(const QString &selectorPath = defaultSelectorPath(), QObject *parent = nullptr);
    ~ScreenRegionCapture() override;

    // Whether a selection is running.
    bool isRunning() const;

    // Ends a running selection at once, as the application quits: the selector
    // is told to end and the capture gives nothing. Blocks for at most a few
    // seconds. The destructor does the same.
    void stop();

    // Removes this user's capture folders that no running capture holds: those
    // that an instance left behind when it was killed. Blocks on the file
    // system; any thread may call it.
    static void removeAbandonedFolders();

    // Starts the interactive selection and finishes the future on this object's
    // thread when it ends. Never blocks. While one runs, a second call fails at
    // once and leaves the first alone.
    QFuture<Outcome> capture();

    // Starts a selector that waits for the next capture, unless one waits
    // already, a capture runs, the standby time is zero or no display is
    // there. Never blocks.
    void prepareSelector();
    // Whether a selector started ahead is still there to take the next capture.
    bool hasWaitingSelector() const;
    // How long a selector started ahead waits before it is ended; zero: none
    // is started. By default VELLORA_SELECTOR_STANDBY_SECONDS, else a minute.
    void setStandbyTime(int milliseconds);
    int standbyTime() const { return m_standbyTimeMs; }
    static int defaultStandbyTime();

    // How a desktop lets an application read the screen: whether the user must
    // allow it at all (never on X11), and the settings panel where that is done,
    // where the desktop has one.
    struct PermissionSetup {
        bool required = false;
        // The panel's program and arguments; an empty program: no panel to open.
        QString settingsProgram;
        QStringList settingsArguments;
        // A command that makes the desktop ask again where it keeps the
        // user's answer in the portal's permission store (GNOME): empty elsewhere.
        QString resetCommand;

        bool hasSettings() const { return !settingsProgram.isEmpty(); }
        friend bool operator==(const PermissionSetup &, const PermissionSetup &) = default;
    };
    // The setup of this session.
    static PermissionSetup permissionSetup();
    // The setup of a session with this environment; findExecutable gives the
    // path of a program, findApplication that of an application's desktop entry
    // ("kcm_app-permissions.desktop"), each an empty text where it is not installed.
    static PermissionSetup permissionSetup(const QProcessEnvironment &environment,
                                           const std::function<QString(const QString &)> &findExecutable,
                                           const std::function<QString(const QString &)> &findApplication);

    // Whether this session has a way to read the screen: an X11 display, or a
    // Wayland desktop whose portal is asked when the selection starts.
    static bool permissionGranted();
    // Opens the desktop's panel for the permission; false where there is none,
    // and then nothing happens.
    static bool requestPermission();
    // The error that tells the user to grant screen recording (code 1).
    static Error permissionError();
    // Decodes a capture into sRGB premultiplied RGBA, refusing images larger than
    // MaximumPixels before decoding them.
    static Result<QImage> decodeCapture(const QString &path);

    static QString defaultSelectorPath();

private:
    // A capture in progress: its promise and its folder.
    struct Pending;

    void startSelector(const std::shared_ptr<Pending> &pending);
    void goWithWaitingSelector(const std::shared_ptr<Pending> &pending);
    // Hands over the file that the selector said is complete, and lets the
    // selector go. By value: letting it go drops the connection that holds pending.
    void takeWritten(std::shared_ptr<Pending> pending);
    // Hands the outcome of m_process to pending when it ends. When fallBack is
    // given, an end before the selector took the capture on calls it instead.
    void watchSelector(const std::shared_ptr<Pending> &pending, const std::function<bool()> &tookOn,
                       const std::function<void()> &fallBack);
    // Lets a process go without waiting for it: it is told to end, and killed
    // if it has not soon after.
    void release(std::unique_ptr<QProcess> process);
    void endWaitingSelector();

    QString m_selectorPath;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QProcess> m_waiting;
    std::unique_ptr<QTimer> m_standbyTimer;
    int m_standbyTimeMs;
};
