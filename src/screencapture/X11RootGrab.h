#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <memory>

// Reads a rectangle of the X server's root window straight into an image.
// Where the server shares memory with this process (MIT-SHM on a local
// display) it copies the pixels into memory set up ahead; elsewhere one
// request's reply becomes the image's pixels. Qt's own screen grab copies the
// screen into a server pixmap first and the pixels once more on this side,
// which about doubles the wait for a full screen.
namespace X11RootGrab {

// Memory shared with the X server for one later read. Set up ahead, it
// spares that read the pixels' way through the X connection.
class SharedMemory;
struct SharedMemoryRelease {
    void operator()(SharedMemory *memory) const;
};
using SharedMemoryPointer = std::unique_ptr<SharedMemory, SharedMemoryRelease>;

// Memory for one read of up to size device pixels; null when the platform is
// not xcb or the server shares no memory with this process (no MIT-SHM, a
// remote display, a refusal). Waits for the server's answer. GUI thread only.
SharedMemoryPointer shareMemory(const QSize &size);

// The rectangle's pixels (in the root window's device pixels) as RGB32;
// a null image when the platform is not xcb, the screen's pixels are not
// plain 8-bit red, green and blue in 32 bits, or the server refuses. Read
// through memory where it is given and large enough, and through the
// connection where it is not or that read fails; the image keeps the memory.
// GUI thread only.
QImage grab(const QRect &rectangle, SharedMemoryPointer memory = {});

// The read through shared memory alone: a null image where grab() would fall
// back to the connection.
QImage grabShared(const QRect &rectangle, SharedMemoryPointer memory);

} // namespace X11RootGrab
