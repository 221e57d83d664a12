#!/usr/bin/env python3
"""Draws the program's pictures into res/images: the button image pairs (normal and hot), the
program's icon at three sizes and the preview's idle picture.

Shapes are signed distance functions in pixel units; a pixel's coverage is taken from the distance
at its centre, which gives smooth edges without supersampling. Only the standard library is used.

    python3 res/tools/draw_images.py            # writes res/images/*.png
"""
import math
import os
import struct
import sys
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "images")


# ---------------------------------------------------------------- colours


def rgb(hex_value, a=1.0):
    return ((hex_value >> 16) & 255, (hex_value >> 8) & 255, hex_value & 255, a)


def mix(c1, c2, t):
    t = max(0.0, min(1.0, t))
    return tuple(c1[i] + (c2[i] - c1[i]) * t for i in range(4))


def lighten(c, t):
    return mix(c, (255, 255, 255, c[3]), t)


def darken(c, t):
    return mix(c, (0, 0, 0, c[3]), t)


# ---------------------------------------------------------------- distance functions


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def box(cx, cy, hw, hh, radius=0.0):
    def d(x, y):
        qx = abs(x - cx) - hw + radius
        qy = abs(y - cy) - hh + radius
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius
    return d


def rect(x0, y0, x1, y1, radius=0.0):
    return box((x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2, radius)


def segment(ax, ay, bx, by, width):
    def d(x, y):
        px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
        h = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
        return math.hypot(px - dx * h, py - dy * h) - width / 2
    return d


def polygon(points):
    def d(x, y):
        dist = (x - points[0][0]) ** 2 + (y - points[0][1]) ** 2
        sign = 1.0
        n = len(points)
        j = n - 1
        for i in range(n):
            vi, vj = points[i], points[j]
            ex, ey = vj[0] - vi[0], vj[1] - vi[1]
            wx, wy = x - vi[0], y - vi[1]
            h = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            bx, by = wx - ex * h, wy - ey * h
            dist = min(dist, bx * bx + by * by)
            c1 = y >= vi[1]
            c2 = y < vj[1]
            c3 = ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                sign = -sign
            j = i
        return sign * math.sqrt(dist)
    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def subtract(shape, cut):
    return lambda x, y: max(shape(x, y), -cut(x, y))


def intersect(a, b):
    return lambda x, y: max(a(x, y), b(x, y))


def outline(shape, width):
    return lambda x, y: abs(shape(x, y)) - width / 2


def offset(shape, dx, dy):
    return lambda x, y: shape(x - dx, y - dy)


def grow(shape, amount):
    return lambda x, y: shape(x, y) - amount


# ---------------------------------------------------------------- fills


def vertical(c_top, c_bottom, y0, y1):
    return lambda x, y: mix(c_top, c_bottom, (y - y0) / max(1e-6, y1 - y0))


def solid(c):
    return lambda x, y: c


# ---------------------------------------------------------------- canvas


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0.0, 0.0, 0.0, 0.0) for _ in range(w)] for _ in range(h)]

    def fill(self, shape, paint, opacity=1.0, soft=1.0):
        """Composites `paint` where `shape` is negative; `soft` widens the edge (shadows, glows)."""
        if not callable(paint):
            paint = solid(paint)
        for j in range(self.h):
            row = self.px[j]
            for i in range(self.w):
                x, y = i + 0.5, j + 0.5
                d = shape(x, y)
                cover = max(0.0, min(1.0, 0.5 - d / soft))
                if cover <= 0.0:
                    continue
                c = paint(x, y)
                a = c[3] * cover * opacity
                if a <= 0.0:
                    continue
                r0, g0, b0, a0 = row[i]
                out = a + a0 * (1 - a)
                if out <= 0:
                    continue
                row[i] = (
                    (c[0] * a + r0 * a0 * (1 - a)) / out,
                    (c[1] * a + g0 * a0 * (1 - a)) / out,
                    (c[2] * a + b0 * a0 * (1 - a)) / out,
                    out,
                )

    def shadow(self, shape, dy=1.5, opacity=0.28, soft=2.5):
        self.fill(offset(shape, 0, dy), (0, 0, 0, 1.0), opacity, soft)

    def glow(self, shape, colour, opacity=0.8, soft=4.0):
        self.fill(grow(shape, 1.5), colour, opacity, soft)

    def save(self, name):
        raw = bytearray()
        for row in self.px:
            raw.append(0)
            for r, g, b, a in row:
                raw += bytes((int(round(r)), int(round(g)), int(round(b)), int(round(a * 255))))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        png += chunk(b"IEND", b"")
        with open(os.path.join(OUT, name + ".png"), "wb") as f:
            f.write(png)


# ---------------------------------------------------------------- the family's colours

BLUE = rgb(0x2F6FC4)
GREEN = rgb(0x3A9E3A)
RED = rgb(0xD23A2E)
ORANGE = rgb(0xE9902A)
PAPER = rgb(0xFFFFFF)
PAPER_EDGE = rgb(0x7A8696)
INK = rgb(0x3B4654)
FILM = rgb(0x39424E)


def tone(c, hot):
    """The hot image is the normal one, lit: colours lighter and a soft glow behind."""
    return lighten(c, 0.1) if hot else c


def badge_fill(c, hot, y0, y1):
    c = tone(c, hot)
    return vertical(lighten(c, 0.35), darken(c, 0.12), y0, y1)


# ---------------------------------------------------------------- 48-pixel button images


def document(cv, hot, x0=9, y0=5, x1=35, y1=42):
    fold = 8
    page = polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)])
    cv.shadow(page)
    cv.fill(page, vertical(PAPER, rgb(0xE6ECF3), y0, y1))
    cv.fill(outline(page, 1.2), PAPER_EDGE)
    corner = polygon([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)])
    cv.fill(corner, rgb(0xD3DCE6))
    cv.fill(outline(corner, 1.0), PAPER_EDGE)
    return page


def text_lines(cv, x0, x1, ys, colour=rgb(0xA9B6C6)):
    for y in ys:
        cv.fill(segment(x0, y, x1, y, 2.0), colour)


def add_file(hot, w=48, h=47):
    cv = Canvas(w, h)
    if hot:
        cv.glow(rect(9, 5, 35, 42), rgb(0xFFDE7A))
    document(cv, hot)
    text_lines(cv, 14, 27, [16, 21, 26])
    plus_c = circle(33, 33, 11)
    cv.shadow(plus_c)
    cv.fill(plus_c, badge_fill(GREEN, hot, 22, 44))
    cv.fill(outline(plus_c, 1.0), darken(tone(GREEN, hot), 0.35))
    cv.fill(union(segment(27, 33, 39, 33, 3.4), segment(33, 27, 33, 39, 3.4)), PAPER)
    return cv


def delete(hot, w=48, h=48):
    cv = Canvas(w, h)
    if hot:
        cv.glow(rect(9, 5, 35, 42), rgb(0xFFDE7A))
    document(cv, hot)
    text_lines(cv, 14, 27, [16, 21, 26])
    mark = circle(33, 34, 11)
    cv.shadow(mark)
    cv.fill(mark, badge_fill(RED, hot, 23, 45))
    cv.fill(outline(mark, 1.0), darken(tone(RED, hot), 0.35))
    cv.fill(union(segment(28.5, 29.5, 37.5, 38.5, 3.2), segment(37.5, 29.5, 28.5, 38.5, 3.2)), PAPER)
    return cv


def property_(hot, w=48, h=48):
    cv = Canvas(w, h)
    if hot:
        cv.glow(rect(9, 5, 35, 42), rgb(0xFFDE7A))
    document(cv, hot)
    # A table of names and values.
    for y in (15, 21, 27, 33):
        cv.fill(segment(13, y, 18, y, 2.0), rgb(0x8C9AAD))
        cv.fill(segment(21, y, 30, y, 2.0), tone(BLUE, hot))
    mark = circle(34, 35, 9.5)
    cv.shadow(mark)
    cv.fill(mark, badge_fill(BLUE, hot, 25, 45))
    cv.fill(outline(mark, 1.0), darken(tone(BLUE, hot), 0.35))
    cv.fill(circle(34, 30.5, 1.6), PAPER)
    cv.fill(segment(34, 34, 34, 40, 2.8), PAPER)
    return cv


def task_info(hot, w=48, h=48):
    cv = Canvas(w, h)
    if hot:
        cv.glow(rect(8, 6, 38, 44), rgb(0xFFDE7A))
    board = rect(8, 7, 38, 44, 3)
    cv.shadow(board)
    cv.fill(board, vertical(rgb(0xC88E4E), rgb(0x9C6630), 7, 44))
    sheet = rect(11, 11, 35, 41, 1)
    cv.fill(sheet, vertical(PAPER, rgb(0xEAF0F6), 11, 41))
    clip = rect(16, 4, 30, 12, 2.5)
    cv.fill(clip, vertical(rgb(0xC9D2DC), rgb(0x8E9AA8), 4, 12))
    cv.fill(outline(clip, 1.0), rgb(0x5E6875))
    green = tone(GREEN, hot)
    for y in (19, 27, 35):
        cv.fill(polygon([(13.5, y - 0.5), (15.0, y - 2.0), (16.5, y + 0.2), (20.5, y - 4.5), (22.0, y - 3.0),
                         (16.5, y + 3.0)]), green)
        cv.fill(segment(24, y - 1, 31, y - 1, 2.0), rgb(0x9AA8B8))
    return cv


def exit_(hot, w=48, h=48):
    cv = Canvas(w, h)
    ring_shape = circle(24, 25, 17)
    if hot:
        cv.glow(ring_shape, rgb(0xFFC2B8))
    cv.shadow(ring_shape)
    cv.fill(ring_shape, badge_fill(RED, hot, 8, 42))
    cv.fill(outline(ring_shape, 1.2), darken(tone(RED, hot), 0.4))
    # The power sign: an open ring and a bar.
    arc = subtract(outline(circle(24, 26, 9), 3.4), polygon([(24, 26), (15, 10), (33, 10)]))
    cv.fill(arc, PAPER)
    cv.fill(segment(24, 13, 24, 25, 3.4), PAPER)
    return cv


# ---------------------------------------------------------------- 88 x 72 conversion buttons


def film_strip(cv, x0, y0, x1, y1, hot):
    strip = rect(x0, y0, x1, y1, 3)
    cv.shadow(strip)
    cv.fill(strip, vertical(lighten(FILM, 0.2), FILM, y0, y1))
    holes = []
    x = x0 + 4
    while x + 3 < x1 - 2:
        holes.append(rect(x, y0 + 2.5, x + 3, y0 + 5.5, 0.6))
        holes.append(rect(x, y1 - 5.5, x + 3, y1 - 2.5, 0.6))
        x += 6
    cv.fill(union(*holes), rgb(0xF2F4F7))
    frame = rect(x0 + 4, y0 + 8, x1 - 4, y1 - 8, 1)
    sky = tone(rgb(0x6EB4F0), hot)
    cv.fill(frame, vertical(lighten(sky, 0.3), sky, y0 + 8, y1 - 8))
    # A small landscape in the frame.
    fx0, fy1 = x0 + 4, y1 - 8
    cv.fill(intersect(frame, polygon([(fx0, fy1), (fx0 + 9, fy1 - 8), (fx0 + 15, fy1 - 3), (fx0 + 21, fy1 - 10),
                                      (x1 - 4, fy1 - 2), (x1 - 4, fy1)])), tone(rgb(0x4F9A45), hot))
    cv.fill(circle(x1 - 10, y0 + 13, 2.6), rgb(0xFFE27A))


def arrow_right(cx, cy, length, thickness, head):
    half = thickness / 2
    x0, x1 = cx - length / 2, cx + length / 2
    return polygon([(x0, cy - half), (x1 - head, cy - half), (x1 - head, cy - head * 0.9), (x1, cy),
                    (x1 - head, cy + head * 0.9), (x1 - head, cy + half), (x0, cy + half)])


def convert_button(hot, kind, w=88, h=72):
    cv = Canvas(w, h)
    if hot:
        cv.glow(rect(6, 14, 82, 58, 6), rgb(0xFFDE7A), opacity=0.5, soft=5)
    if kind == "all":
        # A stack of clips: all of them.
        film_strip(cv, 6, 12, 38, 44, hot)
        film_strip(cv, 10, 18, 42, 50, hot)
        film_strip(cv, 14, 24, 46, 56, hot)
    else:
        film_strip(cv, 8, 18, 44, 54, hot)
    if kind == "stop":
        sign = polygon([(60 + 9 * math.cos(math.radians(22.5 + 45 * k)) * 1.45,
                         36 + 9 * math.sin(math.radians(22.5 + 45 * k)) * 1.45) for k in range(8)])
        cv.shadow(sign)
        cv.fill(sign, badge_fill(RED, hot, 22, 50))
        cv.fill(outline(sign, 1.2), darken(tone(RED, hot), 0.4))
        cv.fill(rect(53, 33.5, 67, 38.5, 1), PAPER)
        return cv
    arrow = arrow_right(66, 36, 30, 9, 11)
    cv.shadow(arrow)
    cv.fill(arrow, badge_fill(ORANGE if kind == "all" else GREEN, hot, 25, 47))
    cv.fill(outline(arrow, 1.0), darken(tone(ORANGE if kind == "all" else GREEN, hot), 0.4))
    if kind == "selected":
        tick = circle(40, 52, 8)
        cv.shadow(tick)
        cv.fill(tick, badge_fill(BLUE, hot, 44, 60))
        cv.fill(outline(tick, 1.0), darken(tone(BLUE, hot), 0.4))
        cv.fill(polygon([(35.5, 52), (37.2, 50.3), (39.2, 52.3), (43.6, 47.8), (45.3, 49.5), (39.2, 55.6)]), PAPER)
    return cv


# ---------------------------------------------------------------- small transport buttons


def small(w, h, hot, shape):
    cv = Canvas(w, h)
    c = rgb(0x2B73C9) if hot else rgb(0x3C4A5C)
    cv.fill(shape, c)
    return cv


def play(hot):
    return small(11, 11, hot, polygon([(2.0, 1.0), (10.0, 5.5), (2.0, 10.0)]))


def pause(hot):
    return small(8, 9, hot, union(rect(1, 1, 3.2, 8), rect(4.8, 1, 7, 8)))


def stop(hot):
    return small(8, 9, hot, rect(1, 1.5, 7, 7.5))


def set_start(hot):
    bracket = union(rect(1, 1, 2.6, 10), rect(1, 1, 4.5, 2.5), rect(1, 8.5, 4.5, 10))
    return small(11, 11, hot, union(bracket, polygon([(5.0, 2.5), (10.2, 5.5), (5.0, 8.5)])))


def set_stop(hot):
    bracket = union(rect(8.4, 1, 10, 10), rect(6.5, 1, 10, 2.5), rect(6.5, 8.5, 10, 10))
    return small(11, 11, hot, union(bracket, polygon([(0.8, 2.5), (6.0, 5.5), (0.8, 8.5)])))


# ---------------------------------------------------------------- icon and idle picture


def icon(size):
    cv = Canvas(size, size)
    s = size / 48.0
    tile = rect(2 * s, 2 * s, 46 * s, 46 * s, 9 * s)
    cv.fill(tile, vertical(rgb(0x4C9BEA), rgb(0x1D4F9A), 2 * s, 46 * s))
    cv.fill(outline(tile, max(1.0, 1.2 * s)), rgb(0x163E7A))
    # The gloss of the upper half.
    cv.fill(intersect(tile, rect(2 * s, 2 * s, 46 * s, 22 * s, 0)), (255, 255, 255, 1.0), 0.14)
    # Two frames of film shifted by an arrow: a clip changing its form.
    cv.fill(rect(9 * s, 12 * s, 25 * s, 26 * s, 2 * s), rgb(0xFFFFFF))
    cv.fill(rect(11.5 * s, 14.5 * s, 22.5 * s, 23.5 * s, 1 * s), rgb(0x2F6FC4))
    cv.fill(rect(23 * s, 22 * s, 39 * s, 36 * s, 2 * s), rgb(0xFFD35C))
    cv.fill(rect(25.5 * s, 24.5 * s, 36.5 * s, 33.5 * s, 1 * s), rgb(0x1D4F9A))
    cv.fill(polygon([(28.5 * s, 26.5 * s), (34.5 * s, 29 * s), (28.5 * s, 31.5 * s)]), rgb(0xFFFFFF))
    if size >= 32:
        cv.fill(segment(15 * s, 31 * s, 15 * s, 36 * s, 2.4 * s), rgb(0xFFFFFF))
        cv.fill(segment(15 * s, 36 * s, 18 * s, 36 * s, 2.4 * s), rgb(0xFFFFFF))
        cv.fill(polygon([(18 * s, 33 * s), (21.5 * s, 36 * s), (18 * s, 39 * s)]), rgb(0xFFFFFF))
    return cv


def idle_picture(w=160, h=120):
    cv = Canvas(w, h)
    cv.fill(rect(0, 0, w, h), vertical(rgb(0x2A313B), rgb(0x10141A), 0, h))
    cx, cy = w / 2, h / 2 - 4
    # A clapperboard, quietly.
    body = rect(cx - 26, cy - 8, cx + 26, cy + 24, 3)
    cv.fill(body, rgb(0x4A5563))
    cv.fill(rect(cx - 22, cy - 4, cx + 22, cy + 20, 2), rgb(0x394350))
    top = polygon([(cx - 27, cy - 11), (cx + 24, cy - 21), (cx + 25.5, cy - 15), (cx - 25.5, cy - 5)])
    cv.fill(top, rgb(0x5C6878))
    stripes = [polygon([(cx - 20 + 12 * k, cy - 12 - 2.3 * k), (cx - 14 + 12 * k, cy - 13.2 - 2.3 * k),
                        (cx - 18 + 12 * k, cy - 7 - 2.3 * k), (cx - 24 + 12 * k, cy - 5.8 - 2.3 * k)])
               for k in range(4)]
    cv.fill(intersect(top, union(*stripes)), rgb(0xD8DEE6))
    cv.fill(polygon([(cx - 7, cy), (cx + 11, cy + 8), (cx - 7, cy + 16)]), rgb(0x8D99A8))
    return cv


def main():
    os.makedirs(OUT, exist_ok=True)
    pairs = [
        (144, add_file), (146, delete), (148, property_), (150, task_info), (152, exit_),
        (154, lambda hot: convert_button(hot, "selected")),
        (156, lambda hot: convert_button(hot, "all")),
        (158, lambda hot: convert_button(hot, "stop")),
        (163, play), (165, pause), (167, stop), (169, set_start), (171, set_stop),
    ]
    for first, draw in pairs:
        draw(False).save("png%d" % first)
        draw(True).save("png%d" % (first + 1))
    for size in (16, 32, 48):
        icon(size).save("icon128_%d" % size)
    idle_picture().save("bitmap131")
    return 0


if __name__ == "__main__":
    sys.exit(main())
