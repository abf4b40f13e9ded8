/*
 * Times one request that polishes a fixed sample text through the configured AI service, then
 * writes the elapsed seconds and the output's grapheme count to output, or an error line to
 * errorOutput. run only schedules the work and then blocks in the event loop. Each path ends the
 * loop through QCoreApplication::exit, with 0 on success and 1 on any failure.
 */
#include "AIBenchmarkMode.h"

#include "AIKeychain.h"
#include "AIServiceDefaults.h"
#include "TextMetrics.h"
#include "TextPolisher.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QUrl>

namespace AIBenchmarkMode {

QString sampleText() {
    return QStringLiteral("这是一段用于测试 OCR 润色速度的示例文字，请修正错别字和标点。");
}

QString samplePrompt() {
    return QStringLiteral("只修正错别字和标点，保留原意，只输出修正后的文字。");
}

int run(SecretStore &store, const UserDefaults &defaults, QNetworkAccessManager &session, QIODevice &output,
        QIODevice &errorOutput) {
    // Every failure path goes through here, so run's return value is 1 for all of them.
    const auto fail = [&errorOutput](const Error &error) {
        errorOutput.write("AI benchmark failed: " + error.description.toUtf8() + '\n');
        QCoreApplication::exit(1);
    };

    // The work starts once the event loop runs and ends the loop itself.
    QTimer::singleShot(0, &session, [&, fail] {
        const Result<std::optional<QString>> key = AIKeychain::read(store);
        if (!key.ok())
            return fail(key.error());
        // A successful read can still hold no key, which counts as a failure.
        if (!key.value())
            return fail(Error{QStringLiteral("Vellora"), 1, QStringLiteral("请先保存 AI Key。")});

        const QString baseURL = defaults.string(QStringLiteral("aiBaseURL")).value_or(AIServiceDefaults::baseURL());
        // The key goes only to the host it was saved for (see VelloraPreferences::aiKeyHost).
        const std::optional<QString> keyHost = defaults.string(QStringLiteral("aiKeyHost"));
        // The host is lowercased and taken from the trimmed URL before it is compared. If no
        // aiKeyHost is saved, the check is skipped.
        const QString host = QUrl(baseURL.trimmed()).host().toLower();
        if (keyHost && *keyHost != host)
            return fail(Error{QStringLiteral("Vellora"), 2,
                              QStringLiteral("the service address moved to %1; confirm it in the settings first.")
                                  .arg(host)});
        // The clock starts only after the key and host checks, so ai_seconds measures the polish
        // request alone.
        const double start = TextMetrics::monotonicSeconds();
        const QString model = defaults.string(QStringLiteral("aiModel")).value_or(AIServiceDefaults::model());
        // The callbacks capture output and errorOutput by reference. This is sound because run
        // does not return until exec ends.
        TextPolisher::polish(sampleText(), baseURL, model, samplePrompt(), *key.value(), &session)
            .then(&session,
                  [&, fail, start](const Result<QString> &polished) {
                      if (!polished.ok())
                          return fail(polished.error());
                      const double elapsed = TextMetrics::monotonicSeconds() - start;
                      output.write("ai_seconds=" + TextMetrics::formatSeconds(elapsed).toUtf8() +
                                   " output_characters=" +
                                   QByteArray::number(TextMetrics::graphemeCount(polished.value())) + '\n');
                      QCoreApplication::exit(0);
                  })
            .onCanceled(&session, [fail] {
                fail(Error{QStringLiteral("Vellora.AI"), 1, QStringLiteral("The request was cancelled.")});
            });
    });
    // Returns the code that a handler passed to exit.
    return QCoreApplication::exec();
}

} // namespace AIBenchmarkMode
