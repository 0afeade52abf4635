"""Hardware details shared by the pictures: screws, brass rings, raised
plates, recesses and engraved or printed lettering, all lit from the
upper left."""

import numpy as np

import palette as P
from raster import (F, blur, cov, drop_shadow, grid, inner_shadow,
                    layer, over, paint, relief, shade, shift, smoothstep)


def window(img, x0, y0, x1, y1):
    """A view of img restricted to a pixel window (clamped)."""
    H, W = img.shape[:2]
    x0, y0 = max(0, int(x0)), max(0, int(y0))
    x1, y1 = min(W, int(np.ceil(x1))), min(H, int(np.ceil(y1)))
    return img[y0:y1, x0:x1], x0, y0


def raised(img, mask, depth=2.0, light=0.35, dark=0.45, shadow=(3, 4, 4.0, 0.35)):
    """Gives a flat painted area the look of a raised plate: a soft cast
    shadow below-right (drawn under it by the caller's order) and a
    bevelled edge. Call after painting the plate."""
    h = blur(mask, depth)
    r = relief(h, 1.0)
    r = r / (np.abs(r).max() + 1e-6)
    edge = np.clip(r, 0, None) * light - np.clip(-r, 0, None) * dark
    shade(img, edge * mask)


def cast_shadow(img, mask, dx=3, dy=4, sigma=4.0, alpha=0.35,
                colour=P.SHADOW):
    drop_shadow(img, mask, dx, dy, sigma, alpha, colour)


def recess(img, mask, depth=5.0, strength=0.55, rim_light=0.25):
    """Darkens the upper-left walls inside a recess and lights its
    lower-right lip."""
    s = inner_shadow(mask, depth * 0.6, depth * 0.8, depth)
    shade(img, -s * strength)
    lip = np.clip(mask - shift(mask, -1, -1), 0, 1)      # lower-right wall
    shade(img, lip * rim_light)


def screw(img, cx, cy, r, angle, rng, metal=P.BRASS):
    """Slotted cheese-head screw with its cast shadow."""
    x0, y0 = int(cx - r * 2.2), int(cy - r * 2.2)
    x1, y1 = int(cx + r * 2.6) + 2, int(cy + r * 2.6) + 2
    sub, ox, oy = window(img, x0, y0, x1, y1)
    h, w = sub.shape[:2]
    xx, yy = grid(h, w, ox, oy)
    head = cov(np.hypot(xx - cx, yy - cy) - r)
    sh = blur(cov(np.hypot(xx - cx - 0.25 * r, yy - cy - 0.35 * r) - r * 1.02),
              r * 0.25)
    paint(sub, P.SHADOW, sh, 0.55)
    # countersink ring
    sink = cov(np.hypot(xx - cx, yy - cy) - r * 1.12)
    paint(sub, P.SHADOW, sink - head, 0.35)
    # domed head shading
    dx, dy = (xx - cx) / r, (yy - cy) / r
    d2 = np.clip(dx * dx + dy * dy, 0, 1)
    nz = np.sqrt(1 - d2)
    lam = np.clip(-0.5 * dx - 0.62 * dy + 0.6 * nz, 0, 1)
    col = metal[None, None, :] * (0.45 + 0.75 * lam[..., None])
    spec = smoothstep(0.55, 0.95, lam) * 0.5
    col = col + (1 - col) * spec[..., None]
    col = col * (0.93 + 0.07 * rng.standard_normal((h, w))[..., None] * 0.5)
    over(sub, layer(np.clip(col, 0, 1), head))
    # slot
    c, s = np.cos(angle), np.sin(angle)
    u = (xx - cx) * c + (yy - cy) * s
    v = -(xx - cx) * s + (yy - cy) * c
    slot = np.minimum(cov(np.abs(v) - r * 0.13), cov(np.abs(u) - r * 0.86)) * head
    paint(sub, P.SHADOW, slot, 0.85)
    lipm = np.minimum(cov(np.abs(v + r * 0.17) - r * 0.05),
                      cov(np.abs(u) - r * 0.8)) * head
    paint(sub, np.array([1, 1, 1], F), lipm, 0.18 if s * c >= 0 else 0.1)
    # rim
    rim = np.clip(cov(np.hypot(xx - cx, yy - cy) - r) -
                  cov(np.hypot(xx - cx, yy - cy) - r + 0.9), 0, 1)
    paint(sub, P.SHADOW, rim, 0.5)


def panel_screw(img, ox, oy, cx, cy, r, angle, metal=P.BRASS):
    """Slotted cheese-head screw drawn to be enlarged: one-pixel edges, a
    slot and rim at full strength and a small hard shadow. img's top-left
    pixel sits at (ox, oy); cx, cy are in the same coordinates as ox, oy."""
    sub, wx, wy = window(img, cx - ox - r * 2, cy - oy - r * 2,
                         cx - ox + r * 2.5 + 2, cy - oy + r * 2.5 + 2)
    h, w = sub.shape[:2]
    xx, yy = grid(h, w, wx + ox, wy + oy)
    d = np.hypot(xx - cx, yy - cy)
    head = cov(d - r)
    paint(sub, P.SHADOW, np.clip(cov(d - r - 1.2) - head, 0, 1), 0.6)
    shadow = cov(np.hypot(xx - cx - 0.8, yy - cy - 1.1) - r) * (1 - head)
    paint(sub, P.SHADOW, shadow, 0.35)
    # domed head lit from the upper left
    dx, dy = (xx - cx) / r, (yy - cy) / r
    nz = np.sqrt(1 - np.clip(dx * dx + dy * dy, 0, 1))
    lam = np.clip(-0.5 * dx - 0.62 * dy + 0.6 * nz, 0, 1)
    col = metal[None, None, :] * (0.45 + 0.75 * lam[..., None])
    col = col + (1 - col) * (smoothstep(0.5, 0.9, lam) * 0.6)[..., None]
    over(sub, layer(np.clip(col, 0, 1), head))
    # slot, with a lit lip along its far wall
    c, s = np.cos(angle), np.sin(angle)
    u = (xx - cx) * c + (yy - cy) * s
    v = -(xx - cx) * s + (yy - cy) * c
    slot = np.minimum(cov(np.abs(v) - r * 0.16), cov(np.abs(u) - r * 0.82)) * head
    paint(sub, P.SHADOW * 0.6, slot)
    lip = np.minimum(cov(np.abs(v - r * 0.16 - 0.6) - 0.45), cov(np.abs(u) - r * 0.76)) * head
    paint(sub, np.array([1, 1, 1], F), lip * (1 - slot), 0.3)
    rim = np.clip(head - cov(d - r + 1.0), 0, 1)
    paint(sub, P.SHADOW, rim, 0.55)


def brass_ring(img, cx, cy, r0, r1, rng, tone=P.BRASS, shadow=True,
               profile="round"):
    """Turned brass bezel ring between radii r0 and r1."""
    pad = int(r1 * 0.25 + 8)
    sub, ox, oy = window(img, cx - r1 - pad, cy - r1 - pad,
                         cx + r1 + pad + 4, cy + r1 + pad + 4)
    h, w = sub.shape[:2]
    xx, yy = grid(h, w, ox, oy)
    d = np.hypot(xx - cx, yy - cy)
    m = np.minimum(cov(d - r1), cov(r0 - d))
    if shadow:
        sh = blur(np.minimum(cov(np.hypot(xx - cx - 2.0, yy - cy - 3.0) - r1),
                             1.0), max(1.5, (r1 - r0) * 0.5))
        paint(sub, P.SHADOW, sh * (1 - cov(r0 - d - 1)), 0.45)
    t = np.clip((d - r0) / max(1e-3, (r1 - r0)), 0, 1)
    ang = np.arctan2(yy - cy, xx - cx)
    # surface normal of the ring's profile, radial component
    if profile == "round":
        slope = np.cos(t * np.pi)            # +1 inner edge rising, -1 outer
    else:
        slope = np.where(t < 0.5, 0.6, -0.6)
    radial = -slope                          # normal leans outward on outer half
    nx, ny = radial * np.cos(ang), radial * np.sin(ang)
    lam = np.clip(0.55 - 0.6 * nx * 0.6 - 0.8 * ny * 0.6, 0, 1)
    lam = lam + 0.18 * np.cos(2 * (ang + 2.2))   # anisotropic turned sheen
    lathe = blur(rng.standard_normal(4096).astype(F)[None, :], 1.2)[0]
    idx = np.clip((d * 6).astype(int), 0, 4095)
    lam = lam + lathe[idx] * 0.05
    col = tone[None, None, :] * (0.5 + 0.7 * lam[..., None])
    col = col + (1 - col) * (smoothstep(0.75, 1.05, lam) * 0.45)[..., None]
    over(sub, layer(np.clip(col, 0, 1), m))
    edge = np.clip(cov(d - r1) - cov(d - r1 + 0.8), 0, 1) + \
        np.clip(cov(r0 - d) - cov(r0 - d + 0.8), 0, 1)
    paint(sub, P.BRASS_SHADOW, edge, 0.5)


def engrave(img, mask, fill, depth=1.0, light=0.35, dark=0.5):
    """Lettering cut into the surface and filled with paint: the fill,
    a shadow along the upper-left walls and a bright lower-right lip."""
    paint(img, fill, mask)
    inner = np.clip(mask - shift(mask, 1, 1), 0, 1)
    paint(img, P.SHADOW, inner, dark * 0.6)
    lip = np.clip(shift(mask, 1, 1) - mask, 0, 1)
    shade(img, lip * light)


def emboss(img, mask, fill, alpha=1.0, light=0.45, dark=0.5):
    """Raised lettering or foil: shadow below-right, light above-left."""
    sh = np.clip(shift(mask, 1, 1) - mask, 0, 1)
    paint(img, P.SHADOW, sh, dark * alpha)
    paint(img, fill, mask, alpha)
    hi = np.clip(mask - shift(mask, 1, 1), 0, 1)
    shade(img, hi * light * alpha)


def printed(img, mask, ink, alpha=0.94, rng=None):
    """Screen-printed ink: slightly soft, with a faint uneven density."""
    m = blur(mask, 0.35)
    if rng is not None:
        m = m * (0.92 + 0.08 * np.clip(rng.standard_normal(m.shape), -2, 2)
                 .astype(F) * 0.5)
    paint(img, ink, np.clip(m, 0, 1), alpha)
