// Reading a clock clip's picture from what a window shows.
#include "clock_image.h"

ClockTime ClockInImage(const wxImage& image) {
    auto grey = [&](int x, int y) {
        return (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y)) / 3.0;
    };
    const int w = image.GetWidth(), h = image.GetHeight();
    // The surface's edge is left out.
    constexpr int kEdge = 4;
    int top = -1, bottom = -1, left = -1, right = -1;
    for (int y = kEdge; y < h - kEdge; ++y)
        if (grey(w / 2, y) > 8) (top < 0 ? top : bottom) = y;
    for (int x = kEdge; x < w - kEdge; ++x)
        if (grey(x, h / 2) > 8) (left < 0 ? left : right) = x;
    if (top < 0 || bottom <= top || left < 0 || right <= left) return {};
    auto luma = [&](int y) {
        double sum = 0;
        const int from = left + (right - left) / 4, to = right - (right - left) / 4;
        for (int x = from; x < to; ++x)
            sum += grey(x, y);
        // The player shows studio-range video as full-range grey.
        return 16 + sum / (to - from) * 219.0 / 255.0;
    };
    return ClockFromLuma(luma(top + (bottom - top) / 4), luma(top + (bottom - top) * 3 / 4));
}
