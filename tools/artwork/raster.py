"""Small raster toolkit for the artwork: float images, coverage masks,
compositing, blur and procedural noise.

Images are numpy float32 arrays of shape (h, w, 4) holding premultiplied
RGBA in 0..1, or (h, w) coverage masks in 0..1. Pixel (x, y) covers the
square [x, x+1) x [y, y+1); shape helpers evaluate at pixel centres.
"""

import numpy as np
from PIL import Image, ImageDraw

F = np.float32


# ---------------------------------------------------------------- colours

def rgb(hexval):
    """0xRRGGBB -> float RGB triple."""
    return np.array([((hexval >> 16) & 255) / 255.0,
                     ((hexval >> 8) & 255) / 255.0,
                     (hexval & 255) / 255.0], F)


def mix(a, b, t):
    return a + (b - a) * t


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


# ---------------------------------------------------------------- images

def new_image(h, w):
    return np.zeros((h, w, 4), F)


def solid(h, w, colour):
    img = np.ones((h, w, 4), F)
    img[..., :3] = colour
    return img


def grid(h, w, x0=0.0, y0=0.0):
    """Pixel-centre coordinates (xx, yy) of an h x w area whose top-left
    pixel sits at (x0, y0)."""
    ys = np.arange(h, dtype=F) + F(0.5) + F(y0)
    xs = np.arange(w, dtype=F) + F(0.5) + F(x0)
    return np.meshgrid(xs, ys)


def over(dst, src):
    """Composites premultiplied src over dst in place."""
    dst *= (1.0 - src[..., 3:4])
    dst += src


def layer(colour, mask, alpha=1.0):
    """Premultiplied layer of one colour (or per-pixel colour array)
    through a coverage mask."""
    a = (mask * alpha).astype(F)
    out = np.empty(a.shape + (4,), F)
    col = np.asarray(colour, F)
    out[..., :3] = col * a[..., None]
    out[..., 3] = a
    return out


def paint(dst, colour, mask, alpha=1.0):
    over(dst, layer(colour, mask, alpha))


def paint_at(dst, x0, y0, src):
    """Composites a small premultiplied image over dst at integer offset."""
    h, w = src.shape[:2]
    H, W = dst.shape[:2]
    sx0, sy0 = max(0, -x0), max(0, -y0)
    dx0, dy0 = max(0, x0), max(0, y0)
    dx1, dy1 = min(W, x0 + w), min(H, y0 + h)
    if dx1 <= dx0 or dy1 <= dy0:
        return
    over(dst[dy0:dy1, dx0:dx1],
         src[sy0:sy0 + dy1 - dy0, sx0:sx0 + dx1 - dx0])


def shade(dst, amount, mask=None):
    """Multiplies colour by (1 + amount) where amount may be an array;
    positive brightens towards white-ish, negative darkens. Keeps alpha."""
    a = amount if mask is None else amount * mask
    a = np.asarray(a, F)
    if a.ndim == 2:
        a = a[..., None]
    pos = np.clip(a, 0, None)
    neg = np.clip(a, None, 0)
    alpha = dst[..., 3:4]
    dst[..., :3] = dst[..., :3] * (1.0 + neg)
    dst[..., :3] = dst[..., :3] + (alpha - dst[..., :3]) * pos
    np.clip(dst, 0.0, 1.0, out=dst)


def multiply(dst, factor):
    f = np.asarray(factor, F)
    if f.ndim == 2:
        f = f[..., None]
    dst[..., :3] *= f


def unpremultiply(img):
    a = img[..., 3:4]
    out = img.copy()
    out[..., :3] = np.where(a > 1e-6, img[..., :3] / np.maximum(a, 1e-6), 0)
    return out


def to_pil(img, mode="RGBA"):
    """Float premultiplied image -> 8-bit PIL image (straight alpha)."""
    if mode == "RGB":
        arr = np.clip(img[..., :3] + (1.0 - img[..., 3:4]) * 0.0, 0, 1)
        return Image.fromarray(np.round(arr * 255).astype(np.uint8), "RGB")
    u = unpremultiply(np.clip(img, 0, 1))
    a8 = np.round(u[..., 3] * 255).astype(np.uint8)
    c8 = np.round(np.clip(u[..., :3], 0, 1) * 255).astype(np.uint8)
    c8[a8 == 0] = 0            # clean colour under full transparency
    return Image.fromarray(np.dstack([c8, a8]), "RGBA")


def from_pil(im):
    arr = np.asarray(im.convert("RGBA"), F) / 255.0
    arr[..., :3] *= arr[..., 3:4]
    return arr


def resample(img, w, h):
    """High-quality resize of a premultiplied float image."""
    chans = [Image.fromarray(img[..., c].astype(np.float32), "F")
             .resize((w, h), Image.LANCZOS) for c in range(img.shape[2])]
    return np.clip(np.dstack([np.asarray(c, F) for c in chans]), 0, 1)


def resize_mask(m, w, h, method=Image.BICUBIC):
    return np.asarray(Image.fromarray(m.astype(np.float32), "F")
                      .resize((w, h), method), F)


# ---------------------------------------------------------------- shapes

def cov(sdf):
    """Antialiased coverage from a signed distance in pixels."""
    return np.clip(0.5 - sdf, 0.0, 1.0).astype(F)


def sdf_circle(xx, yy, cx, cy, r):
    return np.hypot(xx - cx, yy - cy) - r


def sdf_ellipse(xx, yy, cx, cy, rx, ry):
    # first-order distance estimate, good enough for mild ellipses
    dx, dy = (xx - cx) / rx, (yy - cy) / ry
    k = np.hypot(dx, dy)
    g = np.hypot(dx / rx, dy / ry) + 1e-9
    return (k - 1.0) * k / g


def sdf_rrect(xx, yy, x, y, w, h, r):
    cx, cy = x + w / 2.0, y + h / 2.0
    qx = np.abs(xx - cx) - (w / 2.0 - r)
    qy = np.abs(yy - cy) - (h / 2.0 - r)
    outside = np.hypot(np.maximum(qx, 0), np.maximum(qy, 0))
    inside = np.minimum(np.maximum(qx, qy), 0)
    return outside + inside - r


def circle(shape, cx, cy, r, x0=0, y0=0):
    xx, yy = grid(shape[0], shape[1], x0, y0)
    return cov(sdf_circle(xx, yy, cx, cy, r))


def rrect(shape, x, y, w, h, r, x0=0, y0=0):
    xx, yy = grid(shape[0], shape[1], x0, y0)
    return cov(sdf_rrect(xx, yy, x, y, w, h, r))


def ring(shape, cx, cy, r0, r1):
    xx, yy = grid(shape[0], shape[1])
    d = np.hypot(xx - cx, yy - cy)
    return np.minimum(cov(r0 - d), cov(d - r1))


# ---------------------------------------------------------------- paths

def cubic(p0, p1, p2, p3, n=24):
    t = np.linspace(0.0, 1.0, n + 1)[1:, None]
    p0, p1, p2, p3 = (np.asarray(p, float) for p in (p0, p1, p2, p3))
    pts = ((1 - t) ** 3) * p0 + 3 * ((1 - t) ** 2) * t * p1 \
        + 3 * (1 - t) * t * t * p2 + t ** 3 * p3
    return [tuple(p) for p in pts]


class Path:
    """Polygonal path built from lines and cubic curves; each closed
    sub-path is a polygon, filled with the even-odd rule."""

    def __init__(self):
        self.polys = []
        self.cur = None

    def move(self, x, y):
        self.cur = [(x, y)]
        self.polys.append(self.cur)
        return self

    def line(self, x, y):
        self.cur.append((x, y))
        return self

    def curve(self, c1x, c1y, c2x, c2y, x, y, n=24):
        self.cur.extend(cubic(self.cur[-1], (c1x, c1y), (c2x, c2y), (x, y), n))
        return self

    def close(self):
        self.cur = None
        return self

    def rrect(self, x, y, w, h, r, n=10):
        r = min(r, w / 2.0, h / 2.0)
        pts = []
        for cx, cy, a0 in ((x + w - r, y + r, -90), (x + w - r, y + h - r, 0),
                           (x + r, y + h - r, 90), (x + r, y + r, 180)):
            for k in range(n + 1):
                a = np.radians(a0 + 90.0 * k / n)
                pts.append((cx + r * np.cos(a), cy + r * np.sin(a)))
        self.polys.append(pts)
        return self

    def ellipse(self, cx, cy, rx, ry, n=96):
        a = np.linspace(0, 2 * np.pi, n, endpoint=False)
        self.polys.append(list(zip(cx + rx * np.cos(a), cy + ry * np.sin(a))))
        return self

    def transformed(self, fn):
        p = Path()
        p.polys = [[fn(x, y) for (x, y) in poly] for poly in self.polys]
        return p

    def mask(self, shape, ss=4):
        """Coverage mask of the path over an image of the given shape,
        rasterised at ss x ss supersampling inside the path's bounds."""
        h, w = shape[:2]
        out = np.zeros((h, w), F)
        pts = [p for poly in self.polys for p in poly]
        if not pts:
            return out
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        bx0 = max(0, int(np.floor(min(xs))) - 1)
        by0 = max(0, int(np.floor(min(ys))) - 1)
        bx1 = min(w, int(np.ceil(max(xs))) + 1)
        by1 = min(h, int(np.ceil(max(ys))) + 1)
        if bx1 <= bx0 or by1 <= by0:
            return out
        bw, bh = bx1 - bx0, by1 - by0
        acc = np.zeros((bh * ss, bw * ss), np.uint8)
        for poly in self.polys:
            if len(poly) < 3:
                continue
            im = Image.new("L", (bw * ss, bh * ss), 0)
            ImageDraw.Draw(im).polygon(
                [((x - bx0) * ss, (y - by0) * ss) for (x, y) in poly], fill=1)
            acc ^= np.asarray(im, np.uint8)
        m = acc.astype(F).reshape(bh, ss, bw, ss).mean(axis=(1, 3))
        out[by0:by1, bx0:bx1] = m
        return out


def stroke_mask(shape, pts, width, closed=False, ss=4):
    """Mask of a polyline stroked with round joints, via PIL at ss."""
    h, w = shape[:2]
    im = Image.new("L", (w * ss, h * ss), 0)
    d = ImageDraw.Draw(im)
    sp = [(x * ss, y * ss) for (x, y) in pts]
    if closed:
        sp = sp + [sp[0]]
    d.line(sp, fill=255, width=max(1, int(round(width * ss))), joint="curve")
    r = width * ss / 2.0
    for (x, y) in sp:
        d.ellipse((x - r, y - r, x + r, y + r), fill=255)
    arr = np.asarray(im, F) / 255.0
    return arr.reshape(h, ss, w, ss).mean(axis=(1, 3))


# ---------------------------------------------------------------- blur

def _box_axis(a, r, axis):
    if r <= 0:
        return a
    pad = [(0, 0)] * a.ndim
    pad[axis] = (r + 1, r)
    p = np.pad(a, pad, mode="edge")
    c = np.cumsum(p, axis=axis, dtype=np.float64)
    n = a.shape[axis]
    hi = np.take(c, np.arange(2 * r + 1, 2 * r + 1 + n), axis=axis)
    lo = np.take(c, np.arange(0, n), axis=axis)
    return ((hi - lo) / (2 * r + 1)).astype(F)


def blur(a, sigma, sigma_y=None):
    """Near-Gaussian blur by three box passes per axis."""
    sy = sigma if sigma_y is None else sigma_y
    out = a.astype(F)
    for s, axis in ((sigma, 1), (sy, 0)):
        if s <= 0.3:
            continue
        r = max(1, int(round((np.sqrt(12.0 * s * s / 3.0 + 1.0) - 1.0) / 2.0)))
        for _ in range(3):
            out = _box_axis(out, r, axis)
    return out


def shift(a, dx, dy):
    """Integer shift with edge clamping."""
    out = np.roll(a, (dy, dx), axis=(0, 1))
    if dy > 0:
        out[:dy] = a[:1]
    elif dy < 0:
        out[dy:] = a[-1:]
    if dx > 0:
        out[:, :dx] = out[:, dx:dx + 1]
    elif dx < 0:
        out[:, dx:] = out[:, dx - 1:dx]
    return out


# ---------------------------------------------------------------- noise

def noise(h, w, cell, rng, method=Image.BICUBIC):
    """Smooth value noise in about -1..1 with features of `cell` pixels."""
    gh = max(2, int(np.ceil(h / cell)) + 3)
    gw = max(2, int(np.ceil(w / cell)) + 3)
    g = rng.uniform(-1.0, 1.0, (gh, gw)).astype(np.float32)
    big = Image.fromarray(g, "F").resize(
        (int(gw * cell), int(gh * cell)), method)
    arr = np.asarray(big, F)
    o = int(cell)
    return arr[o:o + h, o:o + w]


def fbm(h, w, cell, rng, octaves=4, gain=0.5):
    total = np.zeros((h, w), F)
    amp, norm = 1.0, 0.0
    for _ in range(octaves):
        total += amp * noise(h, w, max(cell, 1.0), rng)
        norm += amp
        amp *= gain
        cell /= 2.0
    return total / norm


def grain(h, w, rng, amount):
    return (rng.standard_normal((h, w)) * amount).astype(F)


def streaks(h, w, length, rng, amount):
    """Horizontal brushing streaks: noise stretched along x."""
    n = rng.standard_normal((h, max(2, w // length + 3))).astype(np.float32)
    big = np.asarray(Image.fromarray(n, "F").resize(
        ((n.shape[1]) * length, h), Image.BILINEAR), F)[:, length:length + w]
    fine = blur(rng.standard_normal((h, w)).astype(F), 4.0, 0.0)
    return (big * 0.7 + fine * 1.2) * amount


# ---------------------------------------------------------------- lighting

LIGHT = np.array([-0.6, -0.8], F)   # light travels from the upper left


def relief(height, strength=1.0):
    """Lambert-like shading term from a height field: positive on slopes
    facing the upper-left light, negative on those facing away."""
    gy, gx = np.gradient(height.astype(F))
    return (-(gx * LIGHT[0] + gy * LIGHT[1]) * strength).astype(F)


def drop_shadow(dst, mask, dx, dy, sigma, alpha, colour=(0.0, 0.0, 0.0)):
    s = blur(shift(mask, int(round(dx)), int(round(dy))), sigma)
    paint(dst, np.asarray(colour, F), s, alpha)


def inner_shadow(mask, dx, dy, sigma):
    """Shadow inside a recess (mask = 1 inside), cast by its upper-left
    walls: high near the top/left edges, zero in the middle."""
    outside = 1.0 - mask
    s = blur(shift(outside, int(round(dx)), int(round(dy))), sigma)
    return np.clip(s, 0, 1) * mask


def voronoi(h, w, cell, rng, x0=0.0, y0=0.0, jitter=0.9):
    """Cellular noise on a jittered grid: returns (f1, f2, cell id) with
    f1 and f2 the distances in pixels to the nearest and second-nearest
    feature points."""
    gh, gw = int(np.ceil(h / cell)) + 3, int(np.ceil(w / cell)) + 3
    jx = rng.uniform(0.5 - jitter / 2, 0.5 + jitter / 2, (gh, gw)).astype(F)
    jy = rng.uniform(0.5 - jitter / 2, 0.5 + jitter / 2, (gh, gw)).astype(F)
    ids = rng.permutation(gh * gw).reshape(gh, gw)
    xx, yy = grid(h, w, x0, y0)
    gx = np.floor(xx / cell).astype(int) + 1
    gy = np.floor(yy / cell).astype(int) + 1
    f1 = np.full((h, w), 1e9, F)
    f2 = np.full((h, w), 1e9, F)
    cid = np.zeros((h, w), int)
    for oy in (-1, 0, 1):
        for ox in (-1, 0, 1):
            cx_ = np.clip(gx + ox, 0, gw - 1)
            cy_ = np.clip(gy + oy, 0, gh - 1)
            px = (cx_ - 1 + jx[cy_, cx_]) * cell
            py = (cy_ - 1 + jy[cy_, cx_]) * cell
            d = np.hypot(xx - px, yy - py)
            closer = d < f1
            f2 = np.where(closer, f1, np.minimum(f2, d))
            cid = np.where(closer, ids[cy_, cx_], cid)
            f1 = np.where(closer, d, f1)
    return f1, f2, cid
