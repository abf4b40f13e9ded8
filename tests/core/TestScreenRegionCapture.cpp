// ScreenRegionCapture's process contract, driven by small selector scripts that
// behave the way vellora-screencapture does (the real selector is driven end to
// end in tests/e2e), and its decoding rules on real image files.
#include "ScreenRegionCapture.h"

#include "TestSupport.h"

#include <QColorSpace>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// Lists the capture's private folders in the temporary folder by their name prefix. Every test
// expects an empty list once a capture has ended, so any folder left behind fails the test.
// initTestCase points TMPDIR into m_dir, so only this test's folders can match.
QStringList captureFolders()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("vellora-capture-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

// Each test writes a shell script to stand in for the selector and hands its path to
// ScreenRegionCapture. It then waits on the future from capture() and checks the Outcome, the
// script's log of starts, and that no capture folder is left.
class TestScreenRegionCapture final : public QObject {
    Q_OBJECT

private:
    // Holds every generated script, log and image, and the test's own temporary folder.
    QTemporaryDir m_dir;
    // Path of the 4x3 green PNG written in initTestCase. Both kinds of script embed this path when
    // they are built, so it must be set before any selector is made.
    QString m_tinyPng;

    // A selector that copies SOURCE (if any) to its last argument, writes
    // STDERR to standard error and exits with STATUS, after DELAY seconds.
    QString selector(const QString &name, int status, const QString &errorText, const QString &source = {},
                     double delay = 0)
    {
        // Outcomes passes a name derived from its data tag, so each row gets a script of its own
        // instead of overwriting another row's.
        const QString path = m_dir.filePath(name);
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly))
            return {};
        QString body = QStringLiteral("#!/bin/sh\n");
        // After the loop, $last holds the final argument, which is where the capture puts the
        // output file path (folderIsPrivateWhileTheSelectorRuns checks this).
        body += QStringLiteral("for last; do :; done\n");
        // QString::arg(double) prints 1.0 as "1", giving "sleep 1"; a delay of 0 gives "sleep 0",
        // which returns at once.
        body += QStringLiteral("sleep %1\n").arg(delay);
        if (!source.isEmpty())
            body += QStringLiteral("cp '%1' \"$last\"\n").arg(source);
        if (!errorText.isEmpty())
            body += QStringLiteral("printf '%s\\n' '%1' >&2\n").arg(errorText);
        body += QStringLiteral("exit %1\n").arg(status);
        script.write(body.toUtf8());
        script.close();
        // QFile creates the file without the execute bit, and the capture has to run the script
        // directly.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    // A selector that also waits the way vellora-screencapture --standby does,
    // misbehaving as MODE says: "answers" (the real one's way), "dies" before
    // the word, "silent" (hangs), "ends unanswered" after reading the word,
    // "cancels" after answering, "lingers" for minutes after it said the file
    // is written. Each start appends "standby <pid>" or "cold" to LOG, a go
    // read "went"; a selection copies the tiny PNG.
    QString waitingSelector(const QString &mode, const QString &log)
    {
        // Spaces in the mode become dashes so each mode gets its own script; for example, "ends
        // unanswered" becomes waiting-ends-unanswered.
        const QString path = m_dir.filePath(QStringLiteral("waiting-") + QString(mode).replace(u' ', u'-'));
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly))
            return {};
        // With --standby, the script logs "standby" and its pid ($$), then reads one line from
        // standard input as a word and a path. It goes on only if the word is "go". Printing
        // "capturing" is its answer that takes the capture over, and "written" in lingers mode
        // declares the file ready while the process stays alive. Without --standby it acts as a
        // cold selector: it logs "cold" and copies to its last argument.
        const QString body = QStringLiteral(R"(#!/bin/sh
mode='%1'
if [ "$1" = --standby ]; then
    echo "standby $$" >> '%2'
    [ "$mode" = dies ] && exit 1
    [ "$mode" = silent ] && exec sleep 60
    read word path || exit 1
    [ "$word" = go ] || exit 1
    echo went >> '%2'
    [ "$mode" = "ends unanswered" ] && exit 1
    echo capturing
    [ "$mode" = cancels ] && exit 1
    cp '%3' "$path"
    if [ "$mode" = lingers ]; then
        echo written
        exec sleep 600
    fi
    exit 0
fi
echo cold >> '%2'
for last; do :; done
cp '%3' "$last"
)")
                                 .arg(mode, log, m_tinyPng);
        script.write(body.toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    // Gone, or a zombie: a zombie has an empty command line.
    static bool processGone(qint64 pid)
    {
        // /proc/<pid>/cmdline cannot be opened once the process is reaped, and it reads empty for
        // a zombie, so either case counts as gone. This check only works on Linux.
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        return !commandLine.open(QIODevice::ReadOnly) || commandLine.readAll().isEmpty();
    }

    // Keeps only the first word of each line, so "standby 1234" compares as "standby". A missing
    // log gives an empty list, which lets QTRY_COMPARE poll before the script has written
    // anything.
    static QStringList logLines(const QString &log)
    {
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                lines << QString::fromUtf8(line).section(u' ', 0, 0);
        }
        return lines;
    }

    static ScreenRegionCapture::Outcome await(QFuture<ScreenRegionCapture::Outcome> future)
    {
        // QTRY_VERIFY_WITH_TIMEOUT returns from its enclosing function on failure, which requires
        // a void function, hence the lambda. While polling, it also spins the event loop that the
        // capture's process signals and timers need.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 60000); }();
        return future.result();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A temporary folder of our own, so leftovers of other programs don't count.
        const QString temporary = m_dir.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(temporary));
        // On Unix, QDir::tempPath() follows TMPDIR. The comparison confirms that took effect
        // before any capture creates its private folder there.
        qputenv("TMPDIR", temporary.toLocal8Bit());
        QCOMPARE(QDir::tempPath(), temporary);
        m_tinyPng = m_dir.filePath(QStringLiteral("tiny.png"));
        // The odd size and the colour (10, 200, 30) let tests tell the selector's copy from any
        // other image.
        QImage tiny(4, 3, QImage::Format_RGB32);
        tiny.fill(QColor(10, 200, 30));
        QVERIFY(tiny.save(m_tinyPng));
    }

    // Each row gives the selector's exit status, its standard error, whether it writes the tiny
    // PNG, and the desktop. The status alone does not decide the outcome: status 0 without a file
    // is "nothing", and status 1 with unrecognised text is also "nothing", like Esc. Only the
    // exact, case-sensitive phrases below become errors.
    void outcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<bool>("writesFile");
        QTest::addColumn<QString>("desktop"); // a Wayland desktop's XDG_CURRENT_DESKTOP, or X11 when empty
        QTest::addColumn<QString>("expected"); // "image", "nothing" or "error <code>"
        QTest::addColumn<QString>("description"); // an error's, where it is not the permission error
        QTest::newRow("selection written") << 0 << QString() << true << "" << "image" << "";
        QTest::newRow("Esc: no file") << 1 << QString() << false << "" << "nothing" << "";
        QTest::newRow("status 0 without a file") << 0 << QString() << false << "" << "nothing" << "";
        // An empty description column means the expected description is permissionError()'s.
        QTest::newRow("could not create image") << 1 << "could not create image" << false << "" << "error 1" << "";
        QTest::newRow("Permission with a capital P")
            << 1 << "Permission denied by the portal" << false << "" << "error 1" << "";
        QTest::newRow("other failure text") << 1 << "something else went wrong" << false << "" << "nothing" << "";
        // Same words with different capitals are not recognised, so the outcome falls back to a
        // cancelled selection.
        QTest::newRow("the words are case-sensitive") << 1 << "Could Not Create Image" << false << "" << "nothing" << "";
        // KDE's portal saves its screenshot in the pictures folder first.
        QTest::newRow("KDE without a pictures folder")
            << 1
            << "could not create image: the desktop portal could not save its screenshot (no pictures folder: "
               "/home/u/Pictures)"
            << false << "KDE" << "error 2" << "桌面的截图门户无法保存截图：请先创建“图片”文件夹（~/Pictures），再重试。";
        // GNOME keeps a denial, or no answer in time, and asks no more.
        const QString gnome =
            QStringLiteral("桌面没有允许截图：截图授权被拒绝，或无人及时回答。被拒绝时桌面会记住，重置它的命令见设置的“通用”页。");
        // The GNOME rows turn both the refusal and the unanswered request into code 1 with a
        // description of their own. The sway row below uses the same text but expects the generic
        // permission error, so the desktop variable, not the text alone, picks the description.
        QTest::newRow("GNOME: denied")
            << 1 << "the desktop portal refused the screenshot (screenshot permission denied, response 2)" << false
            << "GNOME" << "error 1" << gnome;
        QTest::newRow("GNOME: not answered")
            << 1
            << "could not create image: the desktop portal did not answer (the screenshot permission was not answered)"
            << false << "GNOME" << "error 1" << gnome;
        QTest::newRow("sway: refused")
            << 1 << "the desktop portal refused the screenshot (screenshot permission denied, response 2)" << false
            << "sway" << "error 1" << "";
    }

    void outcomes()
    {
        QFETCH(int, status);
        QFETCH(QString, errorText);
        QFETCH(bool, writesFile);
        QFETCH(QString, desktop);
        QFETCH(QString, expected);
        QFETCH(QString, description);
        // For a desktop row, DISPLAY is removed and WAYLAND_DISPLAY set, so the capture sees a
        // Wayland session of that desktop. An empty desktop leaves the run's own environment in
        // place.
        TestSupport::EnvironmentChange environment;
        if (!desktop.isEmpty()) {
            environment.unset("DISPLAY");
            environment.set("WAYLAND_DISPLAY", "wayland-test");
            environment.set("XDG_CURRENT_DESKTOP", desktop.toUtf8());
        }
        // The data tag becomes the script name with spaces and colons replaced; for example,
        // "GNOME: denied" gives selector-GNOME--denied.
        ScreenRegionCapture capture(
            selector(QStringLiteral("selector-%1").arg(QTest::currentDataTag()).replace(u' ', u'-').replace(u':', u'-'),
                     status, errorText, writesFile ? m_tinyPng : QString()));
        const ScreenRegionCapture::Outcome outcome = await(capture.capture());
        // Once the future has finished, the capture must no longer count as running, or the next
        // capture would be refused.
        QVERIFY(!capture.isRunning());
        if (expected == QLatin1String("image")) {
            QVERIFY(outcome.ok());
            QVERIFY(outcome.value().has_value());
            const QImage &image = *outcome.value();
            QCOMPARE(image.size(), QSize(4, 3));
            // Decoding yields RGBA8888 premultiplied whatever the file's own format, and pixel (2,
            // 1) checks that the colour came through.
            QCOMPARE(image.format(), QImage::Format_RGBA8888_Premultiplied);
            QCOMPARE(image.pixelColor(2, 1), QColor(10, 200, 30));
        } else if (expected == QLatin1String("nothing")) {
            QVERIFY(outcome.ok());
            QVERIFY(!outcome.value().has_value());
        } else {
            QVERIFY(!outcome.ok());
            QCOMPARE(outcome.error().domain, QStringLiteral("Vellora.Capture"));
            QCOMPARE(QStringLiteral("error %1").arg(outcome.error().code), expected);
            // Rows with an empty description expect the permission error's text.
            QCOMPARE(outcome.error().description,
                     description.isEmpty() ? ScreenRegionCapture::permissionError().description : description);
        }
        // The private folder is gone whichever way the capture ended.
        QCOMPARE(captureFolders(), QStringList());
    }

    // The real selector, where no screen can be read: the permission error,
    // never a cancelled selection.
    void unreadableScreenIsThePermissionError_data()
    {
        QTest::addColumn<QByteArray>("display");
        QTest::newRow("no display") << QByteArray();
        // No server listens on this display's socket.
        QTest::newRow("a display no server answers") << QByteArray(":987");
    }

    void unreadableScreenIsThePermissionError()
    {
        QFETCH(QByteArray, display);
        // The second row depends on no X server socket existing for :987; if one existed, the row
        // would not test an unreadable screen, so it fails first.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X987")));
        TestSupport::EnvironmentChange environment;
        environment.unset("QT_QPA_PLATFORM");
        if (display.isEmpty())
            environment.unset("DISPLAY");
        else
            environment.set("DISPLAY", display);
        // Runs the real selector built next to the tests, so this checks the actual program's exit
        // behaviour.
        ScreenRegionCapture capture(QDir(TestSupport::binaryDir()).filePath(QStringLiteral("bin/vellora-screencapture")));
        const ScreenRegionCapture::Outcome outcome = await(capture.capture());
        QVERIFY2(!outcome.ok(), "the capture gave an image or nothing");
        // The whole error, domain, code and description, must equal permissionError(), not just
        // its code.
        QCOMPARE(outcome.error(), ScreenRegionCapture::permissionError());
        QCOMPARE(captureFolders(), QStringList());
    }

    void folderIsPrivateWhileTheSelectorRuns()
    {
        const QString probe = m_dir.filePath(QStringLiteral("folder-mode"));
        const QString path = m_dir.filePath(QStringLiteral("selector-mode"));
        QFile script(path);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The probe writes the octal mode and name of the folder holding its last argument, then
        // all its arguments. It exits 1 without a file, a plain cancel, so the outcome is ok.
        script.write(QStringLiteral("#!/bin/sh\nfor last; do :; done\nstat -c '%a %n' \"$(dirname \"$last\")\" > '%1'\n"
                                    "echo \"$*\" >> '%1'\nexit 1\n")
                         .arg(probe)
                         .toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ScreenRegionCapture capture(path);
        QVERIFY(await(capture.capture()).ok());
        QFile seen(probe);
        QVERIFY(seen.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(seen.readAll()).split(u'\n');
        // Mode 700 means only the owner can read, write or enter the folder while the selector
        // runs.
        QVERIFY2(lines.at(0).startsWith(QStringLiteral("700 ")), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(0).contains(QStringLiteral("/vellora-capture-")), qPrintable(lines.at(0)));
        // The flags and the png type come first, and the output path comes last, as region.png
        // inside the private folder.
        QVERIFY(lines.at(1).startsWith(QStringLiteral("-i -s -x -t png ")));
        QVERIFY(lines.at(1).endsWith(QStringLiteral("/region.png")));
        QCOMPARE(captureFolders(), QStringList());
    }

    void secondCaptureWhileOneRunsIsRefused()
    {
        // The script sleeps one second, long enough for the second call to find the first still
        // running.
        ScreenRegionCapture capture(selector(QStringLiteral("slow"), 0, {}, m_tinyPng, 1.0));
        QFuture<ScreenRegionCapture::Outcome> first = capture.capture();
        QVERIFY(capture.isRunning());
        const ScreenRegionCapture::Outcome second = await(capture.capture());
        QVERIFY(!second.ok());
        // The refusal comes back as code 2 through a finished future, while the first run goes on.
        QCOMPARE(second.error().code, 2);
        QCOMPARE(second.error().description, QStringLiteral("截图选区正在进行，请先完成或按 Esc 取消。"));
        // The first one carries on undisturbed.
        QVERIFY(!first.isFinished());
        const ScreenRegionCapture::Outcome outcome = await(first);
        QVERIFY(outcome.ok() && outcome.value().has_value());
        QVERIFY(!capture.isRunning());
    }

    // A capture hands its path to the selector that waits, which takes it on
    // when it answers. One that died, hangs or ends without answering is
    // passed over for a selector of the capture's own; one that answered and
    // then ended without a file was cancelled like any other.
    void aWaitingSelectorTakesTheCapture_data()
    {
        // The starts column lists the first words of the log in order; a "cold" entry means the
        // capture started its own selector after passing over the waiting one.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("starts");
        QTest::addColumn<bool>("image");
        QTest::newRow("answers") << "answers" << QStringList{"standby", "went"} << true;
        QTest::newRow("died before the capture") << "dies" << QStringList{"standby", "cold"} << true;
        QTest::newRow("hangs") << "silent" << QStringList{"standby", "cold"} << true;
        // This script reads go but exits without printing "capturing", so the capture runs a cold
        // selector and still gets the image.
        QTest::newRow("ends without answering") << "ends unanswered" << QStringList{"standby", "went", "cold"} << true;
        // Having answered, this selector owns the capture, so its exit without a file is a
        // cancellation and no cold selector follows.
        QTest::newRow("answers, then cancels") << "cancels" << QStringList{"standby", "went"} << false;
        // The file is taken when the selector says it is written, not when the selector ends.
        QTest::newRow("says written, then lingers") << "lingers" << QStringList{"standby", "went"} << true;
    }

    void aWaitingSelectorTakesTheCapture()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, starts);
        QFETCH(bool, image);
        const QString log = m_dir.filePath(QStringLiteral("starts-") + QString(mode).replace(u' ', u'-'));
        ScreenRegionCapture capture(waitingSelector(mode, log));
        // A standby time of 60 s keeps the waiting selector alive for the whole row, so only the
        // mode decides what happens.
        capture.setStandbyTime(60000);
        // hasWaitingSelector is already true right after prepareSelector, before the script has
        // logged its start.
        capture.prepareSelector();
        QVERIFY(capture.hasWaitingSelector());
        QTRY_COMPARE(logLines(log), QStringList{QStringLiteral("standby")});
        QTest::qWait(200);

        const ScreenRegionCapture::Outcome outcome = await(capture.capture());
        QVERIFY2(outcome.ok(), outcome.ok() ? "" : qPrintable(outcome.error().description));
        QCOMPARE(outcome.value().has_value(), image);
        if (image)
            QCOMPARE(outcome.value()->pixelColor(0, 0), QColor(10, 200, 30));
        // The log is compared after the outcome arrives, so every start the capture made is in it.
        QCOMPARE(logLines(log), starts);
        QVERIFY(!capture.isRunning());
        // After a capture, no selector is left waiting: the waiting one was either used or passed
        // over, and capture() prepares no new one.
        QVERIFY(!capture.hasWaitingSelector());
        QCOMPARE(captureFolders(), QStringList());
        // The one passed over is ended, the hanging one too.
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The first log line is "standby <pid>". If the pid field is missing, value(1) gives an
        // empty string that parses as 0, which the next check rejects.
        const qint64 pid = file.readLine().trimmed().split(' ').value(1).toLongLong();
        QVERIFY(pid > 0);
        // The passed-over, hanging and lingering selectors all have to be ended by the capture
        // within 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 10000);
    }

    // The word reaches the waiting selector while capture() runs: a caller that
    // then blocks (a test waiting for the overlay, a busy GUI thread) does not
    // hold the overlay back.
    void theWordGoesOutBeforeCaptureReturns()
    {
        const QString log = m_dir.filePath(QStringLiteral("starts-blocking"));
        ScreenRegionCapture capture(waitingSelector(QStringLiteral("answers"), log));
        capture.setStandbyTime(60000);
        capture.prepareSelector();
        QTRY_COMPARE(logLines(log), QStringList{QStringLiteral("standby")});
        QTest::qWait(200);

        // No event loop runs until "went" appears, only msleep, so the word must have been written
        // inside capture() itself rather than by a later event.
        QFuture<ScreenRegionCapture::Outcome> future = capture.capture();
        QElapsedTimer waited;
        waited.start();
        while (!logLines(log).contains(QStringLiteral("went")) && waited.elapsed() < 10000)
            QThread::msleep(20);
        // Up to 10 s of polling. Checking both lines confirms no cold selector started in the
        // meantime.
        QCOMPARE(logLines(log), (QStringList{QStringLiteral("standby"), QStringLiteral("went")}));
        const ScreenRegionCapture::Outcome outcome = await(future);
        QVERIFY(outcome.ok() && outcome.value().has_value());
    }

    // One left waiting ends after the standby time, and the next capture
    // starts its own selector; a standby time of zero starts none.
    void aWaitingSelectorEndsAfterTheStandbyTime()
    {
        const QString log = m_dir.filePath(QStringLiteral("starts-idle"));
        ScreenRegionCapture capture(waitingSelector(QStringLiteral("answers"), log));
        // A 300 ms standby time is short enough for the waiting selector to be ended while the
        // test polls.
        capture.setStandbyTime(300);
        capture.prepareSelector();
        QVERIFY(capture.hasWaitingSelector());
        QTRY_COMPARE(logLines(log), QStringList{QStringLiteral("standby")});
        // The end comes from the capture's own timer, which can only fire while QTRY spins the
        // event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!capture.hasWaitingSelector(), 5000);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 pid = file.readLine().trimmed().split(' ').value(1).toLongLong();
        QVERIFY(pid > 0);
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 10000);

        // "cold" after "standby" shows this capture started a fresh selector instead of reusing
        // one that had already ended.
        const ScreenRegionCapture::Outcome outcome = await(capture.capture());
        QVERIFY(outcome.ok() && outcome.value().has_value());
        QCOMPARE(logLines(log), (QStringList{QStringLiteral("standby"), QStringLiteral("cold")}));

        // With a standby time of zero, prepareSelector starts nothing, so hasWaitingSelector stays
        // false.
        capture.setStandbyTime(0);
        capture.prepareSelector();
        QVERIFY(!capture.hasWaitingSelector());
    }

    void missingSelectorFailsAndCleansUp()
    {
        ScreenRegionCapture capture(m_dir.filePath(QStringLiteral("no-such-selector")));
        const ScreenRegionCapture::Outcome outcome = await(capture.capture());
        QVERIFY(!outcome.ok());
        // Only a non-empty description is checked, not its wording.
        QVERIFY(!outcome.error().description.isEmpty());
        QVERIFY(!capture.isRunning());
        QCOMPARE(captureFolders(), QStringList());
    }

    // The limit is 40,000,000 pixels. 8000x5000 is exactly that and accepted; 8000x5001 is
    // 40,008,000 and refused. The 16-bit RGBA row has the same pixel count at eight bytes a pixel
    // and is still accepted.
    void sizeLimit_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<bool>("accepted");
        // One bit a pixel keeps the files small; the limit counts pixels, not bytes.
        QTest::newRow("exactly 40,000,000 pixels") << QSize(8000, 5000) << QImage::Format_Mono << true;
        QTest::newRow("one row more") << QSize(8000, 5001) << QImage::Format_Mono << false;
        QTest::newRow("one pixel") << QSize(1, 1) << QImage::Format_Mono << true;
        QTest::newRow("exactly 40,000,000 pixels, 16-bit RGBA") << QSize(8000, 5000) << QImage::Format_RGBA64 << true;
    }

    void sizeLimit()
    {
        QFETCH(QSize, size);
        QFETCH(QImage::Format, format);
        QFETCH(bool, accepted);
        // For a Mono image, fill takes a colour index, so 1 is used; other formats take a colour.
        QImage image(size, format);
        if (format == QImage::Format_Mono)
            image.fill(1);
        else
            image.fill(Qt::white);
        const QString path = m_dir.filePath(QStringLiteral("size.png"));
        QVERIFY(image.save(path));
        // decodeCapture is static and reads the file directly, without any selector.
        const Result<QImage> decoded = ScreenRegionCapture::decodeCapture(path);
        QCOMPARE(decoded.ok(), accepted);
        if (accepted) {
            QCOMPARE(decoded.value().size(), size);
        } else {
            // An oversized image is refused with code 2, the same code as an unreadable file.
            QCOMPARE(decoded.error().code, 2);
            QCOMPARE(decoded.error().description,
                     QStringLiteral("截图无法读取或超过 4000 万像素，请选择更小的区域。"));
        }
    }

    void unreadableFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not an image") << QByteArray("plain text, not pixels");
        QTest::newRow("empty file") << QByteArray();
        // The explicit length is needed because the literal contains zero bytes, which the const
        // char* constructor alone would stop at.
        QTest::newRow("truncated PNG") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    }

    void unreadableFilesAreRefused()
    {
        QFETCH(QByteArray, content);
        const QString path = m_dir.filePath(QStringLiteral("broken.png"));
        QFile file(path);
        // Truncate clears the bytes of an earlier, longer row, so an empty row really yields an
        // empty file.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        const Result<QImage> decoded = ScreenRegionCapture::decodeCapture(path);
        QVERIFY(!decoded.ok());
        QCOMPARE(decoded.error().domain, QStringLiteral("Vellora.Capture"));
        // Garbage, empty and truncated files all give code 2 in the capture domain.
        QCOMPARE(decoded.error().code, 2);
    }

    void decodingConvertsToSrgb()
    {
        QImage wide(2, 2, QImage::Format_RGB32);
        wide.fill(QColor(255, 0, 0));
        // The PNG carries the Display P3 colour space, so decodeCapture has to convert it rather
        // than just read the pixels.
        wide.setColorSpace(QColorSpace::DisplayP3);
        const QString path = m_dir.filePath(QStringLiteral("p3.png"));
        QVERIFY(wide.save(path));
        const Result<QImage> decoded = ScreenRegionCapture::decodeCapture(path);
        QVERIFY(decoded.ok());
        QCOMPARE(decoded.value().colorSpace(), QColorSpace(QColorSpace::SRgb));
        // Display P3 red lies outside sRGB: clipped to full red.
        QVERIFY(decoded.value().pixelColor(0, 0).red() >= 250);
    }

    // Whether a desktop asks the user before an application reads the screen, and
    // which panel of its settings answers that; a desktop without one offers none.
    void permissionSetups_data()
    {
        // The environment is given as NAME=VALUE pairs. installed lists the names the lookup finds
        // under /usr/bin. The last three columns are the expected answer.
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        const QStringList gnomeSettings{QStringLiteral("gnome-control-center")};
        const QStringList privacy{QStringLiteral("privacy")};
        const QStringList plasmaSettings{QStringLiteral("systemsettings"), QStringLiteral("kcm_app-permissions.desktop")};
        const QStringList permissions{QStringLiteral("kcm_app-permissions")};
        // With DISPLAY set, no permission is asked even on GNOME.
        QTest::newRow("X11") << QStringList{"DISPLAY=:0", "XDG_CURRENT_DESKTOP=GNOME"} << gnomeSettings << false << ""
                             << QStringList();
        // A Wayland session that also has XWayland's DISPLAY counts as not required.
        QTest::newRow("Wayland with XWayland") << QStringList{"DISPLAY=:1", "WAYLAND_DISPLAY=wayland-0"}
                                               << gnomeSettings << false << "" << QStringList();
        QTest::newRow("GNOME on Wayland") << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_CURRENT_DESKTOP=GNOME"}
                                          << gnomeSettings << true << "/usr/bin/gnome-control-center" << privacy;
        // XDG_CURRENT_DESKTOP can hold several names separated by colons; "ubuntu:GNOME" still
        // counts as GNOME.
        QTest::newRow("Ubuntu's GNOME") << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_CURRENT_DESKTOP=ubuntu:GNOME"}
                                        << gnomeSettings << true << "/usr/bin/gnome-control-center" << privacy;
        QTest::newRow("GNOME without its settings installed")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_CURRENT_DESKTOP=GNOME"} << QStringList{} << true << ""
            << QStringList();
        // GNOME's settings are offered only on GNOME, even when installed elsewhere.
        QTest::newRow("another desktop with GNOME's settings installed")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_CURRENT_DESKTOP=sway"} << gnomeSettings << true << ""
            << QStringList();
        // Plasma's page is offered only when both the systemsettings program and its permissions
        // desktop file are found.
        QTest::newRow("Plasma with its permissions page")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_CURRENT_DESKTOP=KDE"} << plasmaSettings << true
            << "/usr/bin/systemsettings" << permissions;
        QTest::newRow("Plasma before its permissions page")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_CURRENT_DESKTOP=KDE"}
            << QStringList{QStringLiteral("systemsettings")} << true << "" << QStringList();
        QTest::newRow("Plasma's page without its settings program")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_CURRENT_DESKTOP=KDE"}
            << QStringList{QStringLiteral("kcm_app-permissions.desktop")} << true << "" << QStringList();
        // An empty DISPLAY counts as no display, so the permission is required.
        QTest::newRow("an empty DISPLAY") << QStringList{"DISPLAY=", "XDG_CURRENT_DESKTOP=sway"} << gnomeSettings
                                          << true << "" << QStringList();
    }

    void permissionSetups()
    {
        QFETCH(QStringList, environment);
        QFETCH(QStringList, installed);
        QFETCH(bool, required);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        // Built from nothing rather than from the process environment, so each row alone decides.
        QProcessEnvironment variables;
        for (const QString &variable : environment)
            variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        // Passed as both lookups: a name in the installed list resolves under /usr/bin, and any
        // other name resolves to an empty string, meaning not found.
        const auto find = [&installed](const QString &name) {
            return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
        };
        const ScreenRegionCapture::PermissionSetup setup = ScreenRegionCapture::permissionSetup(variables, find, find);
        QCOMPARE(setup.required, required);
        QCOMPARE(setup.settingsProgram, program);
        // hasSettings has to agree with whether a program was found.
        QCOMPARE(setup.hasSettings(), !program.isEmpty());
        QCOMPARE(setup.settingsArguments, arguments);
        // Only GNOME's Wayland session keeps the screenshot answer where no panel shows it.
        const bool gnomeWayland = required && variables.value(QStringLiteral("XDG_CURRENT_DESKTOP")).contains(u"GNOME");
        QCOMPARE(setup.resetCommand.contains(QLatin1String("DeletePermission screenshot screenshot ''")), gnomeWayland);
    }
};

// No GUI application is created. The tests need the event loop for the capture's process signals
// and timers, and QImage works without a GUI application.
QTEST_GUILESS_MAIN(TestScreenRegionCapture)
#include "TestScreenRegionCapture.moc"
