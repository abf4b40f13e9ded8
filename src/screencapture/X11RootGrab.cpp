#include "X11RootGrab.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace X11RootGrab {

class SharedMemory final {
public:
    SharedMemory(xcb_connection_t *connection, qsizetype bytes)
        : m_connection(connection)
        , m_bytes(bytes)
    {
    }
    SharedMemory(const SharedMemory &) = delete;
    SharedMemory &operator=(const SharedMemory &) = delete;

    ~SharedMemory()
    {
        // Without the application its connection is gone, and the server's
        // attachment with it.
        if (m_attached && qGuiApp && xcb_connection_has_error(m_connection) == 0) {
            xcb_shm_detach(m_connection, m_segment);
            xcb_flush(m_connection);
        }
        if (m_address)
            ::shmdt(m_address);
    }

    // Creates the segment and lets the server attach it; the segment is marked
    // for removal at once, so it goes with the last of the two attachments
    // even when this process is killed.
    bool attach()
    {
        const int id = ::shmget(IPC_PRIVATE, size_t(m_bytes), IPC_CREAT | 0600);
        if (id < 0)
            return false;
        void *address = ::shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void *>(-1)) {
            ::shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        m_address = address;
        // The pages are made now, while nobody waits: a read into untouched
        // memory spends as long on making them as on the pixels.
        std::memset(address, 0, size_t(m_bytes));
        m_segment = xcb_generate_id(m_connection);
        // A server on another machine, or one that may not see this user's
        // segment, refuses here.
        xcb_generic_error_t *error =
            xcb_request_check(m_connection, xcb_shm_attach_checked(m_connection, m_segment, quint32(id), 0));
        ::shmctl(id, IPC_RMID, nullptr);
        if (error) {
            std::free(error);
            return false;
        }
        m_attached = true;
        return true;
    }

    xcb_connection_t *connection() const { return m_connection; }
    xcb_shm_seg_t segment() const { return m_segment; }
    qsizetype bytes() const { return m_bytes; }
    uchar *data() const { return static_cast<uchar *>(m_address); }

private:
    xcb_connection_t *m_connection;
    qsizetype m_bytes;
    void *m_address = nullptr;
    xcb_shm_seg_t m_segment = 0;
    bool m_attached = false;
};

void SharedMemoryRelease::operator()(SharedMemory *memory) const
{
    delete memory;
}

namespace {

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};

xcb_connection_t *qtConnection()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Whether the server's 24-bit pixels are laid out as RGB32 is in memory:
// 32 bits each, least significant byte first, red, green and blue in that
// order from the top.
bool plainRgb(const xcb_setup_t *setup, const xcb_screen_t *screen)
{
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || screen->root_depth != 24)
        return false;
    bool thirtyTwoBits = false;
    for (xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(setup); format.rem;
         xcb_format_next(&format)) {
        if (format.data->depth == 24)
            thirtyTwoBits = format.data->bits_per_pixel == 32 && format.data->scanline_pad == 32;
    }
    if (!thirtyTwoBits)
        return false;
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem; xcb_depth_next(&depth)) {
        for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
             xcb_visualtype_next(&visual)) {
            if (visual.data->visual_id == screen->root_visual)
                return visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visual.data->red_mask == 0xff0000
                       && visual.data->green_mask == 0xff00 && visual.data->blue_mask == 0xff;
        }
    }
    return false;
}

// The root screen of connection when its pixels are plain RGB32 and the
// rectangle fits an X request; null otherwise.
const xcb_screen_t *readableRoot(xcb_connection_t *connection, const QRect &rectangle)
{
    if (!connection || rectangle.isEmpty() || rectangle.width() > 0x7fff || rectangle.height() > 0x7fff)
        return nullptr;
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
    return screen && plainRgb(setup, screen) ? screen : nullptr;
}

// The server leaves the top byte of each pixel undefined; RGB32 wants it opaque.
void makeOpaque(uchar *data, qsizetype count)
{
    auto *pixels = reinterpret_cast<quint32 *>(data);
    for (qsizetype i = 0; i < count; ++i)
        pixels[i] |= 0xff000000u;
}

QImage grabThroughConnection(const QRect &rectangle)
{
    xcb_connection_t *connection = qtConnection();
    const xcb_screen_t *screen = readableRoot(connection, rectangle);
    if (!screen)
        return {};
    std::unique_ptr<xcb_get_image_reply_t, FreeReply> reply(xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, qint16(rectangle.x()), qint16(rectangle.y()),
                      quint16(rectangle.width()), quint16(rectangle.height()), ~0u),
        nullptr));
    const qsizetype bytesPerLine = qsizetype(rectangle.width()) * 4;
    if (!reply || reply->depth != 24
        || qsizetype(xcb_get_image_data_length(reply.get())) != bytesPerLine * rectangle.height())
        return {};
    uchar *pixels = xcb_get_image_data(reply.get());
    makeOpaque(pixels, qsizetype(rectangle.width()) * rectangle.height());
    xcb_get_image_reply_t *owned = reply.release();
    return QImage(
        pixels, rectangle.width(), rectangle.height(), bytesPerLine, QImage::Format_RGB32,
        [](void *data) { std::free(data); }, owned);
}

} // namespace

SharedMemoryPointer shareMemory(const QSize &size)
{
    xcb_connection_t *connection = qtConnection();
    if (!connection || size.isEmpty())
        return {};
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!extension || !extension->present)
        return {};
    SharedMemoryPointer memory(new SharedMemory(connection, qsizetype(size.width()) * size.height() * 4));
    if (!memory->attach())
        return {};
    // The server's side of the memory is made ready too: drawing from it into
    // a pixmap of its own reads every page once. The pixmap goes at once.
    const xcb_screen_t *screen = readableRoot(connection, QRect(QPoint(), size));
    if (screen) {
        const xcb_pixmap_t pixmap = xcb_generate_id(connection);
        xcb_create_pixmap(connection, 24, pixmap, screen->root, quint16(size.width()), quint16(size.height()));
        const xcb_gcontext_t context = xcb_generate_id(connection);
        xcb_create_gc(connection, context, pixmap, 0, nullptr);
        xcb_shm_put_image(connection, pixmap, context, quint16(size.width()), quint16(size.height()), 0, 0,
                          quint16(size.width()), quint16(size.height()), 0, 0, 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                          memory->segment(), 0);
        xcb_free_gc(connection, context);
        xcb_free_pixmap(connection, pixmap);
        xcb_flush(connection);
    }
    return memory;
}

QImage grabShared(const QRect &rectangle, SharedMemoryPointer memory)
{
    if (!memory)
        return {};
    xcb_connection_t *connection = memory->connection();
    const qsizetype bytesPerLine = qsizetype(rectangle.width()) * 4;
    if (connection != qtConnection() || memory->bytes() < bytesPerLine * rectangle.height())
        return {};
    const xcb_screen_t *screen = readableRoot(connection, rectangle);
    if (!screen)
        return {};
    const std::unique_ptr<xcb_shm_get_image_reply_t, FreeReply> reply(xcb_shm_get_image_reply(
        connection,
        xcb_shm_get_image(connection, screen->root, qint16(rectangle.x()), qint16(rectangle.y()),
                          quint16(rectangle.width()), quint16(rectangle.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          memory->segment(), 0),
        nullptr));
    if (!reply || reply->depth != 24 || qsizetype(reply->size) != bytesPerLine * rectangle.height())
        return {};
    makeOpaque(memory->data(), qsizetype(rectangle.width()) * rectangle.height());
    SharedMemory *owned = memory.release();
    return QImage(
        owned->data(), rectangle.width(), rectangle.height(), bytesPerLine, QImage::Format_RGB32,
        [](void *data) { delete static_cast<SharedMemory *>(data); }, owned);
}

QImage grab(const QRect &rectangle, SharedMemoryPointer memory)
{
    if (memory) {
        QImage shared = grabShared(rectangle, std::move(memory));
        if (!shared.isNull())
            return shared;
    }
    return grabThroughConnection(rectangle);
}

} // namespace X11RootGrab
