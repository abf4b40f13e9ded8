#include "BundleFiles.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace BundleFiles {

mode_t canonicalMode(Kind kind, mode_t mode) {
    switch (kind) {
    case Kind::folder:
        return 0755;
    case Kind::link:
        return 0777;
    case Kind::file:
        return (mode & S_IXUSR) ? 0755 : 0644;
    }
    return 0644;
}

namespace {

struct DirectoryCloser {
    void operator()(DIR *directory) const { ::closedir(directory); }
};

// Walks the folder by the file system's bytes: a listing by text would skip
// names it cannot decode, and a file the signature never saw would pass.
Result<void> walk(const QByteArray &root, const QByteArray &relative, QList<Item> &items) {
    const QByteArray folder = relative.isEmpty() ? root : root + '/' + relative;
    const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(folder.constData()));
    if (!directory)
        return Error{QStringLiteral("BundleFiles"), errno, QStringLiteral("cannot read ") + QFile::decodeName(folder)};
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(directory.get());
        if (!entry) {
            if (errno != 0)
                return Error{QStringLiteral("BundleFiles"), errno,
                             QStringLiteral("cannot read ") + QFile::decodeName(folder)};
            return {};
        }
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = relative.isEmpty() ? name : relative + '/' + name;
        if (!name.isValidUtf8())
            return Error{QStringLiteral("BundleFiles"), 1,
                         QStringLiteral("a name that is not valid UTF-8: ")
                             + QString::fromLatin1(path.toPercentEncoding("/"))};
        struct stat status {};
        if (::lstat(QByteArray(root + '/' + path).constData(), &status) != 0)
            return Error{QStringLiteral("BundleFiles"), errno, QStringLiteral("cannot read ") + QString::fromUtf8(path)};
        Kind kind;
        switch (status.st_mode & S_IFMT) {
        case S_IFREG:
            kind = Kind::file;
            break;
        case S_IFDIR:
            kind = Kind::folder;
            break;
        case S_IFLNK:
            kind = Kind::link;
            break;
        default:
            return Error{QStringLiteral("BundleFiles"), 1,
                         QStringLiteral("not a file, folder or link: ") + QString::fromUtf8(path)};
        }
        items.append(Item{path, kind, canonicalMode(kind, status.st_mode)});
        if (kind == Kind::folder) {
            if (const Result<void> inner = walk(root, path, items); !inner)
                return inner;
        }
    }
}

} // namespace

Result<QList<Item>> list(const QString &root) {
    QList<Item> items;
    if (const Result<void> walked = walk(QFile::encodeName(root), {}, items); !walked)
        return walked.error();
    std::sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.path < b.path; });
    return items;
}

Result<QByteArray> linkText(const QString &path) {
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target.data(), target.size());
    if (length < 0 || length == target.size())
        return Error{QStringLiteral("BundleFiles"), errno, QStringLiteral("cannot read the link ") + path};
    target.truncate(length);
    return target;
}

} // namespace BundleFiles
