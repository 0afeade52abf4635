"""The five section columns of the backdrop: burgundy lacquer plates with
a title band closed by a gold pinstripe, a glass scene window holding the
scene's faint backdrop detail, a brass dial well, a value slot and two
screws.

A single-section edition copies one column and shows it up to 1.6 times
enlarged, so the plate fills exactly the pixels it copies and its edges,
pinstripe, window rim and screws sit on whole pixels with one-pixel
antialiasing: they stay crisp when the editor scales them up.

The title band runs from the plate's top banding down to the pinstripe.
The editor draws the full face's titles with their capitals at canvas
y 208.4 to 227.3 at every window size, and the band is centred on them.
The single faces draw their titles about ten units lower; their capitals
end above the pinstripe. The scene rectangles start at canvas y 233 (246
for Tape), a little above the glass: what the scenes draw there is faint
(the outskirts of the sun's halo at high amounts, the odd dot halo)."""

import numpy as np

import hardware as hw
import layout as L
import palette as P
from raster import (F, blur, circle, cov, fbm, grain, grid, mix, paint, rrect,
                    shade, shift, smoothstep, streaks, stroke_mask)

fx, fy, frect = L.fx, L.fy, L.frect

# Canvas y of the pinstripe's top edge: the title band's bottom.
BAND_BOTTOM = 238.7
PINSTRIPE_ROWS = 2          # gold rows, then a dark row, then the glass
BANDING = 2                 # pixels of brass round the plate
PLATE_RADIUS = 16           # canvas units: about the single faces' clip of the column (0.04 W)
WINDOW_BOTTOM = [403, 411, 400, 397, 398]   # canvas: the scene rectangles' bottoms
GLOBE_RADIUS = 0.35         # of the Density scene's height: its dots' reach at amount 0.55
SCREW_RADIUS = 6.0          # canvas units
SCREW_INSET = 17            # canvas units from the plate's side and bottom edges
MARGIN = 24                 # pixels round a plate for its cast shadow


def u(v):
    """Canvas length -> pixels (the two scales differ by 0.05 %)."""
    return float(v) * float(L.SX)


def plate_rect(s):
    """Pixel bounds (x, y, w, h) of column s's plate: exactly the backdrop
    pixels a single-section edition copies."""
    return L.column_crop(s)


def pinstripe_row():
    return int(round(fy(BAND_BOTTOM)))


def band_rows(s):
    """First and one-past-last pixel row of the title band."""
    return plate_rect(s)[1] + BANDING, pinstripe_row()


def window_rect(s):
    """Pixel bounds of column s's glass: from just under the pinstripe to
    the bottom of the scene, a pixel of lacquer inside the side banding."""
    x, _, w, _ = plate_rect(s)
    top = pinstripe_row() + PINSTRIPE_ROWS + 1
    bottom = int(round(fy(WINDOW_BOTTOM[s])))
    return x + BANDING + 1, top, w - 2 * (BANDING + 1), bottom - top


def scene_frame(s):
    """Centre and size of section s's scene rectangle, in pixels."""
    x, y, w, h = frect(L.SCENE_RECTS[s])
    return x + w / 2, y + h / 2, w, h


class Area:
    """A window of the backdrop around one plate, with the global pixel
    centres of its pixels."""

    def __init__(self, img, s):
        x, y, w, h = plate_rect(s)
        self.img, self.ox, self.oy = hw.window(img, x - MARGIN, y - MARGIN,
                                               x + w + MARGIN, y + h + MARGIN)
        self.shape = self.img.shape
        self.h, self.w = self.shape[:2]
        self.xx, self.yy = grid(self.h, self.w, self.ox, self.oy)

    def rrect(self, x, y, w, h, r):
        return rrect(self.shape, x, y, w, h, r, self.ox, self.oy)

    def circle(self, cx, cy, r):
        return circle(self.shape, cx, cy, r, self.ox, self.oy)

    def rows(self, y0, y1, x0, x1):
        """Mask of whole pixel rows y0..y1-1 between columns x0..x1-1."""
        m = np.zeros(self.shape[:2], F)
        m[y0 - self.oy:y1 - self.oy, x0 - self.ox:x1 - self.ox] = 1
        return m


def crisp_edges(img, mask, light, dark):
    """Lights the mask's outermost pixels on its upper-left edges and
    darkens those on its lower-right edges."""
    shade(img, np.clip(mask - shift(mask, 1, 1), 0, 1) * light)
    shade(img, -np.clip(mask - shift(mask, -1, -1), 0, 1) * dark)


# ------------------------------------------------------------------ plate

def draw(img, s, rng):
    a = Area(img, s)
    x, y, w, h = plate_rect(s)
    rad = u(PLATE_RADIUS)
    plate = a.rrect(x, y, w, h, rad)
    hw.cast_shadow(a.img, plate, 3, 5, 5.0, 0.42)
    # lacquer: deep burgundy, lighter towards the top, with depth mottling
    vy = np.clip((a.yy - y) / h, 0, 1)
    col = mix(P.LACQUER_HI, P.LACQUER_DEEP, (vy ** 0.8)[..., None])
    col = mix(col, P.LACQUER, 0.35)
    mott = fbm(a.h, a.w, 90, rng, 3) * 0.06
    brush = streaks(a.h, a.w, 70, rng, 0.012)
    col = col * (1 + mott + brush)[..., None]
    paint(a.img, np.clip(col, 0, 1), plate)
    # gloss: a soft highlight across the title band
    gl = np.exp(-((a.yy - (y + h * 0.08)) / (h * 0.22)) ** 2) * plate
    shade(a.img, (gl * 0.06).astype(F))
    # brass banding, with a crisp lit and shaded outer pixel and a dark
    # seam where it meets the lacquer
    inner = a.rrect(x + BANDING, y + BANDING, w - 2 * BANDING, h - 2 * BANDING, rad - BANDING)
    band = np.clip(plate - inner, 0, 1)
    t = np.clip((a.xx - x) / w * 0.4 + (a.yy - y) / h * 0.6, 0, 1)[..., None]
    paint(a.img, mix(P.BRASS_LIGHT, P.BRASS_DARK, t), band)
    crisp_edges(a.img, plate, 0.45, 0.45)
    seam = np.clip(inner - a.rrect(x + BANDING + 1, y + BANDING + 1, w - 2 * BANDING - 2,
                                   h - 2 * BANDING - 2, rad - BANDING - 1), 0, 1)
    paint(a.img, P.LACQUER_DEEP * 0.5, seam, 0.8)
    pinstripe(a, s)
    scene_window(a, s, rng)
    dial_well(a, s, rng)
    value_slot(a, s)
    for sx in (x + u(SCREW_INSET), x + w - u(SCREW_INSET)):
        hw.panel_screw(a.img, a.ox, a.oy, np.floor(sx) + 0.5, np.floor(y + h - u(SCREW_INSET)) + 0.5,
                       u(SCREW_RADIUS), rng.uniform(0, np.pi))


def pinstripe(a, s):
    """Two gold rows across the plate between the side banding, lit on
    top, and a dark row under them against the glass."""
    x, _, w, _ = plate_rect(s)
    p = pinstripe_row()
    x0, x1 = x + BANDING, x + w - BANDING
    paint(a.img, np.clip(P.GOLD_FOIL * 1.1, 0, 1), a.rows(p, p + 1, x0, x1))
    paint(a.img, mix(P.GOLD_FOIL, P.BRASS_DARK, 0.4), a.rows(p + 1, p + 2, x0, x1))
    paint(a.img, P.SHADOW, a.rows(p + 2, p + 3, x0, x1), 0.85)


# ------------------------------------------------------------------ window

def scene_window(a, s, rng):
    x, y, w, h = window_rect(s)
    win = a.rrect(x, y, w, h, 3.0)
    cx, cy, sw, sh = scene_frame(s)
    # dark glass, faintly warm, lighter toward the scene's centre
    rr = np.hypot((a.xx - cx) / (w * 0.6), (a.yy - cy) / (sh * 0.6))
    col = mix(np.array([0.105, 0.068, 0.052], F), P.GLASS_EDGE,
              np.clip(rr, 0, 1)[..., None] ** 1.5)
    col = col * (1 + grain(a.h, a.w, rng, 0.02))[..., None]
    paint(a.img, np.clip(col, 0, 1), win)
    detail = [body_detail, tape_detail, sheen_detail, attack_detail, density_detail][s]
    detail(a, win, s, rng)
    hw.recess(a.img, win, depth=6.0, strength=0.75, rim_light=0.35)
    # a faint glass reflection along the upper edge
    refl = np.exp(-((a.yy - y - 3) / 3.5) ** 2) * win
    shade(a.img, (refl * 0.05).astype(F))
    rim = np.clip(win - a.rrect(x + 1, y + 1, w - 2, h - 2, 2.0), 0, 1)
    paint(a.img, P.GLASS_EDGE, rim, 0.95)
    # the lacquer's lit lip under the glass
    shade(a.img, a.rows(y + h, y + h + 1, x + 2, x + w - 2) * 0.3)


def body_detail(a, win, s, rng):
    cx, cy, sw, sh = scene_frame(s)
    cy = cy - sh / 2 + sh * 0.54
    d = np.hypot((a.xx - cx) / (sw * 0.5), (a.yy - cy) / (sh * 0.5))
    warm = np.exp(-d * d * 2.2) * 0.10
    paint(a.img, P.EMBER * 0.55, (warm * win).astype(F))
    # a faint hearth grate of concentric arcs
    ringsm = (0.5 + 0.5 * np.cos(d * 2 * np.pi * 4.0)) ** 6 * \
        smoothstep(0.25, 0.45, d) * (1 - smoothstep(0.85, 1.0, d))
    paint(a.img, P.AMBER, (blur(ringsm, 0.6) * 0.05 * win).astype(F))


def tape_detail(a, win, s, rng):
    """A faint tape path from the reels round two guides to the head."""
    lamps = [frect(l) for l in L.TAPE_LAMPS]
    reels = [frect(rr_) for rr_ in L.REELS]
    ca = [(rx + rw / 2, ry + rh / 2, rw / 2) for rx, ry, rw, rh in reels]
    head_x, head_y = fx(745), fy(398)
    g1 = (lamps[0][0] + lamps[0][2] / 2 + u(26), fy(397))
    g2 = (lamps[1][0] + lamps[1][2] / 2 - u(26), fy(397))
    pts = [(ca[0][0] - ca[0][2] * 0.15, ca[0][1] + ca[0][2] * 0.99),
           g1, (head_x - u(20), head_y), (head_x + u(20), head_y), g2,
           (ca[1][0] + ca[1][2] * 0.15, ca[1][1] + ca[1][2] * 0.99)]
    tape = stroke_mask(a.shape, [(px - a.ox, py - a.oy) for px, py in pts], 1.6)
    paint(a.img, np.array([0.36, 0.22, 0.13], F), tape * win, 0.7)
    for gx, gy in (g1, g2):
        post = a.circle(gx, gy + 4, u(4.5))
        paint(a.img, P.BRASS * 0.7, post * win, 0.8)
        shade(a.img, a.circle(gx - 1, gy + 3, u(2.0)) * 0.3)
    head = a.rrect(head_x - u(16), head_y + 1.5, u(32), u(9), 2.0)
    paint(a.img, np.array([0.22, 0.16, 0.12], F), head * win, 0.95)
    shade(a.img, a.rrect(head_x - u(15), head_y + 1.8, u(30), 1.2, 0.6) * 0.35)
    # lamp bezels (the editor lights the lamps inside them)
    for lx, ly, lw, lh in lamps:
        hw.brass_ring(a.img, lx + lw / 2 - a.ox, ly + lh / 2 - a.oy, lw * 0.33, lw * 0.43, rng,
                      tone=P.BRASS * 0.85)


def sheen_detail(a, win, s, rng):
    x, y, w, h = window_rect(s)
    # dusk: a warm band low in the window and a few pale stars above
    vy = np.clip((a.yy - y) / h, 0, 1)
    dusk = smoothstep(0.55, 1.0, vy) * 0.10
    paint(a.img, np.array([0.55, 0.25, 0.12], F), (dusk * win).astype(F))
    n = 38
    sx = rng.uniform(x + 6, x + w - 6, n)
    sy = rng.uniform(y + 8, y + h * 0.8, n)
    br = rng.uniform(0.08, 0.35, n)
    for px, py, c in zip(sx, sy, br):
        paint(a.img, P.CREAM, a.circle(px, py, 0.7 + c) * win, c)


def attack_detail(a, win, s, rng):
    """Oscilloscope graticule: 10 x 8 divisions centred on the trace's
    middle line, centre axes ticked."""
    x, _, w, _ = window_rect(s)
    _, cy, _, sh = scene_frame(s)
    gx0, gx1 = x + u(9), x + w - u(9)
    half = sh / 2 - u(11)
    gy0, gy1 = cy - half, cy + half
    m = np.zeros(a.shape[:2], F)
    for i in range(11):
        X = gx0 + (gx1 - gx0) * i / 10
        m = np.maximum(m, a.rrect(X - 0.45, gy0, 0.9, gy1 - gy0, 0.3))
    for j in range(9):
        Y = gy0 + (gy1 - gy0) * j / 8
        m = np.maximum(m, a.rrect(gx0, Y - 0.45, gx1 - gx0, 0.9, 0.3))
    ticks = np.zeros(a.shape[:2], F)
    ym = (gy0 + gy1) / 2
    xm = (gx0 + gx1) / 2
    for k in range(51):
        X = gx0 + (gx1 - gx0) * k / 50
        ticks = np.maximum(ticks, a.rrect(X - 0.4, ym - 2.5, 0.8, 5, 0.3))
    for k in range(41):
        Y = gy0 + (gy1 - gy0) * k / 40
        ticks = np.maximum(ticks, a.rrect(xm - 2.5, Y - 0.4, 5, 0.8, 0.3))
    paint(a.img, P.AMBER, np.maximum(m, ticks) * win, 0.16)
    paint(a.img, P.AMBER, blur(np.maximum(m, ticks), 2.0) * win, 0.06)


def density_detail(a, win, s, rng):
    """A faint glass globe on the scene's centre, as large as the editor's
    sphere of dots at usual amounts so that the two read as one: a soft
    body lit from the upper left, a faint limb, latitude rings and two
    meridians."""
    cx, cy, _, sh = scene_frame(s)
    R = GLOBE_RADIUS * sh
    xx, yy = a.xx, a.yy
    d = np.hypot((xx - cx) / 1.2, yy - cy)
    inside = cov(d - R)
    lit = np.clip(1 - np.hypot((xx - cx + 0.35 * 1.2 * R) / (1.2 * R), (yy - cy + 0.4 * R) / R), 0, 1)
    paint(a.img, P.AMBER, (inside * (0.025 + 0.05 * lit ** 2) * win).astype(F))
    m = np.clip(1 - np.abs(d - R) / 0.8, 0, 1) * 0.7
    for lat in (-0.6, -0.3, 0.0, 0.3, 0.6):
        ry = R * np.sqrt(1 - lat * lat)
        e = np.hypot((xx - cx) / (1.2 * ry), (yy - (cy + R * lat)) / (0.16 * ry))
        m = np.maximum(m, np.clip(1 - np.abs(e - 1) * ry * 0.16 / 0.7, 0, 1) * (d < R))
    for k in (0.35, 0.75):
        e = np.hypot((xx - cx) / (1.2 * R * k), (yy - cy) / R)
        m = np.maximum(m, np.clip(1 - np.abs(e - 1) * R * k * 1.2 / 0.7, 0, 1))
    paint(a.img, P.AMBER, m * win, 0.085)


# ------------------------------------------------------------------ dial and value

def dial_well(a, s, rng):
    kx, ky, kw, kh = L.KNOB_RECTS[s + 2]
    cx, cy, r = fx(kx + kw / 2), fy(ky + kh / 2), u(kw / 2)
    well = cov(np.hypot(a.xx - cx, a.yy - cy) - r * 1.09)
    paint(a.img, P.LACQUER_DEEP * 0.5, well, 0.9)
    hw.recess(a.img, well, depth=r * 0.12, strength=0.5)
    hw.brass_ring(a.img, cx - a.ox, cy - a.oy, r * 1.09, r * 1.21, rng)
    for ang, rad in ((1.2 * np.pi, 1.6), (2.8 * np.pi, 2.4)):
        px = cx + r * 1.36 * np.sin(ang)
        py = cy - r * 1.36 * np.cos(ang)
        paint(a.img, P.CREAM, a.circle(px, py, u(rad)), 0.85)


def value_slot(a, s):
    """A recessed slot under the dial for its value, on whole pixels."""
    cx = fx(L.DIAL_CENTRE_X[s])
    x0, x1 = int(round(cx - u(50))), int(round(cx + u(50)))
    y0, y1 = int(round(fy(523))), int(round(fy(552)))
    slot = a.rrect(x0, y0, x1 - x0, y1 - y0, u(6))
    paint(a.img, P.LACQUER_DEEP * 0.55, slot, 0.85)
    hw.recess(a.img, slot, depth=3.5, strength=0.55, rim_light=0.3)
    # a crisp dark rim, lit along its lower edge
    rim = np.clip(slot - a.rrect(x0 + 1, y0 + 1, x1 - x0 - 2, y1 - y0 - 2, u(6) - 1), 0, 1)
    paint(a.img, P.SHADOW, rim, 0.6)
    shade(a.img, np.clip(shift(slot, 0, 1) - slot, 0, 1) * 0.3)
