"""The editor's design canvas (2048 x 683 units) and the tables the
editor lays its face out with; the artwork is drawn to fit them."""

import numpy as np

CANVAS_W, CANVAS_H = 2048, 683
SHEET_W, SHEET_H = 2172, 724           # backdrop and sprite sheet pixels
SX = np.float32(SHEET_W) / np.float32(CANVAS_W)
SY = np.float32(SHEET_H) / np.float32(CANVAS_H)

SECTIONS = ["BODY", "TAPE", "SHEEN", "ATTACK", "DENSITY"]
COLUMN_X = [365, 605, 893, 1135, 1390]
COLUMN_W = [229, 276, 231, 245, 245]
COLUMN_Y, COLUMN_BOTTOM = 195, 559
TITLE_X = [385, 631, 913, 1155, 1410]
TITLE_W = [188, 224, 191, 205, 205]
DIAL_CENTRE_X = [482, 746, 1009, 1257, 1514]

KNOB_RECTS = [(104, 481, 68, 68), (240, 481, 68, 68), (434, 402, 94, 94),
              (702, 419, 86, 86), (963, 405, 92, 92), (1210, 403, 94, 94),
              (1468, 403, 94, 94)]
SCENE_RECTS = [(377, 233, 211, 170), (614, 246, 263, 165),
               (900, 233, 222, 167), (1144, 234, 228, 163),
               (1399, 233, 231, 165)]

CARD_AREA = (115, 163, 185, 216)
CARD_RECT = (146, 190, 125, 175)
CLIP_LED = (187, 543, 39, 38)
BADGE = (1447, 580, 136, 30)
LIMITER_PANEL = (1662, 196, 302, 362)
LIMITER_SWITCH = (1891, 203, 60, 30)
THRESHOLD_FADER = (1674, 285, 89, 253)
RELEASE_FADER = (1785, 285, 88, 253)
METER = (1893, 253, 61, 281)
LIMITER_TITLES = [(1666, 250, 109, 31), (1787, 250, 92, 31)]
TAPE_LAMPS = [(634, 377, 36, 36), (823, 377, 36, 36)]
REELS = [(617, 249, 126, 125), (748, 249, 125, 125)]
FADER_CAP = (1696, 346, 45, 44)

# Boxes whose baked lettering the editor erases at start-up, in order:
# the five section titles, the limiter title, the card-area lettering.
ERASE_BOXES = [(TITLE_X[s], 198, TITLE_W[s], 39) for s in range(5)] + [
    (1665, 246, 111, 38), (132, 185, 154, 186)]


def round_even(v):
    """Nearest integer, halves to even (as the editor rounds)."""
    return int(np.round(np.float32(v)))


def px_rect(r, sx=SX, sy=SY):
    """Canvas rectangle -> integer pixel rectangle, the editor's way."""
    x, y, w, h = r
    return (round_even(np.float32(x) * sx), round_even(np.float32(y) * sy),
            round_even(np.float32(w) * sx), round_even(np.float32(h) * sy))


def fx(x):
    """Canvas x -> continuous pixel x on the sheets."""
    return float(x) * float(SX)


def fy(y):
    return float(y) * float(SY)


def frect(r):
    """Canvas rectangle -> continuous pixel rectangle (x, y, w, h)."""
    x, y, w, h = r
    return (fx(x), fy(y), float(w) * float(SX), float(h) * float(SY))


def erase_box_pixels(box, sx=SX, sy=SY):
    """Pixel bounds (x0, y0, x1, y1) the editor computes for an erase box."""
    x, y, w, h = box
    return (round_even(np.float32(x) * sx), round_even(np.float32(y) * sy),
            round_even(np.float32(x + w) * sx),
            round_even(np.float32(y + h) * sy))


def column_crop(s, sx=SX, sy=SY):
    """Backdrop pixels a single-section edition copies for section s."""
    left = int(np.floor(np.float32(COLUMN_X[s]) * sx))
    top = int(np.floor(np.float32(COLUMN_Y) * sy))
    right = int(np.ceil(np.float32(COLUMN_X[s] + COLUMN_W[s]) * sx))
    bottom = int(np.ceil(np.float32(COLUMN_BOTTOM) * sy))
    return left, top, right - left, bottom - top


# ---------------------------------------------------------------- titles
# The editor draws each section title in bold Arial (or an installed face
# with Arial's metrics), one line centred in its box: in the full face of
# 0.045 x H in the title box, in a single face of 0.072 x W in the title
# box moved down by SINGLE_TITLE_SHIFT x W (rounded). The line box (ascent +
# descent) is centred and the baseline falls on a whole pixel. Arial's
# ascent, descent and capital height, in font units:
SINGLE_TITLE_SHIFT = 0.003
FONT_ASCENT, FONT_DESCENT, FONT_CAP = 1854, 434, 1409
TITLE_Y, TITLE_H = 198, 39


def at_face(r, W, H, single=None):
    """Canvas rectangle -> editor pixels, the editor's `at` for the full
    face (single None) or the single face of section `single`."""
    x, y, w, h = r
    if single is None:
        sx = np.float32(W) * np.float32(1 / 2048)
        sy = np.float32(H) / np.float32(683)
        return (round_even(np.float32(x) * sx), round_even(np.float32(y) * sy),
                round_even(np.float32(w) * sx), round_even(np.float32(h) * sy))
    cx, cw = COLUMN_X[single], COLUMN_W[single]
    half = cw // 2
    scale = min(np.float32(np.float32(0.86) * np.float32(W)) / np.float32(cw),
                np.float32(np.float32(0.69) * np.float32(H)) / np.float32(364))
    return (round_even(np.float32(0.5) * np.float32(W) + np.float32(x - cx - half) * scale),
            round_even(np.float32(0.14) * np.float32(H) + np.float32(y - COLUMN_Y) * scale),
            round_even(np.float32(w) * scale), round_even(np.float32(h) * scale))


def title_caps(s, W, H, single=False):
    """Top and bottom pixel edges of section s's title capitals."""
    box = (TITLE_X[s], TITLE_Y, TITLE_W[s], TITLE_H)
    if single:
        _, y, _, h = at_face(box, W, H, s)
        y += round_even(np.float32(SINGLE_TITLE_SHIFT) * np.float32(W))
        size = 0.072 * W
    else:
        _, y, _, h = at_face(box, W, H)
        size = 0.045 * H
    em = FONT_ASCENT + FONT_DESCENT
    baseline = round_even(y + (h - size) / 2 + size * FONT_ASCENT / em)
    return baseline - size * FONT_CAP / em, float(baseline)


def backdrop_row_to_face(v, s, W, H, single=False, sheet_h=SHEET_H):
    """A backdrop pixel row edge v -> the face's pixel row edge: the full
    face scales the whole backdrop to the window, a single face stretches
    its column's pixels over the column rectangle."""
    if not single:
        return v * H / sheet_h
    _, top, _, rows = column_crop(s)
    _, ky, _, kh = at_face((COLUMN_X[s], COLUMN_Y, COLUMN_W[s], COLUMN_BOTTOM - COLUMN_Y), W, H, s)
    return ky + (v - top) * kh / rows
