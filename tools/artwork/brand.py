"""CorlaOrvanta.jpg: 627 x 494 baseline JPEG, the Orvanta brand plate.

A cream enamel plate with a coachline, a burgundy medallion ringed in
brass carrying the glyph in gold, the word mark and a maker's line."""

import numpy as np

import palette as P
from glyph import orvanta_mask
from lettering import text_mask, place, ink_bounds
from raster import (F, blur, cov, fbm, grain, grid, mix, paint, rrect, shade,
                    smoothstep)
import hardware as hw

SEED = 0x0B7A
W, H = 627, 494


def build():
    rng = np.random.default_rng(SEED)
    shape = (H, W)
    xx, yy = grid(H, W)
    t = np.clip(0.5 * xx / W + 0.5 * yy / H, 0, 1)[..., None]
    base = mix(P.ENAMEL_LIGHT, P.ENAMEL_DARK, t)
    tex = fbm(H, W, 120, rng, 3) * 0.03 + blur(grain(H, W, rng, 1.0), 1.0) * 0.012
    img = np.ones((H, W, 4), F)
    img[..., :3] = base * (1 + tex)[..., None]
    vign = smoothstep(0.3, 1.1, np.hypot((xx - W / 2) / (W * 0.6), (yy - H / 2) / (H * 0.6)))
    shade(img, -(vign * 0.25).astype(F))
    # coachline
    o = rrect(shape, 18, 18, W - 36, H - 36, 22)
    i = rrect(shape, 21, 21, W - 42, H - 42, 19)
    paint(img, P.BURGUNDY, np.clip(o - i, 0, 1), 0.9)
    o = rrect(shape, 28, 28, W - 56, H - 56, 14)
    i = rrect(shape, 29.4, 29.4, W - 58.8, H - 58.8, 12.6)
    paint(img, P.BRASS_DARK, np.clip(o - i, 0, 1), 0.7)
    # medallion
    cx, cy, R = W / 2, 178.0, 112.0
    hw.brass_ring(img, cx, cy, R * 0.84, R, rng)
    disc = cov(np.hypot(xx - cx, yy - cy) - R * 0.84)
    col = mix(P.LACQUER_HI, P.LACQUER_DEEP,
              np.clip(0.35 + 0.5 * (xx - cx + yy - cy) / (2 * R), 0, 1)[..., None])
    paint(img, col, disc)
    hw.recess(img, disc, depth=10, strength=0.5, rim_light=0.2)
    sheen = np.exp(-(((xx - cx + 35) / 60) ** 2 + ((yy - cy + 45) / 35) ** 2)) * disc
    shade(img, (sheen * 0.12).astype(F))
    gh = 120.0
    g = orvanta_mask(shape, cx - 0.46 * gh, cy - gh / 2, gh)
    hw.emboss(img, g, P.GOLD_FOIL, light=0.55, dark=0.6)
    # word mark and maker's line
    m = place(shape, text_mask("ORVANTA", "deco", 64, tracking=0.22), cx, 352)
    hw.emboss(img, m, P.BURGUNDY, light=0.35, dark=0.3)
    x0, y0, x1, y1 = ink_bounds(m)
    for side in (-1, 1):
        a = cx + side * ((x1 - x0) / 2 + 18)
        b = cx + side * 250
        lo, hi = min(a, b), max(a, b)
        hw.printed(img, rrect(shape, lo, 352 - 0.8, hi - lo, 1.6, 0.8), P.BRASS_DARK, 0.8)
    m = place(shape, text_mask("SOUND  INSTRUMENTS  \u00b7  SENVO", "label", 17,
                               tracking=0.32), cx, 408)
    hw.printed(img, m, P.BRASS_DARK, 0.95, rng)
    img[..., 3] = 1.0
    return np.clip(img, 0, 1)
