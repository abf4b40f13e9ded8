#include "ScreenRegionCapture.h"

#include "ChildProcess.h"
#include "FileLock.h"
#include "ImageDecoding.h"
#include "TimingMarks.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QPromise>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace {

const QString Domain = QStringLiteral("Vellora.Capture");
constexpr int StopTimeoutMs = 2000;
constexpr int DefaultStandbySeconds = 60;
// How long a waiting selector may take to answer "go" before it counts as
// broken. It answers once it reads the line; a busy machine may delay that a
// little, never this long.
constexpr int AnswerTimeoutMs = 2000;
const QByteArray TookOnAnswer = QByteArrayLiteral("capturing\n");
// A waiting selector's word that the file is complete, before it ends.
const QByteArray WrittenAnswer = QByteArrayLiteral("written\n");
constexpr int WriteTimeoutMs = 100;

Error unreadableImage()
{
    return Error{Domain, 2, QStringLiteral("截图无法读取或超过 4000 万像素，请选择更小的区域。")};
}

// The selector's standard error as UTF-8; text that is not valid UTF-8 counts as empty.
QString decodeStandardError(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

// The selector's timing marks, which its standard error brings here, go on
// to this process's standard error with its own.
void forwardTimingMarks(const QByteArray &standardError)
{
    if (!TimingMarks::enabled())
        return;
    for (const QByteArray &line : standardError.split('\n')) {
        if (line.startsWith(TimingMarks::Prefix))
            std::fprintf(stderr, "%s\n", line.constData());
    }
}

const QString FolderPrefix = QStringLiteral("vellora-capture-");

// Removes the capture's private folder when the capture ends, whichever way.
// While it exists the folder is locked, so that a later start of the
// application can tell it from one that a killed instance left behind.
class CaptureFolder final {
public:
    CaptureFolder() = default;
    CaptureFolder(const CaptureFolder &) = delete;
    CaptureFolder &operator=(const CaptureFolder &) = delete;
    ~CaptureFolder()
    {
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
    }

    // Creates "vellora-capture-<UUID>" in the temporary folder, readable by the owner only.
    Result<void> create()
    {
        const QString name = FolderPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QDir temporary(QDir::tempPath());
        // Made and locked under a hidden name, then renamed: the folder never
        // shows under its own name unlocked. The lock stays with the renamed folder.
        const QString making = temporary.filePath(u'.' + name);
        const QString path = temporary.filePath(name);
        const auto failed = [&path] {
            return Error{QStringLiteral("QDir"), 1, QStringLiteral("Could not create the folder %1").arg(path)};
        };
        if (!QDir().mkpath(QDir::tempPath())
            || !QDir().mkdir(making, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return failed();
        m_lock = FileLock::tryLock(QFile::encodeName(making), false);
        if (!m_lock || !QDir().rename(making, path)) {
            QDir(making).removeRecursively();
            return failed();
        }
        m_path = path;
        return {};
    }

    QString path() const { return m_path; }
    // The file the selector writes; its suffix names the format.
    QString regionFile(const QString &suffix) const { return QDir(m_path).filePath(QStringLiteral("region.") + suffix); }

private:
    QString m_path;
    std::optional<FileLock> m_lock;
};

} // namespace

struct ScreenRegionCapture::Pending {
    std::shared_ptr<QPromise<Outcome>> promise;
    CaptureFolder folder;
    // Where the selector that has the capture writes it.
    QString regionFile;

    void finish(Outcome outcome)
    {
        promise->addResult(std::move(outcome));
        promise->finish();
    }
};

ScreenRegionCapture::ScreenRegionCapture(const QString &selectorPath, QObject *parent)
    : QObject(parent)
    , m_selectorPath(selectorPath)
    , m_standbyTimer(std::make_unique<QTimer>())
    , m_standbyTimeMs(defaultStandbyTime())
{
    m_standbyTimer->setSingleShot(true);
    connect(m_standbyTimer.get(), &QTimer::timeout, this, &ScreenRegionCapture::endWaitingSelector);
}

int ScreenRegionCapture::defaultStandbyTime()
{
    bool valid = false;
    const int seconds = qEnvironmentVariableIntValue("VELLORA_SELECTOR_STANDBY_SECONDS", &valid);
    return (valid && seconds >= 0 ? seconds : DefaultStandbySeconds) * 1000;
}

void ScreenRegionCapture::setStandbyTime(int milliseconds)
{
    m_standbyTimeMs = std::max(0, milliseconds);
    if (m_standbyTimeMs == 0)
        endWaitingSelector();
    else if (m_waiting)
        m_standbyTimer->start(m_standbyTimeMs);
}

bool ScreenRegionCapture::hasWaitingSelector() const
{
    return m_waiting != nullptr;
}

ScreenRegionCapture::~ScreenRegionCapture()
{
    stop();
}

void ScreenRegionCapture::stop()
{
    m_standbyTimer->stop();
    // Nothing is given: the capture's future is cancelled when its promise
    // goes with the process's connections, and its folder is removed.
    for (std::unique_ptr<QProcess> *process : {&m_process, &m_waiting}) {
        if (!*process)
            continue;
        (*process)->disconnect(this);
        (*process)->terminate();
        if (!(*process)->waitForFinished(StopTimeoutMs)) {
            (*process)->kill();
            (*process)->waitForFinished(StopTimeoutMs);
        }
        process->reset();
    }
}

void ScreenRegionCapture::release(std::unique_ptr<QProcess> process)
{
    if (!process)
        return;
    QProcess *ending = process.release();
    ending->disconnect(this);
    // Owned by this object from now on, so that it is ended with it at the latest.
    ending->setParent(this);
    if (ending->state() == QProcess::NotRunning) {
        ending->deleteLater();
        return;
    }
    connect(ending, &QProcess::finished, ending, &QObject::deleteLater);
    // The end of its input lets a waiting selector go; SIGTERM one that is busy.
    ending->closeWriteChannel();
    ending->terminate();
    QTimer::singleShot(StopTimeoutMs, ending, [ending] { ending->kill(); });
}

void ScreenRegionCapture::endWaitingSelector()
{
    m_standbyTimer->stop();
    release(std::move(m_waiting));
}

void ScreenRegionCapture::prepareSelector()
{
    if (m_waiting || m_process || m_standbyTimeMs <= 0 || !permissionGranted())
        return;
    m_waiting = std::make_unique<QProcess>();
    QProcess *process = m_waiting.get();
    // It must not outlive the application either; it also ends when its input does.
    ChildProcess::endWithThisProcess(*process);
    process->setProgram(m_selectorPath);
    process->setArguments({QStringLiteral("--standby")});
    // Standard output carries its answer to "go"; standard error, as ever, why it failed.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    const auto gone = [this, process] {
        if (m_waiting.get() == process)
            endWaitingSelector();
    };
    connect(process, &QProcess::finished, this, gone);
    connect(process, &QProcess::errorOccurred, this, [gone](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            gone();
    });
    m_standbyTimer->start(m_standbyTimeMs);
    process->start();
}

void ScreenRegionCapture::removeAbandonedFolders()
{
    static const QRegularExpression folderName(QRegularExpression::anchoredPattern(
        FolderPrefix + QStringLiteral("[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}")));
    const QFileInfoList entries =
        QDir(QDir::tempPath()).entryInfoList({FolderPrefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || entry.ownerId() != ::geteuid() || !folderName.match(entry.fileName()).hasMatch())
            continue;
        // A capture that runs holds its folder's lock; a folder whose lock is
        // free was left by an instance that is gone.
        const std::optional<FileLock> unowned = FileLock::tryLock(QFile::encodeName(entry.absoluteFilePath()), false);
        if (unowned)
            QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

bool ScreenRegionCapture::isRunning() const
{
    return m_process != nullptr;
}

QString ScreenRegionCapture::defaultSelectorPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vellora-screencapture"));
}

bool ScreenRegionCapture::permissionGranted()
{
    // X11 lets any client read the screen. On Wayland the desktop portal asks
    // the user (or its stored answer) when the selector requests the picture,
    // and a refusal comes back as the selector's permission error.
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

ScreenRegionCapture::PermissionSetup ScreenRegionCapture::permissionSetup()
{
    return permissionSetup(
        QProcessEnvironment::systemEnvironment(),
        [](const QString &program) { return QStandardPaths::findExecutable(program); },
        [](const QString &entry) { return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry); });
}

ScreenRegionCapture::PermissionSetup
ScreenRegionCapture::permissionSetup(const QProcessEnvironment &environment,
                                     const std::function<QString(const QString &)> &findExecutable,
                                     const std::function<QString(const QString &)> &findApplication)
{
    PermissionSetup setup;
    // An X server hands its screen to every client that asks.
    setup.required = environment.value(QStringLiteral("DISPLAY")).isEmpty();
    if (!setup.required)
        return setup;
    const QStringList desktops = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(u':');
    const auto openWith = [&setup, &findExecutable](const QString &name, const QStringList &arguments) {
        const QString program = findExecutable(name);
        if (!program.isEmpty()) {
            setup.settingsProgram = program;
            setup.settingsArguments = arguments;
        }
    };
    if (desktops.contains(QStringLiteral("GNOME"), Qt::CaseInsensitive)) {
        // GNOME's privacy panel is the one setting there that governs screen sharing.
        openWith(QStringLiteral("gnome-control-center"), {QStringLiteral("privacy")});
        // The portal asks once whether applications may take screenshots and
        // keeps the answer, a denial too, where no panel shows it: forgetting
        // it makes the desktop ask again.
        setup.resetCommand = QStringLiteral(
            "gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore --object-path "
            "/org/freedesktop/impl/portal/PermissionStore --method "
            "org.freedesktop.impl.portal.PermissionStore.DeletePermission screenshot screenshot ''");
    } else if (desktops.contains(QStringLiteral("KDE"), Qt::CaseInsensitive)) {
        // Plasma's Application Permissions page, where it is installed, keeps
        // what applications may do through the portals; without it there is
        // no page to open.
        const QString module = QStringLiteral("kcm_app-permissions");
        if (!findApplication(module + QStringLiteral(".desktop")).isEmpty())
            openWith(QStringLiteral("systemsettings"), {module});
    }
    return setup;
}

bool ScreenRegionCapture::requestPermission()
{
    const PermissionSetup setup = permissionSetup();
    return setup.hasSettings() && QProcess::startDetached(setup.settingsProgram, setup.settingsArguments);
}

Error ScreenRegionCapture::permissionError()
{
    return Error{Domain, 1, QStringLiteral("请先在系统设置的“录屏与系统录音”中允许当前应用，再重新打开应用。")};
}

Result<QImage> ScreenRegionCapture::decodeCapture(const QString &path)
{
    QImageReader reader(path);
    // The content names the format, whatever the file's name says.
    reader.setDecideFormatFromContent(true);
    // The size comes from the header, so an oversized capture is refused undecoded.
    const QSize size = reader.size();
    if (!reader.canRead() || !ImageDecoding::withinLimit(size))
        return unreadableImage();
    ImageDecoding::allowImagesWithinLimit();
    QImage image = reader.read();
    if (image.isNull() || image.size() != size)
        return unreadableImage();
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace::SRgb)
        image.convertToColorSpace(QColorSpace::SRgb);
    QImage pixels = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (pixels.isNull())
        return Error{Domain, 2, QStringLiteral("截图像素解码失败，请重试。")};
    pixels.setColorSpace(QColorSpace::SRgb);
    return pixels;
}

QFuture<ScreenRegionCapture::Outcome> ScreenRegionCapture::capture()
{
    auto pending = std::make_shared<Pending>();
    pending->promise = std::make_shared<QPromise<Outcome>>();
    pending->promise->start();
    QFuture<Outcome> future = pending->promise->future();

    if (m_process) {
        pending->finish(Error{Domain, 2, QStringLiteral("截图选区正在进行，请先完成或按 Esc 取消。")});
        return future;
    }
    if (!permissionGranted()) {
        pending->finish(permissionError());
        return future;
    }
    if (const Result<void> created = pending->folder.create(); !created.ok()) {
        pending->finish(created.error());
        return future;
    }
    // One still starting takes the word once it reads its input.
    if (m_waiting && m_waiting->state() != QProcess::NotRunning)
        goWithWaitingSelector(pending);
    else
        startSelector(pending);
    return future;
}

void ScreenRegionCapture::startSelector(const std::shared_ptr<Pending> &pending)
{
    endWaitingSelector();
    m_process = std::make_unique<QProcess>();
    QProcess *process = m_process.get();
    // Its overlay covers every screen and holds the keyboard: it must not
    // outlive the application, even one that is killed.
    ChildProcess::endWithThisProcess(*process);
    process->setProgram(m_selectorPath);
    pending->regionFile = pending->folder.regionFile(QStringLiteral("png"));
    process->setArguments({QStringLiteral("-i"), QStringLiteral("-s"), QStringLiteral("-x"), QStringLiteral("-t"),
                           QStringLiteral("png"), pending->regionFile});
    process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    watchSelector(pending, {}, {});
    process->start();
    TimingMarks::mark("app.selector_started");
}

void ScreenRegionCapture::goWithWaitingSelector(const std::shared_ptr<Pending> &pending)
{
    m_standbyTimer->stop();
    m_process = std::move(m_waiting);
    QProcess *process = m_process.get();
    process->disconnect(this);

    // It takes the capture on once it answers. One that ends first, or stays
    // silent, died or is broken: a selector of the capture's own takes over,
    // and the user sees no more than a later overlay.
    auto answer = std::make_shared<QByteArray>();
    const auto tookOn = [process, answer] {
        answer->append(process->readAllStandardOutput());
        return answer->contains(TookOnAnswer);
    };
    auto *silence = new QTimer(process);
    silence->setSingleShot(true);
    const auto fallBack = [this, process, pending] {
        if (m_process.get() != process)
            return;
        // A stopped process would not see SIGTERM until it runs again.
        process->kill();
        release(std::move(m_process));
        startSelector(pending);
    };
    // The file is taken as soon as the selector says it is complete: closing
    // its windows and its display connection takes it a while longer.
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process, pending, answer, tookOn, silence] {
        if (!tookOn())
            return;
        silence->stop();
        if (m_process.get() == process && answer->contains(WrittenAnswer))
            takeWritten(pending);
    });
    connect(silence, &QTimer::timeout, this, fallBack);
    watchSelector(pending, tookOn, fallBack);
    // Uncompressed: the file lives for a moment only.
    pending->regionFile = pending->folder.regionFile(QStringLiteral("ppm"));
    process->write("go " + QFile::encodeName(pending->regionFile) + '\n');
    // Into the pipe now, not when the event loop next runs: a line into an
    // empty pipe does not block, and the caller may not return to the loop soon.
    if (process->state() == QProcess::Running)
        process->waitForBytesWritten(WriteTimeoutMs);
    TimingMarks::mark("app.go_written");
    silence->start(AnswerTimeoutMs);
}

void ScreenRegionCapture::takeWritten(std::shared_ptr<Pending> pending)
{
    TimingMarks::mark("app.selector_wrote");
    forwardTimingMarks(m_process->readAllStandardError());
    // The selector has nothing more to say; it ends by itself, or is ended.
    release(std::move(m_process));
    Result<QImage> image = decodeCapture(pending->regionFile);
    TimingMarks::mark("app.capture_decoded");
    if (image.ok())
        pending->finish(std::optional<QImage>(std::move(image).value()));
    else
        pending->finish(image.error());
}

void ScreenRegionCapture::watchSelector(const std::shared_ptr<Pending> &pending, const std::function<bool()> &tookOn,
                                        const std::function<void()> &fallBack)
{
    QProcess *process = m_process.get();
    // The folder lives until the outcome is decided; the process object until
    // control has left its signal.
    const auto end = [this, pending](Outcome outcome) {
        m_process.release()->deleteLater();
        pending->finish(std::move(outcome));
    };
    connect(process, &QProcess::finished, this,
            [process, pending, end, tookOn, fallBack](int exitCode, QProcess::ExitStatus) {
                if (fallBack && !tookOn()) {
                    fallBack();
                    return;
                }
                TimingMarks::mark("app.selector_ended");
                const QByteArray standardError = process->readAllStandardError();
                forwardTimingMarks(standardError);
                const QString errorText = decodeStandardError(standardError);
                const QString &regionFile = pending->regionFile;
                const bool captured = exitCode == 0 && process->exitStatus() == QProcess::NormalExit
                                      && QFileInfo::exists(regionFile);
                if (!captured) {
                    if (errorText.contains(QLatin1String("no pictures folder"))) {
                        // KDE's portal saves its screenshot there before handing it over.
                        end(Error{Domain, 2,
                                  QStringLiteral("桌面的截图门户无法保存截图：请先创建“图片”文件夹（~/Pictures），再重试。")});
                        return;
                    }
                    if (errorText.contains(QLatin1String("screenshot permission"))
                        && !permissionSetup().resetCommand.isEmpty()) {
                        end(Error{Domain, 1,
                                  QStringLiteral("桌面没有允许截图：截图授权被拒绝，或无人及时回答。被拒绝时桌面会记住，重置它的命令见设置的“通用”页。")});
                        return;
                    }
                    if (errorText.contains(QLatin1String("could not create image"))
                        || errorText.contains(QLatin1String("permission"), Qt::CaseInsensitive))
                        end(permissionError());
                    else
                        end(std::optional<QImage>());
                    return;
                }
                Result<QImage> image = decodeCapture(regionFile);
                TimingMarks::mark("app.capture_decoded");
                if (image.ok())
                    end(std::optional<QImage>(std::move(image).value()));
                else
                    end(image.error());
            });
    connect(process, &QProcess::errorOccurred, this, [process, end, fallBack](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        if (fallBack)
            fallBack();
        else
            end(Error{QStringLiteral("QProcess"), qint64(error), process->errorString()});
    });
}
