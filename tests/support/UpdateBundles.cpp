/*
 * Builds the update archives that installer tests check. make() lays out a bundle folder from a
 * Bundle description, sign() signs it, zip() packs it with BundleArchive, and sha256() gives the
 * digest a case expects. archiveCases() combines these, plus hand-built zip entries from
 * zipWriterOf(), into one case per way an update can be good or bad, each with its expected
 * version, build and outcome. failureCode() maps an outcome to a number, and addArchiveRows()
 * turns the cases into QTest data rows.
 */
#include "UpdateBundles.h"

#include "BundleArchive.h"
#include "BundleSignature.h"
#include "TestSupport.h"
#include "ZipWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace UpdateBundles {

QString fixtureExecutable() {
    return TestSupport::binaryDir() + QStringLiteral("/bin/vellora-update-fixture");
}

bool write(const QString &path, const QByteArray &data) {
    QFile file(path);
    // Succeeds only when every byte was written; an existing file is truncated first.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QString make(const QString &folder, const Bundle &bundle, const QString &name) {
    const QString path = QDir(folder).filePath(name);
    // mkpath makes the bundle folder and its translations folder together.
    if (!QDir().mkpath(path + QStringLiteral("/translations")))
        return {};
    const QJsonObject info{
        {QStringLiteral("CFBundleIdentifier"), bundle.identifier},
        {QStringLiteral("CFBundleShortVersionString"), bundle.version},
        {QStringLiteral("CFBundleVersion"), bundle.build},
        {QStringLiteral("CFBundleExecutable"), bundle.executable},
        {QStringLiteral("CFBundleLocalizations"), QJsonArray{QStringLiteral("en"), QStringLiteral("zh-Hans"),
                                                             QStringLiteral("zh-Hant")}},
    };
    const QString executable = QDir(path).filePath(bundle.executable);
    // QFile::copy does not overwrite, so each bundle needs a fresh folder; an empty program means
    // the built update fixture. The executable gets mode 0755, and the first failing step makes
    // the whole call return an empty path.
    if (!write(QDir(path).filePath(QStringLiteral("bundle.json")), QJsonDocument(info).toJson())
        || !QFile::copy(bundle.program.isEmpty() ? fixtureExecutable() : bundle.program, executable)
        || !QFile::setPermissions(executable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther)
        || !write(path + QStringLiteral("/translations/vellora_en.qm"), "translations")
        || !write(path + QStringLiteral("/vellora.desktop"), "[Desktop Entry]\nName=Vellora\n"))
        return {};
    return path;
}

bool sign(const QString &bundlePath, const QByteArray &secretKey, const QString &identifier) {
    return BundleSignature::sign(bundlePath, identifier, QStringLiteral("K7Q2W9X4ZP"), secretKey).ok();
}

QByteArray zip(const QString &bundlePath) {
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("bundle.zip"));
    // The archive lives in a temporary folder that is removed on return, so only its bytes are
    // handed back. A failed pack gives empty bytes.
    if (!BundleArchive::pack(bundlePath, archive).ok())
        return {};
    QFile file(archive);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray sha256(const QByteArray &data) {
    // Lower-case hex, 64 characters.
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

namespace {

// A bundle folder as hand-made zip entries, to which a test adds entries no packer would write.
ZipWriter zipWriterOf(const QString &bundlePath) {
    ZipWriter writer;
    // Entry names are relative to the bundle's parent: for /t/1/Vellora.app, the file
    // /t/1/Vellora.app/bundle.json becomes Vellora.app/bundle.json.
    const QString root = QFileInfo(bundlePath).path();
    writer.add(QFileInfo(bundlePath).fileName().toUtf8() + '/', {}, S_IFDIR | 0755);
    QDirIterator walk(bundlePath, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList paths;
    while (walk.hasNext())
        paths.append(walk.next());
    // Sorting fixes the entry order, since QDirIterator's own order is not defined.
    paths.sort();
    for (const QString &path : paths) {
        const QFileInfo info(path);
        const QByteArray name = path.mid(root.size() + 1).toUtf8();
        if (info.isDir()) {
            writer.add(name + '/', {}, S_IFDIR | 0755);
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Executable files keep mode 0755 and others get 0644; folders always get 0755.
        writer.add(name, file.readAll(), info.isExecutable() ? S_IFREG | 0755 : S_IFREG | 0644);
    }
    return writer;
}

} // namespace

QList<ArchiveCase> archiveCases(const QString &folder, const QByteArray &teamKey, const QByteArray &otherKey) {
    using Outcome = ArchiveCase::Outcome;
    QList<ArchiveCase> cases;
    int made = 0;
    // A fresh bundle in a folder of its own.
    const auto bundle = [&](const Bundle &description = {}, const QString &name = QStringLiteral("Vellora.app")) {
        // Each call takes the next numbered folder (1, 2, ...), so no two bundles share a path and
        // the copy in make() never meets an existing file.
        const QString place = QDir(folder).filePath(QString::number(++made));
        QDir().mkpath(place);
        return make(place, description, name);
    };
    const auto add = [&cases](const char *caseName, const QByteArray &archive, Outcome outcome,
                              const QString &version = QStringLiteral("2.0"), const QString &build = QStringLiteral("2")) {
        // The expected digest is computed from the exact bytes added.
        cases.append(ArchiveCase{caseName, archive, QString::fromLatin1(sha256(archive)), version, build, outcome});
    };

    const QString good = bundle();
    sign(good, teamKey);
    const QByteArray goodArchive = zip(good);
    add("good bundle", goodArchive, Outcome::passes);
    // A copy of the good case with its digest in upper-case hex, still expected to pass.
    ArchiveCase capitals = cases.constLast();
    capitals.name = "digest in capitals";
    capitals.sha256 = capitals.sha256.toUpper();
    cases.append(capitals);
    ArchiveCase wrongDigest = cases.constFirst();
    wrongDigest.name = "wrong SHA-256";
    // Changes the first hex digit, 0 to 1 and anything else to 0, so the digest always differs
    // from the archive's.
    wrongDigest.sha256.replace(0, 1, wrongDigest.sha256.startsWith(u'0') ? QStringLiteral("1") : QStringLiteral("0"));
    wrongDigest.outcome = Outcome::invalidArchive;
    cases.append(wrongDigest);

    QString path = bundle();
    sign(path, teamKey);
    {
        QFile signature(path + QStringLiteral("/CodeSignature"));
        signature.open(QIODevice::ReadOnly);
        QByteArray raw = QByteArray::fromBase64(signature.readAll());
        signature.close();
        // One bit of the decoded signature is flipped before it is written back in base64, so the
        // file still decodes but no longer matches.
        raw[10] = static_cast<char>(raw[10] ^ 0x40);
        write(signature.fileName(), raw.toBase64());
    }
    add("wrong signature", zip(path), Outcome::invalidApplication);

    path = bundle();
    add("missing signature", zip(path), Outcome::invalidApplication);

    path = bundle();
    sign(path, otherKey);
    add("signature by another key", zip(path), Outcome::invalidApplication);

    path = bundle();
    sign(path, teamKey);
    write(path + QStringLiteral("/translations/extra.qm"), "added later");
    add("file added after signing", zip(path), Outcome::invalidApplication);

    path = bundle();
    sign(path, teamKey);
    write(path + QStringLiteral("/vellora.desktop"), "[Desktop Entry]\nExec=/bin/sh\n");
    add("file changed after signing", zip(path), Outcome::invalidApplication);

    path = bundle();
    sign(path, teamKey);
    // The desktop file gains execute bits after signing; only its mode changed.
    QFile::setPermissions(path + QStringLiteral("/vellora.desktop"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    add("made executable after signing", zip(path), Outcome::invalidApplication);

    const auto evil = [&](const char *caseName, const QByteArray &name, const QByteArray &data, quint32 mode,
                          Outcome outcome = Outcome::unsafeArchive) {
        // Each of these archives is the good bundle plus one extra entry, so the added entry alone
        // decides the outcome.
        ZipWriter writer = zipWriterOf(good);
        writer.add(name, data, mode);
        add(caseName, writer.bytes(), outcome);
    };
    evil("zip-slip", "Vellora.app/../../vellora-zip-slip", "x", S_IFREG | 0644);
    evil("absolute path", "/tmp/vellora-absolute-entry", "x", S_IFREG | 0644);
    evil("symbolic link out", "Vellora.app/lib", "../../..", S_IFLNK | 0777);
    evil("device entry", "Vellora.app/console", {}, S_IFCHR | 0600);
    // libarchive reads a zip's FIFO mode as a plain file, which the signature does not cover.
    evil("FIFO entry", "Vellora.app/pipe", {}, S_IFIFO | 0600, Outcome::invalidApplication);
    evil("name that is not UTF-8", "Vellora.app/\xff", "x", S_IFREG | 0644);
    evil("folder name that is not UTF-8", "Vellora.app/\xfe/payload.so", "x", S_IFREG | 0755);
    evil("unsigned entry beside the bundle", "autostart.desktop", "[Desktop Entry]\n", S_IFREG | 0644);

    QByteArray truncated = goodArchive;
    // Keeps the first two thirds of the good archive; for example, 3000 bytes become 2000.
    truncated.truncate(truncated.size() * 2 / 3);
    add("truncated zip", truncated, Outcome::invalidArchive);

    Bundle other;
    other.identifier = QStringLiteral("example.other");
    path = bundle(other);
    sign(path, teamKey, other.identifier);
    add("different bundle identifier", zip(path), Outcome::wrongApplication);

    path = bundle();
    sign(path, teamKey);
    // Both cases use the same archive; each changes only the version or build it expects from
    // add's defaults.
    add("another version", zip(path), Outcome::wrongApplication, QStringLiteral("2.1"));
    add("another build", zip(path), Outcome::wrongApplication, QStringLiteral("2.0"), QStringLiteral("3"));

    Bundle spaced;
    // The expected build stays 2, which the bundle's "2 " with its trailing space must not match.
    spaced.build = QStringLiteral("2 ");
    path = bundle(spaced);
    sign(path, teamKey);
    add("build with a space after", zip(path), Outcome::wrongApplication);

    path = bundle({}, QStringLiteral("Other.app"));
    sign(path, teamKey);
    // Nothing but the bundle's own folder is unpacked.
    add("bundle named otherwise", zip(path), Outcome::unsafeArchive);

    Bundle script;
    script.program = QDir(folder).filePath(QStringLiteral("script"));
    // The bundle's executable is a shell script rather than a native program.
    write(script.program, "#!/bin/sh\necho quorvel.vellora 2\n");
    path = bundle(script);
    sign(path, teamKey);
    add("executable for no machine", zip(path), Outcome::cannotRun);

    Bundle silent;
    // /bin/true exits at once without writing anything.
    silent.program = QStringLiteral("/bin/true");
    path = bundle(silent);
    sign(path, teamKey);
    add("executable that does not answer the probe", zip(path), Outcome::cannotRun);
    return cases;
}

int failureCode(ArchiveCase::Outcome outcome) {
    using Outcome = ArchiveCase::Outcome;
    // The positions of NativeUpdateInstaller::Failure's cases.
    switch (outcome) {
    case Outcome::invalidArchive:
        return 0;
    case Outcome::invalidApplication:
        return 1;
    case Outcome::unsafeArchive:
        return 2;
    case Outcome::wrongApplication:
        return 4;
    case Outcome::cannotRun:
        return 5;
    case Outcome::passes:
        // A passing case has no failure, hence -1; no outcome maps to 3.
        break;
    }
    return -1;
}

void addArchiveRows(const QString &folder, const QByteArray &teamKey, const QByteArray &otherKey) {
    // A single column named row carries each whole ArchiveCase, and each row is named after its
    // case.
    QTest::addColumn<ArchiveCase>("row");
    for (const ArchiveCase &row : archiveCases(folder, teamKey, otherKey))
        QTest::newRow(row.name) << row;
}

} // namespace UpdateBundles
