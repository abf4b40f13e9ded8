/*
 * Tests TextRecognizer's static entry points against two engines. A ScriptedTextEngine takes a
 * queue of answers through script() and records each call's settings, image and thread. The
 * scripted tests use it to check which settings the recognizer sends, how observations are joined
 * into one string, when a second run is made and what image it gets, and when the engine is never
 * reached. File tests write into a QTemporaryDir and check the error domain, code and wording, or
 * the decoded pixels. The last tests share one lazily created TesseractTextEngine on rendered or
 * stored images and accept results under a character error rate.
 */
#include "TextRecognizer.h"

#include "ScriptedTextEngine.h"
#include "TesseractTextEngine.h"
#include "TestSupport.h"
#include "TextImages.h"

#include <QFile>
#include <QFutureWatcher>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <cstdio>
#include <memory>

using Observations = QList<TextObservation>;
using EngineAnswer = Result<Observations>;

// Lets QTest data columns and QFETCH carry a list of observations, which the joining and prewarm
// rows need.
Q_DECLARE_METATYPE(Observations)

namespace {

// The one error the retry tests show being retried: this domain with code 1. The code parameter
// lets "never a second retry" return a reader error that differs from the first only by code, so
// the test can tell which error was reported.
Error readerError(qint64 code = 1) {
    return Error{"TextRecognition.CRImageReaderError", code, "The image reader refused the pixels."};
}

// Pixels that do not matter: the scripted engine answers from its script, not from the image.
QImage whiteImage() {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

// Each test slot runs once per row of its matching _data slot. The scripted tests need no models;
// the tests after the real-engine marker share m_tesseract.
class TestTextRecognizer final : public QObject {
    Q_OBJECT

    // One engine for every test that recognises real pixels: loading the
    // models once is what the application does too.
    std::unique_ptr<TesseractTextEngine> m_tesseract;

    // Builds the engine on first use, so a run of only the scripted tests never creates it; every
    // later call returns the same object.
    TesseractTextEngine &tesseract() {
        if (!m_tesseract)
            m_tesseract = std::make_unique<TesseractTextEngine>();
        return *m_tesseract;
    }

private slots:
    // Pins both the members and their order, which languageChoice expects to be kept in whatever
    // it sends the engine.
    void preferredLanguagesAreFixed() {
        QCOMPARE(TextRecognizer::preferredLanguages(), (QStringList{"zh-Hans", "zh-Hant", "en-US"}));
    }

    // --- Rules around the engine, on a scripted engine -------------------

    void languageChoice_data() {
        // When true, the engine's query for its supported languages returns an error instead of
        // the list in "supported".
        QTest::addColumn<bool>("queryFails");
        QTest::addColumn<QStringList>("supported");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all three") << false << QStringList{"zh-Hans", "zh-Hant", "en-US"}
                                   << QStringList{"zh-Hans", "zh-Hant", "en-US"};
        // The result follows the order of preferredLanguages, not the order the engine lists them
        // in.
        QTest::newRow("engine order does not matter")
            << false << QStringList{"en-US", "zh-Hant", "zh-Hans"} << QStringList{"zh-Hans", "zh-Hant", "en-US"};
        QTest::newRow("only English") << false << QStringList{"en-US"} << QStringList{"en-US"};
        QTest::newRow("others are ignored")
            << false << QStringList{"ja-JP", "zh-Hant", "fr-FR"} << QStringList{"zh-Hant"};
        // Matching is by exact string: lower case, an underscore, a missing region or a trailing
        // space each drop the entry.
        QTest::newRow("exact strings only")
            << false << QStringList{"en", "zh-hans", "zh_Hant", "en-US "} << QStringList{};
        QTest::newRow("none supported") << false << QStringList{} << QStringList{};
        // A failed language query does not fail the recognition: the run still happens, with an
        // empty language list.
        QTest::newRow("query fails") << true << QStringList{} << QStringList{};
    }

    void languageChoice() {
        QFETCH(bool, queryFails);
        QFETCH(QStringList, supported);
        QFETCH(QStringList, expected);
        // The engine answers the language query with either the error or this row's list.
        ScriptedTextEngine engine(queryFails ? Result<QStringList>(Error{"Test", 7, "no list"})
                                             : Result<QStringList>(supported));
        // One scripted answer, so the single run succeeds and leaves its settings to inspect.
        engine.script({ScriptedTextEngine::lines({"text"})});

        const Result<QString> result = TextRecognizer::recognize(engine, whiteImage());

        QVERIFY(result.ok());
        // Exactly one call: a successful first run is never repeated.
        QCOMPARE(engine.calls().size(), 1);
        const TextRecognitionSettings settings = engine.calls().first().settings;
        QCOMPARE(settings.recognitionLanguages, expected);
        // Apart from the languages, every row expects the same settings: automatic detection,
        // language correction, the accurate level, and not CPU only.
        QVERIFY(settings.automaticallyDetectsLanguage);
        QVERIFY(settings.usesLanguageCorrection);
        QCOMPARE(settings.recognitionLevel, TextRecognitionSettings::Level::Accurate);
        QVERIFY(!settings.usesCPUOnly);
    }

    void joining_data() {
        QTest::addColumn<Observations>("observations");
        QTest::addColumn<QString>("expected");
        // Each string becomes one observation whose top candidate is that string.
        const auto lines = ScriptedTextEngine::lines;
        QTest::newRow("no observations") << Observations{} << "";
        QTest::newRow("lines in the engine's order") << lines({"第二行", "first", "third"}) << "第二行\nfirst\nthird";
        // Each observation holds a list of candidates and only the first is used, so the two
        // observations give "best\nnext".
        QTest::newRow("top candidate only") << Observations{{{"best", "second"}}, {{"next", "other"}}} << "best\nnext";
        QTest::newRow("empty candidate lists add nothing")
            << Observations{{{"a"}}, {{}}, {{}}, {{"b"}}, {{}}} << "a\nb";
        // An empty first candidate, unlike an empty candidate list, still takes a line, so the
        // middle line is blank.
        QTest::newRow("an empty top candidate is an empty line") << lines({"a", "", "b"}) << "a\n\nb";
        QTest::newRow("ends trimmed, inner spaces kept")
            << lines({"", "  ", "  indented  ", "  tail  ", " \t", ""}) << "indented  \n  tail";
        QTest::newRow("Unicode white space at the ends")
            << lines({"\u3000\u00a0全角空格\u3000", "end\u2028\u0085"}) << "全角空格\u3000\nend";
        QTest::newRow("only white space") << lines({" ", "\u3000", "\t"}) << "";
        // A line break inside a candidate passes through unchanged; the join itself adds only
        // "\n".
        QTest::newRow("inner line breaks kept") << lines({"a\r\nb", "c"}) << "a\r\nb\nc";
    }

    void joining() {
        QFETCH(Observations, observations);
        QFETCH(QString, expected);
        // No language list is given; only the joining matters here.
        ScriptedTextEngine engine;
        engine.script({observations});

        const Result<QString> result = TextRecognizer::recognize(engine, whiteImage());

        QVERIFY(result.ok());
        QCOMPARE(result.value(), expected);
    }

    void retry_data() {
        QTest::addColumn<QList<EngineAnswer>>("answers");
        QTest::addColumn<int>("expectedRuns");
        QTest::addColumn<bool>("expectedOk");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<Error>("expectedError");
        // "other" shares the reader error's domain with code 2 and "foreign" has code 1 in another
        // domain, so the two rows show that both must match before a retry.
        const Error other{"TextRecognition.CRImageReaderError", 2, "other"};
        const Error foreign{"Other.Domain", 1, "foreign"};
        const Error retryError{"TextRecognition.Tesseract", 3, "the retry failed"};
        QTest::newRow("success needs no retry")
            << QList<EngineAnswer>{ScriptedTextEngine::lines({"ok"})} << 1 << true << "ok" << Error{};
        QTest::newRow("reader error retried once")
            << QList<EngineAnswer>{readerError(), ScriptedTextEngine::lines({"retried"})} << 2 << true << "retried"
            << Error{};
        QTest::newRow("code 2 is not retried")
            << QList<EngineAnswer>{other, ScriptedTextEngine::lines({"never"})} << 1 << false << "" << other;
        QTest::newRow("code 1 of another domain is not retried")
            << QList<EngineAnswer>{foreign, ScriptedTextEngine::lines({"never"})} << 1 << false << "" << foreign;
        QTest::newRow("the retry's error is reported")
            << QList<EngineAnswer>{readerError(), retryError, ScriptedTextEngine::lines({"never"})} << 2 << false << ""
            << retryError;
        // A reader error on the retry ends the recognition: the third answer is never read, and
        // the retry's error, with code 5, is what comes back.
        QTest::newRow("never a second retry")
            << QList<EngineAnswer>{readerError(), readerError(5), ScriptedTextEngine::lines({"never"})} << 2 << false
            << "" << readerError(5);
    }

    void retry() {
        QFETCH(QList<EngineAnswer>, answers);
        QFETCH(int, expectedRuns);
        QFETCH(bool, expectedOk);
        QFETCH(QString, expectedText);
        QFETCH(Error, expectedError);
        ScriptedTextEngine engine;
        engine.script(answers);

        const Result<QString> result = TextRecognizer::recognize(engine, whiteImage());

        const QList<ScriptedTextEngine::Call> calls = engine.calls();
        QCOMPARE(calls.size(), expectedRuns);
        // The first run is never CPU only, whatever follows.
        QVERIFY(!calls.first().settings.usesCPUOnly);
        if (expectedRuns == 2) {
            // The retry turns CPU only on; clearing that one flag makes its settings equal the
            // first run's, so nothing else changed.
            QVERIFY(calls.at(1).settings.usesCPUOnly);
            // Everything else of the request stays as it was.
            TextRecognitionSettings withoutCpuSwitch = calls.at(1).settings;
            withoutCpuSwitch.usesCPUOnly = false;
            QCOMPARE(withoutCpuSwitch, calls.first().settings);
        }
        QCOMPARE(result.ok(), expectedOk);
        if (expectedOk)
            QCOMPARE(result.value(), expectedText);
        else
            QCOMPARE(result.error(), expectedError);
    }

    // The retry hands the engine plain 8-bit RGB, translucent pixels over white.
    void retryGetsPlainEightBitCopy() {
        // Every pixel starts as transparent black and only three are set below; the first run must
        // see this 16-bit image as it is, the retry an 8-bit RGB copy.
        QImage deep(3, 2, QImage::Format_RGBA64);
        deep.fill(QColor(0, 0, 0, 0));
        deep.setPixelColor(0, 0, QColor(255, 0, 0));
        // Black at alpha 128 over white blends to 255 × (1 − 128/255) = 127 per channel, the grey
        // checked at (1, 0).
        deep.setPixelColor(1, 0, QColor(0, 0, 0, 128));
        deep.setPixelColor(2, 1, QColor(10, 200, 30));
        ScriptedTextEngine engine;
        engine.script({readerError(), ScriptedTextEngine::lines({"x"})});

        QVERIFY(TextRecognizer::recognize(engine, deep).ok());

        const QList<ScriptedTextEngine::Call> calls = engine.calls();
        QCOMPARE(calls.size(), 2);
        // The first run gets the caller's image untouched, still 16 bits per channel.
        QCOMPARE(calls.at(0).image.format(), QImage::Format_RGBA64);
        const QImage copy = calls.at(1).image;
        QCOMPARE(copy.format(), QImage::Format_RGB888);
        QCOMPARE(copy.size(), deep.size());
        QCOMPARE(copy.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(copy.pixel(1, 0), qRgb(127, 127, 127));
        // A fully transparent pixel comes out as pure white, the background the copy is flattened
        // onto.
        QCOMPARE(copy.pixel(2, 0), qRgb(255, 255, 255));
        QCOMPARE(copy.pixel(2, 1), qRgb(10, 200, 30));
    }

    void unreadableFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("expectedCode");
        QTest::addColumn<QString>("expectedWords");
        // The expected code per case is 1 for a missing path, 2 for a path that cannot be read as
        // a file, and 3 for content that does not decode; the description must hold the given
        // words and the file name.
        QTest::newRow("missing file") << "missing.png" << QByteArray() << qint64(1) << "does not exist";
        QTest::newRow("a folder") << "folder.png" << QByteArray() << qint64(2) << "cannot be read";
        QTest::newRow("text named .png") << "notes.png" << QByteArray("just some text\n") << qint64(3)
                                         << "is not an image";
        // Sixteen bytes that start like a PNG but stop there get the same code 3 as plain text.
        QTest::newRow("truncated PNG") << "cut.png" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << qint64(3)
                                       << "is not an image";
        QTest::newRow("empty file") << "empty.jpg" << QByteArray("") << qint64(3) << "is not an image";
    }

    void unreadableFiles() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(qint64, expectedCode);
        QFETCH(QString, expectedWords);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // The row name decides the setup: "folder" makes a directory at the path, "missing" leaves
        // the path absent, and any other name writes the content.
        if (name.startsWith("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(name));
        } else if (!name.startsWith("missing")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The QFile closes as this block ends, so the content is on disk before recognize
            // reads it.
            file.write(content);
        }
        ScriptedTextEngine engine;

        const Result<QString> result = TextRecognizer::recognize(engine, path);

        QVERIFY(!result.ok());
        QCOMPARE(result.error().domain, "TextRecognition.ImageFile");
        QCOMPARE(result.error().code, expectedCode);
        QVERIFY2(result.error().description.contains(expectedWords), qPrintable(result.error().description));
        QVERIFY2(result.error().description.contains(name), qPrintable(result.error().description));
        // Every file error stops before the engine is called.
        QVERIFY(engine.calls().isEmpty());
    }

    // One limit for every path, counted in pixels whatever the depth: a large
    // 8-bit image and a 16-bit one at the limit decode; one row over is
    // refused from the header, before anything is decoded.
    void imagesWithinTheLimitDecode_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<bool>("accepted");
        // 36,000,000 pixels at four bytes each decodes.
        QTest::newRow("6000 × 6000, 8-bit RGBA") << QSize(6000, 6000) << QImage::Format_ARGB32 << true;
        // 8000 × 5000 is exactly 40,000,000 pixels; at eight bytes a pixel it still decodes, so
        // the limit counts pixels, not bytes.
        QTest::newRow("exactly 40,000,000 pixels, 16-bit RGBA") << QSize(8000, 5000) << QImage::Format_RGBA64 << true;
        // 8000 × 5001 is 40,008,000 pixels, 8,000 over; even at one bit a pixel it is refused with
        // code 4 and the size in the message.
        QTest::newRow("one row more, 1 bit a pixel") << QSize(8000, 5001) << QImage::Format_Mono << false;
    }

    void imagesWithinTheLimitDecode() {
        QFETCH(QSize, size);
        QFETCH(QImage::Format, format);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        const QString path = dir.filePath("large.png");
        {
            // Scoped so this image is freed before the recognizer decodes the file, keeping only
            // one large image in memory at a time.
            QImage image(size, format);
            QVERIFY(!image.isNull());
            // For Format_Mono, fill takes a pixel index rather than a colour.
            if (format == QImage::Format_Mono)
                image.fill(1);
            else
                image.fill(Qt::white);
            QVERIFY(image.save(path));
        }
        ScriptedTextEngine engine;
        engine.script({ScriptedTextEngine::lines({"large"})});
        const Result<QString> recognized = TextRecognizer::recognize(engine, path);
        QVERIFY2(recognized.ok() == accepted, qPrintable(recognized.ok() ? recognized.value()
                                                                         : recognized.error().description));
        if (accepted) {
            QCOMPARE(recognized.value(), "large");
            QCOMPARE(engine.calls().size(), 1);
            const QImage decoded = engine.calls().first().image;
            QCOMPARE(decoded.size(), size);
            // The bottom-right pixel shows the whole image was decoded, not only its start.
            QCOMPARE(decoded.pixelColor(size.width() - 1, size.height() - 1), QColor(Qt::white));
        } else {
            QCOMPARE(recognized.error().domain, "TextRecognition.ImageFile");
            QCOMPARE(recognized.error().code, 4);
            QVERIFY2(recognized.error().description.contains("8000 × 5001"),
                     qPrintable(recognized.error().description));
            // Refused from the header, so the engine never runs.
            QVERIFY(engine.calls().isEmpty());
        }
    }

    // A file name is the system's bytes, UTF-8 or not; the content decides the
    // format where the suffix is missing or wrong.
    void fileNamesAreTheSystemsBytes_data() {
        QTest::addColumn<QByteArray>("name");
        // A byte that is not valid UTF-8, so this name cannot round-trip through QString.
        QTest::newRow("not UTF-8") << QByteArray("bad\xff.png");
        QTest::newRow("UTF-8 Chinese") << QByteArray("截图.png");
        QTest::newRow("no suffix") << QByteArray("capture");
        QTest::newRow("a PNG named .jpg") << QByteArray("capture.jpg");
    }

    void fileNamesAreTheSystemsBytes() {
        QFETCH(QByteArray, name);
        QTemporaryDir dir;
        const QString saved = dir.filePath("saved.png");
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(QColor(10, 200, 30));
        QVERIFY(image.save(saved));
        // Built as bytes rather than through QString, so the name reaches the file system exactly
        // as given.
        const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
        // The C rename takes raw byte paths, which QFile's QString names could not express for the
        // first row.
        QVERIFY(::rename(QFile::encodeName(saved).constData(), path.constData()) == 0);

        // decodeFile takes the byte path as it is; the last two rows show the content, not the
        // suffix, picks the decoder.
        const Result<QImage> decoded = TextRecognizer::decodeFile(path);
        QVERIFY2(decoded.ok(), qPrintable(decoded.ok() ? QString() : decoded.error().description));
        QCOMPARE(decoded.value().size(), QSize(30, 20));
        QCOMPARE(decoded.value().pixelColor(5, 5), QColor(10, 200, 30));
    }

    void asyncRunsOffTheCallersThread() {
        ScriptedTextEngine engine;
        engine.script({ScriptedTextEngine::lines({" async "})});
        QFutureWatcher<Result<QString>> watcher;
        // The spy lets wait() below run the event loop until the watcher reports the future done.
        QSignalSpy finished(&watcher, &QFutureWatcher<Result<QString>>::finished);

        watcher.setFuture(TextRecognizer::recognizeAsync(engine, whiteImage()));

        // Up to ten seconds for the finished signal before the test fails.
        QVERIFY(finished.wait(10000));
        const Result<QString> result = watcher.result();
        QVERIFY(result.ok());
        // The scripted " async " comes back trimmed, so the async path joins and trims like the
        // blocking one.
        QCOMPARE(result.value(), "async");
        QCOMPARE(engine.calls().size(), 1);
        // The engine records the thread each call ran on; one other than the test's thread shows
        // the work moved off the caller.
        QVERIFY(engine.calls().first().thread != QThread::currentThread());
    }

    void asyncReportsErrors() {
        ScriptedTextEngine engine;
        const Error failure{"TextRecognition.Tesseract", 3, "broken"};
        engine.script({failure});

        QFuture<Result<QString>> future = TextRecognizer::recognizeAsync(engine, whiteImage());
        // Blocks without an event loop; the engine's error arrives as the future's value, not as
        // an exception.
        future.waitForFinished();

        QVERIFY(!future.result().ok());
        QCOMPARE(future.result().error(), failure);
        QVERIFY(engine.calls().first().thread != QThread::currentThread());
    }

    void prewarmOnScriptedEngine_data() {
        QTest::addColumn<EngineAnswer>("answer");
        QTest::addColumn<bool>("expected");
        QTest::newRow("any observation") << EngineAnswer(ScriptedTextEngine::lines({"whatever"})) << true;
        // An observation with no candidates still counts: only an empty list or an engine error
        // makes prewarm false.
        QTest::newRow("an observation without candidates") << EngineAnswer(Observations{{{}}}) << true;
        QTest::newRow("no observations") << EngineAnswer(Observations{}) << false;
        QTest::newRow("engine fails") << EngineAnswer(readerError()) << false;
    }

    void prewarmOnScriptedEngine() {
        QFETCH(EngineAnswer, answer);
        QFETCH(bool, expected);
        ScriptedTextEngine engine;
        engine.script({answer});

        // prewarm returns only whether the run produced observations, not the text.
        QCOMPARE(TextRecognizer::prewarm(engine), expected);

        // One run, no retry, over the 320 × 90 sample with dark text on white.
        const QList<ScriptedTextEngine::Call> calls = engine.calls();
        // Exactly one run in every row, even after a reader error, so prewarm never retries.
        QCOMPARE(calls.size(), 1);
        QVERIFY(!calls.first().settings.usesCPUOnly);
        QCOMPARE(calls.first().settings.recognitionLanguages, TextRecognizer::preferredLanguages());
        const QImage sample = calls.first().image;
        QCOMPARE(sample.size(), QSize(320, 90));
        // The sample's corner is white background.
        QCOMPARE(sample.pixel(0, 0), qRgb(255, 255, 255));
        int dark = 0;
        for (int y = 0; y < sample.height(); ++y) {
            for (int x = 0; x < sample.width(); ++x)
                dark += qGray(sample.pixel(x, y)) < 100 ? 1 : 0;
        }
        // More than 500 pixels darker than grey 100 shows the sample carries drawn text.
        QVERIFY2(dark > 500, qPrintable(QString::number(dark)));
    }

    // Warming an engine that can load its models by itself reads no sample:
    // it prepares with the settings a recognition uses. Any other engine
    // reads the sample.
    void prewarmAsyncPreparesWhereTheEngineCan_data() {
        QTest::addColumn<bool>("prepares");
        QTest::newRow("engine prepares") << true;
        QTest::newRow("engine cannot prepare") << false;
    }

    void prewarmAsyncPreparesWhereTheEngineCan() {
        QFETCH(bool, prepares);
        ScriptedTextEngine engine;
        // Decides whether the scripted engine reports that it can prepare.
        engine.setPrepares(prepares);
        engine.script({ScriptedTextEngine::lines({"sample"}), ScriptedTextEngine::lines({"capture"})});

        TextRecognizer::prewarmAsync(engine);
        // prewarmAsync hands back nothing to wait on, so the test waits up to ten seconds for the
        // global thread pool to go idle.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));

        // Both rows record one prepare call; only when the engine cannot prepare does prewarm also
        // read the sample.
        QCOMPARE(engine.prepared().size(), 1);
        TextRecognitionSettings expected;
        expected.recognitionLanguages = TextRecognizer::preferredLanguages();
        // The prepared settings are the defaults plus the preferred languages, and the check at
        // the end shows a recognition sends these same settings.
        QVERIFY(engine.prepared().first() == expected);
        QCOMPARE(engine.calls().size(), prepares ? 0 : 1);
        const Result<QString> capture = TextRecognizer::recognize(engine, whiteImage());
        QVERIFY(capture.ok());
        // The capture's text shows whether prewarm used the first answer: after a prepare,
        // "sample" is still waiting at the front of the script.
        QCOMPARE(capture.value(), prepares ? "sample" : "capture");
        QVERIFY(engine.calls().last().settings == expected);
    }

    // The content decides the format, whatever the name says: each format
    // with a signature, and one without (PPM, found by its header).
    void formatsDecodeByTheirContent_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("name");
        // Each format is written twice, under a name that names no format and under one that names
        // PNG.
        for (const char *format : {"png", "jpeg", "bmp", "tiff", "webp", "ppm"}) {
            QTest::addRow("%s named .dat", format) << QByteArray(format) << "capture.dat";
            QTest::addRow("%s named .png", format) << QByteArray(format) << "capture.png";
        }
    }

    void formatsDecodeByTheirContent() {
        QFETCH(QByteArray, format);
        QFETCH(QString, name);
        // Formats this Qt build cannot write are skipped rather than failed.
        if (!QImageWriter::supportedImageFormats().contains(format))
            QSKIP("Qt cannot write this format here");
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(QColor(10, 200, 30));
        {
            // Scoped so the writer, and the file it opened, is closed before decodeFile reads it.
            QImageWriter writer(path, format);
            // Highest quality keeps lossy formats near the fill colour; the tolerance of 6 per
            // channel below covers what drift remains.
            writer.setQuality(100);
            QVERIFY2(writer.write(image), qPrintable(writer.errorString()));
        }

        // The name never decides the format here: ".dat" gives none and ".png" is wrong for five
        // of the six formats.
        const Result<QImage> decoded = TextRecognizer::decodeFile(QFile::encodeName(path));
        QVERIFY2(decoded.ok(), qPrintable(decoded.ok() ? QString() : decoded.error().description));
        QCOMPARE(decoded.value().size(), QSize(30, 20));
        const QColor pixel = decoded.value().pixelColor(5, 5);
        QVERIFY2(qAbs(pixel.red() - 10) <= 6 && qAbs(pixel.green() - 200) <= 6 && qAbs(pixel.blue() - 30) <= 6,
                 qPrintable(pixel.name()));
    }

    // --- The real engine on real pixels ----------------------------------

    void prewarmRecognisesTheSample() {
        // On the real engine prewarm must get observations from its sample; the load count is "at
        // least one" because the shared engine may have loaded already in an earlier test.
        QVERIFY(TextRecognizer::prewarm(tesseract()));
        QVERIFY(tesseract().modelLoadCount() >= 1);
    }

    void recognisesRenderedText_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("dark");
        const QString sc = "Noto Sans CJK SC";
        const QString tc = "Noto Sans CJK TC";
        QTest::newRow("Simplified Chinese")
            << QStringList{"选区识字并复制，识别成功后自动放入剪贴板。", "按快捷键即可开始截图识别文字。"} << sc << 18
            << false;
        QTest::newRow("Traditional Chinese")
            << QStringList{"繁體中文的識別結果應該保持原來的寫法。", "請選擇要識別的區域，然後按下確認。"} << tc << 18
            << false;
        QTest::newRow("English") << QStringList{"Recognition never leaves this machine.",
                                                "Press the hot key and drag a rectangle."}
                                 << sc << 16 << false;
        QTest::newRow("dark theme, mixed")
            << QStringList{"设置 Settings 已保存", "版本 1.0.3 更新于 2024-05-01"} << sc << 15 << true;
    }

    void recognisesRenderedText() {
        QFETCH(QStringList, lines);
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        QFETCH(bool, dark);
        TextImages::Style style;
        style.family = family;
        style.pixelSize = pixelSize;
        if (dark) {
            style.background = QColor(0x1e, 0x1e, 0x1e);
            style.text = QColor(0xe6, 0xe6, 0xe6);
        }
        // Lines joined with "\n", so the newline count at the end asks for one recognised line per
        // rendered line.
        const QString expected = lines.join('\n');

        const Result<QString> result = TextRecognizer::recognize(tesseract(), TextImages::render(lines, style));

        QVERIFY(result.ok());
        // Up to 10% of characters may be wrong, but the number of lines must match exactly.
        const double errorRate = TextImages::characterErrorRate(result.value(), expected);
        QVERIFY2(errorRate <= 0.1, qPrintable(QString("error rate %1 for:\n%2").arg(errorRate).arg(result.value())));
        QCOMPARE(result.value().count('\n'), expected.count('\n'));
    }

    // A 2x screenshot whose rows along the flat tops of the lowercase letters
    // hold more of one anti-aliased edge value than background; taking such a
    // row's background from that row alone inverted it and lost the line.
    void recognisesDenseLowercaseAt2x() {
        // A stored screenshot from the source tree, not one rendered here.
        const QString path = TestSupport::sourceDir() + "/tests/core/data/dense-lowercase-2x.png";
        const QString expected = "Version numbers follow the usual major, minor and patch scheme. Settings\n"
                                 "are synchronised through a JSON file in your cloud drive. If the connection";

        const Result<QString> result = TextRecognizer::recognize(tesseract(), path);

        QVERIFY(result.ok());
        const double errorRate = TextImages::characterErrorRate(result.value(), expected);
        // A tighter bound than the rendered tests: at most 5% of characters wrong.
        QVERIFY2(errorRate <= 0.05, qPrintable(QString("error rate %1 for:\n%2").arg(errorRate).arg(result.value())));
    }

    void blankImageGivesEmptyText_data() {
        QTest::addColumn<QColor>("colour");
        QTest::newRow("white") << QColor(Qt::white);
        // A near-black fill, checking that a dark empty image yields no text either.
        QTest::newRow("dark") << QColor(0x20, 0x20, 0x24);
    }

    void blankImageGivesEmptyText() {
        QFETCH(QColor, colour);
        QImage blank(400, 120, QImage::Format_RGB32);
        blank.fill(colour);

        const Result<QString> result = TextRecognizer::recognize(tesseract(), blank);

        QVERIFY(result.ok());
        // An empty image is a success with empty text, not an error.
        QCOMPARE(result.value(), QString());
    }

    // A 16-bit PNG decodes to 16 bits per channel, which the engine refuses:
    // the retry with the 8-bit copy recognises it.
    void recognisesFilesIncludingSixteenBitPng() {
        const QStringList lines{"Vellora 识别 16-bit PNG"};
        const QImage image = TextImages::render(lines);
        QTemporaryDir dir;
        const QString eightBit = dir.filePath("eight.png");
        const QString sixteenBit = dir.filePath("sixteen.png");
        QVERIFY(image.save(eightBit));
        // The same pixels saved at 16 bits per channel; the check below that it reads back as
        // RGBA64 makes sure this file really takes the retry path.
        QVERIFY(image.convertToFormat(QImage::Format_RGBA64).save(sixteenBit));
        QCOMPARE(QImage(sixteenBit).format(), QImage::Format_RGBA64);

        // Both files must pass, the 8-bit one on the first run and the 16-bit one after the retry.
        for (const QString &path : {eightBit, sixteenBit}) {
            const Result<QString> result = TextRecognizer::recognize(tesseract(), path);
            QVERIFY2(result.ok(), qPrintable(path + ": " + (result.ok() ? "" : result.error().description)));
            const double errorRate = TextImages::characterErrorRate(result.value(), lines.join('\n'));
            QVERIFY2(errorRate <= 0.1, qPrintable(result.value()));
        }
    }
};

// Generates main() running every slot; the moc include supplies the code for Q_OBJECT.
QTEST_MAIN(TestTextRecognizer)
#include "TestTextRecognizer.moc"
