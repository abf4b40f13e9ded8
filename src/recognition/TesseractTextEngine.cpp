#include "TesseractTextEngine.h"

#include "ChinesePunctuation.h"
#include "ChineseScriptChoice.h"
#include "ChineseScriptEvidence.h"
#include "MenuText.h"
#include "ScreenImagePreparation.h"
#include "TessdataFolder.h"
#include "TesseractHandles.h"
#include "TesseractWorker.h"
#include "TimingMarks.h"

#include <QFile>
#include <QImage>
#include <QRect>
#include <QtGlobal>

#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <time.h>

namespace {

const QString engineErrorDomain = QStringLiteral("TextRecognition.Tesseract");

struct LanguageModel {
    const char16_t *identifier;
    const char *model;
};

// In preference order; also the order in which models are combined when the
// caller leaves the choice to the engine.
constexpr LanguageModel languageModels[] = {
    {u"zh-Hans", "chi_sim"},
    {u"zh-Hant", "chi_tra"},
    {u"en-US", "eng"},
};

Error engineError(qint64 code, const QString &description) {
    return Error{engineErrorDomain, code, description};
}

Error imageReaderError(const QString &description) {
    return Error{QString::fromUtf16(TextEngine::imageReaderErrorDomain), TextEngine::imageReaderErrorCode, description};
}

Error cancellationError() {
    return TesseractTextEngine::cancellation();
}

// The identifiers of the known models among those installed.
Result<QStringList> languagesIn(const QString &dataPath, const QStringList &installedModels) {
    if (dataPath.isEmpty())
        return engineError(2, QStringLiteral("No Tesseract data folder with language models was found."));
    QStringList identifiers;
    for (const LanguageModel &language : languageModels) {
        if (installedModels.contains(QLatin1StringView(language.model)))
            identifiers << QString::fromUtf16(language.identifier);
    }
    return identifiers;
}

std::chrono::nanoseconds threadProcessorTime() {
    timespec used{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

// Tesseract's progress monitor, which tells it between words to stop: when
// the recognition is cancelled, or has read its share of the page.
struct ReadingMonitor : tesseract::ETEXT_DESC {
    const std::atomic<bool> *cancelled = nullptr;
    // How much text the page may read, and has read, in squares of a word's
    // height.
    double limit = 0;
    double read = 0;
    // The reading thread's processor time, and the wall time, at which it ends.
    std::chrono::nanoseconds processorEnd{};
    std::chrono::steady_clock::time_point latest;
    bool cut = false;
};

// Told each word's box, in the first pass, before the word is read. Reading
// a word costs about its width over its height: the models read a word
// scaled to one height.
bool countWord(tesseract::ETEXT_DESC *monitor, int left, int right, int top, int bottom) {
    auto *reading = static_cast<ReadingMonitor *>(monitor);
    const int height = std::max(1, top - bottom);
    reading->read += 1.0 + double(std::max(0, right - left)) / double(height);
    return true;
}

// Asked between words on the thread that reads.
bool stopReading(void *monitor, int) {
    auto *reading = static_cast<ReadingMonitor *>(monitor);
    if (reading->cancelled->load())
        return true;
    if (reading->read > reading->limit || threadProcessorTime() > reading->processorEnd ||
        std::chrono::steady_clock::now() > reading->latest)
        reading->cut = true;
    return reading->cut;
}

struct Recognition {
    QStringList lines;
    // The Chinese characters read, with where they are on the page.
    std::vector<ChineseScriptEvidence::Character> characters;
};

bool holdsHan(const char *utf8) {
    for (const char32_t c : QString::fromUtf8(utf8).toStdU32String()) {
        if (QChar::script(c) == QChar::Script_Han)
            return true;
    }
    return false;
}

// The Chinese characters the engine read, with their boxes and their lines'.
// Only words that hold Chinese are looked at one character at a time: the
// words a cut page has not read stand there as blanks, and their characters
// must not be asked for (Tesseract reads past the end of such words).
void collectCharacters(tesseract::ResultIterator &iterator, std::vector<ChineseScriptEvidence::Character> &characters) {
    iterator.Begin();
    do {
        if (iterator.Empty(tesseract::RIL_WORD))
            continue;
        const TesseractText word(iterator.GetUTF8Text(tesseract::RIL_WORD));
        if (!word || !holdsHan(word.get()))
            continue;
        int left = 0, top = 0, right = 0, bottom = 0;
        QRect line;
        if (iterator.BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
            line = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
        for (;;) {
            const TesseractText symbol(iterator.GetUTF8Text(tesseract::RIL_SYMBOL));
            const std::u32string text = symbol ? QString::fromUtf8(symbol.get()).toStdU32String() : std::u32string();
            if (text.size() == 1 && QChar::script(text[0]) == QChar::Script_Han) {
                ChineseScriptEvidence::Character character{text[0], {}, line};
                if (iterator.BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom))
                    character.box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
                if (!character.box.isEmpty() && !character.line.isEmpty())
                    characters.push_back(character);
            }
            if (iterator.IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) ||
                !iterator.Next(tesseract::RIL_SYMBOL))
                break;
        }
    } while (iterator.Next(tesseract::RIL_WORD));
}

// A word that the combined models may have read as English letters where the
// Chinese models alone see Chinese: short, of letters and marks only (no
// digits: a price or a model number is what it says), and not certain.
bool looksLikeLatinJunk(const QString &word, float confidence) {
    constexpr float certain = 85;
    if (confidence >= certain || word.size() > 6)
        return false;
    bool letters = false;
    for (const QChar c : word) {
        if (c.isDigit() || c.script() == QChar::Script_Han || c.unicode() > 0x2fff)
            return false;
        letters = letters || c.isLetter();
    }
    return letters;
}

struct Reread {
    QRect line;
    QString word;
    QString reading;
    // The reading's characters with their boxes, for telling the page's script.
    std::vector<ChineseScriptEvidence::Character> characters;
};

// What the Chinese models alone read in a word's box, when they read Chinese
// there more certainly than the combined models read letters.
std::optional<Reread> chineseReading(tesseract::TessBaseAPI &chinese, PIX *pix, const QRect &box, float confidence) {
    const int pad = std::max(2, box.height() / 6);
    const QRect padded = box.adjusted(-pad, -pad, pad, pad) & QRect(0, 0, pixGetWidth(pix), pixGetHeight(pix));
    chinese.SetImage(pix);
    chinese.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    chinese.SetRectangle(padded.x(), padded.y(), padded.width(), padded.height());
    std::optional<Reread> reading;
    if (chinese.Recognize(nullptr) == 0) {
        const TesseractText text(chinese.GetUTF8Text());
        const QString read = text ? QString::fromUtf8(text.get()).simplified().remove(u' ') : QString();
        const bool allHan = !read.isEmpty() && std::all_of(read.begin(), read.end(),
                                                           [](QChar c) { return c.script() == QChar::Script_Han; });
        if (allHan && float(chinese.MeanTextConf()) > confidence) {
            reading = Reread{{}, {}, read, {}};
            // The boxes are the page's: the iterator adds the rectangle's offset.
            if (std::unique_ptr<tesseract::ResultIterator> iterator{chinese.GetIterator()})
                collectCharacters(*iterator, reading->characters);
        }
    }
    chinese.Clear();
    return reading;
}

// The words of a page that holds Chinese which the combined models read as
// English letters, read again by the Chinese models alone. A short Chinese
// menu item or table cell can come back as "Bis" or "REGIS": the English
// model's dictionary outvotes two Chinese models that each read it less
// surely than alone. Such a cell can be all its line holds besides a price
// ("REGIS NT$235"), so the Chinese that makes a word suspect may be on any
// line of the page.
// The Chinese models are loaded only when a word needs them.
std::vector<Reread> chineseRereads(tesseract::ResultIterator &iterator,
                                   const std::function<tesseract::TessBaseAPI *()> &chineseEngine, PIX *pix) {
    std::vector<Reread> rereads;
    bool pageHoldsHan = false;
    iterator.Begin();
    do {
        if (iterator.Empty(tesseract::RIL_TEXTLINE))
            continue;
        const TesseractText line(iterator.GetUTF8Text(tesseract::RIL_TEXTLINE));
        pageHoldsHan = line && holdsHan(line.get());
    } while (!pageHoldsHan && iterator.Next(tesseract::RIL_TEXTLINE));
    if (!pageHoldsHan)
        return rereads;
    iterator.Begin();
    do {
        if (iterator.Empty(tesseract::RIL_WORD))
            continue;
        const TesseractText word(iterator.GetUTF8Text(tesseract::RIL_WORD));
        if (!word)
            continue;
        const QString text = QString::fromUtf8(word.get());
        const float confidence = iterator.Confidence(tesseract::RIL_WORD);
        if (!looksLikeLatinJunk(text, confidence))
            continue;
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!iterator.BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
            continue;
        const QRect box(QPoint(left, top), QPoint(right - 1, bottom - 1));
        if (!iterator.BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
            continue;
        const QRect lineBox(QPoint(left, top), QPoint(right - 1, bottom - 1));
        tesseract::TessBaseAPI *chinese = chineseEngine();
        if (!chinese)
            break;
        if (std::optional<Reread> reading = chineseReading(*chinese, pix, box, confidence)) {
            reading->line = lineBox;
            reading->word = text;
            rereads.push_back(std::move(*reading));
        }
    } while (iterator.Next(tesseract::RIL_WORD));
    return rereads;
}

// What a widget draws at the right end of a row and the engine reads as a
// character: a submenu's arrow (">"), a drop-down's ("v", "y", "="), a
// slider's ("<"). Such a mark stands far from the row's text, two line
// heights or more; text set that far apart is of other characters (a code
// line's aligned "\\", a brace). A dash or a plus stays: a table shows an
// empty cell as "-".
bool isWidgetMark(const QString &word) {
    static const QString marks = QStringLiteral("><=vy\u203a\u00bb");
    return word.size() == 1 && marks.contains(word.front());
}

// The boxes of the lines that end in a widget's mark, with that mark.
std::vector<std::pair<QRect, QString>> widgetMarksAtLineEnds(tesseract::ResultIterator &iterator) {
    std::vector<std::pair<QRect, QString>> found;
    iterator.Begin();
    do {
        if (iterator.Empty(tesseract::RIL_TEXTLINE))
            continue;
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!iterator.BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
            continue;
        const QRect line(QPoint(left, top), QPoint(right - 1, bottom - 1));
        // The last word, and where the one before it ends.
        int previousRight = -1;
        int lastLeft = -1;
        int lastRight = -1;
        QString last;
        for (;;) {
            if (!iterator.Empty(tesseract::RIL_WORD) &&
                iterator.BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom)) {
                const TesseractText word(iterator.GetUTF8Text(tesseract::RIL_WORD));
                previousRight = lastRight;
                lastLeft = left;
                lastRight = right;
                last = word ? QString::fromUtf8(word.get()).trimmed() : QString();
            }
            if (iterator.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) ||
                !iterator.Next(tesseract::RIL_WORD))
                break;
        }
        if (previousRight >= 0 && isWidgetMark(last) && lastLeft - previousRight >= 2 * line.height())
            found.emplace_back(line, last);
    } while (iterator.Next(tesseract::RIL_TEXTLINE));
    return found;
}

// One recognition of a prepared image, on the worker thread; with its Chinese
// characters one by one when the script is to be told.
Result<Recognition> recognizeOn(TesseractWorker::Context &context, const TesseractTextEngineOptions &options,
                                const QByteArray &languages, bool dictionaries, bool withCharacters, PIX *pix,
                                std::atomic<bool> &cancelled) {
    if (cancelled)
        return cancellationError();
    Error loadError;
    tesseract::TessBaseAPI *api = context.engine(languages, dictionaries, &loadError);
    if (!api)
        return loadError;
    api->SetPageSegMode(static_cast<tesseract::PageSegMode>(options.pageSegmentationMode));
    api->SetImage(pix);
    // The limits count from here: loading the models, which a busy machine
    // can make slow, is not the page's fault.
    ReadingMonitor monitor;
    monitor.cancel = &stopReading;
    monitor.cancel_this = &monitor;
    monitor.progress_callback2 = &countWord;
    monitor.cancelled = &cancelled;
    monitor.limit = options.readingLimit;
    monitor.processorEnd = threadProcessorTime() + options.processorTimeLimit;
    monitor.latest = std::chrono::steady_clock::now() + options.timeLimit;
    TimingMarks::mark("engine.reading");
    const int status = api->Recognize(&monitor);
    TimingMarks::mark("engine.read");
    if (cancelled) {
        api->Clear();
        return cancellationError();
    }
    // A cut page fails, but keeps the words it has read: a page of noise ends
    // with what text it holds.
    if (status != 0 && !monitor.cut) {
        api->Clear();
        return engineError(3, QStringLiteral("Tesseract could not recognise the image."));
    }
    // The Chinese models alone, for words the combined reading took for
    // English letters; only when English is combined with Chinese.
    QByteArray chineseLanguages;
    if (languages.contains("eng") && (languages.contains("chi_sim") || languages.contains("chi_tra"))) {
        QByteArrayList models = languages.split('+');
        models.removeAll("eng");
        chineseLanguages = models.join('+');
    }
    Recognition recognition;
    {
        std::unique_ptr<tesseract::ResultIterator> iterator(api->GetIterator());
        std::vector<Reread> rereads;
        if (iterator && !chineseLanguages.isEmpty() && !monitor.cut) {
            rereads = chineseRereads(
                *iterator,
                [&] {
                    Error chineseError;
                    return context.engine(chineseLanguages, dictionaries, &chineseError);
                },
                pix);
            iterator->Begin();
            TimingMarks::mark("engine.reread");
        }
        std::vector<std::pair<QRect, QString>> marks;
        if (iterator) {
            marks = widgetMarksAtLineEnds(*iterator);
            iterator->Begin();
        }
        if (iterator) {
            do {
                if (iterator->Empty(tesseract::RIL_TEXTLINE))
                    continue;
                const TesseractText text(iterator->GetUTF8Text(tesseract::RIL_TEXTLINE));
                if (!text)
                    continue;
                QString line = QString::fromUtf8(text.get());
                while (line.endsWith(u'\n'))
                    line.chop(1);
                if (line.trimmed().isEmpty())
                    continue;
                if (!rereads.empty() || !marks.empty()) {
                    int left = 0, top = 0, right = 0, bottom = 0;
                    iterator->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
                    const QRect box(QPoint(left, top), QPoint(right - 1, bottom - 1));
                    for (const auto &[markLine, mark] : marks) {
                        if (markLine == box && line.trimmed().endsWith(mark))
                            line = line.trimmed().chopped(mark.size()).trimmed();
                    }
                    qsizetype from = 0;
                    for (const Reread &reread : rereads) {
                        if (reread.line != box)
                            continue;
                        const qsizetype at = line.indexOf(reread.word, from);
                        if (at < 0)
                            continue;
                        line.replace(at, reread.word.size(), reread.reading);
                        from = at + reread.reading.size();
                    }
                }
                recognition.lines << line;
            } while (iterator->Next(tesseract::RIL_TEXTLINE));
            // A cut page's script is told from the words it has read, like a
            // whole page's.
            if (withCharacters) {
                collectCharacters(*iterator, recognition.characters);
                // A word read again counts with the glyphs it was read as: a
                // table of short Traditional cells may have few others.
                for (const Reread &reread : rereads)
                    recognition.characters.insert(recognition.characters.end(), reread.characters.begin(),
                                                  reread.characters.end());
            }
            TimingMarks::mark("engine.lines_taken");
        }
    }
    api->Clear();
    return recognition;
}

} // namespace

// ---------------------------------------------------------------------------

struct TesseractTextEngine::Private {
    TesseractTextEngineOptions options;
    QString dataPath;
    QStringList installedModels;
    // Before the worker: the worker lets go of its tables as it ends.
    ChineseScriptChoice scriptChoice;
    // Draws the two forms of characters to tell the script of a page.
    HanGlyphShapes::Font glyphFont;
    std::unique_ptr<TesseractWorker> worker;

    std::atomic<bool> traditionalFirst{false};
    // Opens the script tables while a prepared engine loads its models.
    std::mutex tablesLoaderMutex;
    std::thread tablesLoader;

    // The cancellation flags of the recognitions in progress.
    std::mutex runningMutex;
    std::vector<std::atomic<bool> *> running;

    Result<Recognition> recognize(const QByteArray &languages, bool dictionaries, PIX *pix,
                                  std::atomic<bool> &cancelled);
    // The models a recognition with these settings reads with, joined by "+"
    // in the order they read; an Error when none of them is installed.
    Result<QByteArray> languagesFor(const TextRecognitionSettings &settings) const;
    // The script the page's glyphs are drawn in, when their shapes tell it; on
    // the worker thread.
    std::optional<ChineseScriptChoice::Script> scriptOfPage(PIX *pix, const Recognition &recognition);
    // The engine's lines with Chinese punctuation and script put right. On the
    // worker thread, which also lets go of the script tables with the models.
    // With `unifying`, the script is made one: `script` when the glyphs told
    // it, otherwise the one most characters were read in.
    QStringList cleanedUp(QStringList lines, bool unifying, bool traditionalPreferred,
                          std::optional<ChineseScriptChoice::Script> script);
};

namespace {

// A recognition in progress, which cancel() can reach.
class RunningRecognition {
public:
    RunningRecognition(std::mutex &mutex, std::vector<std::atomic<bool> *> &running)
        : m_mutex(mutex)
        , m_running(running) {
        const std::lock_guard lock(m_mutex);
        m_running.push_back(&cancelled);
    }
    ~RunningRecognition() {
        const std::lock_guard lock(m_mutex);
        m_running.erase(std::find(m_running.begin(), m_running.end(), &cancelled));
    }
    RunningRecognition(const RunningRecognition &) = delete;
    RunningRecognition &operator=(const RunningRecognition &) = delete;

    std::atomic<bool> cancelled{false};

private:
    std::mutex &m_mutex;
    std::vector<std::atomic<bool> *> &m_running;
};

} // namespace

Result<Recognition> TesseractTextEngine::Private::recognize(const QByteArray &languages, bool dictionaries, PIX *pix,
                                                            std::atomic<bool> &cancelled) {
    std::optional<Result<Recognition>> result;
    try {
        worker->run([&](TesseractWorker::Context &context) {
            const bool unifying =
                options.unifyChineseScript && (languages.contains("chi_sim") || languages.contains("chi_tra"));
            result = recognizeOn(context, options, languages, dictionaries, unifying, pix, cancelled);
            if (!result->ok())
                return;
            std::optional<ChineseScriptChoice::Script> script;
            if (unifying)
                script = scriptOfPage(pix, result->value());
            TimingMarks::mark("engine.script_told");
            if (cancelled) {
                result = cancellationError();
                return;
            }
            result->value().lines = cleanedUp(result->value().lines, unifying, traditionalFirst, script);
            TimingMarks::mark("engine.cleaned_up");
        });
    } catch (const std::exception &exception) {
        return engineError(3, QStringLiteral("Tesseract failed: %1").arg(QString::fromLocal8Bit(exception.what())));
    }
    return *result;
}

Result<QByteArray> TesseractTextEngine::Private::languagesFor(const TextRecognitionSettings &settings) const {
    // Languages: the requested ones that have models, in the order given.
    QByteArrayList models;
    for (const QString &identifier : settings.recognitionLanguages) {
        for (const LanguageModel &language : languageModels) {
            const QByteArray model(language.model);
            if (identifier == QString::fromUtf16(language.identifier) &&
                installedModels.contains(QString::fromLatin1(model)) && !models.contains(model))
                models << model;
        }
    }
    if (models.isEmpty()) {
        // Nothing requested (or nothing installed of it): with automatic
        // detection every known model takes part, otherwise English alone.
        for (const LanguageModel &language : languageModels) {
            const QByteArray model(language.model);
            if (installedModels.contains(QString::fromLatin1(model)) &&
                (settings.automaticallyDetectsLanguage || model == "eng"))
                models << model;
        }
    }
    if (models.isEmpty()) {
        return engineError(2, QStringLiteral("No Tesseract language models were found in “%1”.")
                                  .arg(dataPath.isEmpty() ? QStringLiteral("(no data folder)") : dataPath));
    }
    // The first model reads each word first and keeps it unless another one
    // reads it better on every count.
    const qsizetype simplified = models.indexOf("chi_sim");
    const qsizetype traditional = models.indexOf("chi_tra");
    if (simplified >= 0 && traditional >= 0 && (traditional < simplified) != traditionalFirst.load())
        models.swapItemsAt(simplified, traditional);
    return models.join('+');
}

std::optional<ChineseScriptChoice::Script> TesseractTextEngine::Private::scriptOfPage(PIX *pix,
                                                                                      const Recognition &recognition) {
    return ChineseScriptEvidence::verdict(
        ChineseScriptEvidence::compare(pix, recognition.characters, scriptChoice, glyphFont));
}

QStringList TesseractTextEngine::Private::cleanedUp(QStringList lines, bool unifying, bool traditionalPreferred,
                                                    std::optional<ChineseScriptChoice::Script> script) {
    if (options.normalizeChinesePunctuation) {
        for (QString &line : lines)
            line = ChinesePunctuation::normalizeLine(ChinesePunctuation::withoutStrayQuotes(line));
    }
    for (QString &line : lines)
        line = MenuText::fixPrices(MenuText::withoutLeadingTick(MenuText::fixModifierNames(line)));
    if (unifying) {
        const QString text = lines.join(u'\n');
        const QStringList unified =
            (script ? scriptChoice.into(text, *script)
                    : scriptChoice.unify(text, traditionalPreferred ? ChineseScriptChoice::Script::Traditional
                                                                    : ChineseScriptChoice::Script::Simplified))
                .split(u'\n');
        if (unified.size() == lines.size())
            lines = unified;
    }
    return lines;
}

// ---------------------------------------------------------------------------

TesseractTextEngine::TesseractTextEngine()
    : TesseractTextEngine(TesseractTextEngineOptions()) {}

TesseractTextEngine::TesseractTextEngine(const TesseractTextEngineOptions &options)
    : d(std::make_unique<Private>()) {
    d->options = options;
    d->dataPath = TessdataFolder::find(options.dataPath);
    d->installedModels = TessdataFolder::models(d->dataPath);
    Private *p = d.get();
    d->worker = std::make_unique<TesseractWorker>(TesseractWorker::Options{d->dataPath, options.idleRelease, [p] {
                                                                               p->scriptChoice.release();
                                                                               p->glyphFont.release();
                                                                           }});
}

TesseractTextEngine::~TesseractTextEngine() {
    if (d->tablesLoader.joinable())
        d->tablesLoader.join();
}

bool TesseractTextEngine::prepare(const TextRecognitionSettings &settings) {
    const Result<QByteArray> chosen = d->languagesFor(settings);
    if (!chosen.ok())
        return false;
    const QByteArray languages = chosen.value();
    const bool dictionaries = settings.usesLanguageCorrection;
    const bool chinese = d->options.unifyChineseScript && (languages.contains("chi_sim") || languages.contains("chi_tra"));
    Private *p = d.get();
    // The script tables load beside the models, on a core of their own. One
    // loader at a time: an earlier one has ended, or ends within the tables'
    // load; when the tables are still open the new one returns at once.
    if (chinese) {
        const std::lock_guard lock(p->tablesLoaderMutex);
        if (p->tablesLoader.joinable())
            p->tablesLoader.join();
        p->tablesLoader = std::thread([p] { p->scriptChoice.forms(U'说'); });
    }
    d->worker->post([p, languages, dictionaries, chinese](TesseractWorker::Context &context) {
        Error ignored;
        context.engine(languages, dictionaries, &ignored);
        // The font that tells a page's script, drawn on this thread only.
        if (chinese)
            p->glyphFont.shape(U'说');
    });
    return true;
}

void TesseractTextEngine::setTraditionalChineseFirst(bool first) {
    d->traditionalFirst = first;
}

void TesseractTextEngine::cancel() {
    const std::lock_guard lock(d->runningMutex);
    for (std::atomic<bool> *cancelled : d->running)
        *cancelled = true;
}

bool TesseractTextEngine::holdsModels() const {
    return d->worker->holdsModels() || d->scriptChoice.holdsTables();
}

QString TesseractTextEngine::dataPath() const {
    return d->dataPath;
}

int TesseractTextEngine::modelLoadCount() const {
    return d->worker->loadCount();
}

Result<QStringList> TesseractTextEngine::supportedRecognitionLanguages() {
    return languagesIn(d->dataPath, d->installedModels);
}

Result<QStringList> TesseractTextEngine::installedLanguages(const TesseractTextEngineOptions &options) {
    const QString dataPath = TessdataFolder::find(options.dataPath);
    return languagesIn(dataPath, TessdataFolder::models(dataPath));
}

Error TesseractTextEngine::cancellation() {
    return engineError(4, QStringLiteral("The recognition was cancelled."));
}

Result<void> TesseractTextEngine::checkReadable(const QImage &image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return imageReaderError(QStringLiteral("The image has no pixels."));
    if (!ScreenImagePreparation::isReadableFormat(image.format())) {
        return imageReaderError(
            QStringLiteral("The image reader cannot read pixel format %1.").arg(static_cast<int>(image.format())));
    }
    return {};
}

Result<QList<TextObservation>> TesseractTextEngine::run(const QImage &image, const TextRecognitionSettings &settings) {
    if (const Result<void> readable = checkReadable(image); !readable.ok())
        return readable.error();

    const Result<QByteArray> chosen = d->languagesFor(settings);
    if (!chosen.ok())
        return chosen.error();
    const QByteArray &languages = chosen.value();
    RunningRecognition recognition(d->runningMutex, d->running);

    ScreenImagePreparation::Options preparation;
    preparation.preprocess = d->options.preprocess;
    preparation.targetLineHeight = d->options.targetLineHeight;
    preparation.enlarge = settings.recognitionLevel == TextRecognitionSettings::Level::Accurate;
    const ScreenImagePreparation::Prepared prepared = ScreenImagePreparation::prepare(image, preparation);
    // A region of noise holds no text, and Tesseract would spend its whole
    // time limit finding letters in it.
    if (d->options.preprocess && ScreenImagePreparation::texture(prepared.image).isNoise())
        return QList<TextObservation>();
    PixPointer pix = ScreenImagePreparation::toPix(prepared.image, prepared.margin);
    if (!pix)
        return imageReaderError(QStringLiteral("The image is too large to read."));
    pixSetResolution(pix.get(), 300, 300);
    TimingMarks::mark("engine.prepared");

    const Result<Recognition> result =
        d->recognize(languages, settings.usesLanguageCorrection, pix.get(), recognition.cancelled);
    if (!result.ok())
        return result.error();
    QList<TextObservation> observations;
    for (const QString &line : result.value().lines)
        observations << TextObservation{{line}};
    return observations;
}
