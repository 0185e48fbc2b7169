#!/usr/bin/env python3
"""Writes the looks of the eight level groups into content/sprites/themes/group<G>/:

    background.png, background.json   the painted backdrop behind a level (and the
                                      group's page of the level menu)
    ground.json, block.json,          the group's earth, walls, ledges and grips
    ledge.json, hold.json
    lava.json, lava_top.json          the volcano's pools and their crest (group 6)

Group 0 is the sunny hills of levels 1 to 8; its earth and grips are the shared
props' own (sprites/props/). The pictures are painted here, pixel by pixel, from
a fixed seed: the same files on every run.

    tools/gen_themes.py
"""
import json
import math
import os
import random
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_levels import ROOT, write as write_json  # noqa: E402

W, H = 512, 256       # backdrop pixels
BACKDROP_PPU = 20     # 25.6 x 12.8 world units: covers a 16:9 view of height 10 with room to spare


def rgb(hexcolour):
    h = hexcolour.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


class Canvas:
    def __init__(self):
        self.px = [[(0, 0, 0)] * W for _ in range(H)]  # row 0 is the top

    def sky(self, top, bottom):
        for y in range(H):
            c = mix(rgb(top), rgb(bottom), y / (H - 1))
            self.px[y] = [c] * W

    def disc(self, cx, cy, r, colour, glow=0.0):
        """A round sun or moon; glow widens a soft halo around it."""
        c = rgb(colour)
        reach = r * (1 + glow)
        for y in range(max(0, int(cy - reach)), min(H, int(cy + reach) + 1)):
            row = self.px[y]
            for x in range(max(0, int(cx - reach)), min(W, int(cx + reach) + 1)):
                d = math.hypot(x - cx, y - cy)
                if d <= r:
                    row[x] = mix(row[x], c, min(1.0, r - d + 0.5))
                elif glow and d < reach:
                    row[x] = mix(row[x], c, 0.35 * (1 - (d - r) / (reach - r)) ** 2)

    def ellipse(self, cx, cy, rx, ry, colour, alpha=1.0):
        c = rgb(colour)
        for y in range(max(0, int(cy - ry)), min(H, int(cy + ry) + 1)):
            row = self.px[y]
            for x in range(max(0, int(cx - rx)), min(W, int(cx + rx) + 1)):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1:
                    row[x] = mix(row[x], c, alpha)

    def ridge(self, heights, colour, shade=None, top_colour=None):
        """Fills below a skyline (one height in pixels from the top per column),
        darkening towards the bottom when shade is given."""
        c = rgb(colour)
        s = rgb(shade) if shade else c
        t = rgb(top_colour) if top_colour else None
        for x in range(W):
            h0 = max(0, int(heights[x]))
            for y in range(h0, H):
                col = mix(c, s, (y - h0) / max(1, H - h0))
                if t and y - h0 < 3:
                    col = t
                self.px[y][x] = col

    def rect(self, x0, y0, x1, y1, colour, alpha=1.0):
        c = rgb(colour)
        for y in range(max(0, y0), min(H, y1)):
            row = self.px[y]
            for x in range(max(0, x0), min(W, x1)):
                row[x] = mix(row[x], c, alpha)

    def triangle(self, cx, base, half, height, colour):
        """An upright triangle (a pine, a peak) standing on y = base; height < 0 hangs it down."""
        c = rgb(colour)
        y0, y1 = sorted((int(base - height), int(base)))
        for y in range(max(0, y0), min(H, y1 + 1)):
            frac = abs(base - y) / abs(height)
            w = half * (1 - frac)
            for x in range(max(0, int(cx - w)), min(W, int(cx + w) + 1)):
                self.px[y][x] = c

    def dots(self, rng, count, colour, y_max, size=1):
        c = rgb(colour)
        for _ in range(count):
            x, y = rng.randrange(W), rng.randrange(int(y_max))
            b = rng.random()
            for dy in range(size):
                for dx in range(size):
                    if 0 <= y + dy < H and 0 <= x + dx < W:
                        self.px[y + dy][x + dx] = mix(self.px[y + dy][x + dx], c, 0.4 + 0.6 * b)

    def png(self):
        raw = bytearray()
        for row in self.px:
            raw.append(0)
            for c in row:
                raw.extend(c)
        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def skyline(rng, base, amplitude, waves, jag=0.0):
    """Column heights of a rolling (or, with jag, broken) ridge."""
    phases = [(rng.uniform(0, 6.28), rng.uniform(0.6, 1.4) * k) for k in waves]
    out = []
    for x in range(W):
        h = base
        for i, (p, k) in enumerate(phases):
            h += amplitude / (i + 1) * math.sin(x / W * 6.283 * k + p)
        out.append(h)
    if jag:
        for x in range(W):
            out[x] += rng.uniform(-jag, jag)
    return out


def clouds(c, rng, count, colour, y_lo, y_hi, alpha=0.85):
    for _ in range(count):
        cx, cy = rng.uniform(0, W), rng.uniform(y_lo, y_hi)
        for k in range(4):
            c.ellipse(cx + (k - 1.5) * 14 + rng.uniform(-4, 4), cy + rng.uniform(-4, 4),
                      rng.uniform(14, 24), rng.uniform(7, 11), colour, alpha)


# --- the eight looks -----------------------------------------------------

def sunny_hills(c, rng):
    c.sky("#5da9ec", "#d8f1ff")
    c.disc(410, 52, 20, "#fff6c2", glow=1.6)
    clouds(c, rng, 5, "#ffffff", 30, 110)
    c.ridge(skyline(rng, 150, 22, [1, 2.3, 4]), "#8fcf7a", "#6fb35c")
    c.ridge(skyline(rng, 190, 18, [1.5, 3.1, 5]), "#5fae4a", "#3f8a34")
    for _ in range(9):
        x = rng.uniform(0, W)
        c.ellipse(x, 188 + rng.uniform(-6, 10), 9, 12, "#2f7a2c")


def forest(c, rng):
    c.sky("#1f4d3a", "#a9d8b0")
    for x in range(0, W, 46):  # light through the canopy
        c.rect(x + rng.randrange(20), 0, x + rng.randrange(20) + 10, H, "#f3ffd8", 0.08)
    for layer, (base, colour, size) in enumerate([(150, "#3f7a5a", 34), (185, "#2c5e43", 44), (230, "#173b2a", 58)]):
        x = rng.uniform(-20, 0)
        while x < W + 20:
            h = size * rng.uniform(0.8, 1.3)
            c.triangle(x, base + 20, h * 0.42, h * 1.8, colour)
            x += size * rng.uniform(0.45, 0.8)
        c.ridge([base + 20 + 3 * math.sin(i / 17) for i in range(W)], colour)


def sea_cliffs(c, rng):
    c.sky("#7fc8f0", "#f2f7f5")
    c.disc(90, 60, 18, "#fffbe0", glow=1.2)
    clouds(c, rng, 4, "#ffffff", 25, 80, 0.7)
    c.rect(0, 170, W, H, "#2f7fb8")
    for y in range(172, H, 6):  # wave crests
        for x in range(rng.randrange(12), W, 24 + rng.randrange(10)):
            c.rect(x, y, x + 8, y + 1, "#bfe6ff", 0.7)
    bump = [110 * math.exp(-((x - 380) / 80.0) ** 4) for x in range(W)]
    cliff = [188 - b + rng.uniform(-1.5, 1.5) if b > 14 else H for b in bump]
    c.ridge(cliff, "#efe9dc", "#b9b1a0", top_colour="#6db25a")
    c.ridge([230 + 6 * math.sin(x / 9) for x in range(W)], "#d9c79f", "#c2ab7c")


def desert_canyon(c, rng):
    c.sky("#f28a3c", "#ffe0a3")
    c.disc(256, 120, 34, "#fff2c4", glow=0.8)
    mesas = []
    for x in range(W):
        u = x / W
        mesa = 0.0
        for centre, half, top in [(0.12, 0.09, 90), (0.47, 0.06, 70), (0.83, 0.12, 100)]:
            if abs(u - centre) < half:
                mesa = max(mesa, top)
            elif abs(u - centre) < half + 0.03:
                mesa = max(mesa, top * (1 - (abs(u - centre) - half) / 0.03))
        mesas.append(175 - mesa)
    c.ridge(mesas, "#c0563a", "#8e3b2a", top_colour="#d97a4f")
    c.ridge(skyline(rng, 205, 10, [0.8, 2]), "#e0a060", "#c98445")
    for _ in range(6):
        x, base = rng.uniform(0, W), rng.uniform(215, 240)
        c.rect(int(x), int(base - 22), int(x) + 5, int(base), "#4f7a3a")
        c.rect(int(x) - 6, int(base - 14), int(x) - 1, int(base - 10), "#4f7a3a")
        c.rect(int(x) - 6, int(base - 20), int(x) - 3, int(base - 10), "#4f7a3a")


def ice_caves(c, rng):
    c.sky("#0e2a4a", "#4fb0d8")
    for _ in range(30):
        x = rng.uniform(0, W)
        c.triangle(x, 0, rng.uniform(5, 14), -rng.uniform(20, 90), rng.choice(["#a8e4f7", "#7cc8e8", "#d4f4ff"]))
    c.ridge(skyline(rng, 190, 16, [1.2, 3.3], jag=1.2), "#9fd8ee", "#5aa6cc", top_colour="#f4fcff")
    for _ in range(10):
        x = rng.uniform(0, W)
        c.triangle(x, 200, rng.uniform(4, 9), rng.uniform(18, 40), "#e6faff")
    c.dots(rng, 90, "#ffffff", 180)


def city_rooftops(c, rng):
    c.sky("#3b2a6b", "#ff9e6b")
    c.disc(360, 170, 30, "#ffd27a", glow=0.7)
    for layer, (lo, hi, colour, lit) in enumerate([(110, 170, "#5a3f7a", "#f7c96a"), (150, 215, "#2b1f45", "#ffe08a")]):
        x = -rng.randrange(20)
        while x < W:
            w = rng.randrange(26, 56)
            top = rng.randrange(lo, hi)
            c.rect(x, top, x + w, H, colour)
            for wy in range(top + 6, H - 4, 10):
                for wx in range(x + 4, x + w - 5, 9):
                    if rng.random() < 0.35:
                        c.rect(wx, wy, wx + 4, wy + 5, lit, 0.9 - 0.3 * layer)
            if rng.random() < 0.3:
                c.rect(x + w // 2, top - 14, x + w // 2 + 2, top, colour)
            x += w + rng.randrange(2, 10)


def volcano(c, rng):
    c.sky("#1a0a0a", "#7a2414")
    cone = [max(40.0, 95 + abs(x - 300) * 0.9 + rng.uniform(-1, 1)) if abs(x - 300) > 24 else 110 for x in range(W)]
    for x in range(W):  # lava glow at the crater
        cone[x] = min(cone[x], H)
    c.disc(300, 112, 16, "#ff7a1a", glow=2.5)
    c.ridge(cone, "#3a1c16", "#1f0f0c")
    for y in range(110, 200):  # a lava stream down the flank
        x = 300 + int(14 * math.sin(y / 14)) + (y - 110) // 3
        c.rect(x - 3, y, x + 3, y + 1, "#ff6a10")
    c.ridge(skyline(rng, 210, 12, [1.4, 3.5], jag=1.5), "#2a1410", "#120806")
    c.dots(rng, 70, "#ffb040", 200, size=2)


def night_sky(c, rng):
    c.sky("#050b2a", "#4a3a8a")
    c.dots(rng, 260, "#ffffff", 200)
    c.disc(120, 60, 22, "#f4f0d8", glow=1.0)
    c.ridge(skyline(rng, 205, 10, [1.3, 2.7, 5]), "#8a83c4", "#6a62a8", top_colour="#d8d2ff")
    for _ in range(14):
        c.ellipse(rng.uniform(0, W), rng.uniform(200, 235), rng.uniform(20, 40), rng.uniform(8, 14), "#b9b2ea", 0.8)


def block(fill_from, fill_to, outline, radius=12, size=100):
    return {"shape": "roundedBox", "size": [size, size], "radius": radius,
            "fill": {"gradient": "vertical", "from": fill_from, "to": fill_to},
            "outline": {"color": outline, "width": 5}}


def hold(inner, outer, outline):
    return {"shape": "circle", "size": [56, 56], "fill": {"gradient": "radial", "from": inner, "to": outer},
            "outline": {"color": outline, "width": 6}}


# name, painter, the camera's clear colour, then ground (bottom, top, outline), block, ledge, hold
THEMES = [
    ("sunny hills", sunny_hills, "#8fd3ff", None, None, None, None),
    ("forest", forest, "#2c5e43",
     ("#3b2716", "#4f8a3a", "#1c2b12"), ("#4a3220", "#7a5535", "#24160c"), ("#4d5a4a", "#7f9479", "#263024"),
     ("#ffe9a8", "#e88a1a", "#4a2400")),
    ("sea cliffs", sea_cliffs, "#bfe6f7",
     ("#a89f8a", "#efe9dc", "#6e6656"), ("#d8d0bf", "#f2ede2", "#7a7262"), ("#7d8a94", "#b4c2cc", "#3e474f"),
     ("#fff6d0", "#ff9a3c", "#5a2a00")),
    ("desert canyon", desert_canyon, "#ffc078",
     ("#9a4a2c", "#d98a50", "#5a2414"), ("#b3603c", "#d9865a", "#5e2a16"), ("#8e6a4e", "#c49a72", "#4a3020"),
     ("#fffbe0", "#f5c400", "#5a4000")),
    ("ice caves", ice_caves, "#2c6e98",
     ("#7cb6d8", "#f2fbff", "#2f5e7e"), ("#5a9cc4", "#a8dcf2", "#24506e"), ("#8fb8cc", "#d6eef8", "#3a6478"),
     ("#ffe0b0", "#ff8a1a", "#5a2a00")),
    ("city rooftops", city_rooftops, "#5a3f7a",
     ("#3c3c44", "#6a6a74", "#1e1e24"), ("#8a3a2c", "#b85a44", "#401a12"), ("#5e6670", "#8d97a3", "#2a3038"),
     ("#fff6b0", "#ffc21a", "#4a3400")),
    ("volcano", volcano, "#3a120c",
     ("#1a1010", "#4a2a22", "#ff5a10"), ("#2a1a16", "#54362c", "#120a08"), ("#3a3230", "#6a5e58", "#1a1412"),
     ("#fff0a0", "#ffa020", "#5a1a00")),
    ("night sky", night_sky, "#0b1236",
     ("#5a548e", "#cfc9f5", "#2a2650"), ("#48437a", "#7d76b8", "#211e40"), ("#5e5a80", "#9d98c4", "#2a2848"),
     ("#fffbe0", "#ffd24a", "#4a3a00")),
]


LAVA_GROUP = 6


def main():
    for g, (name, paint, clear, ground, wall, ledge, grip) in enumerate(THEMES):
        folder = "sprites/themes/group%d/" % g
        c = Canvas()
        paint(c, random.Random(1000 + g))
        os.makedirs(os.path.join(ROOT, folder), exist_ok=True)
        with open(os.path.join(ROOT, folder + "background.png"), "wb") as f:
            f.write(c.png())
        write_json(folder + "background.json", {"image": folder + "background.png", "pixelsPerUnit": BACKDROP_PPU})
        if g == LAVA_GROUP:  # the volcano's pools are lava, not water
            write_json(folder + "lava.json", {"shape": "box", "size": [100, 100],
                                              "fill": {"gradient": "vertical", "from": "#7a1400", "to": "#ff6a00"}})
            write_json(folder + "lava_top.json", {
                "shape": "polygon", "size": [100, 20], "fill": "#ffd040",
                "points": [[0, 0], [0, 10], [12, 18], [25, 10], [37, 2], [50, 10], [62, 18], [75, 10], [87, 2],
                           [100, 10], [100, 0]]})
        if ground:
            write_json(folder + "ground.json", block(*ground, radius=10))
            write_json(folder + "block.json", block(*wall, radius=14))
            write_json(folder + "ledge.json", block(*ledge))
            write_json(folder + "hold.json", hold(*grip))
        print("group %d: %s (clear %s)" % (g, name, clear))


if __name__ == "__main__":
    sys.exit(main())
