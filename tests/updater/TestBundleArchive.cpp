/*
 * Tests BundleArchive's pack and unpack on archives built in memory with ZipWriter. A packed
 * bundle must come back with the same entries, modes, relative link and bytes. Crafted archives
 * must be refused with the expected Refusal code, and nothing may land outside the target. Those
 * archives have entries that climb out, are absolute, link outside, repeat a name, make devices or
 * sockets, carry names that are not UTF-8, sit beside the bundle, or are broken. FIFO entries may
 * end up only as plain files, links that stay inside are kept, and entry and byte limits stop
 * oversized archives.
 */
#include "BundleArchive.h"

#include "UpdateBundles.h"
#include "ZipWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Full st_mode values, the file type bits joined with permission bits, given to ZipWriter::add as
// each entry's mode; the type bits are what make an entry a folder or a link rather than a file.
constexpr quint32 File = S_IFREG | 0644;
constexpr quint32 Folder = S_IFDIR | 0755;
constexpr quint32 Link = S_IFLNK | 0777;

// Lists every entry under root, hidden and system ones too, as paths relative to root (mid skips
// root and the slash after it), then sorts them so two trees compare equal whatever order the
// iterator walks them in.
QStringList contents(const QString &root) {
    QStringList found;
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext())
        found.append(walk.next().mid(root.size() + 1));
    found.sort();
    return found;
}

} // namespace

class TestBundleArchive final : public QObject {
    Q_OBJECT

private slots:
    // Packs a bundle from UpdateBundles::make with an added subfolder, a relative link and a
    // group-writable bundle.json. It then unpacks it into a fresh folder and compares the tree,
    // the executable bit, the stored mode, the link target and the executable's bytes.
    void packedBundlesUnpackWithTheirModes() {
        QTemporaryDir source;
        QTemporaryDir target;
        const QString bundle = UpdateBundles::make(source.path(), {});
        QVERIFY(!bundle.isEmpty());
        QVERIFY(QDir(bundle).mkpath("icons/hicolor"));
        // The link climbs one level, from icons to the desktop entry at the bundle's root, so it
        // stays inside the bundle and unpack has to keep it.
        QVERIFY(QFile::link("../vellora.desktop", bundle + "/icons/entry"));
        // A group-writable file, as a loose umask leaves it, is stored as 0644.
        QVERIFY(QFile::setPermissions(bundle + "/bundle.json", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                                   | QFile::WriteGroup | QFile::ReadOther));
        const QString archive = target.filePath("bundle.zip");
        // Unpack recreates the bundle under its own folder name inside out, which is why the
        // checks below look one level down.
        QVERIFY(BundleArchive::pack(bundle, archive).ok());
        const QString out = target.filePath("out");
        QVERIFY(QDir().mkpath(out));
        const Result<void> unpacked = BundleArchive::unpack(archive, out);
        // The message argument is evaluated even when the check passes, so error() is read only
        // when the result failed.
        QVERIFY2(unpacked.ok(), qPrintable(unpacked.ok() ? QString() : unpacked.error().description));
        QCOMPARE(contents(out + "/Vellora.app"), contents(bundle));
        QVERIFY(QFileInfo(out + "/Vellora.app/vellora").isExecutable());
        // The 0x7777 mask keeps every owner, user, group and other flag. The expected set has no
        // WriteGroup, so the 0664 file set above must come back as 0644. ReadUser and WriteUser
        // appear because this process owns the file.
        QCOMPARE(QFileInfo(out + "/Vellora.app/bundle.json").permissions() & 0x7777,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther | QFile::ReadUser
                     | QFile::WriteUser);
        // symLinkTarget gives the resolved absolute path, so the unpacked link must point at the
        // unpacked desktop entry, not at the one in the source bundle.
        QCOMPARE(QFile::symLinkTarget(out + "/Vellora.app/icons/entry"),
                 QFileInfo(out + "/Vellora.app/vellora.desktop").absoluteFilePath());
        QFile original(bundle + "/vellora");
        QFile copy(out + "/Vellora.app/vellora");
        QVERIFY(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original.readAll());
    }

    // Each archive starts with the bundle folder and a bundle.json, then adds the crafted entries.
    // escapee is a path that must not exist afterwards, empty where no such path is checked.
    // Crafted entries expect unsafe, broken zips unreadable.
    void unsafeEntriesAreRefused_data() {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("escapee"); // a path outside the target that must not appear
        QTest::addColumn<BundleArchive::Refusal>("refusal");
        const auto zip = [](std::initializer_list<std::tuple<QByteArray, QByteArray, quint32>> entries) {
            ZipWriter writer;
            writer.add("Vellora.app/", {}, Folder);
            writer.add("Vellora.app/bundle.json", "{}", File);
            for (const auto &[name, data, mode] : entries)
                writer.add(name, data, mode);
            return writer.bytes();
        };
        QTest::newRow("zip-slip") << zip({{"Vellora.app/../../escaped", "x", File}}) << "escaped" << BundleArchive::Refusal::unsafe;
        QTest::newRow("zip-slip at the start") << zip({{"../escaped", "x", File}}) << "escaped" << BundleArchive::Refusal::unsafe;
        QTest::newRow("absolute path") << zip({{"/tmp/vellora-absolute-escape", "x", File}})
                                       << "/tmp/vellora-absolute-escape" << BundleArchive::Refusal::unsafe;
        QTest::newRow("link to an absolute path") << zip({{"Vellora.app/link", "/etc", Link}}) << QString() << BundleArchive::Refusal::unsafe;
        QTest::newRow("link climbing out") << zip({{"Vellora.app/link", "../../escaped", Link}}) << QString() << BundleArchive::Refusal::unsafe;
        // The link resolves to the target folder itself, so the next entry, written through it,
        // would reach work/escaped beside the target unless the link or the write through it is
        // refused.
        QTest::newRow("write through a link")
            << zip({{"Vellora.app/link", "..", Link}, {"Vellora.app/link/../escaped", "x", File}}) << "escaped" << BundleArchive::Refusal::unsafe;
        // bundle.json a second time with different bytes; the duplicate name must be refused.
        QTest::newRow("a name twice") << zip({{"Vellora.app/bundle.json", "{\"again\":1}", File}}) << QString() << BundleArchive::Refusal::unsafe;
        QTest::newRow("character device") << zip({{"Vellora.app/tty", {}, S_IFCHR | 0666}}) << QString() << BundleArchive::Refusal::unsafe;
        QTest::newRow("block device") << zip({{"Vellora.app/disk", {}, S_IFBLK | 0660}}) << QString() << BundleArchive::Refusal::unsafe;
        QTest::newRow("socket") << zip({{"Vellora.app/socket", {}, S_IFSOCK | 0644}}) << QString() << BundleArchive::Refusal::unsafe;
        // The end-of-central-directory record sits at the end of a zip; chopping 40 bytes removes
        // it, so the archive cannot be read at all and the refusal is unreadable rather than
        // unsafe.
        QByteArray truncated = zip({{"Vellora.app/vellora", QByteArray(4096, 'e'), S_IFREG | 0755}});
        truncated.chop(40);
        QTest::newRow("truncated") << truncated << QString() << BundleArchive::Refusal::unreadable;
        // Names a listing by text cannot see: the signature would not cover them.
        QTest::newRow("a name that is not UTF-8") << zip({{"Vellora.app/\xff", "x", File}}) << QString()
                                                  << BundleArchive::Refusal::unsafe;
        QTest::newRow("a folder name that is not UTF-8")
            << zip({{"Vellora.app/\xfe/payload.so", "x", File}}) << QString() << BundleArchive::Refusal::unsafe;
        QTest::newRow("a link target that is not UTF-8")
            << zip({{"Vellora.app/link", "\xfe", Link}}) << QString() << BundleArchive::Refusal::unsafe;
        QTest::newRow("an entry beside the bundle") << zip({{"README", "unsigned", File}}) << QString()
                                                    << BundleArchive::Refusal::unsafe;
        // Only the local header signature is genuine; nothing parseable follows it.
        QTest::newRow("not a zip") << QByteArray("PK\x03\x04 and then nothing of the sort") << QString() << BundleArchive::Refusal::unreadable;
    }

    // The target is two folders deep (work/inner) so that entries climbing one or two levels still
    // land inside dir, where the test can look for them. limits.topLevel names the single folder
    // that entries may sit under.
    void unsafeEntriesAreRefused() {
        QFETCH(QByteArray, archive);
        QFETCH(QString, escapee);
        QFETCH(BundleArchive::Refusal, refusal);
        QTemporaryDir dir;
        const QString target = dir.filePath("work/inner");
        QVERIFY(QDir().mkpath(target));
        QVERIFY(UpdateBundles::write(dir.filePath("archive.zip"), archive));
        BundleArchive::Limits limits;
        limits.topLevel = "Vellora.app";
        const Result<void> unpacked = BundleArchive::unpack(dir.filePath("archive.zip"), target, limits);
        QVERIFY(!unpacked.ok());
        QCOMPARE(unpacked.error().code, qint64(refusal));
        // Nothing was written under a name no listing could see.
        QCOMPARE(QDir(target + "/Vellora.app").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                     .filter(QChar(QChar::ReplacementCharacter)),
                 QStringList());
        // Both the named path and work/escaped are checked. For example, with the target at
        // dir/work/inner, "Vellora.app/../../escaped" resolves to dir/work/escaped, while the
        // relative escapee name is checked as dir/escaped.
        if (!escapee.isEmpty()) {
            const QString outside = escapee.startsWith('/') ? escapee : dir.filePath(escapee);
            QVERIFY2(!QFileInfo::exists(outside), qPrintable(outside));
            QVERIFY(!QFileInfo::exists(dir.filePath("work/escaped")));
        }
        // Device and socket entries must not have been created, even after the refusal.
        QVERIFY(!QFileInfo::exists(target + "/Vellora.app/tty"));
        QVERIFY(!QFileInfo::exists(target + "/Vellora.app/socket"));
    }

    void aFifoEntryNeverBecomesAFifo() {
        // libarchive reads a zip's FIFO mode as a plain file (some archivers set
        // that bit by mistake); what lands on disk is an empty file, which no
        // signed bundle holds.
        ZipWriter writer;
        writer.add("Vellora.app/", {}, Folder);
        writer.add("Vellora.app/pipe", {}, S_IFIFO | 0644);
        QTemporaryDir dir;
        QVERIFY(UpdateBundles::write(dir.filePath("fifo.zip"), writer.bytes()));
        (void)BundleArchive::unpack(dir.filePath("fifo.zip"), dir.path());
        // lstat reports the entry's own type without following a link; when nothing was written
        // there, the check is skipped.
        struct stat status {};
        if (::lstat(QFile::encodeName(dir.filePath("Vellora.app/pipe")).constData(), &status) == 0)
            QVERIFY(S_ISREG(status.st_mode));
    }

    // "up" passes through lib/.. yet stays inside the bundle, so it must be unpacked. Its
    // canonical path must match the real file's, which shows the link was kept and resolves.
    void aLinkInsideTheBundleIsKept() {
        ZipWriter writer;
        writer.add("Vellora.app/", {}, Folder);
        writer.add("Vellora.app/lib/", {}, Folder);
        writer.add("Vellora.app/lib/real", "data", File);
        writer.add("Vellora.app/lib/alias", "real", Link);
        writer.add("Vellora.app/up", "lib/../lib/real", Link);
        QTemporaryDir dir;
        QVERIFY(UpdateBundles::write(dir.filePath("a.zip"), writer.bytes()));
        QVERIFY(BundleArchive::unpack(dir.filePath("a.zip"), dir.path()).ok());
        QCOMPARE(QFileInfo(dir.filePath("Vellora.app/up")).canonicalFilePath(),
                 QFileInfo(dir.filePath("Vellora.app/lib/real")).canonicalFilePath());
    }

    // The folder entry counts too. "within both" has 11 entries against 12 and 10×100 = 1000 bytes
    // against 1000. "one entry too many" has 12 against 11. "one byte too many" has 1000 bytes
    // against 999.
    void theBoundsStopArchiveBombs_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("fileBytes");
        QTest::addColumn<qint64>("maximumEntries");
        QTest::addColumn<qint64>("maximumBytes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("within both") << 10 << 100 << qint64(12) << qint64(1000) << true;
        QTest::newRow("one entry too many") << 11 << 100 << qint64(11) << qint64(100000) << false;
        QTest::newRow("one byte too many") << 10 << 100 << qint64(100) << qint64(999) << false;
    }

    void theBoundsStopArchiveBombs() {
        QFETCH(int, files);
        QFETCH(int, fileBytes);
        QFETCH(qint64, maximumEntries);
        QFETCH(qint64, maximumBytes);
        QFETCH(bool, accepted);
        ZipWriter writer;
        writer.add("Vellora.app/", {}, Folder);
        for (int i = 0; i < files; ++i)
            writer.add("Vellora.app/f" + QByteArray::number(i), QByteArray(fileBytes, 'z'), File);
        QTemporaryDir dir;
        QVERIFY(UpdateBundles::write(dir.filePath("bomb.zip"), writer.bytes()));
        QVERIFY(QDir().mkpath(dir.filePath("out")));
        const Result<void> unpacked =
            BundleArchive::unpack(dir.filePath("bomb.zip"), dir.filePath("out"), {maximumEntries, maximumBytes, {}});
        QCOMPARE(unpacked.ok(), accepted);
        if (!accepted)
            QCOMPARE(unpacked.error().code, qint64(BundleArchive::Refusal::tooLarge));
    }
};

// Lets the Refusal enum be a data-table column and be read back with QFETCH.
Q_DECLARE_METATYPE(BundleArchive::Refusal)
QTEST_GUILESS_MAIN(TestBundleArchive)
#include "TestBundleArchive.moc"
