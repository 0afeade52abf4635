"""CorlaKnob.png: 384 x 384 RGBA knob face, radially symmetric so that it
never betrays a rotation (the editor paints pointer and tick ring).

Layers from the rim inwards: a turned brass skirt (where the editor's
ticks fall), a dark groove, a burgundy-black bakelite crown that carries
the pointer, and a spun brass centre cap. Lit from the upper left."""

import numpy as np

import palette as P
from raster import F, blur, cov, grid, layer, over, smoothstep

SEED = 0x4B0B
SIZE = 384
# The editor draws this picture 1.098 times the knob's width, so the knob
# itself spans SIZE / 1.098 pixels.
R_KNOB = 0.5 * SIZE / 1.098          # 174.9
R_SKIRT_IN = 148.0
R_GROOVE_IN = 142.0
R_CAP = 54.0

SKIRT = np.array([0.96, 0.85, 0.68], F)   # ivory bakelite skirt
LIGHT = np.array([-0.45, -0.6, 0.66], F)
LIGHT /= np.linalg.norm(LIGHT)


def _shade(nx, ny, nz, base, spec_power, spec_amount, ambient=0.35):
    lam = np.clip(nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2], 0, 1)
    # Blinn half vector with the viewer straight on
    hx, hy, hz = LIGHT[0], LIGHT[1], LIGHT[2] + 1.0
    hn = np.sqrt(hx * hx + hy * hy + hz * hz)
    ndh = np.clip((nx * hx + ny * hy + nz * hz) / hn, 0, 1)
    spec = ndh ** spec_power * spec_amount
    col = base * (ambient + (1 - ambient) * lam)[..., None]
    return col + (1 - col) * spec[..., None]


def build():
    rng = np.random.default_rng(SEED)
    xx, yy = grid(SIZE, SIZE)
    c = SIZE / 2.0
    dx, dy = xx - c, yy - c
    r = np.hypot(dx, dy)
    ca, sa = dx / np.maximum(r, 1e-6), dy / np.maximum(r, 1e-6)
    ang = np.arctan2(dy, dx)

    # concentric turning marks (radius-only noise: rotation neutral)
    lathe1d = blur(rng.standard_normal(8192).astype(F)[None, :], 1.5)[0]
    lathe = lathe1d[np.clip((r * 16).astype(int), 0, 8191)]
    fine1d = rng.standard_normal(8192).astype(F)
    fine = fine1d[np.clip((r * 22).astype(int), 0, 8191)]

    out = np.zeros((SIZE, SIZE, 4), F)

    # skirt: a cone falling outwards, slightly rounded at the rim
    t = np.clip((r - R_SKIRT_IN) / (R_KNOB - R_SKIRT_IN), 0, 1)
    slope = 0.7 + 1.6 * smoothstep(0.7, 1.0, t)
    nz = 1 / np.sqrt(1 + slope * slope)
    nx, ny = ca * slope * nz, sa * slope * nz
    aniso = 0.10 * np.cos(2 * (ang - np.arctan2(LIGHT[1], LIGHT[0])))
    base = SKIRT[None, None, :] * (1.0 + 0.035 * lathe + 0.02 * fine + aniso * 0.6)[..., None]
    skirt = _shade(nx, ny, nz, base, 30, 0.3, ambient=0.3)
    skirt = skirt * (0.8 + 0.2 * smoothstep(0.0, 0.25, t))[..., None]   # shade at the step
    m_skirt = cov(r - R_KNOB)          # layers stack inwards as full discs
    over(out, layer(np.clip(skirt, 0, 1), m_skirt))

    # groove between skirt and crown
    t = np.clip((r - R_GROOVE_IN) / (R_SKIRT_IN - R_GROOVE_IN), 0, 1)
    slope = np.cos(t * np.pi) * 1.2
    nz = 1 / np.sqrt(1 + slope * slope)
    nx, ny = -ca * slope * nz, -sa * slope * nz
    groove = _shade(nx, ny, nz, P.BRASS_SHADOW[None, None, :] * 0.8, 20, 0.2)
    m_groove = cov(r - R_SKIRT_IN)
    over(out, layer(np.clip(groove, 0, 1), m_groove))

    # crown: bakelite dome
    t = np.clip(r / R_GROOVE_IN, 0, 1)
    slope = 0.05 + 0.55 * t ** 3
    slope = slope + 1.4 * smoothstep(0.9, 1.0, t)
    nz = 1 / np.sqrt(1 + slope * slope)
    nx, ny = ca * slope * nz, sa * slope * nz
    body = np.array([0.20, 0.065, 0.06], F)
    bakelite = body[None, None, :] * (1 + 0.04 * blur(
        rng.standard_normal((SIZE, SIZE)).astype(F), 3.0)[..., None] * 3)
    crown = _shade(nx, ny, nz, bakelite, 40, 0.55, ambient=0.45)
    # broad soft reflection of a window on the upper-left of the dome
    wx, wy = c - 58, c - 66
    refl = np.exp(-(((xx - wx) / 46.0) ** 2 + ((yy - wy) / 30.0) ** 2))
    crown = crown + (1 - crown) * (refl * 0.16)[..., None]
    m_crown = cov(r - R_GROOVE_IN)
    over(out, layer(np.clip(crown, 0, 1), m_crown))

    # spun brass centre cap with a bevelled edge
    t = np.clip(r / R_CAP, 0, 1)
    slope = 0.04 + 2.2 * smoothstep(0.86, 1.0, t)
    nz = 1 / np.sqrt(1 + slope * slope)
    nx, ny = ca * slope * nz, sa * slope * nz
    spun = 0.16 * np.cos(2 * (ang - np.arctan2(LIGHT[1], LIGHT[0])))
    capbase = (P.BRASS_LIGHT * 0.92)[None, None, :] * \
        (1.0 + spun + 0.03 * lathe + 0.015 * fine)[..., None]
    cap = _shade(nx, ny, nz, capbase, 30, 0.4, ambient=0.55)
    shadow_ring = np.exp(-((r - R_CAP - 2.0) / 2.5) ** 2) * 0.55
    out[..., :3] *= (1 - shadow_ring * (xx + yy > 2 * c - 60))[..., None]
    m_cap = cov(r - R_CAP)
    over(out, layer(np.clip(cap, 0, 1), m_cap))

    # crisp rim line at the outer edge
    rim = np.clip(cov(r - R_KNOB) - cov(r - R_KNOB + 1.2), 0, 1)
    out[..., :3] *= (1 - 0.45 * rim)[..., None]
    return np.clip(out, 0, 1)
