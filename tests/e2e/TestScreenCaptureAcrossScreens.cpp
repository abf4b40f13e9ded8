// The real vellora-screencapture on a desktop of two monitors: an Xvfb screen
// of its own split into RandR monitors of different sizes, side by side and
// stacked, and with a scale factor on one of them. A drag starts on one
// monitor and ends on the other; the written pixels are checked against the
// desktop's own and read by the real Tesseract.
#include "TesseractTextEngine.h"
#include "TestSupport.h"
#include "TextImages.h"
#include "TextRecognizer.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

constexpr QSize DesktopSize(3200, 2200);

struct Monitor {
    QString name;
    QRect geometry;
};

// Two layouts of two monitors of different sizes.
const QList<Monitor> SideBySide{{"left", QRect(0, 0, 1280, 1024)}, {"right", QRect(1280, 0, 1920, 1080)}};
const QList<Monitor> Stacked{{"top", QRect(0, 0, 1920, 1080)}, {"bottom", QRect(320, 1080, 1280, 1024)}};

// Blocks of 8 pixels in colours that tell where they are, so a crop that is
// off shows, with lines of text that cross the monitors' borders.
QImage desktopPicture() {
    QImage image(DesktopSize, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qRgb(120 + (x / 8) % 128, 120 + (y / 8) % 128, 200 + ((x / 8 + y / 8) % 2) * 40);
    }
    QPainter painter(&image);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(34);
    painter.setFont(font);
    // Across the border of the side-by-side monitors.
    painter.fillRect(QRect(900, 300, 800, 70), Qt::white);
    painter.setPen(QColor(20, 20, 20));
    painter.drawText(QRect(900, 300, 800, 70), Qt::AlignCenter, QStringLiteral("跨屏表格 Vellora 2026 total"));
    // Above and below the border of the stacked ones.
    painter.fillRect(QRect(400, 980, 700, 200), Qt::white);
    painter.drawText(QRect(400, 995, 700, 60), Qt::AlignCenter, QStringLiteral("上方屏幕 first line"));
    painter.drawText(QRect(400, 1100, 700, 60), Qt::AlignCenter, QStringLiteral("下方屏幕 second line"));
    return image;
}

} // namespace

class TestScreenCaptureAcrossScreens final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QProcess m_xvfb;
    QString m_display;
    QImage m_desktop;
    std::unique_ptr<TesseractTextEngine> m_engine;

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return environment;
    }

    bool onDisplay(const QString &program, const QStringList &arguments) const {
        return TestSupport::run(program, arguments, {}, environment(), 30000).exitCode == 0;
    }

    // Replaces the monitors of the screen: the first holds the screen's output,
    // so the screen itself is no monitor of its own.
    void useMonitors(const QList<Monitor> &monitors) {
        for (const char *name : {"left", "right", "top", "bottom"})
            TestSupport::run(QStringLiteral("xrandr"), {"--delmonitor", QString::fromLatin1(name)}, {}, environment(),
                             30000);
        for (qsizetype i = 0; i < monitors.size(); ++i) {
            const QRect g = monitors.at(i).geometry;
            const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                         .arg(g.width())
                                         .arg(g.width() / 4)
                                         .arg(g.height())
                                         .arg(g.height() / 4)
                                         .arg(g.x())
                                         .arg(g.y());
            QVERIFY(onDisplay(QStringLiteral("xrandr"), {"--setmonitor", monitors.at(i).name, geometry,
                                                         i == 0 ? QStringLiteral("screen") : QStringLiteral("none")}));
        }
        const TestSupport::ProcessResult listed =
            TestSupport::run(QStringLiteral("xrandr"), {"--listmonitors"}, {}, environment());
        QVERIFY2(listed.standardOutput.startsWith(
                     QByteArray(QByteArray("Monitors: ") + QByteArray::number(monitors.size()))),
                 listed.standardOutput.constData());
    }

    // Drags from one desktop pixel to another with the real selector and gives
    // the written image.
    QImage select(const QPoint &from, const QPoint &to, const QString &scaleFactors = {}) {
        const QString output = m_dir.filePath(QStringLiteral("region-%1.png").arg(QTest::currentDataTag()));
        QFile::remove(output);
        QProcessEnvironment selectorEnvironment = environment();
        if (!scaleFactors.isEmpty())
            selectorEnvironment.insert(QStringLiteral("QT_SCREEN_SCALE_FACTORS"), scaleFactors);
        QProcess selector;
        selector.setProcessEnvironment(selectorEnvironment);
        selector.setProcessChannelMode(QProcess::ForwardedChannels);
        selector.start(QDir(TestSupport::binaryDir()).filePath(QStringLiteral("bin/vellora-screencapture")),
                       {"-i", "-s", "-x", "-t", "png", output});
        if (!selector.waitForStarted())
            return {};
        const QStringList search{"search", "--sync", "--onlyvisible", "--name", "^vellora-screencapture$"};
        if (!onDisplay(QStringLiteral("xdotool"), search))
            return {};
        QTest::qWait(300);
        const auto number = [](int value) {
            return QString::number(value);
        };
        const QPoint middle = (from + to) / 2;
        onDisplay(QStringLiteral("xdotool"),
                  {"mousemove", number(from.x()), number(from.y()), "mousedown", "1", "mousemove", number(middle.x()),
                   number(middle.y()), "mousemove", number(to.x()), number(to.y())});
        QTest::qWait(150);
        onDisplay(QStringLiteral("xdotool"), {"mouseup", "1"});
        if (!selector.waitForFinished(30000) || selector.exitCode() != 0)
            return {};
        return QImage(output).convertToFormat(QImage::Format_RGB32);
    }

    QString recognised(const QImage &image) {
        if (!m_engine)
            m_engine = std::make_unique<TesseractTextEngine>();
        const Result<QString> text = TextRecognizer::recognize(*m_engine, image);
        return text.ok() ? text.value() : text.error().description;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Monitors set with xrandr last only while the server keeps its state.
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {"-displayfd", "1", "-screen", "0",
                      QStringLiteral("%1x%2x24").arg(DesktopSize.width()).arg(DesktopSize.height()), "-nolisten", "tcp",
                      "-noreset"});
        QVERIFY(m_xvfb.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_xvfb.canReadLine(), 20000);
        m_display = QLatin1Char(':') + QString::fromLatin1(m_xvfb.readLine().trimmed());
        m_desktop = desktopPicture();
        const QString picture = m_dir.filePath(QStringLiteral("desktop.png"));
        QVERIFY(m_desktop.save(picture));
        // The picture is the root window's background: what every monitor shows.
        TestSupport::run(QStringLiteral("display"), {"-window", "root", picture}, {}, environment(), 60000);
    }

    void cleanupTestCase() {
        m_xvfb.terminate();
        m_xvfb.waitForFinished(10000);
    }

    // At one scale the selection is exactly the desktop's pixels under it.
    void crossingTheBorderCopiesThePixelsUnderIt_data() {
        QTest::addColumn<QList<Monitor>>("monitors");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QString>("text");
        QTest::newRow("side by side, left to right")
            << SideBySide << QPoint(880, 290) << QPoint(1720, 380) << QStringLiteral("跨屏表格 Vellora 2026 total");
        QTest::newRow("side by side, right to left")
            << SideBySide << QPoint(1720, 380) << QPoint(880, 290) << QStringLiteral("跨屏表格 Vellora 2026 total");
        QTest::newRow("stacked, top to bottom") << Stacked << QPoint(420, 985) << QPoint(1080, 1170)
                                                << QStringLiteral("上方屏幕 first line\n下方屏幕 second line");
    }

    void crossingTheBorderCopiesThePixelsUnderIt() {
        QFETCH(QList<Monitor>, monitors);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QString, text);
        useMonitors(monitors);
        const QImage region = select(from, to);
        QVERIFY(!region.isNull());
        // The pointer's positions are the edges between pixels.
        const QRect expected(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                             QSize(std::abs(to.x() - from.x()), std::abs(to.y() - from.y())));
        QCOMPARE(region.size(), expected.size());
        QCOMPARE(region, m_desktop.copy(expected));
        const QString read = recognised(region);
        QVERIFY2(TextImages::characterErrorRate(read, text) < 0.1, qPrintable(read));
    }

    // The left monitor at 2x: its part keeps its pixels one for one, the 1x
    // part is doubled to match, and what lies on neither monitor is black.
    void screensOfDifferentScalesComeAtTheHigherOne() {
        useMonitors(SideBySide);
        // Device 1100..1279 on the 2x monitor (logical 550..639), 1280..1499 on the 1x one.
        const QImage region = select(QPoint(1100, 400), QPoint(1500, 600), QStringLiteral("left=2;right=1"));
        QVERIFY(!region.isNull());
        // Logical 550..1499 by 200..599, at 2x.
        QCOMPARE(region.size(), QSize(1900, 800));
        QCOMPARE(region.copy(0, 0, 180, 624), m_desktop.copy(1100, 400, 180, 624));
        // The gap between the monitors' logical places, and below the 2x one.
        QCOMPARE(region.pixelColor(600, 300), QColor(Qt::black));
        QCOMPARE(region.pixelColor(50, 700), QColor(Qt::black));
        // The 1x part: each desktop pixel two by two, at the blocks' middles.
        for (int y = 4; y < 400; y += 64) {
            for (int x = 4; x < 220; x += 40) {
                const QPoint source(1280 + x - (1280 + x) % 8 + 4, 200 + y - (200 + y) % 8 + 4);
                // The line of text is no flat block.
                if (QRect(900, 300, 800, 70).adjusted(-4, -4, 4, 4).contains(source))
                    continue;
                const QPoint shown(1460 + 2 * (source.x() - 1280), 2 * (source.y() - 200));
                QCOMPARE(region.pixelColor(shown), m_desktop.pixelColor(source));
            }
        }
    }
};

QTEST_MAIN(TestScreenCaptureAcrossScreens)
#include "TestScreenCaptureAcrossScreens.moc"
