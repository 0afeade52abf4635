"""The Sheen scene's sun.

CorlaSolarFootage.png and CorlaSolarPale.png: 1152 x 1152 RGBA sheets of
36 frames of 192 x 192 (frame i at (192 (i mod 6), 192 (i div 6))): a
boiling sun in full colour and the same sun washed out. Frames 4..35 are
one seamless loop (frame 35 flows into frame 4) and frames 0..3 repeat
frames 32..35, which the editor blends in as the loop wraps. The disc's
radius is 0.425 of the frame, where the editor clips its sunspots: it is
opaque up to a clean, bright limb with a one-pixel antialiased edge and
nothing outside it (the editor paints the glow around the sun itself).

CorlaSunspots.jpg: 768 x 768 progressive JPEG of the solar surface. The
editor reads only the crop (272, 442, 110, 76), shown about 14 x 9
pixels at the default window size: it holds one large sunspot, a dark
umbra (green far below 0.62) in a filamentary penumbra that fills most
of the crop, with bright ground only towards its corners."""

import numpy as np

from raster import F, blur, fbm, grid, smoothstep

SEED = 0x5012
FRAME = 192
GRID = 6
COUNT = 36
LOOP_START, LOOP_LEN = 4, 32
DISC_R = 0.425 * FRAME          # 81.6 px
CELL = 6.0                      # granule size at disc centre, pixels
NET_CELL = 22.0                 # chromospheric network cells


def loop_phase(i):
    """Phase in turns of frame i; frames 0..3 share the phases of 32..35."""
    k = i if i >= LOOP_START else i + LOOP_LEN
    return (k - LOOP_START) / float(LOOP_LEN)


class Cells:
    """A periodic field of feature points that circle on small loops and
    pulse a whole number of times per animation loop."""

    def __init__(self, rng, n, amp):
        self.n = n
        self.jx = rng.uniform(0.2, 0.8, (n, n)).astype(F)
        self.jy = rng.uniform(0.2, 0.8, (n, n)).astype(F)
        self.ph = rng.uniform(0, 2 * np.pi, (n, n)).astype(F)
        self.ph2 = rng.uniform(0, 2 * np.pi, (n, n)).astype(F)
        self.amp = rng.uniform(amp * 0.4, amp, (n, n)).astype(F)
        self.bright = rng.uniform(0.75, 1.15, (n, n)).astype(F)
        self.rate = rng.integers(1, 3, (n, n))

    def field(self, u, v, phase, cell):
        """(f1, f2, brightness of the nearest cell) at texture points."""
        tw = 2 * np.pi * phase
        gx = np.floor(u / cell).astype(int)
        gy = np.floor(v / cell).astype(int)
        f1 = np.full(u.shape, 1e9, F)
        f2 = np.full(u.shape, 1e9, F)
        b1 = np.zeros(u.shape, F)
        n = self.n
        for oy in (-1, 0, 1):
            for ox in (-1, 0, 1):
                cx = (gx + ox) % n
                cy = (gy + oy) % n
                ph = self.ph[cy, cx]
                amp = self.amp[cy, cx]
                px = (gx + ox + self.jx[cy, cx] + amp * np.cos(tw + ph)) * cell
                py = (gy + oy + self.jy[cy, cx] + amp * np.sin(tw + ph)) * cell
                d = np.hypot(u - px, v - py)
                pulse = 0.5 + 0.5 * np.cos(tw * self.rate[cy, cx] + self.ph2[cy, cx])
                b = self.bright[cy, cx] * (0.8 + 0.35 * pulse)
                closer = d < f1
                f2 = np.where(closer, f1, np.minimum(f2, d))
                b1 = np.where(closer, b, b1)
                f1 = np.where(closer, d, f1)
        return f1, f2, b1


class Surface:
    """Everything random about the sun, drawn once so that every frame
    and both sheets show the same star."""

    def __init__(self, rng):
        self.gran = Cells(rng, 64, 0.2)
        self.net = Cells(rng, 32, 0.12)
        ss = FRAME
        self.large_a = fbm(ss, ss, 48, rng, 3)
        self.large_b = fbm(ss, ss, 48, rng, 3)
        self.fac_a = fbm(ss, ss, 14, rng, 2)
        self.fac_b = fbm(ss, ss, 14, rng, 2)


def granulation(surf, u, v, phase):
    """Boiling granules with dark lanes, inside a coarser bright network."""
    f1, f2, b1 = surf.gran.field(u, v, phase, CELL)
    lanes = smoothstep(0.0, 3.2, f2 - f1)
    centre = 1 - (np.clip(f1 / CELL, 0, 1.2) ** 2) * 0.3
    g = blur(b1 * (0.7 + 0.3 * lanes) * centre, 0.8)
    n1, n2, nb = surf.net.field(u + 7.0, v + 3.0, phase, NET_CELL)
    network = (1 - smoothstep(0.0, 5.0, n2 - n1)) * (0.6 + 0.4 * nb)
    return g, blur(network, 1.0)


def frame_fields(surf, phase):
    """Brightness field (limb-darkened, boiling) and radius map."""
    xx, yy = grid(FRAME, FRAME)
    c = FRAME / 2.0
    x, y = (xx - c) / DISC_R, (yy - c) / DISC_R
    r = np.hypot(x, y)
    z = np.sqrt(np.clip(1 - r * r, 0, 1))
    lat = np.arcsin(np.clip(y, -1, 1))
    lon = np.arcsin(np.clip(x / np.maximum(np.cos(lat), 1e-3), -1, 1))
    u = (lon + 2.0) * DISC_R + 40.0
    v = (lat + 2.0) * DISC_R + 40.0
    g, network = granulation(surf, u, v, phase)
    tw = 2 * np.pi * phase
    large = np.cos(tw) * surf.large_a + np.sin(tw) * surf.large_b
    fac = np.cos(tw + 1.0) * surf.fac_a + np.sin(tw + 1.0) * surf.fac_b
    # a gentle limb darkening: the edge stays bright (no dark rim)
    limb = 1 - 0.20 * (1 - z) - 0.05 * (1 - z) ** 2
    # granulation fades towards the limb where the cells foreshorten
    gw = 0.55 + 0.45 * z
    b = limb * (1 + (g - 1) * 0.30 * gw) * (1 + 0.10 * large)
    b = b * (1 + 0.16 * network * gw)
    # faculae: bright network near the limb
    b = b + np.clip(fac, 0, None) * 0.35 * (1 - z) ** 1.5 * (r < 1)
    return b, r, xx - c, yy - c


FOOT_RAMP = np.array([[0.55, 0.10, 0.02], [0.86, 0.30, 0.04], [1.00, 0.52, 0.10],
                      [1.00, 0.74, 0.28], [1.00, 0.90, 0.60], [1.00, 0.98, 0.88]], F)
PALE_RAMP = np.array([[0.86, 0.70, 0.52], [0.93, 0.80, 0.62], [0.97, 0.88, 0.72],
                      [0.99, 0.93, 0.82], [1.00, 0.97, 0.90], [1.00, 0.99, 0.96]], F)


def ramp(table, t):
    pos = np.clip(t, 0, 1) * (len(table) - 1)
    i0 = np.clip(np.floor(pos).astype(int), 0, len(table) - 2)
    fr = (pos - i0)[..., None]
    return table[i0] * (1 - fr) + table[i0 + 1] * fr


def frame(surf, i, pale):
    """One frame: the opaque disc with a one-pixel antialiased limb,
    transparent outside it."""
    phase = loop_phase(i)
    b, r, _, _ = frame_fields(surf, phase)
    disc = np.clip((1 - r) * DISC_R + 0.5, 0, 1)
    if pale:
        col = ramp(PALE_RAMP, (b - 0.2) / 0.95)
    else:
        col = ramp(FOOT_RAMP, b - 0.3)
    out = np.zeros((FRAME, FRAME, 4), F)
    out[..., :3] = col * disc[..., None]
    out[..., 3] = disc
    return np.clip(out, 0, 1)


def build_sheets():
    rng = np.random.default_rng(SEED)
    surf = Surface(rng)
    sheets = []
    for pale in (False, True):
        sheet = np.zeros((FRAME * GRID, FRAME * GRID, 4), F)
        cache = {}
        for i in range(COUNT):
            key = loop_phase(i)
            if key not in cache:
                cache[key] = frame(surf, i, pale)
            x, y = FRAME * (i % GRID), FRAME * (i // GRID)
            sheet[y:y + FRAME, x:x + FRAME] = cache[key]
        sheets.append(sheet)
    return sheets[0], sheets[1]


# ------------------------------------------------------------------ sunspots

SPOT_SIZE = 768
SPOT_CROP = (272, 442, 110, 76)


def spot(xx, yy, cx, cy, r_pen, r_umb, rng, elong=1.0, tilt=0.0):
    """Darkening factor of one sunspot: a near-black umbra in a filamentary
    penumbra."""
    c, s = np.cos(tilt), np.sin(tilt)
    dx, dy = xx - cx, yy - cy
    ux, uy = (dx * c + dy * s) / elong, -dx * s + dy * c
    r = np.hypot(ux, uy)
    ang = np.arctan2(uy, ux)
    fil = 0.5 + 0.5 * np.cos(ang * rng.integers(38, 52) +
                             np.sin(ang * 7) * 2.0 + r * 0.15)
    ph = rng.uniform(0, 2 * np.pi, 6)
    wob = 0.10 * np.sin(2 * ang + ph[0]) + 0.07 * np.sin(3 * ang + ph[1]) + \
        0.04 * np.sin(5 * ang + ph[2]) + 0.03 * np.sin(7 * ang + ph[3])
    edge = r_pen * (1 + wob)
    pen = 1 - smoothstep(edge - 2.5, edge + 1.5, r)
    uw = 0.08 * np.sin(2 * ang + ph[4]) + 0.05 * np.sin(3 * ang + ph[5])
    umb = 1 - smoothstep(r_umb * (1 + uw) - 1.5, r_umb * (1 + uw) + 1.5, r)
    dark = pen * (0.40 + 0.08 * fil) + umb * 0.35
    return np.clip(dark, 0, 0.82)


def crop_spot(xx, yy, rng):
    """Darkening factor of the one large spot the editor cuts out: an
    umbra of about 0.45 x 0.45 of the crop, near black, in a penumbra of
    radial filaments reaching about 0.8 of the crop, with a soft outer edge
    that stays clear of the crop's border."""
    x, y, w, h = SPOT_CROP
    cx, cy = x + w / 2.0, y + h / 2.0
    dx, dy = xx - cx, yy - cy
    ang = np.arctan2(dy / h, dx / w)
    ph = rng.uniform(0, 2 * np.pi, 6)
    # normalised elliptical radius: 1 on the penumbra's mean outline
    rp = np.hypot(dx / 45.0, dy / 30.5)
    wob = 1 + 0.05 * np.sin(2 * ang + ph[0]) + 0.035 * np.sin(3 * ang + ph[1]) + \
        0.02 * np.sin(5 * ang + ph[2])
    pen = 1 - smoothstep(wob - 0.07, wob + 0.03, rp)
    ru = np.hypot(dx / 25.0, dy / 17.0)
    uwob = 1 + 0.05 * np.sin(2 * ang + ph[3]) + 0.03 * np.sin(3 * ang + ph[4])
    umb = 1 - smoothstep(uwob - 0.08, uwob + 0.05, ru)
    # filaments run radially across the penumbra, a little darker inwards
    fil = 0.5 + 0.5 * np.cos(ang * 44 + np.sin(ang * 5 + ph[5]) * 2.5 + rp * 3.0)
    inward = np.clip((wob - rp) / wob, 0, 1)
    dark = pen * (0.47 + 0.07 * fil + 0.06 * inward) + umb * 0.40
    return np.clip(dark, 0, 0.90).astype(F)


def build_sunspots():
    rng = np.random.default_rng(SEED + 7)
    n = SPOT_SIZE
    xx, yy = grid(n, n)
    c, R = n / 2.0, 360.0
    x, y = (xx - c) / R, (yy - c) / R
    r = np.hypot(x, y)
    z = np.sqrt(np.clip(1 - r * r, 0, 1))
    f1_grain = fbm(n, n, 5, rng, 2)
    big = fbm(n, n, 90, rng, 3)
    limb = 1 - 0.5 * (1 - z) - 0.2 * (1 - z) ** 2
    b = limb * (1 + 0.05 * f1_grain + 0.03 * big)
    # the spot the editor uses fills its crop
    dark = crop_spot(xx, yy, rng)
    # other groups for the picture as a whole
    for px, py, pr, pu in ((520, 300, 16, 7), (548, 318, 8, 3), (230, 250, 11, 4.5),
                           (470, 560, 13, 5.5), (160, 470, 7, 3)):
        dark = np.maximum(dark, spot(xx, yy, px, py, pr, pu, rng,
                                     rng.uniform(1, 1.3), rng.uniform(0, 3)))
    b = b * (1 - dark)
    col = np.stack([np.clip(1.02 * b + 0.02, 0, 1),
                    np.clip(0.90 * b, 0, 1),
                    np.clip(0.66 * b ** 1.4, 0, 1)], axis=-1)
    disc = np.clip((1 - r) * R + 0.5, 0, 1)[..., None]
    glow = np.exp(-np.clip(r - 1, 0, None) * 40)[..., None] * 0.35
    bg = np.array([0.02, 0.012, 0.01], F) + np.array([0.9, 0.4, 0.1], F) * glow
    img = col * disc + bg * (1 - disc)
    return np.clip(img, 0, 1).astype(F)
