/*
 * Unpacks a zip update archive into an existing folder under limits and refusals, and packs a
 * folder into such a zip. unpack() first checks the entry count announced at the zip's end, then
 * walks each entry: it refuses non-UTF-8, absolute or ".." names, duplicates, names outside
 * limits.topLevel, hard links, special files, and links whose target climbs out. It counts bytes
 * against the limit, rewrites the path under the canonical root, normalises the mode through
 * BundleFiles and streams the data to a disk writer. After closing, checkLinks resolves every link
 * on disk again. pack() lists the folder through BundleFiles and writes each item as a deflated
 * entry below the folder's own name.
 */
#include "BundleArchive.h"

#include "BundleFiles.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <memory>

namespace BundleArchive {
namespace {

// These deleters free libarchive handles and entries on every early return of unpack() and pack().
struct ReaderDeleter {
    void operator()(archive *handle) const { archive_read_free(handle); }
};
struct WriterDeleter {
    void operator()(archive *handle) const { archive_write_free(handle); }
};
struct EntryDeleter {
    void operator()(archive_entry *entry) const { archive_entry_free(entry); }
};
using Reader = std::unique_ptr<archive, ReaderDeleter>;
using Writer = std::unique_ptr<archive, WriterDeleter>;
using Entry = std::unique_ptr<archive_entry, EntryDeleter>;

// Every error here carries the domain "BundleArchive" and the Refusal as its numeric code; the
// code is unreadable unless the caller picks another.
Error failure(const QString &description, Refusal code = Refusal::unreadable) {
    return Error{QStringLiteral("BundleArchive"), static_cast<qint64>(code), description};
}

// libarchive's last message on the handle is appended after the given context; a null message
// becomes "unknown error".
Error libarchiveFailure(archive *handle, const QString &what, Refusal code = Refusal::unreadable) {
    const char *message = archive_error_string(handle);
    return failure(what + QStringLiteral(": ")
                       + (message ? QString::fromLocal8Bit(message) : QStringLiteral("unknown error")),
                   code);
}

// A failure of the writer: the disk being full is told apart.
Error writeFailure(archive *writer, const QString &what) {
    return libarchiveFailure(writer, what, archive_errno(writer) == ENOSPC ? Refusal::diskFull : Refusal::cannotWrite);
}

// The entry name is quoted in the message, and the code is always Refusal::unsafe.
Error refused(const QByteArray &name, const char *reason) {
    return failure(QStringLiteral("refused entry \"%1\": %2").arg(QString::fromUtf8(name), QLatin1String(reason)),
                   Refusal::unsafe);
}

Error tooLarge(const QString &description) {
    return failure(description, Refusal::tooLarge);
}

bool isUtf8(const QByteArray &name) {
    return name.isValidUtf8();
}

// The number of entries the zip's end record announces (zip64 included), read
// before libarchive loads the whole table of contents; nothing when the end
// record is not found (libarchive then says what is wrong).
std::optional<quint64> announcedEntries(const QString &archivePath) {
    // A failure to open, seek or find the record yields nothing, and unpack() then relies on its
    // per-entry counter alone.
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    // Only the file's last bytes are read, or the whole file when it is shorter than this window,
    // because the end record sits at the end, possibly followed by a comment.
    const qint64 tail = std::min<qint64>(size, 65535 + 22 + 20);
    if (!file.seek(size - tail))
        return std::nullopt;
    const QByteArray bytes = file.read(tail);
    const qsizetype end = bytes.lastIndexOf(QByteArrayView("PK\x05\x06", 4));
    // The record is used only if its 22 fixed bytes lie inside what was read.
    if (end < 0 || end + 22 > bytes.size())
        return std::nullopt;
    // Reads `width` bytes at `at` as a little-endian unsigned number, last byte first: the bytes
    // 0x34 0x12 give 0x1234.
    const auto little = [&bytes](qsizetype at, int width) {
        quint64 value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
        return value;
    };
    quint64 entries = little(end + 10, 2);
    // A count of 0xffff with a zip64 locator 20 bytes before the end record sends the reader to
    // the zip64 record, whose offset the locator holds at its byte 8.
    if (entries == 0xffff && end >= 20 && bytes.mid(end - 20, 4) == QByteArrayView("PK\x06\x07", 4)) {
        const quint64 recordOffset = little(end - 20 + 8, 8);
        // An offset whose 56-byte record would run past the file is ignored, and the two-byte
        // count is kept.
        if (recordOffset + 56 <= static_cast<quint64>(size) && file.seek(static_cast<qint64>(recordOffset))) {
            const QByteArray record = file.read(56);
            if (record.size() == 56 && record.startsWith(QByteArrayView("PK\x06\x06", 4))) {
                // The zip64 record's eight-byte count at offset 32 replaces the two-byte one, read
                // little-endian as above.
                entries = 0;
                for (int i = 7; i >= 0; --i)
                    entries = (entries << 8) | static_cast<unsigned char>(record.at(32 + i));
            }
        }
    }
    return entries;
}

// The entry's path with "" and "." components dropped; nothing for an absolute
// path or one with "..".
std::optional<QByteArrayList> relativeComponents(const QByteArray &name) {
    // For example, "a/./b//c" gives [a, b, c] and "./" gives an empty list, while "a/../b" and
    // "/a" both give nothing, even where ".." would stay inside.
    if (name.startsWith('/'))
        return std::nullopt;
    QByteArrayList components;
    for (const QByteArray &component : name.split('/')) {
        if (component == "..")
            return std::nullopt;
        if (!component.isEmpty() && component != ".")
            components.append(component);
    }
    return components;
}

// Whether a link at `entry` with this target stays inside the root, read
// lexically: the target is relative and its ".." never climbs above the root.
bool staysInside(QByteArrayList entry, const QByteArray &target) {
    // The link's own name is dropped first, because its target is relative to its folder, and the
    // caller passes a non-empty list. At [app, lib, x], "../bin/y" gives [app, bin, y] and stays
    // inside, while "../../../y" empties the list and is refused.
    if (target.isEmpty() || target.startsWith('/'))
        return false;
    entry.removeLast();
    for (const QByteArray &component : target.split('/')) {
        if (component == "..") {
            if (entry.isEmpty())
                return false;
            entry.removeLast();
        } else if (!component.isEmpty() && component != ".") {
            entry.append(component);
        }
    }
    return true;
}

// Every link, now that all are written, resolves to something inside the root.
Result<void> checkLinks(const QString &root) {
    // With QDir::System, broken links are listed too; their canonical path is empty, so they are
    // refused like links leading outside.
    QDirIterator links(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (links.hasNext()) {
        const QFileInfo info(links.next());
        if (!info.isSymLink())
            continue;
        const QString resolved = info.canonicalFilePath();
        // Comparing with root + '/' keeps a sibling such as "/tmp/x2" from passing as inside
        // "/tmp/x".
        if (resolved.isEmpty() || !(resolved == root || resolved.startsWith(root + u'/')))
            return refused(QFile::encodeName(info.filePath().mid(root.size() + 1)),
                           "symbolic link leads outside the folder");
    }
    return {};
}

// Stored permissions pass through BundleFiles::canonicalMode for the entry's kind; any type other
// than folder or link counts as a file, and after the checks in unpack() only regular files reach
// that branch.
mode_t restoredMode(mode_t type, mode_t permissions) {
    const BundleFiles::Kind kind = type == AE_IFDIR   ? BundleFiles::Kind::folder
                                   : type == AE_IFLNK ? BundleFiles::Kind::link
                                                      : BundleFiles::Kind::file;
    return BundleFiles::canonicalMode(kind, permissions);
}

} // namespace

Result<void> unpack(const QString &archivePath, const QString &directory, const Limits &limits) {
    // Written below a path without links, so the link checks of the writer
    // never trip over the temporary folder's own path.
    const QString root = QFileInfo(directory).canonicalFilePath();
    // A missing directory has an empty canonical path and fails here; unpack never creates the
    // target folder.
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return failure(QStringLiteral("no folder to unpack into: ") + directory);

    // This refuses an archive that announces too many entries before libarchive loads its whole
    // table; when no count is found, only the per-entry counter below applies.
    if (const std::optional<quint64> entries = announcedEntries(archivePath);
        entries && *entries > static_cast<quint64>(limits.maximumEntries))
        return tooLarge(QStringLiteral("the archive has more than %1 entries").arg(limits.maximumEntries));

    Reader reader(archive_read_new());
    Writer writer(archive_write_disk_new());
    if (!reader || !writer)
        return failure(QStringLiteral("out of memory"));
    // The central directory is the archive's table of contents: reading by it
    // refuses an archive that lost its end, instead of streaming what is left.
    archive_read_support_format_zip_seekable(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 64 * 1024) != ARCHIVE_OK)
        return libarchiveFailure(reader.get(), QStringLiteral("cannot open the archive"));
    // Besides the checks below, the disk writer itself refuses paths through links or "..", and it
    // does not overwrite an existing file, so a name that collides with one already in the folder
    // fails at archive_write_header.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS
                                                     | ARCHIVE_EXTRACT_SECURE_NODOTDOT
                                                     | ARCHIVE_EXTRACT_NO_OVERWRITE);

    // Holds the normalised paths already seen, so that "a//b" after "a/b" is refused as a
    // duplicate.
    QSet<QByteArray> seen;
    qint64 entries = 0;
    qint64 bytes = 0;
    for (;;) {
        archive_entry *entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            return libarchiveFailure(reader.get(), QStringLiteral("cannot read the archive"));
        // Skipped "./" entries are counted too, so the limit bounds the headers read, not only the
        // files written.
        if (++entries > limits.maximumEntries)
            return tooLarge(QStringLiteral("the archive has more than %1 entries").arg(limits.maximumEntries));

        const char *rawName = archive_entry_pathname(entry);
        const QByteArray name = rawName ? QByteArray(rawName) : QByteArray();
        // A name that is not UTF-8 would be skipped by whatever lists the
        // folder by text, the signature check included.
        if (!isUtf8(name))
            return refused(name.toPercentEncoding("/"), "the name is not valid UTF-8");
        const std::optional<QByteArrayList> components = relativeComponents(name);
        if (name.isEmpty() || !components)
            return refused(name, "absolute path or \"..\"");
        if (components->isEmpty())
            continue; // "./"
        // With a top level set, every entry must start with that one component; an empty topLevel
        // allows any.
        if (!limits.topLevel.isEmpty() && components->first() != limits.topLevel)
            return refused(name, "outside the bundle's folder");
        const QByteArray relative = components->join('/');
        if (seen.contains(relative))
            return refused(name, "the name comes twice");
        seen.insert(relative);

        if (archive_entry_hardlink(entry))
            return refused(name, "hard link");
        const mode_t type = archive_entry_filetype(entry);
        // The target is checked lexically here and again on disk by checkLinks once all entries
        // exist, since a target may pass through another link written later.
        if (type == AE_IFLNK) {
            const char *target = archive_entry_symlink(entry);
            if (!target || !isUtf8(target) || !staysInside(*components, target))
                return refused(name, "symbolic link leads outside the folder");
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            return refused(name, "device file, FIFO or socket");
        }
        // Written as maximumBytes - bytes so the sum cannot overflow: with a limit of 100 and 90
        // bytes used, a 20-byte entry is refused. The declared size is only an early check; the
        // streamed count below is enforced also when no size is set.
        if (type == AE_IFREG && archive_entry_size_is_set(entry)
            && archive_entry_size(entry) > limits.maximumBytes - bytes)
            return tooLarge(QStringLiteral("the archive unpacks to more than %1 bytes").arg(limits.maximumBytes));

        archive_entry_set_perm(entry, restoredMode(type, archive_entry_perm(entry)));
        // The writer gets an absolute path under the canonical root, built from the normalised
        // components rather than the raw name.
        const QByteArray target = QFile::encodeName(root) + '/' + relative;
        archive_entry_set_pathname(entry, target.constData());
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return writeFailure(writer.get(), QStringLiteral("cannot write ") + QString::fromUtf8(relative));
        if (type == AE_IFREG) {
            for (;;) {
                const void *block = nullptr;
                size_t size = 0;
                la_int64_t offset = 0;
                const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
                if (read == ARCHIVE_EOF)
                    break;
                if (read != ARCHIVE_OK)
                    return libarchiveFailure(reader.get(), QStringLiteral("cannot read ") + QString::fromUtf8(relative));
                // The block is counted before it is written, so the block that crosses the limit
                // never reaches the disk.
                bytes += static_cast<qint64>(size);
                if (bytes > limits.maximumBytes)
                    return tooLarge(
                        QStringLiteral("the archive unpacks to more than %1 bytes").arg(limits.maximumBytes));
                if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                    return writeFailure(writer.get(), QStringLiteral("cannot write ") + QString::fromUtf8(relative));
            }
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return writeFailure(writer.get(), QStringLiteral("cannot finish ") + QString::fromUtf8(relative));
    }
    // Folder modes are set here, after their contents.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return writeFailure(writer.get(), QStringLiteral("cannot finish unpacking"));
    // Runs only after the writer is closed, since a link may point to an entry written after it.
    return checkLinks(root);
}

Result<void> pack(const QString &folder, const QString &archivePath) {
    const QFileInfo top(folder);
    if (!top.isDir())
        return failure(QStringLiteral("not a folder: ") + folder);
    const QString root = top.absoluteFilePath();
    // Every entry name starts with the folder's own name, so folder "/x/App" gives "App/…", a
    // single first component an unpack can require as topLevel.
    const QByteArray prefix = QFile::encodeName(top.fileName());
    const Result<QList<BundleFiles::Item>> items = BundleFiles::list(root);
    if (!items)
        return items.error();

    Writer writer(archive_write_new());
    if (!writer)
        return failure(QStringLiteral("out of memory"));
    archive_write_set_format_zip(writer.get());
    archive_write_zip_set_compression_deflate(writer.get());
    if (archive_write_open_filename(writer.get(), QFile::encodeName(archivePath).constData()) != ARCHIVE_OK)
        return libarchiveFailure(writer.get(), QStringLiteral("cannot create the archive"));

    // Builds one entry from an item: the mode comes from the item, the mtime from the file on
    // disk, and folder names get a trailing '/'. Only files get a size and data.
    const auto add = [&writer](const QByteArray &name, const BundleFiles::Item &item, const QString &path) -> Result<void> {
        Entry entry(archive_entry_new());
        archive_entry_set_perm(entry.get(), item.mode);
        archive_entry_set_mtime(entry.get(), QFileInfo(path).lastModified().toSecsSinceEpoch(), 0);
        switch (item.kind) {
        case BundleFiles::Kind::folder:
            archive_entry_set_pathname(entry.get(), QByteArray(name + '/').constData());
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            break;
        case BundleFiles::Kind::link: {
            const Result<QByteArray> target = BundleFiles::linkText(path);
            if (!target)
                return target.error();
            archive_entry_set_pathname(entry.get(), name.constData());
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), target.value().constData());
            break;
        }
        case BundleFiles::Kind::file:
            archive_entry_set_pathname(entry.get(), name.constData());
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_size(entry.get(), QFileInfo(path).size());
            break;
        }
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK)
            return libarchiveFailure(writer.get(), QStringLiteral("cannot add ") + path);
        if (item.kind != BundleFiles::Kind::file)
            return {};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return failure(QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString());
        // Files are copied in 64 KiB chunks, and a short archive_write_data counts as a failure.
        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        for (;;) {
            const qint64 read = file.read(buffer.data(), buffer.size());
            if (read < 0)
                return failure(QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString());
            if (read == 0)
                return {};
            if (archive_write_data(writer.get(), buffer.constData(), static_cast<size_t>(read)) != read)
                return libarchiveFailure(writer.get(), QStringLiteral("cannot add ") + path);
        }
    };

    // The top folder is written first with a fixed 0755 mode, followed by the items in the order
    // BundleFiles::list returns them.
    if (const Result<void> added = add(prefix, BundleFiles::Item{{}, BundleFiles::Kind::folder, 0755}, root); !added)
        return added;
    for (const BundleFiles::Item &item : items.value()) {
        const Result<void> added = add(prefix + '/' + item.path, item, root + u'/' + QFile::decodeName(item.path));
        if (!added)
            return added;
    }
    // Closing writes the zip's table of contents, so a failure here is reported like any other
    // write error.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return libarchiveFailure(writer.get(), QStringLiteral("cannot finish the archive"));
    return {};
}

} // namespace BundleArchive
