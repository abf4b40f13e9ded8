#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMetaObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace TestSupport {

QString sourceDir()
{
    return qEnvironmentVariable("VELLORA_SOURCE_DIR");
}

QString binaryDir()
{
    return qEnvironmentVariable("VELLORA_BINARY_DIR");
}

QString velloraExecutable()
{
    return QDir(binaryDir()).filePath(QStringLiteral("bin/vellora"));
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray SharedSettingsFile =
    "{\"version\":1,\"aiBaseURL\":\"https:\\/\\/api.deepseek.com\\/v1\",\"aiModel\":\"shared-model\","
    "\"polishPrompt\":\"Fix typos only.\",\"hideMenuBarIcon\":false,\"hideDockIcon\":true,"
    "\"shortcut\":{\"keyCode\":19,\"modifiers\":4864,\"label\":\"2\"},\"colorMode\":\"light\",\"language\":\"en\","
    "\"accentPalette\":\"forest\"}";

ProcessResult run(const QString &program, const QStringList &arguments, const QByteArray &standardInput,
                  const QProcessEnvironment &environment, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProcessResult result;
    // A program that never starts returns the defaults: finished false, exit code -1, no output.
    if (!process.waitForStarted(timeoutMs))
        return result;
    if (!standardInput.isEmpty())
        process.write(standardInput);
    // Closing the write channel even with no input gives the child end-of-file, so a program that
    // reads standard input does not wait for more.
    process.closeWriteChannel();
    // On timeout the child is killed and reaped. Its output so far is kept, but finished stays
    // false and exitCode stays -1.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.standardOutput = process.readAllStandardOutput();
        result.standardError = process.readAllStandardError();
        return result;
    }
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

ProcessResult runVellora(const QStringList &arguments, const QByteArray &standardInput,
                         const QProcessEnvironment &environment, int timeoutMs)
{
    return run(velloraExecutable(), arguments, standardInput, environment, timeoutMs);
}

QList<qint64> processesWithEnvironment(const QString &commandPattern, const QString &environmentEntry)
{
    const auto readProcFile = [](const QString &pid, const char *name) {
        QFile file(QStringLiteral("/proc/%1/%2").arg(pid, QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray pattern = commandPattern.toUtf8();
    const QByteArray entry = environmentEntry.toUtf8();
    QList<qint64> result;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool numeric = false;
        const qint64 value = pid.toLongLong(&numeric);
        // Only entries whose names are whole numbers are process IDs; the rest of /proc is
        // skipped.
        if (!numeric)
            continue;
        // Arguments and variables are separated by NUL bytes.
        QByteArray commandLine = readProcFile(pid, "cmdline");
        // Once NULs become spaces, a pattern can span arguments: "vellora --x" matches the two
        // arguments vellora and --x.
        commandLine.replace('\0', ' ');
        if (!commandLine.contains(pattern))
            continue;
        // A zombie has an empty command line and no environment: it counts as gone.
        if (readProcFile(pid, "environ").split('\0').contains(entry))
            result.append(value);
    }
    return result;
}

std::optional<QProcessEnvironment> decimalCommaEnvironment(QProcessEnvironment base)
{
    const QString name = QStringLiteral("de_DE.UTF-8");
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString folder = QDir(cache).filePath(QStringLiteral("vellora-test-locales"));
    // The compiled locale is detected by its LC_NUMERIC file, so a folder left by an earlier
    // session is reused without running localedef.
    if (!QFileInfo::exists(QDir(folder).filePath(name + QStringLiteral("/LC_NUMERIC")))) {
        // Tests run in parallel: each builds aside and the first rename wins.
        QDir().mkpath(cache);
        // Each caller builds in its own folder-XXXXXX sibling of the shared folder, so parallel
        // builds never write into one another.
        QTemporaryDir building(folder + QStringLiteral("-XXXXXX"));
        if (!building.isValid())
            return std::nullopt;
        const ProcessResult built =
            run(QStringLiteral("localedef"),
                {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                 building.filePath(name)});
        if (!built.finished || built.exitCode != 0)
            return std::nullopt;
        // Once renamed, the built folder must outlive building. When the rename fails, as when
        // another test got there first, building removes its copy.
        if (QDir().rename(building.path(), folder))
            building.setAutoRemove(false);
    }
    base.insert(QStringLiteral("LOCPATH"), folder);
    base.insert(QStringLiteral("LC_ALL"), name);
    // The proof that the locale took: printf, which follows it, writes a comma.
    const ProcessResult probe = run(QStringLiteral("/usr/bin/printf"), {QStringLiteral("%.1f"), QStringLiteral("0.5")},
                                    {}, base);
    // Any other output, such as 0.5, means the C library did not follow LOCPATH or LC_ALL, and no
    // environment is returned.
    if (probe.standardOutput != "0,5")
        return std::nullopt;
    return base;
}

QString writeRecordingProgram(const QString &folder, const QString &name) {
    const QByteArray record = QFile::encodeName(QDir(folder).filePath(name + QStringLiteral(".arguments")));
    QFile program(QDir(folder).filePath(name));
    if (!program.open(QIODevice::WriteOnly))
        return QString();
    // echo joins the arguments with spaces and adds a newline, so a call with a b leaves "a b" and
    // a line break. The write goes to a .part file that mv moves into place, so the record appears
    // only whole.
    program.write("#!/bin/sh\necho \"$@\" > '" + record + ".part' && mv '" + record + ".part' '" + record + "'\n");
    program.close();
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    return QFile::decodeName(record);
}

EnvironmentChange::~EnvironmentChange() {
    // Newest first, so a variable changed twice ends as it was before both.
    for (auto saved = m_saved.rbegin(); saved != m_saved.rend(); ++saved) {
        // An empty saved value means the variable did not exist before, so it is removed rather
        // than set to an empty string.
        if (saved->value)
            qputenv(saved->name, *saved->value);
        else
            qunsetenv(saved->name);
    }
}

void EnvironmentChange::remember(const char *name) {
    // Only the name pointer is kept, not a copy, so name must live until the change is destroyed;
    // string literals do.
    m_saved.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt});
}

EnvironmentChange &EnvironmentChange::set(const char *name, const QByteArray &value) {
    remember(name);
    qputenv(name, value);
    return *this;
}

EnvironmentChange &EnvironmentChange::unset(const char *name) {
    remember(name);
    qunsetenv(name);
    return *this;
}

int execTests(QObject &test, int argc, char **argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QStringList shard = qEnvironmentVariable("VELLORA_TEST_SHARD").split(u'/');
    const int index = shard.value(0).toInt();
    // VELLORA_TEST_SHARD=2/3 gives index 2 and count 3. A value without exactly one slash gives
    // count 0, which runs everything.
    const int count = shard.size() == 2 ? shard.value(1).toInt() : 0;
    // Any command-line argument, such as a chosen function or -o, or an unusable shard value, runs
    // the class as plain QTest would.
    if (arguments.size() > 1 || count < 1 || index < 1 || index > count)
        return QTest::qExec(&test, arguments);
    const QMetaObject *meta = test.metaObject();
    const QList<QByteArray> fixtures{"initTestCase", "cleanupTestCase", "init", "cleanup"};
    QStringList chosen;
    int position = 0;
    // Starting at methodOffset skips QObject's own slots. Only private slots with no parameters
    // that are neither _data functions nor fixtures count as test functions.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        const QByteArray name = method.name();
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private ||
            method.parameterCount() != 0 || name.endsWith("_data") || fixtures.contains(name))
            continue;
        // Test functions are dealt out in declaration order: with 2/3, positions 1, 4, 7 and so on
        // run in this shard.
        if (position++ % count == index - 1)
            chosen << QString::fromLatin1(name);
    }
    // Named no function, QTest would run them all.
    if (chosen.isEmpty())
        return 0;
    return QTest::qExec(&test, arguments + chosen);
}

} // namespace TestSupport
