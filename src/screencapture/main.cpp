// vellora-screencapture: freezes every screen, lets the user drag a rectangle and
// writes the selected pixels at device resolution as PNG.
//
//   vellora-screencapture -i -s -x -t png PATH
//   vellora-screencapture --standby
//
// With --standby it starts up, shows nothing and reads standard input: the
// line "go PATH" makes it read the screen at that moment and go on as the
// first form does (it answers "capturing" on standard output first, and
// "written" once the file is complete, before it ends); the end of its input
// before that ends it with status 1. A PATH that ends in ".ppm" gets the
// pixels as binary PPM, which takes no compression. The application keeps one
// waiting this way so that the overlay needs no program start, and takes the
// file without waiting for the end.
//
// Exit status 0 when the file was written; 1 when the user cancelled (Esc, a
// right click or a click without a drag: no file); 1 with "could not create
// image" on standard error when the screen cannot be read, or with a text that
// says "permission" when the desktop portal refused the screenshot; 2 for a bad
// command line. On Wayland the frozen picture comes from the desktop portal.
#include "DesktopLayout.h"
#include "DesktopSelection.h"
#include "DisplayCheck.h"
#include "PortalScreenshot.h"
#include "PortalStartup.h"
#include "ScreenshotLayout.h"
#include "SelectionOverlay.h"
#include "TimingMarks.h"
#include "X11RootGrab.h"

#include <QApplication>
#include <QBackingStore>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// How long a waiting selector waits before it sets up the rest ahead. The app
// starts one as a capture ends; the next hot key seldom comes sooner.
constexpr auto PrepareAheadDelay = 300ms;

struct Options {
    QString path;
    QString type = QStringLiteral("png");
    // The path comes later, on standard input.
    bool standby = false;
};

// The switches -i (interactive), -s (selection only) and -x (silent) are the
// only way this tool works, so they are accepted and need no action.
std::optional<Options> parseOptions(const QStringList &arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("-i") || argument == QLatin1String("-s") || argument == QLatin1String("-x"))
            continue;
        if (argument == QLatin1String("--standby")) {
            options.standby = true;
            continue;
        }
        if (argument == QLatin1String("-t")) {
            if (++i >= arguments.size())
                return std::nullopt;
            options.type = arguments.at(i);
            continue;
        }
        if (argument.startsWith(u'-') || i != arguments.size() - 1)
            return std::nullopt;
        options.path = argument;
    }
    if (options.path.isEmpty() != options.standby || options.type != QLatin1String("png"))
        return std::nullopt;
    return options;
}

void fail(const char *message)
{
    std::fputs(message, stderr);
    std::fputc('\n', stderr);
}

// One screen's frozen pixels, at device resolution (devicePixelRatio set).
struct Frame {
    QScreen *screen;
    QPixmap pixels;
};

// The image's colours as binary PPM. Written here rather than by Qt's image
// writer: that looks through every image format plugin first, which costs
// the first image a process writes some twenty milliseconds.
bool writePpm(const QImage &image, const QString &path)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QFile file(path);
    if (rgb.isNull() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray header = QByteArray("P6\n") + QByteArray::number(rgb.width()) + ' '
                              + QByteArray::number(rgb.height()) + QByteArray("\n255\n");
    if (file.write(header) != header.size())
        return false;
    const qint64 row = qint64(rgb.width()) * 3;
    for (int y = 0; y < rgb.height(); ++y) {
        if (file.write(reinterpret_cast<const char *>(rgb.constScanLine(y)), row) != row)
            return false;
    }
    file.close();
    return file.error() == QFileDevice::NoError;
}

// On Wayland no client may read the screen itself: the desktop portal takes
// the screenshot. X11 lets the selector read it directly.
bool usesDesktopPortal()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Memory shared with the X server for each screen's read, set up ahead.
using ScreenMemory = std::map<const QScreen *, X11RootGrab::SharedMemoryPointer>;

// Reads every screen from the X server, before any overlay covers it, through
// the memory set up for it where there is some.
std::optional<std::vector<Frame>> grabScreens(ScreenMemory &memory)
{
    std::vector<Frame> frames;
    for (QScreen *screen : QGuiApplication::screens()) {
        // At a ratio of 1 the screen's place on the desktop is its place in the
        // root window; elsewhere Qt's grab knows the mapping.
        QPixmap frozen;
        if (screen->devicePixelRatio() == 1.0) {
            const auto shared = memory.find(screen);
            QImage pixels =
                X11RootGrab::grab(screen->geometry(), shared != memory.end() ? std::move(shared->second)
                                                                             : X11RootGrab::SharedMemoryPointer());
            if (!pixels.isNull())
                frozen = QPixmap::fromImage(std::move(pixels), Qt::NoFormatConversion);
        }
        if (frozen.isNull())
            frozen = screen->grabWindow(0);
        if (frozen.isNull() || frozen.width() < 1 || frozen.height() < 1)
            return std::nullopt;
        // Keep the pixels at device resolution; the overlay draws them at the screen's logical size.
        frozen.setDevicePixelRatio(qreal(frozen.width()) / screen->geometry().width());
        frames.push_back({screen, frozen});
    }
    if (frames.empty())
        return std::nullopt;
    return frames;
}

// Cuts the portal's picture of the whole desktop into the screens' parts.
std::optional<std::vector<Frame>> splitDesktop(const QImage &desktop)
{
    QRect desktopGeometry;
    for (const QScreen *screen : QGuiApplication::screens())
        desktopGeometry |= screen->geometry();
    std::vector<Frame> frames;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QImage part =
            ScreenshotLayout::screenPart(desktop, desktopGeometry, screen->geometry(), screen->devicePixelRatio());
        if (part.isNull())
            return std::nullopt;
        frames.push_back({screen, QPixmap::fromImage(part)});
    }
    if (frames.empty())
        return std::nullopt;
    return frames;
}

// How long after the start each step of bringing up the overlay ended,
// written to standard error for the benchmark when
// VELLORA_SCREENCAPTURE_TIMING is set.
void reportStep(const QElapsedTimer &sinceStart, const char *step)
{
    static const bool timing = qEnvironmentVariableIsSet("VELLORA_SCREENCAPTURE_TIMING");
    if (timing)
        std::fprintf(stderr, "%s_seconds=%.3f\n", step, double(sinceStart.nsecsElapsed()) / 1e9);
    if (TimingMarks::enabled())
        TimingMarks::mark(QByteArray(QByteArrayLiteral("selector.") + step).constData());
}

// Shows one overlay per frame and ends the event loop with the outcome: 0 when
// the selection was written to path, 1 when it was cancelled or not written.
// The selection is one for all screens: a drag may cross from one to another.
class Overlays final {
public:
    // announceWritten: "written" goes to standard output once the file is complete.
    Overlays(const QElapsedTimer &sinceStart, bool announceWritten)
        : m_sinceStart(sinceStart)
        , m_timing(qEnvironmentVariableIsSet("VELLORA_SCREENCAPTURE_TIMING"))
        , m_announceWritten(announceWritten)
    {
    }

    // Where the selection is written.
    void setPath(const QString &path) { m_path = path; }

    // Makes the overlays for the screens as they are now, their windows
    // created but not mapped: showing them then only hands them their pixels
    // and maps them. X11 only.
    void prepare()
    {
        QList<QScreen *> screens = QGuiApplication::screens();
        QList<DesktopLayout::Screen> places;
        for (const QScreen *screen : screens)
            places << DesktopLayout::Screen{screen->geometry(), screen->devicePixelRatio()};
        make(screens, places);
        for (const std::unique_ptr<SelectionOverlay> &overlay : m_overlays) {
            overlay->winId();
            // The first paint would otherwise make the window's backing
            // store, and spend most of its time on that memory's pages.
            QBackingStore *store = overlay->backingStore();
            if (!store)
                continue;
            store->resize(overlay->size());
            QPainter(store->paintDevice()).fillRect(overlay->rect(), Qt::black);
        }
    }

    void show(const std::vector<Frame> &frames)
    {
        QList<QScreen *> screens;
        QList<DesktopLayout::Screen> places;
        for (const Frame &frame : frames) {
            screens << frame.screen;
            places << DesktopLayout::Screen{frame.screen->geometry(), frame.pixels.devicePixelRatio()};
        }
        // Overlays made ahead serve when the screens are still those they were made for.
        if (!m_selection || m_selection->screens() != places || m_screens != screens)
            make(screens, places);
        m_frames.clear();
        for (qsizetype i = 0; i < qsizetype(frames.size()); ++i) {
            m_frames << DesktopLayout::Frame{places.at(i), frames.at(size_t(i)).pixels.toImage()};
            m_overlays.at(size_t(i))->setFrozen(frames.at(size_t(i)).pixels);
        }
        const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
        for (const std::unique_ptr<SelectionOverlay> &overlay : m_overlays) {
            // A Wayland client cannot place its windows: full screen on its
            // output is the one way to cover it.
            if (wayland) {
                overlay->showFullScreen();
                continue;
            }
            // A window made ahead lies below every window made since; mapping
            // it does not raise it.
            overlay->raise();
            overlay->show();
        }
        // The overlay under the pointer takes the keyboard so Esc works at once.
        SelectionOverlay *focused = m_overlays.front().get();
        for (const std::unique_ptr<SelectionOverlay> &overlay : m_overlays) {
            if (overlay->geometry().contains(QCursor::pos()))
                focused = overlay.get();
        }
        focused->activateWindow();
        focused->grabKeyboard();
    }

private:
    void write(const QRect &selection)
    {
        TimingMarks::mark("selector.released");
        for (QWidget *window : QApplication::topLevelWidgets())
            window->hide();
        TimingMarks::mark("selector.hidden");
        const QImage region = DesktopLayout::compose(selection, m_frames);
        TimingMarks::mark("selector.composed");
        // A file that lives only until the application has read it is best
        // not compressed at all: compressing a paragraph's crop takes ten
        // milliseconds and more, a screen's a hundred.
        const bool raw = m_announceWritten && m_path.endsWith(QLatin1String(".ppm"));
        if (region.isNull() || !(raw ? writePpm(region, m_path) : region.save(m_path, "PNG"))) {
            fail("could not write image");
            QApplication::exit(1);
            return;
        }
        TimingMarks::mark("selector.written");
        // The application need not wait for this process to end: closing the
        // windows and the display connection takes it tens of milliseconds.
        static constexpr char Written[] = "written\n";
        if (m_announceWritten && ::write(STDOUT_FILENO, Written, sizeof Written - 1) != ssize_t(sizeof Written - 1)) {
            QApplication::exit(1);
            return;
        }
        QApplication::exit(0);
    }

    void reportExposed()
    {
        // How long a user waits for the overlay: reported for the benchmark only.
        if (m_reported)
            return;
        m_reported = true;
        TimingMarks::mark("selector.overlay_exposed");
        if (m_timing) {
            std::fprintf(stderr, "overlay_exposed_seconds=%.3f\n", double(m_sinceStart.nsecsElapsed()) / 1e9);
            // The wall-clock moment too, for a script that knows when it asked
            // but not when a waiting selector started.
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            std::fprintf(stderr, "overlay_exposed_at_ms=%lld\n",
                         static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
        }
    }

    // One overlay for each screen, and the selection they share.
    void make(const QList<QScreen *> &screens, const QList<DesktopLayout::Screen> &places)
    {
        m_overlays.clear();
        m_screens = screens;
        const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
        m_selection = std::make_unique<DesktopSelection>(places, !wayland);
        QObject::connect(m_selection.get(), &DesktopSelection::cancelled, qApp, [] { QApplication::exit(1); });
        QObject::connect(m_selection.get(), &DesktopSelection::selected, qApp,
                         [this](const QRect &selection) { write(selection); });
        for (qsizetype i = 0; i < screens.size(); ++i) {
            auto overlay = std::make_unique<SelectionOverlay>(screens.at(i), places.at(i), *m_selection, m_frames);
            overlay->setWindowTitle(QStringLiteral("vellora-screencapture"));
            QObject::connect(overlay.get(), &SelectionOverlay::exposed, qApp, [this] { reportExposed(); });
            m_overlays.push_back(std::move(overlay));
        }
    }

    QString m_path;
    const QElapsedTimer &m_sinceStart;
    bool m_timing;
    bool m_announceWritten;
    bool m_reported = false;
    QList<QScreen *> m_screens;
    QList<DesktopLayout::Frame> m_frames;
    std::unique_ptr<DesktopSelection> m_selection;
    std::vector<std::unique_ptr<SelectionOverlay>> m_overlays;
};

// Reads the screen and brings up the overlays: at once from the X server, or
// from the desktop portal when it answers. A failure says why on standard
// error and ends the event loop with 1.
class Selection final {
public:
    Selection(QElapsedTimer &sinceStart, bool announceWritten)
        : m_sinceStart(sinceStart)
        , m_overlays(sinceStart, announceWritten)
    {
    }

    // What can be done before the screen is read and never goes stale: on
    // Wayland the desktop portal is brought up now, where nobody has yet.
    void prepare()
    {
        if (usesDesktopPortal()) {
            preparePortal();
            m_startup->start();
            return;
        }
        // The first read of a screen and the first widget set up what every
        // later one uses (image formats, the style); doing that with a pixel
        // now takes it off the key press and keeps nothing of the screen.
        QApplication::style();
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            X11RootGrab::grab(QRect(0, 0, 1, 1));
            for (QScreen *screen : QGuiApplication::screens())
                screen->grabWindow(0, 0, 0, 1, 1).toImage();
        }
    }

    // What takes the rest off the key press, at the cost of about a tenth of
    // a second now: the memory shared with the X server and the overlays'
    // windows and backing stores, their pages touched. A go that comes while
    // this runs waits for it, so it runs once the selector has waited a
    // little: a capture right after the last one finds the selector ready
    // all the same. X11 only.
    void prepareAhead()
    {
        if (usesDesktopPortal() || QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        for (QScreen *screen : QGuiApplication::screens()) {
            if (screen->devicePixelRatio() == 1.0)
                m_memory[screen] = X11RootGrab::shareMemory(screen->geometry().size());
        }
        m_overlays.prepare();
    }

    // Reads the screen now and shows the overlays, which write the selection
    // to path. False when it failed at once; the reason is on standard error.
    bool begin(const QString &path)
    {
        m_overlays.setPath(path);
        if (usesDesktopPortal()) {
            preparePortal();
            // The first screenshot of a session starts the portal; the pings keep its
            // start from stalling while the request waits for it.
            m_startup->start();
            m_screenshot->request();
            return true;
        }
        // The offscreen platform has no pixels of a real screen.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            fail("could not create image");
            return false;
        }
        const std::optional<std::vector<Frame>> frames = grabScreens(m_memory);
        if (!frames) {
            fail("could not create image");
            return false;
        }
        reportStep(m_sinceStart, "screens_read");
        m_overlays.show(*frames);
        reportStep(m_sinceStart, "overlay_shown");
        return true;
    }

private:
    void preparePortal()
    {
        if (m_screenshot)
            return;
        m_screenshot = std::make_unique<PortalScreenshot>();
        m_startup = std::make_unique<PortalStartup>();
        QObject::connect(m_screenshot.get(), &PortalScreenshot::failed, qApp, [](const QString &reason) {
            fail(reason.toLocal8Bit().constData());
            QApplication::exit(1);
        });
        QObject::connect(m_screenshot.get(), &PortalScreenshot::captured, qApp, [this](const QImage &desktop) {
            const std::optional<std::vector<Frame>> frames = splitDesktop(desktop);
            if (!frames) {
                fail("could not create image");
                QApplication::exit(1);
                return;
            }
            m_overlays.show(*frames);
        });
    }

    QElapsedTimer &m_sinceStart;
    ScreenMemory m_memory;
    Overlays m_overlays;
    std::unique_ptr<PortalScreenshot> m_screenshot;
    std::unique_ptr<PortalStartup> m_startup;
};

// The application's word to a waiting selector: "go PATH" on standard input.
// Read as it arrives, so the event loop never waits on the pipe.
class StandbyInput final {
public:
    StandbyInput()
        : m_notifier(STDIN_FILENO, QSocketNotifier::Read)
    {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, qApp, [this] { read(); });
    }

    // Called with the path of the "go" line; the input is not read after it.
    void onGo(std::function<void(const QString &)> go) { m_go = std::move(go); }

private:
    void read()
    {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        // The application has gone, or let this selector go: nothing to wait for.
        if (count <= 0) {
            m_notifier.setEnabled(false);
            QApplication::exit(1);
            return;
        }
        m_received.append(buffer, count);
        const qsizetype end = m_received.indexOf('\n');
        if (end < 0) {
            // A line this long is no word of the application's.
            if (m_received.size() > 65536) {
                fail("standby: unreadable command");
                QApplication::exit(1);
            }
            return;
        }
        TimingMarks::mark("selector.go_read");
        const QByteArray line = m_received.left(end);
        m_notifier.setEnabled(false);
        if (!line.startsWith("go ") || line.size() <= 3) {
            fail("standby: unknown command");
            QApplication::exit(1);
            return;
        }
        // The answer tells the application that this selector took the capture on.
        static constexpr char Answer[] = "capturing\n";
        if (::write(STDOUT_FILENO, Answer, sizeof Answer - 1) != ssize_t(sizeof Answer - 1)) {
            QApplication::exit(1);
            return;
        }
        if (m_go)
            m_go(QFile::decodeName(line.mid(3)));
    }

    QSocketNotifier m_notifier;
    QByteArray m_received;
    std::function<void(const QString &)> m_go;
};

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    // Without a display there is no screen to read, and Qt would abort on start:
    // the parent would take that for a cancelled selection.
    if (DisplayCheck::problem()) {
        fail("could not create image");
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vellora-screencapture"));
    reportStep(sinceStart, "qt_started");

    const std::optional<Options> options = parseOptions(QApplication::arguments());
    if (!options) {
        fail("usage: vellora-screencapture -i -s -x -t png PATH");
        return 2;
    }

    Selection selection(sinceStart, options->standby);
    if (options->standby) {
        StandbyInput input;
        QTimer ahead;
        ahead.setSingleShot(true);
        QObject::connect(&ahead, &QTimer::timeout, &application, [&selection] { selection.prepareAhead(); });
        input.onGo([&selection, &sinceStart, &ahead](const QString &path) {
            // The steps are timed from the word: that is when the user asked.
            sinceStart.restart();
            ahead.stop();
            if (!selection.begin(path))
                QApplication::exit(1);
        });
        selection.prepare();
        ahead.start(PrepareAheadDelay);
        const int status = QApplication::exec();
        TimingMarks::mark("selector.exiting");
        return status;
    }
    if (!selection.begin(options->path))
        return 1;
    const int status = QApplication::exec();
    TimingMarks::mark("selector.exiting");
    return status;
}
