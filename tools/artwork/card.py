"""CorlaPokerCard.png: 1060 x 1484 RGBA, the face of the flipping card.

The maker's ace of spades, printed in brown-black and burgundy on cream
board: a large ornamented spade carrying the Orvanta glyph in a cartouche,
scrollwork, a ribbon with the maker's name, corner indices and a double
rule. The card has rounded corners and sits in a fully transparent
border; the editor keeps the bounding box of the pixels with alpha of
171 or more (exactly the card) and shows it at 500 x 700."""

import numpy as np

from glyph import orvanta_path
from lettering import text_mask, place
from raster import (F, Path, blur, cubic, cov, fbm, grain, grid, layer, new_image,
                    noise, over, paint, sdf_rrect, shade, shift, smoothstep)

SEED = 0xCA4D
IMG_W, IMG_H = 1060, 1484
CARD = (20.0, 28.0, 1020.0, 1428.0)      # 5 : 7, like the shown 500 x 700
CORNER = 58.0

PAPER = np.array([0.975, 0.945, 0.875], F)
INK_DARK = np.array([0.16, 0.10, 0.065], F)
RED = np.array([0.50, 0.10, 0.11], F)


def spade_path(cx, cy, s):
    """Spade of height about 2 s centred near (cx, cy)."""
    right = [((0.0, -1.0),),
             ((0.16, -0.60), (0.90, -0.36), (0.90, 0.16)),
             ((0.90, 0.56), (0.36, 0.68), (0.075, 0.40)),
             ((0.10, 0.72), (0.22, 0.94), (0.40, 1.0))]
    p = Path()

    def T(x, y):
        return (cx + x * s, cy + y * s)
    p.move(*T(0.0, -1.0))
    for seg in right[1:]:
        (a, b), (c, d), (e, f) = seg
        p.curve(*T(a, b), *T(c, d), *T(e, f), n=40)
    p.line(*T(-0.40, 1.0))
    # mirror the right side back up to the tip
    segs = right[1:]
    starts = [right[0][0]] + [seg[2] for seg in segs[:-1]]
    for seg, st in zip(reversed(segs), reversed(starts)):
        (a, b), (c, d), (e, f) = seg
        p.curve(*T(-c, d), *T(-a, b), *T(-st[0], st[1]), n=40)
    p.close()
    return p


def tapered(points, w0, w1):
    """Polygon of a stroke whose width goes from w0 to w1 along points."""
    pts = np.asarray(points, float)
    d = np.gradient(pts, axis=0)
    n = np.stack([-d[:, 1], d[:, 0]], axis=1)
    n /= np.maximum(np.linalg.norm(n, axis=1, keepdims=True), 1e-9)
    wid = np.linspace(w0, w1, len(pts))[:, None] / 2
    left = pts + n * wid
    rightp = pts - n * wid
    p = Path()
    p.polys.append([tuple(q) for q in np.vstack([left, rightp[::-1]])])
    return p


def scroll(cx, cy, r0, turns, direction, start_angle, width):
    """A spiral scroll curling inwards, as stroked polygon path."""
    t = np.linspace(0, 1, 160)
    ang = start_angle + direction * t * turns * 2 * np.pi
    rad = r0 * (1 - 0.78 * t)
    pts = np.stack([cx + rad * np.cos(ang), cy + rad * np.sin(ang)], 1)
    return tapered(pts, width, width * 0.25)


def merge(paths):
    p = Path()
    for q in paths:
        p.polys.extend(q.polys)
    return p


def union_mask(shape, paths):
    m = np.zeros(shape[:2], F)
    for q in paths:
        m = np.maximum(m, q.mask(shape))
    return m


def build():
    rng = np.random.default_rng(SEED)
    shape = (IMG_H, IMG_W)
    img = new_image(IMG_H, IMG_W)
    xx, yy = grid(IMG_H, IMG_W)
    x, y, w, h = CARD
    cardm = cov(sdf_rrect(xx, yy, x, y, w, h, CORNER))
    cx, cy = x + w / 2, y + h / 2

    # board: cream with fibres, faint foxing and a darker aged edge
    fib = blur(grain(IMG_H, IMG_W, rng, 1.0), 0.6, 2.0) * 0.018 + \
        blur(grain(IMG_H, IMG_W, rng, 1.0), 2.5, 0.6) * 0.012
    mott = fbm(IMG_H, IMG_W, 160, rng, 3) * 0.03
    col = PAPER[None, None, :] * (1 + fib + mott)[..., None]
    edge_d = -sdf_rrect(xx, yy, x, y, w, h, CORNER)
    age = (1 - smoothstep(0, 60, edge_d)) * 0.10
    col = col * (1 - age)[..., None]
    fox = np.clip(noise(IMG_H, IMG_W, 30, rng) - 0.8, 0, None) * 0.25
    col = col * (1 - fox[..., None] * np.array([0.2, 0.45, 0.8], F))
    over(img, layer(np.clip(col, 0, 1), cardm))

    def ink(mask, colour, alpha=0.96, offset=(0, 0)):
        m = shift(mask, *offset) if offset != (0, 0) else mask
        # ink takes the paper's tooth: a slightly uneven density
        dens = 0.95 + 0.05 * np.clip(noise(IMG_H, IMG_W, 2, rng) + 0.5, 0, 1)
        paint(img, colour, (m * dens * cardm).astype(F), alpha)

    # double rule frame in burgundy (printed slightly off register)
    fxm, fym = 160, 56
    m = cov(sdf_rrect(xx, yy, x + fxm, y + fym, w - 2 * fxm, h - 2 * fym, 30)) - \
        cov(sdf_rrect(xx, yy, x + fxm + 6, y + fym + 6, w - 2 * fxm - 12, h - 2 * fym - 12, 24))
    m2 = cov(sdf_rrect(xx, yy, x + fxm + 16, y + fym + 16, w - 2 * fxm - 32, h - 2 * fym - 32, 18)) - \
        cov(sdf_rrect(xx, yy, x + fxm + 18.5, y + fym + 18.5, w - 2 * fxm - 37, h - 2 * fym - 37, 15.5))
    ink(np.clip(m, 0, 1) + np.clip(m2, 0, 1), RED, 0.9, (1, 1))

    # the big spade
    s = 270.0
    scy = cy - 95
    spade = spade_path(cx, scy, s)
    sm = spade.mask(shape)
    ink(sm, INK_DARK)
    # inline: cream line just inside the outline
    inner = spade_path(cx, scy + 6, s * 0.94).mask(shape)
    inner2 = spade_path(cx, scy + 8.5, s * 0.925).mask(shape)
    paint(img, PAPER, np.clip(inner - inner2, 0, 1) * cardm, 0.9)
    # cartouche with the glyph
    cart = cov(np.hypot((xx - cx) / 118.0, (yy - (scy - 10)) / 140.0) * 118.0 - 118.0)
    cart2 = cov(np.hypot((xx - cx) / 104.0, (yy - (scy - 10)) / 126.0) * 104.0 - 104.0)
    paint(img, PAPER, cart * cardm, 0.97)
    cart3 = cov(np.hypot((xx - cx) / 98.0, (yy - (scy - 10)) / 120.0) * 98.0 - 98.0)
    ink(np.clip(cart2 - cart3, 0, 1), RED, 0.9)
    gh = 150.0
    g = orvanta_path(cx - 0.46 * gh, scy - 10 - gh / 2, gh).mask(shape)
    ink(g, RED, 0.95, (1, 1))
    # scrollwork: a lyre-shaped stem each side, curling at both ends
    scrolls = []
    for side in (-1, 1):
        a = (cx + side * 262, scy - 150)
        b = (cx + side * 262, scy + 170)
        stem = [a] + cubic(a, (cx + side * 370, scy - 100),
                           (cx + side * 370, scy + 100), b, 80)
        scrolls.append(tapered(stem, 9, 14))
        scrolls.append(scroll(a[0] - side * 28, a[1], 28, 1.15, side, 0 if side > 0 else np.pi, 10))
        scrolls.append(scroll(b[0] - side * 34, b[1], 34, 1.15, -side, 0 if side > 0 else np.pi, 13))
        for k, (ly, ln) in enumerate(((scy - 40, 48), (scy + 40, 40))):
            bx = cx + side * 352
            leaf = Path().move(bx, ly) \
                .curve(bx + side * ln * 0.4, ly - ln * 0.45, bx + side * ln, ly - ln * 0.3, bx + side * ln * 1.1, ly + ln * 0.05) \
                .curve(bx + side * ln * 0.7, ly + ln * 0.1, bx + side * ln * 0.3, ly + ln * 0.2, bx, ly).close()
            scrolls.append(leaf)
    ink(union_mask(shape, scrolls), RED, 0.85, (1, 1))
    # ribbon with the maker's name
    ry = cy + 345
    rib = Path().move(cx - 250, ry - 44).curve(cx - 90, ry - 22, cx + 90, ry - 22, cx + 250, ry - 44) \
        .line(cx + 250, ry + 34).curve(cx + 90, ry + 12, cx - 90, ry + 12, cx - 250, ry + 34).close()
    tails = []
    for side in (-1, 1):
        tails.append(Path().move(cx + side * 240, ry - 30).line(cx + side * 318, ry - 16)
                     .line(cx + side * 292, ry + 14).line(cx + side * 322, ry + 44)
                     .line(cx + side * 240, ry + 44).close())
    ink(union_mask(shape, tails), RED, 0.9)
    ribm = rib.mask(shape)
    ink(ribm, RED, 0.95)
    t = text_mask("ORVANTA", "deco", 44, tracking=0.3)
    tm = place(shape, t, cx, ry - 6)
    paint(img, PAPER, tm * ribm * cardm, 0.95)
    # corner indices
    for flip in (False, True):
        a = text_mask("A", "serif-bold", 140)
        ix, iy = x + 88, y + 120
        am = place(shape, a, ix, iy)
        sp = spade_path(ix, iy + 135, 40).mask(shape)
        m = np.maximum(am, sp)
        if flip:
            m = m[::-1, ::-1]
            # re-centre: the card is symmetric about its centre
            dx = int(round(2 * cx - IMG_W))
            dy = int(round(2 * cy - IMG_H))
            m = shift(m, dx, dy)
        ink(m, INK_DARK, 0.96)
    # a fine hairline border at the very edge of the board
    hair = np.clip(cardm - cov(sdf_rrect(xx, yy, x + 2, y + 2, w - 4, h - 4, CORNER - 2)), 0, 1)
    paint(img, np.array([0.55, 0.47, 0.38], F), hair, 0.6)
    # light varnish sheen
    sheen = np.exp(-(((xx - x - w * 0.25) / (w * 0.5)) ** 2 + ((yy - y - h * 0.2) / (h * 0.45)) ** 2))
    shade(img, (sheen * 0.04 * cardm).astype(F))
    img[..., 3] = np.where(cardm > 0, img[..., 3], 0)
    return np.clip(img, 0, 1)
