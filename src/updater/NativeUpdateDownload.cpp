#include "NativeUpdateDownload.h"

#include "NativeUpdateHelper.h"
#include "NativeUpdateInstaller.h"

#include <QDir>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

Error writeError(int code, const QString &what) {
    if (code == ENOSPC || code == EDQUOT)
        return NativeUpdateInstaller::error(NativeUpdateInstaller::Failure::diskFull);
    return Error{QStringLiteral("POSIX"), code, what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code))};
}

} // namespace

Result<std::unique_ptr<NativeUpdateDownload>> NativeUpdateDownload::start(const QString &product,
                                                                          const QString &workParent) {
    // Private to this user: nobody else may swap the bundle between its checks and its installation.
    const QString work = QDir(workParent.isEmpty() ? QDir::tempPath() : workParent)
                             .filePath(NativeUpdateHelper::workFolderName(product));
    if (::mkdir(QFile::encodeName(work).constData(), 0700) != 0)
        return writeError(errno, QStringLiteral("cannot create ") + work);
    std::unique_ptr<NativeUpdateDownload> download(new NativeUpdateDownload(work));
    download->m_file.setFileName(archivePath(work));
    // Unbuffered: the chunks are the buffer, and a full disk shows at the write that met it.
    if (!download->m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return writeError(errno, QStringLiteral("cannot create ") + download->m_file.fileName());
    return download;
}

NativeUpdateDownload::NativeUpdateDownload(QString work) : m_work(std::move(work)) {
    m_chunk.reserve(ChunkSize);
}

NativeUpdateDownload::~NativeUpdateDownload() {
    m_file.close();
    if (!m_released)
        NativeUpdateInstaller::removeWorkFolder(m_work);
}

QString NativeUpdateDownload::archivePath(const QString &workFolder) {
    return QDir(workFolder).filePath(QStringLiteral("update.zip"));
}

void NativeUpdateDownload::setExpectedLength(qint64 length) {
    m_expected = std::max<qint64>(length, 0);
}

QString NativeUpdateDownload::release() {
    m_file.close();
    m_released = true;
    return m_work;
}

Result<std::optional<double>> NativeUpdateDownload::append(QByteArrayView bytes) {
    std::optional<double> publish;
    while (!bytes.isEmpty()) {
        const qsizetype room = ChunkSize - m_chunk.size();
        const QByteArrayView part = bytes.first(std::min(room, bytes.size()));
        m_chunk.append(part);
        bytes = bytes.sliced(part.size());
        if (m_chunk.size() == ChunkSize) {
            Result<std::optional<double>> progress = flushChunk();
            if (!progress)
                return progress;
            if (progress.value())
                publish = progress.value();
        }
    }
    return publish;
}

Result<std::optional<double>> NativeUpdateDownload::finish() {
    if (const Result<void> written = write(m_chunk); !written)
        return written.error();
    m_chunk.resize(0);
    m_file.close();
    if (!knowsLength())
        return std::optional<double>();
    return std::optional<double>(1.0);
}

Result<void> NativeUpdateDownload::write(QByteArrayView bytes) {
    while (!bytes.isEmpty()) {
        errno = 0;
        const qint64 written = m_file.write(bytes.data(), bytes.size());
        if (written <= 0) {
            int code = errno;
            if (code == 0)
                code = m_file.error() == QFileDevice::ResourceError ? ENOSPC : EIO;
            return writeError(code, QStringLiteral("cannot write ") + m_file.fileName());
        }
        m_written += written;
        bytes = bytes.sliced(written);
    }
    return {};
}

Result<std::optional<double>> NativeUpdateDownload::flushChunk() {
    if (const Result<void> written = write(m_chunk); !written)
        return written.error();
    m_chunk.resize(0); // keeps its room for the next chunk
    if (!knowsLength())
        return std::optional<double>();
    const double fraction = std::min(1.0, static_cast<double>(m_written) / static_cast<double>(m_expected));
    const long long percent = std::llround(fraction * 100.0);
    if (m_publishedPercent == percent)
        return std::optional<double>();
    m_publishedPercent = percent;
    return std::optional<double>(fraction);
}
