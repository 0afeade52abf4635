"""Type for the artwork: fonts from Debian's fonts-urw-base35 and
fonts-dejavu-core, rendered into coverage masks with letter spacing."""

import os

import numpy as np
from PIL import Image, ImageDraw, ImageFont

URW = "/usr/share/fonts/opentype/urw-base35/"
DEJAVU = "/usr/share/fonts/truetype/dejavu/"

FONTS = {
    "deco": URW + "URWGothic-Demi.otf",          # geometric display caps
    "deco-book": URW + "URWGothic-Book.otf",
    "label": URW + "NimbusSansNarrow-Bold.otf",   # engraved panel labels
    "sans-bold": URW + "NimbusSans-Bold.otf",
    "serif-bold": URW + "C059-Bold.otf",          # card indices
    "serif": URW + "C059-Roman.otf",
    "serif-italic": URW + "C059-Italic.otf",
    "roman-bold": URW + "P052-Bold.otf",
    "mono": DEJAVU + "DejaVuSansMono-Bold.ttf",
}

_cache = {}


def font(role, size):
    path = FONTS[role]
    if not os.path.exists(path):
        raise SystemExit("missing font %s (install fonts-urw-base35 and "
                         "fonts-dejavu-core)" % path)
    key = (path, int(size))
    if key not in _cache:
        _cache[key] = ImageFont.truetype(path, int(size))
    return _cache[key]


def text_mask(text, role, size, tracking=0.0, ss=2):
    """Returns (mask, ascent_offset): a tight-width mask of the text whose
    rows span the font's ascent..descent. tracking is extra space between
    letters in units of the font size."""
    f = font(role, size * ss)
    ascent, descent = f.getmetrics()
    adv = [f.getlength(ch) for ch in text]
    gap = tracking * size * ss
    width = int(np.ceil(sum(adv) + gap * max(0, len(text) - 1))) + 4 * ss
    height = ascent + descent + 2 * ss
    im = Image.new("L", (width, height), 0)
    d = ImageDraw.Draw(im)
    x = 2 * ss
    for ch, a in zip(text, adv):
        d.text((x, ss), ch, font=f, fill=255)
        x += a + gap
    arr = np.asarray(im, np.float32) / 255.0
    h2, w2 = (height // ss) * ss, (width // ss) * ss
    arr = arr[:h2, :w2].reshape(h2 // ss, ss, w2 // ss, ss).mean(axis=(1, 3))
    return arr


def ink_bounds(mask, threshold=0.02):
    ys, xs = np.nonzero(mask > threshold)
    return xs.min(), ys.min(), xs.max() + 1, ys.max() + 1


def place(shape, mask, cx, cy, anchor="ink"):
    """Puts a text mask into a full-size mask so that the inked area's
    centre lands on (cx, cy) (sub-pixel placement by resampling)."""
    h, w = shape[:2]
    x0, y0, x1, y1 = ink_bounds(mask)
    mcx, mcy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    ox, oy = cx - mcx, cy - mcy
    ix, iy = int(np.floor(ox)), int(np.floor(oy))
    fx, fy = ox - ix, oy - iy
    m = mask
    if fx or fy:
        # bilinear sub-pixel shift
        m = np.pad(m, 1)
        m = (m[1:, 1:] * (1 - fx) * (1 - fy) + m[1:, :-1] * fx * (1 - fy)
             + m[:-1, 1:] * (1 - fx) * fy + m[:-1, :-1] * fx * fy)
        ix -= 0
        iy -= 0
    out = np.zeros((h, w), np.float32)
    mh, mw = m.shape
    sx0, sy0 = max(0, -ix), max(0, -iy)
    dx0, dy0 = max(0, ix), max(0, iy)
    dx1, dy1 = min(w, ix + mw), min(h, iy + mh)
    if dx1 > dx0 and dy1 > dy0:
        out[dy0:dy1, dx0:dx1] = m[sy0:sy0 + dy1 - dy0, sx0:sx0 + dx1 - dx0]
    return out


def text_at(shape, text, role, size, cx, cy, tracking=0.0):
    return place(shape, text_mask(text, role, size, tracking), cx, cy)


def fit_size(text, role, max_w, max_h, tracking=0.0, start=None):
    """Largest integer size whose inked extent fits max_w x max_h."""
    size = int(start or max_h * 1.6)
    while size > 4:
        m = text_mask(text, role, size, tracking)
        x0, y0, x1, y1 = ink_bounds(m)
        if x1 - x0 <= max_w and y1 - y0 <= max_h:
            return size
        size -= 1
    return size
