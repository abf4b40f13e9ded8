#include "X11RootGrab.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace X11RootGrab {

namespace {

struct FreeReply {
    void operator()(xcb_get_image_reply_t *reply) const { std::free(reply); }
};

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

} // namespace

QImage grab(const QRect &rectangle)
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || rectangle.isEmpty() || rectangle.width() > 0x7fff || rectangle.height() > 0x7fff)
        return {};
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
    if (!screen || !plainRgb(setup, screen))
        return {};
    std::unique_ptr<xcb_get_image_reply_t, FreeReply> reply(xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, qint16(rectangle.x()),
                      qint16(rectangle.y()), quint16(rectangle.width()), quint16(rectangle.height()), ~0u),
        nullptr));
    const qsizetype bytesPerLine = qsizetype(rectangle.width()) * 4;
    if (!reply || reply->depth != 24
        || qsizetype(xcb_get_image_data_length(reply.get())) != bytesPerLine * rectangle.height())
        return {};
    // The server leaves the top byte of each pixel undefined; RGB32 wants it opaque.
    auto *pixels = reinterpret_cast<quint32 *>(xcb_get_image_data(reply.get()));
    const qsizetype count = qsizetype(rectangle.width()) * rectangle.height();
    for (qsizetype i = 0; i < count; ++i)
        pixels[i] |= 0xff000000u;
    xcb_get_image_reply_t *owned = reply.release();
    return QImage(reinterpret_cast<uchar *>(pixels), rectangle.width(), rectangle.height(), bytesPerLine,
                  QImage::Format_RGB32, [](void *data) { std::free(data); }, owned);
}

} // namespace X11RootGrab
