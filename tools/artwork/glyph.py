"""The Orvanta brand glyph: a crescent open to the right and a rounded
bar at mid height beside it, in an h x h square whose top-left corner is
(x, y). Same geometry as the editor draws it."""

from raster import Path


def orvanta_path(x, y, h):
    u = h / 2.0
    cx = x + u
    p = Path()
    p.move(cx, y)
    p.curve(x + 0.22 * u, y, x, y + u - 0.59 * u, x, y + u)
    p.curve(x, y + u + 0.59 * u, x + 0.22 * u, y + h, cx, y + h)
    p.line(cx, y + 1.5 * u)
    p.curve(cx - 0.7 * u, y + 1.5 * u, cx - 0.7 * u, y + 0.5 * u,
            cx, y + 0.5 * u)
    p.close()
    p.rrect(cx + 0.33 * u, y + 0.5 * u, 0.51 * u, u, 0.27 * u)
    return p


def orvanta_mask(shape, x, y, h, ss=4):
    return orvanta_path(x, y, h).mask(shape, ss)
