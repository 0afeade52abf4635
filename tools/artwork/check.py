#!/usr/bin/python3
"""Checks the nine pictures in resources/ against what the editor relies
on: pixel size, file format (PNG colour type and bit depth, baseline or
progressive JPEG with three components) and how each uses alpha.

    /usr/bin/python3 tools/artwork/check.py [--res DIR]

Prints one line per check and exits with 1 if any check fails.
"""

import argparse
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import numpy as np                     # noqa: E402
from PIL import Image                  # noqa: E402

import layout as L                     # noqa: E402


class Report:
    def __init__(self):
        self.failed = 0
        self.passed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        print("%-4s %-24s %s" % ("ok" if ok else "FAIL", name, detail))


# ---------------------------------------------------------------- formats

def png_header(path):
    """(width, height, bit depth, colour type, chunk names) from the file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    pos, chunks, ihdr = 8, [], None
    while pos + 8 <= len(data):
        length, = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8].decode("latin-1")
        body = data[pos + 8:pos + 8 + length]
        if kind == "IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        chunks.append(kind)
        pos += 12 + length
    w, h, depth, ctype = ihdr[:4]
    return w, h, depth, ctype, chunks


def jpeg_frame(path):
    """(kind, width, height, components) of the first frame header, kind
    being 'baseline' (SOF0), 'extended' (SOF1) or 'progressive' (SOF2)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"\xff\xd8":
        return None
    pos = 2
    while pos + 4 <= len(data):
        if data[pos] != 0xFF:
            pos += 1
            continue
        marker = data[pos + 1]
        if marker in (0xD8, 0x01) or 0xD0 <= marker <= 0xD7:
            pos += 2
            continue
        length, = struct.unpack(">H", data[pos + 2:pos + 4])
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack(">HH", data[pos + 5:pos + 9])
            comps = data[pos + 9]
            kind = {0xC0: "baseline", 0xC1: "extended", 0xC2: "progressive"}[marker]
            return kind, w, h, comps
        pos += 2 + length
    return None


def check_png(rep, res, name, size, colour):
    path = os.path.join(res, name)
    if not os.path.exists(path):
        rep.check(name, False, "missing")
        return None
    hdr = png_header(path)
    if hdr is None:
        rep.check(name, False, "not a PNG")
        return None
    w, h, depth, ctype, chunks = hdr
    want_type = {"RGB": 2, "RGBA": 6}[colour]
    ok = (w, h) == size and depth == 8 and ctype == want_type and \
        (colour == "RGBA" or "tRNS" not in chunks)
    rep.check(name, ok, "PNG %dx%d, %d-bit, %s%s, %d bytes" % (
        w, h, depth, {2: "RGB", 6: "RGBA"}.get(ctype, "colour type %d" % ctype),
        " +tRNS" if "tRNS" in chunks else "", os.path.getsize(path)))
    im = Image.open(path)
    im.load()
    return np.asarray(im)


def check_jpeg(rep, res, name, size, kind):
    path = os.path.join(res, name)
    if not os.path.exists(path):
        rep.check(name, False, "missing")
        return None
    fr = jpeg_frame(path)
    if fr is None:
        rep.check(name, False, "no JPEG frame header")
        return None
    k, w, h, comps = fr
    rep.check(name, (k, w, h, comps) == (kind, size[0], size[1], 3),
              "JPEG %s, %dx%d, %d components, %d bytes" % (
                  k, w, h, comps, os.path.getsize(path)))
    return np.asarray(Image.open(path).convert("RGB"))


# ---------------------------------------------------------------- content

def alpha_of(arr):
    return arr[..., 3].astype(np.float32) / 255.0


def sprites_checks(rep, arr):
    a = alpha_of(arr)
    inside = np.zeros(a.shape, bool)
    rects = {"body": L.SCENE_RECTS[0], "reel left": L.REELS[0],
             "reel right": L.REELS[1], "fader cap": L.FADER_CAP}
    for label, r in rects.items():
        x, y, w, h = L.px_rect(r)
        inside[y:y + h, x:x + w] = True
        sub = a[y:y + h, x:x + w]
        rep.check("  sprite " + label, sub.max() > 0.99 and sub.mean() > 0.15,
                  "sheet (%d, %d, %d, %d): opaque max %.2f, coverage %.2f" % (
                      x, y, w, h, sub.max(), sub.mean()))
    rep.check("  sprites elsewhere", a[~inside].max() == 0,
              "alpha outside the four pieces: max %.3f" % a[~inside].max())
    x, y, w, h = L.px_rect(L.SCENE_RECTS[0])
    sub = a[y:y + h, x:x + w]
    border = max(sub[0].max(), sub[-1].max(), sub[:, 0].max(), sub[:, -1].max())
    rep.check("  body sprite edge", border < 0.02,
              "alpha on the sprite's outer rows/columns: max %.3f" % border)
    for label in ("reel left", "reel right"):
        x, y, w, h = L.px_rect(rects[label])
        sub = a[y:y + h, x:x + w]
        yy, xx = np.mgrid[0:h, 0:w]
        r = np.hypot(xx + 0.5 - w / 2, yy + 0.5 - h / 2)
        outside = sub[r > min(w, h) / 2 + 0.5].max()
        # three spokes: a third of a turn about the centre maps the reel
        # onto itself
        big = Image.fromarray(arr[y:y + h, x:x + w, 3])
        turned = np.asarray(big.rotate(120, resample=Image.BICUBIC,
                                       center=(w / 2, h / 2)), np.float32) / 255
        diff = np.abs(turned - sub)[r < min(w, h) / 2 - 3].mean()
        rep.check("  " + label + " round", outside == 0 and diff < 0.03,
                  "alpha outside the flange %.2f; change under a third of a turn %.3f" % (
                      outside, diff))


def led_checks(rep, arr):
    frames = {"lamp unlit": arr[0:192, 0:192], "lamp lit": arr[0:192, 192:],
              "segment unlit": arr[192:, 0:192], "segment lit": arr[192:, 192:]}
    for label, fr in frames.items():
        a = alpha_of(fr)
        edge = max(a[0].max(), a[-1].max(), a[:, 0].max(), a[:, -1].max())
        rep.check("  " + label, a.max() > 0.99 and edge < 0.02,
                  "opaque max %.2f, frame-edge alpha max %.3f" % (a.max(), edge))
    lum = {k: (v[..., :3].astype(float).mean(axis=2) * alpha_of(v))[alpha_of(v) > 0.9].mean()
           for k, v in frames.items()}
    rep.check("  lit brighter", lum["lamp lit"] > 1.6 * lum["lamp unlit"] and
              lum["segment lit"] > 1.6 * lum["segment unlit"],
              "mean level lamp %.0f -> %.0f, segment %.0f -> %.0f" % (
                  lum["lamp unlit"], lum["lamp lit"], lum["segment unlit"], lum["segment lit"]))
    lit = frames["lamp lit"].astype(float) / 255
    core = lit[86:106, 86:106]
    amber = core[..., 0].mean() > 0.9 and 0.55 < core[..., 1].mean() < 0.98 and \
        core[..., 2].mean() < core[..., 1].mean()
    q = core[..., 1] ** 3
    red = (core[..., 0].mean(), (0.27 * q).mean(), (0.18 * q).mean())
    rep.check("  lit lamp amber", amber,
              "core RGB (%.2f, %.2f, %.2f); red variant core (%.2f, %.2f, %.2f)" % (
                  core[..., 0].mean(), core[..., 1].mean(), core[..., 2].mean(), *red))
    seg = alpha_of(frames["segment unlit"])
    rows = np.nonzero(seg.max(axis=1) > 0.5)[0]
    cols = np.nonzero(seg.max(axis=0) > 0.5)[0]
    rep.check("  segment bar centred", abs((rows[0] + rows[-1]) / 2 - 95.5) < 2 and
              abs((cols[0] + cols[-1]) / 2 - 95.5) < 2 and rows[-1] - rows[0] < 120,
              "bar rows %d..%d, columns %d..%d" % (rows[0], rows[-1], cols[0], cols[-1]))


def knob_checks(rep, arr):
    a = alpha_of(arr)
    c = 191.5
    yy, xx = np.mgrid[0:384, 0:384]
    r = np.hypot(xx - c, yy - c)
    rep.check("  knob disc", a[r < 170].min() > 0.99 and a[r > 178].max() == 0,
              "alpha inside r 170: min %.2f; beyond r 178: max %.2f" % (
                  a[r < 170].min(), a[r > 178].max()))
    diffs = [np.abs(a - np.asarray(Image.fromarray(arr[..., 3]).rotate(
        ang, resample=Image.BICUBIC), np.float32) / 255).max() for ang in (37, 90, 211)]
    rep.check("  knob rotation-neutral", max(diffs) < 0.35,
              "alpha change under rotation: max %.2f" % max(diffs))


def sun_checks(rep, arr, label):
    frames = [arr[192 * (i // 6):192 * (i // 6) + 192, 192 * (i % 6):192 * (i % 6) + 192]
              for i in range(36)]
    yy, xx = np.mgrid[0:192, 0:192]
    r = np.hypot(xx - 95.5, yy - 95.5)
    disc = min(alpha_of(f)[r < 0.425 * 192 - 1].min() for f in frames)
    edge = max(alpha_of(f)[r > 94].max() for f in frames)
    rep.check("  %s disc" % label, disc > 0.99 and edge < 0.02,
              "alpha inside 0.425 of the frame min %.2f; at the frame edge max %.3f" % (disc, edge))
    same = all(np.array_equal(frames[i], frames[i + 32]) for i in range(4))
    rep.check("  %s wrap frames" % label, same, "frames 0..3 equal frames 32..35: %s" % same)
    step = [np.abs(frames[i].astype(int) - frames[i + 1].astype(int)).mean() for i in range(4, 35)]
    wrap = np.abs(frames[35].astype(int) - frames[4].astype(int)).mean()
    rep.check("  %s seamless loop" % label, wrap <= 1.5 * max(step) and min(step) > 0.05,
              "mean change per step %.2f..%.2f, frame 35 -> 4: %.2f" % (min(step), max(step), wrap))


def sunspot_checks(rep, arr):
    x, y, w, h = 272, 442, 110, 76
    crop = arr[y:y + h, x:x + w].astype(np.float32) / 255
    g = crop[..., 1]
    yy, xx = np.mgrid[0:h, 0:w]
    d = np.minimum(np.minimum(xx, yy), np.minimum(w - 1 - xx, h - 1 - yy))
    alpha = np.clip(2.8 * (0.62 - g), 0, 0.89) * np.clip(0.17 * d, 0, 1)
    ground = (g > 0.62).mean()
    rep.check("  sunspot crop", ground > 0.55 and alpha.max() > 0.85 and
              (alpha > 0.3).mean() > 0.04 and alpha[d < 6].max() < 0.5,
              "light ground %.0f%% of the crop; mask alpha max %.2f, %.1f%% above 0.3; "
              "near the crop edge max %.2f" % (100 * ground, alpha.max(),
                                               100 * (alpha > 0.3).mean(), alpha[d < 6].max()))


def card_checks(rep, arr):
    a = arr[..., 3]
    ys, xs = np.nonzero(a >= 171)
    x0, x1, y0, y1 = xs.min(), xs.max(), ys.min(), ys.max()
    w, h = x1 - x0 + 1, y1 - y0 + 1
    outside = a.copy()
    outside[y0:y1 + 1, x0:x1 + 1] = 0
    rep.check("  card trim", abs(w / h - 500 / 700) < 0.004 and outside.max() == 0 and
              x0 > 0 and y0 > 0,
              "card (%d, %d, %d, %d), aspect %.4f (shown 0.7143), alpha outside it max %d" % (
                  x0, y0, w, h, w / h, outside.max()))
    corners = max(a[y0, x0], a[y0, x1], a[y1, x0], a[y1, x1])
    mid = a[y0 + h // 2, x0 + 2:x1 - 1].min()
    rep.check("  card corners", corners == 0 and mid == 255,
              "bounding-box corner alpha %d (rounded), body alpha min %d" % (corners, mid))


def backdrop_checks(rep, arr):
    # the erase boxes: lettering inside, smooth paint at their sides
    for i, box in enumerate(L.ERASE_BOXES):
        x0, y0, x1, y1 = L.erase_box_pixels(box)
        left = arr[y0:y1, x0 - 1].astype(int)
        right = arr[y0:y1, x1].astype(int)
        inner = arr[y0 + 6:y1 - 6, x0 + 6:x1 - 6].astype(int)
        ink = np.abs(inner - ((left[6:-6] + right[6:-6]) // 2)[:, None, :]).max()
        side = np.abs(left - right).max()
        rep.check("  erase box %d" % i, ink > 40 and side < 60,
                  "lettering contrast %d, left/right neighbour difference max %d" % (ink, side))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--res", default=os.path.normpath(os.path.join(HERE, "..", "..", "resources")))
    args = ap.parse_args()
    rep = Report()
    res = args.res
    arr = check_png(rep, res, "PellamorenBackdrop.png", (2172, 724), "RGB")
    if arr is not None:
        backdrop_checks(rep, arr)
    arr = check_png(rep, res, "PellamorenSprites.png", (2172, 724), "RGBA")
    if arr is not None:
        sprites_checks(rep, arr)
    check_jpeg(rep, res, "CorlaOrvanta.jpg", (627, 494), "baseline")
    arr = check_png(rep, res, "CorlaLed.png", (384, 384), "RGBA")
    if arr is not None:
        led_checks(rep, arr)
    arr = check_png(rep, res, "CorlaKnob.png", (384, 384), "RGBA")
    if arr is not None:
        knob_checks(rep, arr)
    for name, label in (("CorlaSolarFootage.png", "footage"), ("CorlaSolarPale.png", "pale")):
        arr = check_png(rep, res, name, (1152, 1152), "RGBA")
        if arr is not None:
            sun_checks(rep, arr, label)
    arr = check_jpeg(rep, res, "CorlaSunspots.jpg", (768, 768), "progressive")
    if arr is not None:
        sunspot_checks(rep, arr)
    arr = check_png(rep, res, "CorlaPokerCard.png", (1060, 1484), "RGBA")
    if arr is not None:
        card_checks(rep, arr)
    extra = sorted(set(os.listdir(res)) - {
        "PellamorenBackdrop.png", "PellamorenSprites.png", "CorlaOrvanta.jpg", "CorlaLed.png",
        "CorlaKnob.png", "CorlaSolarFootage.png", "CorlaSolarPale.png", "CorlaSunspots.jpg",
        "CorlaPokerCard.png", "CMakeLists.txt"})
    total = sum(os.path.getsize(os.path.join(res, n)) for n in os.listdir(res)
                if n.endswith((".png", ".jpg")))
    print("total picture bytes: %d" % total)
    if extra:
        print("note: other files in %s: %s" % (res, ", ".join(extra)))
    print("%d passed, %d failed" % (rep.passed, rep.failed))
    return 1 if rep.failed else 0


if __name__ == "__main__":
    sys.exit(main())
