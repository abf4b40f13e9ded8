#pragma once

#include "Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

// The body of an update archive as it arrives, written to update.zip in a new
// work folder of its own so that an archive never has to fit in memory. Bytes
// are gathered in 64 KiB chunks and written a chunk at a time; progress is
// worth publishing only when a chunk moved its whole percent. The work folder
// and everything in it go with this object unless release() took them.
class NativeUpdateDownload final {
public:
    static constexpr qsizetype ChunkSize = 65536;

    // Creates the work folder "<product>-update-<pid>-<UUID>", private to this
    // user, in workParent (the temporary folder when empty), and the empty
    // archive in it. A full disk is NativeUpdateInstaller's diskFull; other
    // failures keep the system's wording.
    static Result<std::unique_ptr<NativeUpdateDownload>> start(const QString &product, const QString &workParent = {});
    ~NativeUpdateDownload();
    NativeUpdateDownload(const NativeUpdateDownload &) = delete;
    NativeUpdateDownload &operator=(const NativeUpdateDownload &) = delete;

    // The announced length; 0 or less when none was announced.
    void setExpectedLength(qint64 length);
    // Whether progress can be told: the length is known.
    bool knowsLength() const { return m_expected > 0; }

    // Takes arriving bytes. Returns the fraction (at most 1) to publish when a
    // written chunk moved the whole percent; nothing otherwise. Fails when the
    // archive cannot be written (diskFull when the disk is full).
    Result<std::optional<double>> append(QByteArrayView bytes);
    // Writes the last, partly filled chunk and closes the archive. Returns 1
    // when the length is known.
    Result<std::optional<double>> finish();

    // The bytes taken so far, written or not.
    qint64 size() const { return m_written + m_chunk.size(); }
    const QString &workFolder() const { return m_work; }
    // The archive's place: update.zip in the work folder.
    static QString archivePath(const QString &workFolder);

    // Hands the work folder to the caller: it stays when this object goes.
    QString release();

private:
    NativeUpdateDownload(QString work);
    Result<std::optional<double>> flushChunk();
    Result<void> write(QByteArrayView bytes);

    QString m_work;
    QFile m_file;
    qint64 m_expected = 0;
    qint64 m_written = 0;
    QByteArray m_chunk;
    std::optional<long long> m_publishedPercent;
    bool m_released = false;
};
