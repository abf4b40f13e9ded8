#include "MenuText.h"

#include <QList>
#include <QRegularExpression>

namespace MenuText {

QString fixModifierNames(const QString &line) {
    // Only before a "+": "Ctri" is no word, but the rule stays narrow.
    static const QRegularExpression misreadControl(QStringLiteral("\\bCtr[iI1](?=\\s*\\+)"));
    QString fixed = line;
    fixed.replace(misreadControl, QStringLiteral("Ctrl"));
    return fixed;
}

QString withoutLeadingTick(const QString &line) {
    static const QRegularExpression tick(
        QStringLiteral("^\\s*(?:[vV\\x{02C7}\\x{221A}\\x{2713}\\x{2714}]|~\\x{02C7})\\s+(?=[A-Z\\p{Han}])"));
    QString fixed = line;
    fixed.remove(tick);
    return fixed;
}

QString fixPrices(const QString &line) {
    // A prefix of two capitals and then digits is a price only with the
    // sign; the sign's misreadings stand only between the prefix and digits.
    static const QRegularExpression misreadSign(QStringLiteral("\\b(NT|HK|US)(?:[S59]\\$?|\\$)(?=\\s?\\d)"));
    static const QRegularExpression strayMarks(QStringLiteral(
        "(?<=\\p{Han})\\s*[\\x{3002}\\x{201C}\\x{201D}\"]+\\s*(?=(?:NT|HK|US)?\\$\\d|[\\x{00A5}\\x{FFE5}]\\d)"));
    QString fixed = line;
    fixed.replace(misreadSign, QStringLiteral("\\1$"));
    // From the end, so that earlier matches keep their places; an opening
    // quote with its closing one after it is a quotation.
    QList<QRegularExpressionMatch> matches;
    for (auto it = strayMarks.globalMatch(fixed); it.hasNext();)
        matches.prepend(it.next());
    for (const QRegularExpressionMatch &match : std::as_const(matches)) {
        if (match.captured().contains(QChar(0x201C)) && fixed.indexOf(QChar(0x201D), match.capturedEnd()) >= 0)
            continue;
        fixed.replace(match.capturedStart(), match.capturedLength(), QStringLiteral(" "));
    }
    return fixed;
}

} // namespace MenuText
