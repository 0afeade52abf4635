"""PellamorenBackdrop.png: the full-edition face, 2172 x 724, opaque.

A cream-enamelled rack front: a velvet card tray with the level dials on
the left, five burgundy lacquer section plates with glass scene windows
and brass dial rings, a brushed-brass limiter plate on the right, and a
printed header and footer. Lettering that the editor erases and paints
itself is drawn last, strictly inside its boxes, over paint that is
smooth across each box."""

import numpy as np

import columns
import hardware as hw
import layout as L
import palette as P
from glyph import orvanta_mask
from lettering import text_at, ink_bounds
from raster import (F, blur, circle, cov, fbm, grain, grid, mix, noise, paint,
                    rrect, sdf_rrect, shade, shift, smoothstep, streaks, Path)

SEED = 0x5EB0
W, H = L.SHEET_W, L.SHEET_H
fx, fy, frect = L.fx, L.fy, L.frect


def u(v):
    """Canvas length -> pixels (the two scales differ by 0.05 %)."""
    return float(v) * float(L.SX)


# ------------------------------------------------------------------ enamel

def enamel(rng):
    xx, yy = grid(H, W)
    t = np.clip(0.55 * xx / W + 0.45 * yy / H, 0, 1)[..., None]
    base = mix(P.ENAMEL_LIGHT, P.ENAMEL_DARK, t * 0.75)
    mott = fbm(H, W, 220, rng, 4) * 0.028
    peel = blur(grain(H, W, rng, 1.0), 1.2) * 0.012
    fine = grain(H, W, rng, 0.006)
    img = np.ones((H, W, 4), F)
    img[..., :3] = base * (1 + mott + peel + fine)[..., None]
    # a soft sheen falling from the upper left
    sheen = np.exp(-(((xx - 300) / 1400.0) ** 2 + ((yy + 150) / 700.0) ** 2))
    shade(img, (sheen * 0.12).astype(F))
    vign = smoothstep(0.0, 1.0, np.hypot((xx - W / 2) / (W * 0.62),
                                         (yy - H / 2) / (H * 0.78)))
    shade(img, -(vign * 0.12).astype(F))
    return img


def grime(img, rng):
    """Years of handling: a faint darkening that gathers towards the
    edges and corners of the face, broken up by noise."""
    xx, yy = grid(H, W)
    ex = np.minimum(xx, W - xx) / 90.0
    ey = np.minimum(yy, H - yy) / 60.0
    edge = np.exp(-np.minimum(ex, ey))
    n = np.clip(fbm(H, W, 60, rng, 3) + 0.3, 0, 1)
    shade(img, -(edge * n * 0.10).astype(F))


def faceplate_edges(img):
    m = rrect(img.shape, 2, 2, W - 4, H - 4, 10)
    hw.raised(img, m, depth=3.0, light=0.5, dark=0.6)
    edge = 1 - rrect(img.shape, 0.5, 0.5, W - 1, H - 1, 10)
    paint(img, P.SHADOW, edge, 1.0)


def coachline(img):
    """Painted burgundy coachline framing the face, brass hairline inside."""
    shape = img.shape
    o = rrect(shape, fx(76), fy(16), u(1896), fy(651) - fy(16), 16)
    i = rrect(shape, fx(76) + 2.4, fy(16) + 2.4, u(1896) - 4.8,
              fy(651) - fy(16) - 4.8, 13.6)
    paint(img, P.BURGUNDY, o - i, 0.85)
    o2 = rrect(shape, fx(76) + 6, fy(16) + 6, u(1896) - 12,
               fy(651) - fy(16) - 12, 10)
    i2 = rrect(shape, fx(76) + 7.1, fy(16) + 7.1, u(1896) - 14.2,
               fy(651) - fy(16) - 14.2, 8.9)
    paint(img, P.BRASS_DARK, o2 - i2, 0.55)


def rack_holes(img, rng):
    for cx in (fx(34), fx(2014)):
        for cy in (fy(44), fy(639)):
            xx, yy = grid(H, W)
            slot = cov(sdf_rrect(xx, yy, cx - u(17), cy - u(8), u(34), u(16),
                                 u(8)))
            paint(img, P.GLASS_EDGE, slot, 0.92)
            hw.recess(img, slot, depth=4, strength=0.6, rim_light=0.5)
            hw.screw(img, cx + u(3) * rng.uniform(-1, 1), cy, u(9.5),
                     rng.uniform(0, np.pi), rng, metal=P.BRASS * 0.92)


# ------------------------------------------------------------------ header

def header(img, rng):
    shape = img.shape
    cx = fx(1000)
    # maker line
    m = text_at(shape, "SENVO  KALUSTRA", "deco", u(62), cx, fy(78),
                tracking=0.16)
    hw.emboss(img, m, P.BURGUNDY, light=0.35, dark=0.28)
    # subtitle with rules and lozenges
    sub = text_at(shape, "CORLA  MASTER", "deco-book", u(19), cx, fy(132),
                  tracking=0.55)
    hw.printed(img, sub, P.BURGUNDY * 0.9 + P.BRASS_DARK * 0.1, 0.9, rng)
    x0, y0, x1, y1 = ink_bounds(sub)
    for side in (-1, 1):
        a = cx + side * ((x1 - x0) / 2 + u(26))
        b = cx + side * u(520)
        lo, hi = min(a, b), max(a, b)
        for dy, wgt in ((-2.6, 1.2), (2.6, 1.2)):
            yy0 = fy(132) + dy
            line = rrect(shape, lo, yy0 - wgt / 2, hi - lo, wgt, wgt / 2)
            hw.printed(img, line, P.BRASS_DARK, 0.8)
        # lozenges at the outer ends and next to the words
        for px_, sz in ((b, u(7)), (a - side * u(10), u(4.5))):
            p = Path().move(px_ - sz, fy(132)).line(px_, fy(132) - sz) \
                .line(px_ + sz, fy(132)).line(px_, fy(132) + sz).close()
            hw.printed(img, p.mask(shape), P.BURGUNDY, 0.9)
    # thin burgundy rule under the title spanning the sections
    rule = rrect(shape, fx(365), fy(166), u(1270), 1.6, 0.8)
    hw.printed(img, rule, P.BURGUNDY, 0.55)
    rule = rrect(shape, fx(365), fy(170), u(1270), 0.9, 0.45)
    hw.printed(img, rule, P.BRASS_DARK, 0.5)


def medallion(img, rng, ccx, ccy, r, kind):
    shape = img.shape
    cx, cy = fx(ccx), fy(ccy)
    R = u(r)
    hw.brass_ring(img, cx, cy, R * 0.80, R, rng)
    xx, yy = grid(H, W)
    disc = cov(np.hypot(xx - cx, yy - cy) - R * 0.80)
    d = np.hypot(xx - cx, yy - cy) / (R * 0.8)
    col = mix(P.LACQUER_HI, P.LACQUER_DEEP,
              np.clip(0.35 + 0.5 * (xx - cx + yy - cy) / (2 * R), 0, 1)[..., None])
    paint(img, col, disc)
    hw.recess(img, disc, depth=R * 0.12, strength=0.5, rim_light=0.2)
    if kind == "orvanta":
        gh = R * 0.95
        g = orvanta_mask(shape, cx - 0.46 * gh, cy - gh / 2, gh)
        hw.emboss(img, g, P.GOLD_FOIL, light=0.5, dark=0.6)
    else:
        # sunburst of fine engraved rays around a brass boss
        ang = np.arctan2(yy - cy, xx - cx)
        rays = (np.cos(ang * 24) > 0.55).astype(F)
        rays = blur(rays, 0.6) * smoothstep(0.30, 0.38, d) * (1 - smoothstep(0.86, 0.93, d))
        hw.printed(img, rays * disc, P.GOLD_FOIL, 0.55)
        hw.brass_ring(img, cx, cy, 0.0001, R * 0.28, rng, shadow=True)


# ------------------------------------------------------------------ card tray

def card_tray(img, rng):
    shape = img.shape
    x, y, w, h = frect((109, 157, 197, 228))
    rim = rrect(shape, x - u(6), y - u(6), w + u(12), h + u(12), u(14))
    hw.cast_shadow(img, rim, 3, 4, 4.0, 0.35)
    xx, yy = grid(H, W)
    # brass rim with a turned sheen
    t = np.clip((xx - x + yy - y) / (w + h), 0, 1)[..., None]
    rimcol = mix(P.BRASS_LIGHT, P.BRASS_DARK, t)
    paint(img, rimcol, rim)
    hw.raised(img, rim, depth=2.0, light=0.45, dark=0.5)
    # the velvet bed: vertical nap, a soft pool of light at the top
    bed = rrect(shape, x, y, w, h, u(9))
    vy = np.clip((yy - y) / h, 0, 1)[..., None]
    col = mix(P.VELVET * 1.12, P.VELVET_DEEP * 1.05, vy ** 1.2)
    nap = blur(grain(H, W, rng, 1.0), 0.7, 2.5) * 0.05 + \
        noise(H, W, 40, rng) * 0.025
    col = col * (1 + nap[..., None])
    paint(img, np.clip(col, 0, 1), bed)
    hw.recess(img, bed, depth=u(7), strength=0.65, rim_light=0.18)


def card_lettering(img, rng):
    """Gold-foil stamp inside box 6 (the editor erases it and lays its
    card there)."""
    shape = img.shape
    cx, cy = fx(132 + 77), fy(185 + 93)
    gh = u(58)
    g = orvanta_mask(shape, cx - 0.46 * gh, cy - u(52), gh)
    hw.emboss(img, g, P.GOLD_FOIL, 0.85, light=0.45, dark=0.5)
    t = text_at(shape, "ORVANTA", "deco", u(17), cx, cy + u(28),
                tracking=0.32)
    hw.emboss(img, t, P.GOLD_FOIL, 0.85, light=0.4, dark=0.5)
    t2 = text_at(shape, "PLAYING CARDS", "label", u(10), cx, cy + u(50),
                 tracking=0.35)
    hw.emboss(img, t2, P.GOLD_FOIL, 0.7, light=0.3, dark=0.4)
    # a fine foil frame
    fr = rrect(shape, fx(150), fy(203), u(118), u(150), u(8)) - \
        rrect(shape, fx(150) + 1.3, fy(203) + 1.3, u(118) - 2.6,
              u(150) - 2.6, u(8) - 1.3)
    hw.emboss(img, np.clip(fr, 0, 1), P.GOLD_FOIL, 0.6, light=0.3, dark=0.35)


# ------------------------------------------------------------------ level

def level_controls(img, rng):
    shape = img.shape
    for d, label in ((0, "INPUT"), (1, "OUTPUT")):
        kx, ky, kw, kh = L.KNOB_RECTS[d]
        cx, cy, r = fx(kx + kw / 2), fy(ky + kh / 2), u(kw / 2)
        xx, yy = grid(H, W)
        well = cov(np.hypot(xx - cx, yy - cy) - r * 1.10)
        paint(img, P.SHADOW, well, 0.5)
        hw.recess(img, well, depth=r * 0.15, strength=0.4)
        hw.brass_ring(img, cx, cy, r * 1.10, r * 1.27, rng)
        t = text_at(shape, label, "label", u(13), cx, fy(569), tracking=0.22)
        hw.engrave(img, t, P.INK)
        # travel end marks
        for ang, rad in ((1.2 * np.pi, 1.5), (2.8 * np.pi, 2.2)):
            px_ = cx + r * 1.42 * np.sin(ang)
            py_ = cy - r * 1.42 * np.cos(ang)
            hw.printed(img, circle(shape, px_, py_, u(rad)), P.INK, 0.85)
    # clip lamp bezel
    lx, ly, lw, lh = frect(L.CLIP_LED)
    cx, cy = lx + lw / 2, ly + lh / 2
    xx, yy = grid(H, W)
    sock = cov(np.hypot(xx - cx, yy - cy) - u(13.5))
    paint(img, P.GLASS_EDGE, sock, 0.95)
    hw.brass_ring(img, cx, cy, u(13.5), u(18.5), rng)
    t = text_at(shape, "CLIP", "label", u(11), cx, fy(592), tracking=0.3)
    hw.engrave(img, t, P.INK)
    # heading between the tray and the dials
    t = text_at(shape, "LEVEL", "label", u(12), fx(206), fy(420), tracking=0.6)
    hw.engrave(img, t, P.INK)
    x0, y0, x1, y1 = ink_bounds(t)
    for a, b in ((fx(112), x0 - u(12)), (x1 + u(12), fx(300))):
        hw.printed(img, rrect(shape, a, fy(420) - 0.6, b - a, 1.2, 0.6),
                   P.INK, 0.6)


# ------------------------------------------------------------------ columns

# The columns draw from generators of their own (columns.py). The face's
# generator fed them when the face was first drawn and still steps over the
# raw draws they took then, so the limiter plate and the footer painted
# after them keep their grain.
OLD_COLUMN_DRAWS = 16260203


# ------------------------------------------------------------------ limiter

def limiter(img, rng):
    shape = img.shape
    x, y, w, h = frect(L.LIMITER_PANEL)
    rad = 0.059 * w
    plate = rrect(shape, x, y, w, h, rad)
    hw.cast_shadow(img, plate, 3, 5, 5.0, 0.42)
    xx, yy = grid(H, W)
    t = np.clip(0.3 * (xx - x) / w + 0.7 * (yy - y) / h, 0, 1)[..., None]
    col = mix(P.BRASS_LIGHT * 0.97, P.BRASS * 0.9, t)
    brush = streaks(H, W, 120, rng, 0.022) + fbm(H, W, 120, rng, 2) * 0.015
    col = col * (1 + brush)[..., None]
    paint(img, np.clip(col, 0, 1), plate)
    # thin edge bevel (kept within two pixels of the edge)
    edge = plate - rrect(shape, x + 1.2, y + 1.2, w - 2.4, h - 2.4, rad - 1.2)
    paint(img, P.BRASS_DARK, np.clip(edge, 0, 1), 0.8)
    inner = rrect(shape, x + 1.2, y + 1.2, w - 2.4, h - 2.4, rad - 1.2)
    lip = np.clip(inner - shift(inner, 1, 1), 0, 1)
    shade(img, lip * 0.5)
    # heading
    t1 = text_at(shape, "BRENNVARK", "deco", u(17), fx(1776), fy(216),
                 tracking=0.3)
    hw.engrave(img, t1, P.INK)
    t2 = text_at(shape, "PEAK  LIMITER", "label", u(9.5), fx(1776), fy(235),
                 tracking=0.55)
    hw.engrave(img, t2, P.INK * 1.2, light=0.25)
    # switch well
    sx_, sy_, sw, sh = frect(L.LIMITER_SWITCH)
    well = rrect(shape, sx_ - 3.5, sy_ - 3.5, sw + 7, sh + 7, 8)
    paint(img, P.BRASS_SHADOW, well, 0.85)
    hw.recess(img, well, depth=3, strength=0.6, rim_light=0.45)
    # fader slots
    for fr in (L.THRESHOLD_FADER, L.RELEASE_FADER):
        fxx, fyy, fw, fh = frect(fr)
        tx = fxx + 0.46 * fw
        slot = rrect(shape, tx - u(13), fy(296), u(26), fy(506) - fy(296), u(7))
        paint(img, P.BRASS_SHADOW * 0.8, slot, 0.92)
        hw.recess(img, slot, depth=4, strength=0.6, rim_light=0.5)
        inner_slot = rrect(shape, tx - u(2), fy(303), u(4), fy(499) - fy(303), u(2))
        paint(img, P.GLASS_EDGE, inner_slot, 0.8)
        # engraved scale marks to the left of the slot
        for k in range(11):
            yk = fy(305) + (fy(497) - fy(305)) * k / 10
            ln = u(9) if k % 5 == 0 else u(5)
            mark = rrect(shape, tx - u(17) - ln, yk - 0.6, ln, 1.2, 0.5)
            hw.engrave(img, mark, P.INK, light=0.25, dark=0.3)
    # meter bezel
    mx, my, mw, mh = frect(L.METER)
    bez = rrect(shape, mx - u(5), my - u(5), mw + u(10), mh + u(10), u(10))
    hole = rrect(shape, mx, my, mw, mh, 7.5)
    hw.cast_shadow(img, bez, 2, 3, 2.5, 0.35)
    tt = np.clip((xx - mx) / mw * 0.3 + (yy - my) / mh * 0.7, 0, 1)[..., None]
    paint(img, mix(P.BRASS_LIGHT, P.BRASS_DARK, tt), bez)
    hw.raised(img, bez, depth=2.0, light=0.5, dark=0.5)
    paint(img, np.array([0.22, 0.145, 0.098], F), hole)
    hw.recess(img, hole, depth=4, strength=0.6, rim_light=0.3)
    t3 = text_at(shape, "GAIN RED.", "label", u(9), mx + mw / 2, fy(548),
                 tracking=0.25)
    hw.engrave(img, t3, P.INK, light=0.25)
    for sx_ in (fx(1676), fx(1876)):
        hw.screw(img, sx_, fy(546), u(5.2), rng.uniform(0, np.pi), rng)


# ------------------------------------------------------------------ footer

def footer(img, rng):
    shape = img.shape
    # ventilation louvres under the sections: long pressed slots, each
    # with a shadowed upper wall and a lit lower lip
    for k in range(8):
        lx = fx(382 + k * 128)
        ly = fy(596)
        slot = rrect(shape, lx, ly, u(110), u(12), u(6))
        xx, yy = grid(H, W)
        v = np.clip((yy - ly) / u(12), 0, 1)[..., None]
        inside = mix(np.array([0.10, 0.065, 0.045], F), np.array([0.36, 0.27, 0.19], F), v ** 1.5)
        paint(img, inside, slot, 0.95)
        hw.recess(img, slot, depth=2.5, strength=0.5, rim_light=0.6)
    # badge seat: a plain, slightly polished spot
    bx, by, bw, bh = frect(L.BADGE)
    xx, yy = grid(H, W)
    seat = rrect(shape, bx - 4, by - 4, bw + 8, bh + 8, bh * 0.5 + 4)
    shade(img, (blur(seat, 3.0) * 0.06).astype(F))
    # serial plate under the limiter
    px_, py_, pw, ph = frect((1690, 574, 246, 42))
    plate = rrect(shape, px_, py_, pw, ph, 5)
    hw.cast_shadow(img, plate, 2, 3, 2.0, 0.35)
    tt = np.clip((yy - py_) / ph, 0, 1)[..., None]
    paint(img, mix(P.BRASS_LIGHT, P.BRASS * 0.85, tt), plate)
    hw.raised(img, plate, depth=1.5, light=0.5, dark=0.5)
    t = text_at(shape, "SENVO AUDIO WORKS", "label", u(11), px_ + pw / 2,
                py_ + ph * 0.34, tracking=0.35)
    hw.engrave(img, t, P.INK)
    t = text_at(shape, "MODEL  CM-5   \u00b7   SERIAL  N\u00ba 0427", "label", u(8.5),
                px_ + pw / 2, py_ + ph * 0.70, tracking=0.18)
    hw.engrave(img, t, P.INK, light=0.2)
    for sx_ in (px_ + u(9), px_ + pw - u(9)):
        hw.screw(img, sx_, py_ + ph / 2, u(4), rng.uniform(0, np.pi), rng)


# ------------------------------------------------------------------ lettering

def baked_lettering(img, rng):
    """Titles in boxes 0..5 and the card stamp in box 6."""
    shape = img.shape
    for s, name in enumerate(L.SECTIONS):
        bx, by, bw, bh = L.ERASE_BOXES[s]
        m = text_at(shape, name, "deco", u(23), fx(bx + bw / 2), fy(by + bh / 2),
                    tracking=0.2)
        hw.emboss(img, m, P.CREAM * 0.98, light=0.3, dark=0.7)
    bx, by, bw, bh = L.ERASE_BOXES[5]
    m = text_at(shape, "LIMITER", "deco", u(15), fx(bx + bw / 2),
                fy(by + bh / 2), tracking=0.25)
    hw.engrave(img, m, P.INK)
    card_lettering(img, rng)


def build(lettering=True):
    rng = np.random.default_rng(SEED)
    img = enamel(rng)
    grime(img, rng)
    coachline(img)
    rack_holes(img, rng)
    header(img, rng)
    medallion(img, rng, 207, 86, 52, "orvanta")
    medallion(img, rng, 1813, 86, 52, "sunburst")
    card_tray(img, rng)
    level_controls(img, rng)
    for s in range(5):
        columns.draw(img, s, np.random.default_rng((SEED, s)))
    rng.bit_generator.advance(OLD_COLUMN_DRAWS)
    limiter(img, rng)
    footer(img, rng)
    faceplate_edges(img)
    if lettering:
        baked_lettering(img, np.random.default_rng(SEED + 1))
    img[..., 3] = 1.0
    return np.clip(img, 0, 1)
