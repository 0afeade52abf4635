"""CorlaLed.png: 384 x 384 RGBA, four 192 x 192 frames:
(0, 0) lamp unlit, (192, 0) lamp lit, (0, 192) meter segment unlit,
(192, 192) meter segment lit.

The lit frames are amber with a hot, almost white core, so that the
editor's red recolouring (red kept, green and blue from the cube of the
green) turns them into a convincing red lamp. The meter segments are
drawn 1.2 x the meter's inner width and 1.9 x one slot high and overlap
their neighbours, so the bar sits in the middle of its frame with
transparent margins, and only the lit bar's glow reaches into them."""

import numpy as np

import palette as P
from raster import F, cov, grid, layer, over, sdf_rrect, smoothstep

SEED = 0x1ED5
FRAME = 192
LAMP_R = 58.0           # glass radius; the editor darkens 0.31 of the frame
SEG_W, SEG_H = 150.0, 66.0


def _lamp(lit, rng):
    xx, yy = grid(FRAME, FRAME)
    c = FRAME / 2.0
    r = np.hypot(xx - c, yy - c)
    t = np.clip(r / LAMP_R, 0, 1)
    out = np.zeros((FRAME, FRAME, 4), F)
    glass = cov(r - LAMP_R)
    # faceted jewel: concentric facets catch the light differently
    facet = np.floor(t * 5) / 5
    ang = np.arctan2(yy - c, xx - c)
    sparkle = 0.5 + 0.5 * np.cos(ang * 8 + facet * 3.1)
    if lit:
        halo = np.exp(-((r / 62.0) ** 2)) * 0.75 + np.exp(-((r / 30.0) ** 2)) * 0.2
        halo = halo * (1 - smoothstep(80, 95, r))
        over(out, layer(P.AMBER, halo.astype(F)))
        core = np.exp(-(t / 0.55) ** 2)
        col = P.AMBER[None, None, :] * (0.93 + 0.07 * sparkle[..., None])
        col = col + (P.AMBER_HOT - col) * core[..., None]
        col = col * (0.92 + 0.08 * (1 - t))[..., None]
        over(out, layer(np.clip(col, 0, 1), glass))
        spec = np.exp(-(((xx - c + 20) / 14) ** 2 + ((yy - c + 24) / 10) ** 2))
        over(out, layer(np.array([1, 1, 1], F), (spec * 0.6 * glass).astype(F)))
    else:
        dome = np.sqrt(np.clip(1 - t * t, 0, 1))
        col = np.array([0.30, 0.13, 0.05], F)[None, None, :] * \
            (0.55 + 0.45 * dome[..., None]) * (0.97 + 0.04 * sparkle[..., None])
        # light caught on the lower inside of the glass
        inner = np.exp(-(((xx - c - 10) / 30) ** 2 + ((yy - c - 22) / 18) ** 2))
        col = col + (np.array([0.75, 0.42, 0.16], F) - col) * (inner * 0.35)[..., None]
        over(out, layer(np.clip(col, 0, 1), glass))
        spec = np.exp(-(((xx - c + 20) / 13) ** 2 + ((yy - c + 24) / 9) ** 2))
        over(out, layer(np.array([1, 0.97, 0.9], F), (spec * 0.55 * glass).astype(F)))
    rim = np.clip(cov(r - LAMP_R) - cov(r - LAMP_R + 2.5), 0, 1)
    over(out, layer(np.array([0.12, 0.06, 0.03], F), rim * (0.5 if lit else 0.8)))
    return out


def _segment(lit, rng):
    xx, yy = grid(FRAME, FRAME)
    c = FRAME / 2.0
    d = sdf_rrect(xx, yy, c - SEG_W / 2, c - SEG_H / 2, SEG_W, SEG_H, 12.0)
    bar = cov(d)
    v = np.clip((yy - (c - SEG_H / 2)) / SEG_H, 0, 1)
    out = np.zeros((FRAME, FRAME, 4), F)
    if lit:
        glow = np.exp(-np.clip(d, 0, None) / 9.0) * (d > 0) * 0.55
        glow = glow * (1 - smoothstep(60, 90, np.abs(xx - c))) * \
            (1 - smoothstep(55, 90, np.abs(yy - c)))
        over(out, layer(P.AMBER, glow.astype(F)))
        core = smoothstep(4, 30, -d) * 0.7
        col = P.AMBER[None, None, :] + (P.AMBER_HOT - P.AMBER)[None, None, :] * core[..., None]
        col = col * (0.9 + 0.1 * (1 - v))[..., None]
        over(out, layer(np.clip(col, 0, 1), bar))
        hi = np.exp(-((yy - (c - SEG_H / 2 + 9)) / 5) ** 2) * bar * \
            (1 - smoothstep(50, 70, np.abs(xx - c)))
        over(out, layer(np.array([1, 1, 1], F), (hi * 0.35).astype(F)))
    else:
        col = np.array([0.27, 0.13, 0.06], F)[None, None, :] * \
            (1.05 - 0.3 * v)[..., None]
        ripple = 0.04 * np.cos(xx * 0.6)           # ribbed lens
        col = col * (1 + ripple)[..., None]
        over(out, layer(np.clip(col, 0, 1), bar))
        hi = np.exp(-((yy - (c - SEG_H / 2 + 8)) / 5) ** 2) * bar * \
            (1 - smoothstep(50, 70, np.abs(xx - c)))
        over(out, layer(np.array([1, 0.9, 0.75], F), (hi * 0.18).astype(F)))
    edge = np.clip(cov(d) - cov(d + 2.5), 0, 1)
    over(out, layer(np.array([0.1, 0.05, 0.02], F), edge * (0.35 if lit else 0.7)))
    return out


def build():
    rng = np.random.default_rng(SEED)
    sheet = np.zeros((2 * FRAME, 2 * FRAME, 4), F)
    sheet[0:FRAME, 0:FRAME] = _lamp(False, rng)
    sheet[0:FRAME, FRAME:] = _lamp(True, rng)
    sheet[FRAME:, 0:FRAME] = _segment(False, rng)
    sheet[FRAME:, FRAME:] = _segment(True, rng)
    return np.clip(sheet, 0, 1)
