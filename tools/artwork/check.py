#!/usr/bin/python3
"""Checks the nine pictures in resources/ against what the editor relies
on: pixel size, file format (PNG colour type and bit depth, baseline or
progressive JPEG with three components) and how each uses alpha; and
against how the editor's painting fits them: titles in their bands, the
sun's limb and sunspot as drawn, the Density globe against the dots, and
crisp column details for the enlarged single faces.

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


def luminance(rgb):
    return rgb[..., 0] * 0.2126 + rgb[..., 1] * 0.7152 + rgb[..., 2] * 0.0722


def sun_checks(rep, arr, label):
    frames = [arr[192 * (i // 6):192 * (i // 6) + 192, 192 * (i % 6):192 * (i % 6) + 192]
              for i in range(36)]
    yy, xx = np.mgrid[0:192, 0:192]
    r = np.hypot(xx - 95.5, yy - 95.5)
    R = 0.425 * 192
    disc = min(alpha_of(f)[r < R - 1].min() for f in frames)
    edge = max(alpha_of(f)[r > 94].max() for f in frames)
    rep.check("  %s disc" % label, disc > 0.99 and edge < 0.02,
              "alpha inside 0.425 of the frame min %.2f; at the frame edge max %.3f" % (disc, edge))
    # a clean limb: the disc is opaque right up to a one-pixel antialiased
    # edge, nothing see-through lies outside it, and its outermost ring is
    # as bright as the disc's body, not a dark rim
    opaque = min(alpha_of(f)[r < R - 0.75].min() for f in frames)
    outside = max(alpha_of(f)[r > R + 1.0].max() for f in frames)
    ratios = []
    for f in frames:
        lum = luminance(f[..., :3].astype(np.float32) / 255)
        ratios.append(lum[(r > R - 2.5) & (r < R - 0.75)].mean() / lum[r < 0.8 * R].mean())
    rep.check("  %s clean limb" % label, opaque > 0.99 and outside < 0.02 and min(ratios) > 0.7,
              "alpha to 0.75 px inside the limb min %.2f, beyond 1 px outside max %.3f; "
              "limb ring brightness %.2f..%.2f of the disc's" % (
                  opaque, outside, min(ratios), max(ratios)))
    same = all(np.array_equal(frames[i], frames[i + 32]) for i in range(4))
    rep.check("  %s wrap frames" % label, same, "frames 0..3 equal frames 32..35: %s" % same)
    step = [np.abs(frames[i].astype(int) - frames[i + 1].astype(int)).mean() for i in range(4, 35)]
    wrap = np.abs(frames[35].astype(int) - frames[4].astype(int)).mean()
    rep.check("  %s seamless loop" % label, wrap <= 1.5 * max(step) and min(step) > 0.05,
              "mean change per step %.2f..%.2f, frame 35 -> 4: %.2f" % (min(step), max(step), wrap))


def components(mask):
    """Sizes of the 4-connected regions of a boolean mask, largest first."""
    seen = np.zeros(mask.shape, bool)
    sizes = []
    h, w = mask.shape
    for y0, x0 in zip(*np.nonzero(mask)):
        if seen[y0, x0]:
            continue
        seen[y0, x0] = True
        stack, n = [(y0, x0)], 0
        while stack:
            y, x = stack.pop()
            n += 1
            for v, u in ((y - 1, x), (y + 1, x), (y, x - 1), (y, x + 1)):
                if 0 <= v < h and 0 <= u < w and mask[v, u] and not seen[v, u]:
                    seen[v, u] = True
                    stack.append((v, u))
        sizes.append(n)
    return sorted(sizes, reverse=True)


def longest_run(flags):
    """Length of the longest run of True in a 1-D boolean array."""
    edges = np.flatnonzero(np.diff(np.r_[0, flags.astype(int), 0]))
    return int((edges[1::2] - edges[::2]).max()) if edges.size else 0


def sunspot_shown_size():
    """Pixel size of the largest sunspot as the editor draws it in the full
    face at 1200 x 400 with the Sheen amount at 0.7: the spot is
    0.45 x 0.30 of the disc radius, the disc radius 0.425 of the sun, the
    sun (0.22 + 0.66 k) of the scene height, k the amount's smoothstep."""
    a = 0.7
    k = a * a * (3 - 2 * a)
    scene_h = L.round_even(np.float32(L.SCENE_RECTS[2][3]) * np.float32(400) / np.float32(683))
    r = 0.425 * (0.22 + 0.66 * k) * scene_h
    return 0.45 * r, 0.30 * r


def sunspot_checks(rep, arr):
    x, y, w, h = 272, 442, 110, 76
    crop = arr[y:y + h, x:x + w].astype(np.float32) / 255
    g = crop[..., 1]
    yy, xx = np.mgrid[0:h, 0:w]
    d = np.minimum(np.minimum(xx, yy), np.minimum(w - 1 - xx, h - 1 - yy))
    alpha = np.clip(2.8 * (0.62 - g), 0, 0.89) * np.clip(0.17 * d, 0, 1)
    ground = (g > 0.62).mean()
    rep.check("  sunspot crop", ground > 0.2 and alpha.max() > 0.85 and
              alpha[d < 6].max() < 0.5,
              "light ground %.0f%% of the crop; mask alpha max %.2f, %.1f%% above 0.3; "
              "near the crop edge max %.2f" % (100 * ground, alpha.max(),
                                               100 * (alpha > 0.3).mean(), alpha[d < 6].max()))
    # one spot: a single dark region (penumbra and umbra together)
    blobs = [n for n in components(alpha > 0.3) if n >= 12]
    # as shown at 1200 x 400: one clear dark spot, not a smudge on light ground
    sw, sh = sunspot_shown_size()
    shown = np.asarray(Image.fromarray(alpha.astype(np.float32), "F").resize(
        (int(round(sw)), int(round(sh))), Image.BOX), np.float32)
    dark = (shown > 0.3).mean()
    umbra = shown > 0.75
    umbra_w = max(longest_run(row) for row in umbra)
    umbra_h = max(longest_run(col) for col in umbra.T)
    rep.check("  sunspot as shown", len(blobs) == 1 and dark >= 0.4 and umbra_w >= 5 and umbra_h >= 3,
              "%d dark region(s) in the crop; drawn %.1f x %.1f px at 1200x400: %.0f%% dark, "
              "umbra %d x %d px" % (len(blobs), sw, sh, 100 * dark, umbra_w, umbra_h))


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


# ---------------------------------------------------------------- columns

FULL_SIZES = [(1920, 640), (1200, 400), (820, 273)]
SINGLE_SIZES = [(330, 440), (660, 880), (240, 320)]


def title_band(arr, s):
    """Pixel row edges (top, bottom) of section s's title band in the
    backdrop: the run of rows of the band's paint around the full face's
    title, read just beside the title box (what the editor's erasing fills
    the box from)."""
    x0, _, x1, _ = L.erase_box_pixels(L.ERASE_BOXES[s])
    strip = np.concatenate([arr[:, x0 - 4:x0], arr[:, x1:x1 + 4]], axis=1).astype(np.float32)
    rows = strip.mean(axis=1)
    c = int(L.fy(217.5))
    ref = np.median(rows[c - 3:c + 4], axis=0)
    dist = np.abs(rows - ref).sum(axis=1)
    top = c
    while dist[top - 1] < 60:
        top -= 1
    bottom = c + 1
    while dist[bottom] < 60:
        bottom += 1
    return top, bottom


def title_gaps(band, s, W, H, single):
    """Pixels between the band's edges and the title's capitals, above and
    below, and the capitals' height, in the face at W x H."""
    cap_top, cap_bottom = L.title_caps(s, W, H, single)
    top = L.backdrop_row_to_face(band[0], s, W, H, single)
    bottom = L.backdrop_row_to_face(band[1], s, W, H, single)
    return cap_top - top, bottom - cap_bottom, cap_bottom - cap_top


def title_band_checks(rep, arr):
    """Every title sits centred in its band, in the full face and in the
    single faces (which draw a larger title a little lower)."""
    worst, lines = 0.0, []
    for s in range(5):
        band = title_band(arr, s)
        for W, H, single in [(w, h, False) for w, h in FULL_SIZES] + [(w, h, True) for w, h in SINGLE_SIZES]:
            above, below, cap = title_gaps(band, s, W, H, single)
            worst = max(worst, abs(above - below) / max(1.0, 0.08 * cap))
            if s == 3:
                lines.append("%s %dx%d %.1f/%.1f" % ("single" if single else "full", W, H, above, below))
    rep.check("  title bands", worst <= 1.0,
              "px above/below the capitals (Attack): " + ", ".join(lines))


def column_crispness(Y, s):
    """Figures of how crisply column s's details are painted, for the
    single faces that enlarge the column up to 1.6 times: the pinstripe's
    contrast over the band and the share of it gained in one pixel; the
    largest one-pixel step from the plate's brass banding into the lacquer
    (left and right edges, lower plate), as a share of their contrast; the
    contrast inside the two screws' heads (slot against lit metal)."""
    x, y, w, h = L.column_crop(s)
    x0, _, x1, _ = L.erase_box_pixels(L.ERASE_BOXES[s])
    prof = np.concatenate([Y[:, x0 - 4:x0], Y[:, x1:x1 + 4]], axis=1).mean(axis=1)
    c = int(L.fy(217.5))
    band = np.median(prof[c - 3:c + 4])
    seg = prof[c:c + 45]
    k = int(np.argmax(seg))
    pin_contrast = seg[k] - band
    pin_step = np.abs(np.diff(seg[max(0, k - 3):k + 1])).max() / pin_contrast
    rows = slice(int(L.fy(440)), int(L.fy(500)))
    edges = []
    for p in (Y[rows, x:x + 12].mean(axis=0), Y[rows, x + w - 12:x + w].mean(axis=0)[::-1]):
        i = int(np.argmax(p[:6]))
        edges.append(np.abs(np.diff(p[i:i + 6])).max() / (p[i] - np.median(p[8:12])))
    screws = []
    span = int(L.fx(30))
    for sx0 in (x + 5, x + w - span):
        y0, y1 = y + h - span, y + h - 5
        reg = Y[y0:y1, sx0:sx0 + span - 5]
        yy, xx = np.mgrid[0:reg.shape[0], 0:reg.shape[1]]
        lit = reg > 0.45
        d = np.hypot(yy - yy[lit].mean(), xx - xx[lit].mean())
        v = reg[d <= 7]
        screws.append(np.percentile(v, 98) - np.percentile(v, 2))
    return pin_contrast, pin_step, min(edges), min(screws)


def box_blur(a, r):
    """Mean over a (2r+1) x (2r+1) square, edges repeated."""
    p = np.pad(a, r, mode="edge")
    c = np.cumsum(np.cumsum(np.pad(p, ((1, 0), (1, 0))), axis=0), axis=1)
    n = 2 * r + 1
    return (c[n:, n:] - c[:-n, n:] - c[n:, :-n] + c[:-n, :-n]) / (n * n)


def dot_sphere_reach(a):
    """Outermost reach of the Density scene's dots, as a share of the scene
    height, in the sphere's own measure (horizontal distances divided by
    its 1.2 stretch), the most over a turn, without a beat: the editor's
    law of the dots."""
    R = 0.42 - 0.13 * a
    i = np.arange(72)
    yv = 1 - (2 * i + 1) / 72.0
    rv = np.sqrt(1 - yv * yv)
    f = np.float32(2.399963) * i
    reach = 0.0
    for q in np.linspace(0, 2 * np.pi, 360, endpoint=False):
        z, uu = rv * np.sin(f + q), rv * np.cos(f + q)
        k = 1 / (1 - 0.25 * z)
        m = 0.93 + 0.07 * np.sin(2 * q + 1.7 * i)
        reach = max(reach, np.hypot(m * k * R * uu, m * k * R * yv).max())
    return reach


def painted_globe_reach(arr):
    """Outermost reach of the globe painted in the Density window, in the
    same measure: the last ring of the sphere's shape (1.2 times wider than
    high, on the scene's centre) whose fine detail stands out of the glass
    by 30 % of the strongest ring's."""
    x, y, w, h = L.SCENE_RECTS[4]
    cx, cy, sh = L.fx(x + w / 2), L.fy(y + h / 2), h * float(L.SY)
    x0, x1 = int(L.fx(x)) + 8, int(L.fx(x + w)) - 8
    y0, y1 = int(L.fy(250)), int(L.fy(y + h)) - 8
    red = arr[y0:y1, x0:x1, 0].astype(np.float32) / 255
    detail = np.abs(red - box_blur(red, 2))
    yy, xx = np.mgrid[y0:y1, x0:x1] + 0.5
    rho = np.hypot((xx - cx) / 1.2, yy - cy) / sh
    bins = np.arange(0.0, 0.48, 0.01)
    prof = np.array([detail[(rho >= b) & (rho < b + 0.01)].mean() for b in bins])
    level = prof.min() + 0.3 * (prof.max() - prof.min())
    return bins[np.nonzero(prof > level)[0][-1]] + 0.005


def globe_checks(rep, arr):
    painted = painted_globe_reach(arr)
    lo, hi = dot_sphere_reach(0.8), dot_sphere_reach(0.3)
    rep.check("  density globe", lo <= painted <= hi,
              "painted globe reaches %.3f of the scene height; the dots reach %.3f at amount 0.8, "
              "%.3f at 0.3" % (painted, lo, hi))


def column_checks(rep, arr):
    Y = luminance(arr.astype(np.float32) / 255)
    figs = np.array([column_crispness(Y, s) for s in range(5)])
    pin_contrast, pin_step, edge, screw = figs.min(axis=0)
    rep.check("  column crispness", pin_contrast >= 0.45 and pin_step >= 0.9 and
              edge >= 0.82 and screw >= 0.8,
              "worst column: pinstripe contrast %.2f, %.0f%% of it in one pixel; banding edge "
              "step %.2f of its contrast; screw contrast %.2f" % (
                  pin_contrast, 100 * pin_step, edge, screw))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--res", default=os.path.normpath(os.path.join(HERE, "..", "..", "resources")))
    args = ap.parse_args()
    rep = Report()
    res = args.res
    arr = check_png(rep, res, "PellamorenBackdrop.png", (2172, 724), "RGB")
    if arr is not None:
        backdrop_checks(rep, arr)
        title_band_checks(rep, arr)
        column_checks(rep, arr)
        globe_checks(rep, arr)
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
