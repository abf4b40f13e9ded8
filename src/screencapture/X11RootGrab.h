#pragma once

#include <QImage>
#include <QRect>

// Reads a rectangle of the X server's root window straight into an image:
// one request, whose reply becomes the image's pixels. Qt's own screen grab
// copies the screen into a server pixmap first and the pixels once more on
// this side, which about doubles the wait for a full screen.
namespace X11RootGrab {

// The rectangle's pixels (in the root window's device pixels) as RGB32;
// a null image when the platform is not xcb, the screen's pixels are not
// plain 8-bit red, green and blue in 32 bits, or the server refuses. GUI
// thread only.
QImage grab(const QRect &rectangle);

} // namespace X11RootGrab
