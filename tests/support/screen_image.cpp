#include "screen_image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <bit>
#include <gdk/gdkx.h>

wxImage ScreenImage(const wxRect& rect) {
    // Read through Xlib rather than a screen DC or the root window's cairo surface: cairo keeps a
    // snapshot of a surface it has read and may hand it back while nothing it knows of has drawn.
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XSync(display, False);
    wxImage image(rect.width, rect.height); // black
    const wxRect screen(0, 0, DisplayWidth(display, DefaultScreen(display)),
                        DisplayHeight(display, DefaultScreen(display)));
    const wxRect shown = rect.Intersect(screen);
    if (shown.IsEmpty()) return image;
    XImage* grabbed = XGetImage(display, DefaultRootWindow(display), shown.x, shown.y, shown.width,
                                shown.height, AllPlanes, ZPixmap);
    if (!grabbed) return image;
    auto channel = [](unsigned long pixel, unsigned long mask) {
        const unsigned long value = (pixel & mask) >> std::countr_zero(mask);
        return static_cast<unsigned char>(value * 255 / (mask >> std::countr_zero(mask)));
    };
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const unsigned long pixel = XGetPixel(grabbed, x, y);
            image.SetRGB(shown.x - rect.x + x, shown.y - rect.y + y, channel(pixel, grabbed->red_mask),
                         channel(pixel, grabbed->green_mask), channel(pixel, grabbed->blue_mask));
        }
    XDestroyImage(grabbed);
    return image;
}
