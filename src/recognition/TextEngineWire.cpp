/*
 * Turns requests and answers into QDataStream bytes and carries them over a socket as
 * length-prefixed frames. Each decoder reads its fields in exactly the order its encoder writes
 * them, under the same stream version, and returns nothing on a wrong magic number, a stream error
 * or leftover bytes. writeFrame and readFrame put a four-byte little-endian length before each
 * message and spend one deadline on header and body together, so the timeout bounds the whole
 * frame. Waits in poll last at most 60 seconds per round, and the deadline is checked again after
 * each one.
 */
#include "TextEngineWire.h"

#include "ScreenImagePreparation.h"

#include <QDataStream>
#include <QIODevice>

#include <array>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TextEngineWire {

namespace {

// Changes whenever the messages change, so that an application updated in
// place never talks to a recognition process of another version.
constexpr quint32 requestMagic = 0x56544532; // "VTE2"
constexpr quint32 answerMagic = 0x56544131;  // "VTA1"
// A fixed stream version keeps both processes' encodings identical whatever the Qt default is.
constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_4;

// Pixels per row without the row padding QImage keeps.
qsizetype rowBytes(const QImage &image) {
    // Rounds the row's bits up to whole bytes: width 3 at depth 32 gives (96 + 7) / 8 = 12 bytes,
    // and width 10 at depth 1 gives (10 + 7) / 8 = 2.
    return (static_cast<qsizetype>(image.width()) * image.depth() + 7) / 8;
}

} // namespace

QByteArray encodeRequest(const Request &request) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    const TextRecognitionSettings &settings = request.settings;
    // The level goes as a qint32 so that decodeRequest can check it before it becomes an enum
    // again.
    out << requestMagic << static_cast<qint32>(settings.recognitionLevel) << settings.usesLanguageCorrection
        << settings.recognitionLanguages << settings.automaticallyDetectsLanguage << settings.usesCPUOnly
        << request.traditionalChineseFirst << request.prepareOnly;
    // A prepare-only request ends after the flags; decodeRequest insists that nothing follows
    // them.
    if (request.prepareOnly)
        return bytes;
    const QImage &image = request.image;
    out << static_cast<qint32>(image.format()) << static_cast<qint32>(image.width())
        << static_cast<qint32>(image.height());
    const qsizetype row = rowBytes(image);
    // Rows are written without their padding, so the pixel part is height times rowBytes bytes
    // long.
    for (int y = 0; y < image.height(); ++y)
        out.writeRawData(reinterpret_cast<const char *>(image.constScanLine(y)), static_cast<int>(row));
    return bytes;
}

std::optional<Request> decodeRequest(const QByteArray &bytes) {
    QDataStream in(bytes);
    in.setVersion(streamVersion);
    quint32 magic = 0;
    qint32 level = 0;
    Request request;
    TextRecognitionSettings &settings = request.settings;
    in >> magic >> level >> settings.usesLanguageCorrection >> settings.recognitionLanguages >>
        settings.automaticallyDetectsLanguage >> settings.usesCPUOnly >> request.traditionalChineseFirst >>
        request.prepareOnly;
    if (in.status() != QDataStream::Ok || magic != requestMagic)
        return std::nullopt;
    // Only the two known levels pass; any other value returns nothing rather than being cast to an
    // enum value it does not name.
    if (level != static_cast<qint32>(TextRecognitionSettings::Level::Accurate) &&
        level != static_cast<qint32>(TextRecognitionSettings::Level::Fast))
        return std::nullopt;
    settings.recognitionLevel = static_cast<TextRecognitionSettings::Level>(level);
    if (request.prepareOnly)
        return in.atEnd() ? std::optional<Request>(std::move(request)) : std::nullopt;
    qint32 format = 0;
    qint32 width = 0;
    qint32 height = 0;
    in >> format >> width >> height;
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    // The range is checked before the value is cast to QImage::Format and handed to
    // isReadableFormat.
    if (format <= QImage::Format_Invalid || format >= QImage::NImageFormats ||
        !ScreenImagePreparation::isReadableFormat(static_cast<QImage::Format>(format)) || width <= 0 || height <= 0)
        return std::nullopt;
    // The pixels that are left must be exactly the image's rows.
    const qsizetype left = bytes.size() - in.device()->pos();
    // A format with fewer than 8 bits per pixel gives 0 here and is refused. A 100 by 50 image at
    // 4 bytes per pixel must leave exactly 20000 bytes.
    const qsizetype bytesPerPixel = QImage::toPixelFormat(static_cast<QImage::Format>(format)).bitsPerPixel() / 8;
    if (bytesPerPixel <= 0 || left != static_cast<qsizetype>(width) * height * bytesPerPixel)
        return std::nullopt;
    QImage image(width, height, static_cast<QImage::Format>(format));
    // QImage gives a null image when it cannot allocate the size asked for.
    if (image.isNull())
        return std::nullopt;
    const qsizetype row = rowBytes(image);
    // Copies row by row because the new image's scan lines may be padded beyond row bytes.
    const char *pixels = bytes.constData() + in.device()->pos();
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), pixels + y * row, static_cast<size_t>(row));
    request.image = std::move(image);
    return request;
}

QByteArray encodeAnswer(const Answer &answer) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    // The ok flag comes first and decides which of the two layouts decodeAnswer reads next.
    out << answerMagic << answer.ok();
    if (answer.ok()) {
        // The count lets the decoder know how many lists follow; only each observation's
        // candidates cross the wire.
        out << static_cast<qint32>(answer.value().size());
        for (const TextObservation &observation : answer.value())
            out << observation.candidates;
    } else {
        out << answer.error().domain << answer.error().code << answer.error().description;
    }
    return bytes;
}

std::optional<Answer> decodeAnswer(const QByteArray &bytes) {
    QDataStream in(bytes);
    in.setVersion(streamVersion);
    quint32 magic = 0;
    bool ok = false;
    in >> magic >> ok;
    if (in.status() != QDataStream::Ok || magic != answerMagic)
        return std::nullopt;
    if (!ok) {
        Error error;
        in >> error.domain >> error.code >> error.description;
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        return Answer(error);
    }
    qint32 count = 0;
    in >> count;
    // A negative count is refused. The loop below also stops early once the stream fails.
    if (count < 0)
        return std::nullopt;
    QList<TextObservation> observations;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        TextObservation observation;
        in >> observation.candidates;
        observations << observation;
    }
    // Catches a short stream as well as extra bytes after the last observation.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return Answer(observations);
}

WriteStatus writeFrame(int socket, const QByteArray &message, std::chrono::milliseconds timeout) {
    // With a negative timeout the deadline is computed but never consulted.
    const bool waitForever = timeout.count() < 0;
    const auto deadline = std::chrono::steady_clock::now() + (waitForever ? std::chrono::milliseconds(0) : timeout);
    const auto size = static_cast<quint32>(message.size());
    // A size of 0x01020304 goes out as the bytes 04 03 02 01, the order readFrame reassembles.
    const std::array<char, 4> header = {static_cast<char>(size & 0xff), static_cast<char>((size >> 8) & 0xff),
                                        static_cast<char>((size >> 16) & 0xff), static_cast<char>(size >> 24)};
    const auto sendAll = [socket, waitForever, deadline](const char *data, qsizetype length) {
        while (length > 0) {
            // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. MSG_DONTWAIT
            // makes a full buffer return EAGAIN, so the poll below waits within the deadline
            // instead of send blocking.
            const ssize_t sent = ::send(socket, data, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                data += sent;
                length -= sent;
                continue;
            }
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                return WriteStatus::Closed;
            int wait = -1;
            if (!waitForever) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0)
                    return WriteStatus::TimedOut;
                // A wait is capped at 60000 ms. The loop then tries send again and checks the
                // deadline anew.
                wait = static_cast<int>(std::min<qint64>(left.count(), 60'000));
            }
            pollfd ready{socket, POLLOUT, 0};
            // A poll that times out or is interrupted just lets the loop retry send; the deadline
            // check above is what ends it with TimedOut.
            if (::poll(&ready, 1, wait) < 0 && errno != EINTR)
                return WriteStatus::Closed;
        }
        return WriteStatus::Written;
    };
    // The body is sent only once the whole header is, and it shares the header's deadline.
    const WriteStatus written = sendAll(header.data(), header.size());
    return written == WriteStatus::Written ? sendAll(message.constData(), message.size()) : written;
}

namespace {

// Reads exactly `length` bytes before the deadline.
ReadStatus readAll(int socket, char *data, qsizetype length, std::chrono::steady_clock::time_point deadline,
                   bool waitForever) {
    while (length > 0) {
        int wait = -1;
        if (!waitForever) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return ReadStatus::TimedOut;
            wait = static_cast<int>(std::min<qint64>(left.count(), 60'000));
        }
        pollfd ready{socket, POLLIN, 0};
        const int polled = ::poll(&ready, 1, wait);
        if (polled < 0 && errno != EINTR)
            return ReadStatus::Closed;
        // A poll that timed out or was interrupted goes round again, and the deadline check at the
        // top of the loop ends it.
        if (polled <= 0)
            continue;
        const ssize_t got = ::recv(socket, data, static_cast<size_t>(length), 0);
        // Here, recv returning 0 means the peer closed in order, and any error but EINTR or EAGAIN
        // counts as closed too.
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return ReadStatus::Closed;
        data += got;
        length -= got;
    }
    return ReadStatus::Read;
}

} // namespace

ReadFrame readFrame(int socket, std::chrono::milliseconds timeout) {
    const bool waitForever = timeout.count() < 0;
    const auto deadline = std::chrono::steady_clock::now() + (waitForever ? std::chrono::milliseconds(0) : timeout);
    ReadFrame frame;
    std::array<unsigned char, 4> header{};
    frame.status = readAll(socket, reinterpret_cast<char *>(header.data()), header.size(), deadline, waitForever);
    if (frame.status != ReadStatus::Read)
        return frame;
    const quint32 size = header[0] | (header[1] << 8) | (header[2] << 16) | (static_cast<quint32>(header[3]) << 24);
    // The size is checked before resize, so a bogus header cannot force a huge allocation. The
    // body stays unread and the message stays empty.
    if (size > static_cast<quint32>(maxFrameSize)) {
        frame.status = ReadStatus::Refused;
        return frame;
    }
    frame.message.resize(static_cast<qsizetype>(size));
    frame.status = readAll(socket, frame.message.data(), frame.message.size(), deadline, waitForever);
    // A partly read body is dropped, so the caller never sees a truncated message.
    if (frame.status != ReadStatus::Read)
        frame.message.clear();
    return frame;
}

} // namespace TextEngineWire
