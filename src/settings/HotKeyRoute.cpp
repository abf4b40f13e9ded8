/*
 * Builds the two shell command lines that start a capture, single-quoting the native executable
 * path when it holds a space or a quote.
 */
#include "HotKeyRoute.h"

#include <QCoreApplication>
#include <QDir>

QStringList captureCommands()
{
    QString program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    if (program.contains(u' ') || program.contains(u'\''))
        program = u'\'' + program.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    return {program + QStringLiteral(" --capture"), program + QStringLiteral(" --capture-polish")};
}
