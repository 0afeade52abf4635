"""PellamorenSprites.png: 2172 x 724 RGBA, laid out like the backdrop,
transparent except for the Body scene sprite, the two tape reels and the
fader cap, each inside the sheet rectangle the editor cuts."""

import numpy as np

import layout as L
import palette as P
from raster import (F, blur, cov, fbm, grid, layer, new_image, over, resample,
                    sdf_rrect, smoothstep, voronoi)

SEED = 0x5971


# ------------------------------------------------------------------ body

def body_sprite(w, h, rng):
    """A cast-iron kettlebell glowing like iron in the forge: a heavy ball
    with a thick handle, its skin broken into cooler plates with white-hot
    seams, hottest where the metal is thickest, inside a warm aura that
    fades out well inside the frame (the editor stretches this sprite over
    its whole scene)."""
    ss = 2
    W, H = w * ss, h * ss
    xx, yy = grid(H, W)
    xx, yy = xx / ss, yy / ss
    cx = w / 2.0
    R = h * 0.29
    bcy = h * 0.60
    # ball, cut flat at the bottom
    dx, dy = (xx - cx) / R, (yy - bcy) / R
    rb = np.hypot(dx, dy)
    ball = cov((rb - 1.0) * R) * cov(yy - (bcy + 0.86 * R))
    nzb = np.sqrt(np.clip(1 - rb * rb, 0, 1))
    # handle: a thick arch (torus seen from the front)
    hcy = bcy - 0.80 * R
    hr, tube = 0.70 * R, 0.17 * R
    d_arc = np.hypot((xx - cx) / 1.0, (yy - hcy) / 1.05)
    on_top = yy < hcy + 0.15 * R
    tdist = np.abs(d_arc - hr)
    handle = cov(tdist - tube) * on_top
    tn = np.sqrt(np.clip(1 - (tdist / tube) ** 2, 0, 1))
    solid = np.maximum(ball, handle)

    # crust plates on the ball in sphere coordinates (foreshortened)
    lat = np.arcsin(np.clip(dy, -1, 1))
    lon = np.arcsin(np.clip(dx / np.maximum(np.cos(lat), 1e-3), -1, 1))
    u = (lon + 2) * R * 1.1
    v = (lat + 2) * R * 1.1
    f1, f2, cid = _cells(u, v, 19.0, rng)
    seam_w = 1.2 + 1.4 * np.clip(fbm(H, W, 30 * ss, rng, 2) + 0.5, 0, 1)
    seam = 1 - smoothstep(0.0, seam_w, f2 - f1)
    glow_in = 1 - smoothstep(0.0, 6.0, f2 - f1)       # plates warm at their edges
    plate_t = (cid % 97) / 97.0
    heat_ball = 0.16 + 0.30 * nzb ** 0.8 + 0.10 * (plate_t - 0.5) + 0.12 * glow_in * nzb
    heat_ball = heat_ball + seam * (0.62 * nzb + 0.22)
    heat_ball = heat_ball + 0.05 * fbm(H, W, 8 * ss, rng, 2)
    # handle: cooler, hottest along the tube's crest
    hf1, hf2, _ = _cells(xx * 1.4 + 20, yy * 1.4 + 20, 12.0, rng)
    hseam = 1 - smoothstep(0.0, 1.6, hf2 - hf1)
    heat_handle = 0.14 + 0.30 * tn + hseam * (0.25 * tn + 0.05) + \
        0.05 * fbm(H, W, 6 * ss, rng, 2)
    heat = np.where(handle > ball, heat_handle, heat_ball)
    # the foot of the ball sits in shadow
    heat = heat * (1 - 0.35 * smoothstep(0.55, 0.95, dy) * (ball > 0))

    ramp = np.array([[0.12, 0.03, 0.02], [0.42, 0.07, 0.03], [0.80, 0.22, 0.05],
                     [1.00, 0.50, 0.12], [1.00, 0.76, 0.36], [1.00, 0.94, 0.76]], F)
    pos = np.clip(heat, 0, 1) * (len(ramp) - 1)
    i0 = np.clip(np.floor(pos).astype(int), 0, len(ramp) - 2)
    fr = (pos - i0)[..., None]
    col = ramp[i0] * (1 - fr) + ramp[i0 + 1] * fr
    # cool dark rim so the weight has a silhouette
    rim = (1 - nzb) ** 3 * (ball > 0)
    col = col * (1 - 0.55 * rim)[..., None]
    col = col * (1 - 0.5 * (1 - tn) ** 2 * (handle > ball))[..., None]

    out = np.zeros((H, W, 4), F)
    aura = blur(solid, 8 * ss) * 0.8 + blur(solid, 20 * ss) * 0.6
    fade = (1 - smoothstep(0.78, 0.96, np.abs(xx - cx) / (w / 2))) * \
        (1 - smoothstep(0.78, 0.96, np.abs(yy - h / 2) / (h / 2)))
    aura = np.clip(aura * fade, 0, 0.7)
    over(out, layer(np.array([1.0, 0.45, 0.09], F), aura.astype(F)))
    # glow spilling on the ground under the weight
    pool = np.exp(-(((xx - cx) / (R * 1.3)) ** 2 + ((yy - (bcy + 0.9 * R)) / (R * 0.16)) ** 2))
    over(out, layer(np.array([1.0, 0.6, 0.2], F), (pool * 0.5 * fade).astype(F)))
    over(out, layer(np.clip(col, 0, 1), solid.astype(F)))
    # soft specular of the glowing skin, upper left
    gl = np.exp(-(((xx - cx + 0.38 * R) / (0.3 * R)) ** 2 +
                  ((yy - bcy + 0.45 * R) / (0.2 * R)) ** 2)) * ball
    over(out, layer(np.array([1.0, 0.93, 0.8], F), (gl * 0.3).astype(F)))
    return resample(out, w, h)


def _cells(u, v, cell, rng):
    h, w = u.shape
    f1, f2, cid = voronoi(int(v.max() / cell) * int(cell) + int(cell) * 2,
                          int(u.max() / cell) * int(cell) + int(cell) * 2, cell, rng)
    iu = np.clip(u.astype(int), 0, f1.shape[1] - 1)
    iv = np.clip(v.astype(int), 0, f1.shape[0] - 1)
    return f1[iv, iu], f2[iv, iu], cid[iv, iu]


# ------------------------------------------------------------------ reels

def reel(w, h, pack, rng):
    """Seven-inch style reel, radially lit so it turns believably: a
    champagne metal flange with three windows showing the brown tape
    pack, and a hub with three keyways."""
    ss = 3
    W, H = w * ss, h * ss
    xx, yy = grid(H, W)
    xx, yy = xx / ss, yy / ss
    cx, cy = w / 2.0, h / 2.0
    R = min(w, h) / 2.0 - 1.2
    dx, dy = xx - cx, yy - cy
    r = np.hypot(dx, dy)
    ang = np.arctan2(dy, dx)
    out = np.zeros((H, W, 4), F)

    # tape pack (seen through the windows)
    pr = R * pack
    t = np.clip(r / pr, 0, 1)
    lay1d = blur(rng.standard_normal(4096).astype(F)[None, :], 1.0)[0]
    lay = lay1d[np.clip((r * 14).astype(int), 0, 4095)]
    tape = np.array([0.30, 0.17, 0.09], F)[None, None, :] * \
        (0.9 + 0.06 * lay + 0.1 * t)[..., None]
    edge_gloss = np.exp(-((r - pr + 1.2) / 1.2) ** 2)
    tape = tape + (np.array([0.75, 0.52, 0.32], F) - tape) * (edge_gloss * 0.6)[..., None]
    over(out, layer(np.clip(tape, 0, 1), cov(r - pr)))

    # flange with three windows
    flange = cov(r - R)
    win = np.zeros_like(r)
    for k in range(3):
        a0 = -np.pi / 2 + k * 2 * np.pi / 3 + np.pi / 3
        da = np.angle(np.exp(1j * (ang - a0)))
        # kidney window: angular half-width 44 deg, radial 0.36..0.86 R
        half = np.radians(44) * (0.75 + 0.25 * np.clip((r - R * 0.36) / (R * 0.5), 0, 1))
        ad = (np.abs(da) - half) * r           # arc distance to the sides
        rd = np.maximum(R * 0.36 - r, r - R * 0.86)
        cornerr = 5.0
        dd = np.hypot(np.maximum(ad + cornerr, 0), np.maximum(rd + cornerr, 0)) + \
            np.minimum(np.maximum(ad + cornerr, rd + cornerr), 0) - cornerr
        win = np.maximum(win, cov(dd))
    metal = flange * (1 - win)
    # radial lighting only: brighter inner band, darker rim, fine turning
    turn1d = blur(rng.standard_normal(4096).astype(F)[None, :], 0.8)[0]
    turn = turn1d[np.clip((r * 18).astype(int), 0, 4095)]
    base = np.array([0.80, 0.74, 0.63], F)
    shadeo = 0.78 + 0.22 * np.cos(np.clip(r / R, 0, 1) * np.pi * 0.9) + 0.05 * turn
    col = base[None, None, :] * shadeo[..., None]
    # bevel around windows: darken just inside the metal next to a window
    near = blur(win, 1.3 * ss / ss)
    col = col * (1 - 0.45 * np.clip(near - win, 0, 1))[..., None]
    # raised rim ring
    rimb = np.exp(-((r - R * 0.955) / 1.4) ** 2)
    col = col + (1 - col) * (rimb * 0.35)[..., None]
    outer = np.exp(-((r - R + 0.6) / 0.9) ** 2)
    col = col * (1 - 0.55 * outer)[..., None]
    over(out, layer(np.clip(col, 0, 1), metal))

    # hub with keyways and spindle hole
    hubR = R * 0.26
    hub = cov(r - hubR)
    keys = np.zeros_like(r)
    for k in range(3):
        a0 = -np.pi / 2 + k * 2 * np.pi / 3
        kx, ky = cx + np.cos(a0) * hubR * 0.55, cy + np.sin(a0) * hubR * 0.55
        keys = np.maximum(keys, cov(np.hypot(xx - kx, yy - ky) - hubR * 0.16))
    hubcol = np.array([0.62, 0.55, 0.45], F)[None, None, :] * \
        (0.85 + 0.15 * np.cos(np.clip(r / hubR, 0, 1) * np.pi))[..., None]
    hubring = np.exp(-((r - hubR + 0.8) / 0.8) ** 2)
    hubcol = hubcol * (1 - 0.5 * hubring)[..., None]
    over(out, layer(np.clip(hubcol, 0, 1), hub))
    over(out, layer(np.array([0.12, 0.08, 0.06], F), keys * hub))
    hole = cov(r - hubR * 0.28)
    over(out, layer(np.array([0.05, 0.035, 0.03], F), hole))
    # brand dot on the flange, a small printed lozenge, turns with the reel
    a0 = -np.pi / 2
    lx, ly = cx + np.cos(a0) * R * 0.93, cy + np.sin(a0) * R * 0.93
    dot = cov(np.hypot(xx - lx, yy - ly) - 1.6)
    over(out, layer(P.BURGUNDY, dot * 0.9))
    small = resample(out, w, h)
    # keep resampling ringing from leaving a faint halo round the flange
    ox, oy = grid(h, w)
    small *= cov(np.hypot(ox - cx, oy - cy) - R - 0.5)[..., None]
    return small


# ------------------------------------------------------------------ fader cap

def fader_cap(w, h, rng):
    """Drawn at the aspect it is shown (1.28 : 1) and then squeezed into
    its square-ish cell: dark bakelite with grip ridges and a brass line."""
    ss = 4
    vw, vh = 128.0, 100.0                # design space at display aspect
    W, H = int(vw * ss), int(vh * ss)
    xx, yy = grid(H, W)
    xx, yy = xx / ss, yy / ss
    x0, y0, ww, hh = 8.0, 8.0, 112.0, 84.0
    d = sdf_rrect(xx, yy, x0, y0, ww, hh, 12.0)
    m = cov(d)
    out = np.zeros((H, W, 4), F)
    v = np.clip((yy - y0) / hh, 0, 1)
    base = np.array([0.20, 0.075, 0.065], F)
    col = base[None, None, :] * (1.35 - 0.6 * v)[..., None]
    # ridges: the face is grooved across, each ridge lit on its top
    ph = (yy - y0) / hh * 9
    ridge = 0.5 + 0.5 * np.cos(ph * 2 * np.pi)
    col = col * (0.85 + 0.3 * ridge)[..., None]
    # bevel
    inside = np.clip(-d / 6.0, 0, 1)
    bev = (1 - inside)
    lightside = np.clip(((y0 + hh / 2) - yy) / (hh / 2) * 0.7 +
                        ((x0 + ww / 2) - xx) / (ww / 2) * 0.3, -1, 1)
    col = col * (1 + 0.5 * bev * lightside)[..., None]
    over(out, layer(np.clip(col, 0, 1), m))
    # brass index line
    line = cov(np.abs(yy - (y0 + hh / 2)) - 3.2) * cov(np.abs(xx - (x0 + ww / 2)) - ww / 2 + 7)
    lc = P.BRASS_LIGHT[None, None, :] * (1.0 - 0.25 * np.clip((yy - (y0 + hh / 2)) / 3.2, -1, 1))[..., None]
    over(out, layer(np.clip(lc, 0, 1), line))
    hl = np.exp(-((yy - y0 - 3) / 2.2) ** 2) * m * cov(np.abs(xx - (x0 + ww / 2)) - ww / 2 + 10)
    over(out, layer(np.array([1, 0.9, 0.8], F), (hl * 0.35).astype(F)))
    return resample(out, w, h)


def build():
    rng = np.random.default_rng(SEED)
    sheet = new_image(L.SHEET_H, L.SHEET_W)
    x, y, w, h = L.px_rect(L.SCENE_RECTS[0])
    sheet[y:y + h, x:x + w] = body_sprite(w, h, rng)
    for (rect, pack) in zip(L.REELS, (0.80, 0.55)):
        x, y, w, h = L.px_rect(rect)
        sheet[y:y + h, x:x + w] = reel(w, h, pack, rng)
    x, y, w, h = L.px_rect(L.FADER_CAP)
    sheet[y:y + h, x:x + w] = fader_cap(w, h, rng)
    return np.clip(sheet, 0, 1)
