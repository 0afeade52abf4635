#!/usr/bin/python3
"""Composes rough previews of the editor from the generated pictures, for
judging the artwork by eye (the plug-in's own painting is the reference;
this only imitates it closely enough to see how the pictures fit).

    /usr/bin/python3 tools/artwork/preview.py [--res DIR] [--out DIR]

Writes into --out (default /tmp/kalustra-preview):
  face-full.png        full face at the backdrop's 2172 x 724, limiter on
  face-1200.png        the same scaled to the editor's default 1200 x 400
  face-off-1200.png    limiter off, Tape and Density switched off
  single-<name>.png    the five single-section faces at 330 x 440 and
                       660 x 880 side by side
  erase-boxes.png      each baked-title box before and after erasing, next
                       to the clean paint, magnified
and prints how far each erased box lies from the clean paint.
"""

import argparse
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import numpy as np                                            # noqa: E402
from PIL import Image, ImageDraw, ImageFont                   # noqa: E402

import layout as L                                            # noqa: E402
from glyph import orvanta_path                                # noqa: E402
from raster import (F, cov, from_pil, grid, layer, over, paint,  # noqa: E402
                    resample, sdf_rrect, stroke_mask, to_pil)

BOLD = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf"
REG = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"


def argb(v):
    return np.array([((v >> 16) & 255) / 255, ((v >> 8) & 255) / 255,
                     (v & 255) / 255], F), ((v >> 24) & 255) / 255


def col(v):
    return argb(v)[0]


# ---------------------------------------------------------------- erasing

def remove_baked_titles(arr, boxes):
    """The editor's erase: per row, a horizontal fill between the pixels
    just outside the box, blended in over five pixels from its edges."""
    out = arr.astype(np.float64).copy()
    H, W = arr.shape[:2]
    sx, sy = np.float32(W) / np.float32(2048), np.float32(H) / np.float32(683)
    for box in boxes:
        x0, y0, x1, y1 = L.erase_box_pixels(box, sx, sy)
        if y1 <= y0 or x1 <= x0:
            continue
        span = x1 - x0
        for y in range(y0, y1):
            a = out[y, x0 - 1].copy()
            b = out[y, x1].copy()
            for j in range(span):
                fill = a + (b - a) * (j / span)
                d = min(j, span - 1 - j, y - y0, y1 - 1 - y)
                t = min(1.0, d / 5.0)
                out[y, x0 + j] = np.round(out[y, x0 + j] + (fill - out[y, x0 + j]) * t)
    return out.astype(np.uint8)


# ---------------------------------------------------------------- helpers

class Face:
    def __init__(self, W, H, single=None):
        self.W, self.H = W, H
        self.single = single
        self.img = np.ones((H, W, 4), F)

    def at(self, r):
        x, y, w, h = r
        if self.single is None:
            sx, sy = np.float32(self.W) * np.float32(1 / 2048), np.float32(self.H) / np.float32(683)
            return (L.round_even(x * sx), L.round_even(y * sy),
                    L.round_even(w * sx), L.round_even(h * sy))
        s = self.single
        cx, cw = L.COLUMN_X[s], L.COLUMN_W[s]
        half = cw // 2
        scale = min(np.float32(0.86 * self.W) / cw, np.float32(0.69 * self.H) / 364)
        return (L.round_even(0.5 * self.W + (x - cx - half) * scale),
                L.round_even(0.14 * self.H + (y - 195) * scale),
                L.round_even(w * scale), L.round_even(h * scale))

    def draw_image(self, src, x, y, w, h, opacity=1.0, clip=None):
        """Stretches a premultiplied image into a float rectangle."""
        iw, ih = max(1, int(round(w))), max(1, int(round(h)))
        s = resample(src, iw, ih) * opacity
        self.blit(s, int(round(x)), int(round(y)), clip)

    def blit(self, s, x, y, clip=None):
        H, W = self.img.shape[:2]
        h, w = s.shape[:2]
        x0, y0, x1, y1 = max(0, x), max(0, y), min(W, x + w), min(H, y + h)
        if clip is not None:
            cx0, cy0, cw, ch = clip
            x0, y0 = max(x0, cx0), max(y0, cy0)
            x1, y1 = min(x1, cx0 + cw), min(y1, cy0 + ch)
        if x1 <= x0 or y1 <= y0:
            return
        over(self.img[y0:y1, x0:x1], s[y0 - y:y1 - y, x0 - x:x1 - x])

    def fill(self, mask, colour, alpha=1.0, clip=None):
        m = mask
        if clip is not None:
            cm = np.zeros_like(m)
            x, y, w, h = clip
            cm[max(0, y):y + h, max(0, x):x + w] = 1
            m = m * cm
        paint(self.img, colour, m, alpha)

    def grid(self):
        return grid(self.H, self.W)

    def text(self, s, box, colour, height, bold=True, alpha=1.0, clip=None):
        x, y, w, h = box
        path = BOLD if bold else REG
        size = max(4, int(round(height / 1.16)))
        f = ImageFont.truetype(path, size * 3)
        im = Image.new("L", (self.W, self.H), 0)
        big = Image.new("L", (int(w * 3) + 6, int(h * 3) + 6), 0)
        d = ImageDraw.Draw(big)
        tw = d.textlength(s, font=f)
        asc, desc = f.getmetrics()
        d.text(((w * 3 - tw) / 2 + 3, (h * 3 - (asc + desc)) / 2 + 3), s, font=f, fill=255)
        sm = big.resize((int(w) + 2, int(h) + 2), Image.LANCZOS)
        im.paste(sm, (int(x) - 1, int(y) - 1))
        m = np.asarray(im, F) / 255
        self.fill(m, colour, alpha, clip)


def knob_overlay(face, knob, K, q, e=1.0):
    """The dial as the look-and-feel draws it at rest."""
    x, y, w, h = K
    c = (x + w / 2, y + h / 2)
    xx, yy = face.grid()
    # shadow
    S = (x - 0.075 * w, y - 0.075 * w + 0.075 * w, w * 1.15, h * 1.15)
    scx, scy = S[0] + S[2] / 2, S[1] + S[3] / 2
    d = np.hypot((xx - scx) / (S[2] / 2), (yy - scy) / (S[3] / 2))
    face.fill(np.clip(1 - d, 0, 1) ** 0.8 * (d < 1), np.zeros(3, F), 0.66)
    face.draw_image(knob, x - 0.049 * w, y - 0.049 * w, w * 1.098, h * 1.098)
    a0 = 1.2 * math.pi + q * 1.6 * math.pi
    for i in range(28):
        t = a0 + i * 2 * math.pi / 28
        p0 = (c[0] + 0.439 * w * math.sin(t), c[1] - 0.439 * w * math.cos(t))
        p1 = (c[0] + 0.48 * w * math.sin(t), c[1] - 0.48 * w * math.cos(t))
        m = stroke_mask((face.H, face.W), [p0, p1], max(0.012 * w, 0.48))
        face.fill(m, col(0xff24170e), 0.53 * (0.52 + 0.31 * math.cos(t - 5.64)))
    p0 = (c[0] + 0.18 * w * math.sin(a0), c[1] - 0.18 * w * math.cos(a0))
    p1 = (c[0] + 0.345 * w * math.sin(a0), c[1] - 0.345 * w * math.cos(a0))
    face.fill(stroke_mask((face.H, face.W), [p0, p1], 0.062 * w), col(0xff160e08))
    face.fill(stroke_mask((face.H, face.W), [p0, p1], 0.032 * w), col(0xffe8d4b5))


def emboss_label(face, text, box, height):
    x, y, w, h = box
    face.text(text, (x, y + 1, w, h), col(0xff180f09), height, alpha=0.85)
    face.text(text, (x, y - 1, w, h), col(0xffbc9565), height, alpha=0.3)
    face.text(text, (x, y, w, h), col(0xffe9cc98), height)


def orvanta_mask(face, r, ss=4):
    x, y, w, h = r
    return orvanta_path(x, y, h).mask((face.H, face.W), ss)


# ---------------------------------------------------------------- scenes

def scene_body(face, A, sprite, a, P=0.5):
    x, y, w, h = A
    cx, cy = x + w / 2, y + h / 2
    PP = P * a
    sx, sy = 0.64 + 0.36 * a + 0.065 * PP, 0.84 + 0.16 * a + 0.045 * PP
    S = (cx - w * sx / 2, cy - h * sy / 2, w * sx, h * sy)
    g1 = 0.13 * w * a
    xx, yy = face.grid()
    gw, gh = S[2] + 2 * g1, S[3] + 2 * g1
    d = np.hypot((xx - cx) / (gw / 2), (yy - cy) / (gw / 2))
    inside = np.hypot((xx - cx) / (gw / 2), (yy - cy) / (gh / 2)) < 1
    face.fill(np.clip(1 - d, 0, 1) * inside, col(0xffff991c), (0.095 + 0.11 * PP) * a * a, A)
    face.draw_image(sprite, *S, opacity=0.22 + 0.78 * a, clip=A)


def rotate_image(img, angle):
    im = to_pil(img)
    r = im.rotate(-math.degrees(angle), resample=Image.BICUBIC)
    return from_pil(r)


def scene_tape(face, reels, leds, angle, lamp):
    for rect, im in zip([(617, 249, 125, 125), (748, 249, 125, 125)], reels):
        R = face.at(rect)
        big = resample(im, R[2] * 2, R[3] * 2)
        rot = rotate_image(big, angle)
        face.draw_image(rot, *R, clip=face.at(L.SCENE_RECTS[1]))
    A = face.at(L.SCENE_RECTS[1])
    xx, yy = face.grid()
    for rect in L.TAPE_LAMPS:
        x, y, w, h = face.at(rect)
        d = np.hypot(xx - (x + w / 2), yy - (y + h / 2)) - (w * 0.31)
        face.fill(cov(d), col(0xff362719), 1.0, A)
        face.draw_image(leds["unlit"], x, y, w, h, clip=A)
        face.draw_image(leds["lit"], x, y, w, h, opacity=lamp, clip=A)


def scene_sun(face, A, foot, pale, spots, a, frame=9.4, rot=0.3, glow=0.6, spot_phase=0.2):
    x, y, w, h = A
    cx, cy = x + w / 2, y + h / 2
    k = a * a * (3 - 2 * a)
    D = (0.22 + 0.66 * k) * h
    G = (0.45 + 0.55 * glow) * a
    O = a ** 0.82
    hc = col(0xffffdf93) + (col(0xffff3614) - col(0xffffdf93)) * k
    m = D * (0.08 + 0.14 * G)
    xx, yy = face.grid()
    d = np.hypot(xx - cx, yy - cy) / (D / 2 + m)
    face.fill(np.clip(1 - d, 0, 1), hc, (0.32 + 0.45 * G) * O, A)
    f = int(frame)

    def layer_(j, op):
        if k < 0.999:
            fr = rotate_image(pale[j], rot)
            face.draw_image(fr, cx - D / 2, cy - D / 2, D, D, op, A)
        if k > 0:
            fr = rotate_image(foot[j], rot)
            face.draw_image(fr, cx - D / 2, cy - D / 2, D, D, op * k, A)
    layer_(f + 4, O)
    if f <= 30:
        layer_(f + 5, (frame - f) * O)
    if frame > 28:
        layer_(f - 28, (frame - 28) * 0.25 * O)
    r = 0.425 * D
    circ = cov(np.hypot(xx - cx, yy - cy) - r)
    for off, fac, vo in ((0, 1, 0.23), (1.57, 0.52, -0.11), (3.14, 0.58, -0.45)):
        p = spot_phase + off
        c = math.cos(p)
        if c <= 0:
            continue
        sw, sh = c * 0.45 * r * fac, 0.30 * r * fac
        scx, scy = cx + 0.86 * r * math.sin(p), cy + vo * r
        iw, ih = max(1, int(round(sw))), max(1, int(round(sh)))
        sp = resample(spots, iw, ih) * 0.9 * O
        tmp = np.zeros_like(face.img)
        x0, y0 = int(round(scx - sw / 2)), int(round(scy - sh / 2))
        tmp[y0:y0 + ih, x0:x0 + iw] = sp[:tmp[y0:y0 + ih, x0:x0 + iw].shape[0],
                                         :tmp[y0:y0 + ih, x0:x0 + iw].shape[1]]
        tmp *= circ[..., None]
        over(face.img, tmp)


def spot_mask(jpeg_path):
    im = np.asarray(Image.open(jpeg_path).convert("RGB"), F) / 255
    crop = im[442:442 + 76, 272:272 + 110]
    h, w = crop.shape[:2]
    out = np.zeros((h, w, 4), F)
    yy, xx = np.mgrid[0:h, 0:w]
    d = np.minimum(np.minimum(xx, yy), np.minimum(w - 1 - xx, h - 1 - yy))
    alpha = np.clip(2.8 * (0.62 - crop[..., 1]), 0, 0.89) * np.clip(0.17 * d, 0, 1)
    out[..., :3] = np.array([32, 8, 6], F) / 255 * alpha[..., None]
    out[..., 3] = alpha
    return out


def scene_attack(face, A, a, level=0.6):
    x, y, w, h = A
    hp = h - 0.34 * h
    wp = w - 0.07 * w
    x0 = x + 0.035 * w
    ym = y + 0.17 * h + hp / 2
    face.fill(stroke_mask((face.H, face.W), [(x0, round(ym)), (x0 + wp, round(ym))], 1),
              col(0xffffbd65), 0.14)
    rng = np.random.default_rng(3)
    t = np.arange(256)
    hist = 0.6 * np.sin(t * 0.19) * np.exp(-((t - 140) / 70.0) ** 2) + \
        0.25 * np.sin(t * 0.53 + 1) + 0.05 * rng.standard_normal(256)
    p = np.abs(hist).max()
    G = (0.5 + 0.42 * a) / max(p, 0.1)
    pts = []
    for i in range(256):
        tt = i / 255
        T = min(1, 12 * min(tt, 1 - tt))
        v = np.clip(G * hist[i], -1, 1)
        pts.append((x0 + wp * tt, ym - 0.48 * hp * T * v))
    V = min(1, 1.65 * level)
    face.fill(stroke_mask((face.H, face.W), pts, 4.3), col(0xffff8a28), 0.2 * V, A)
    face.fill(stroke_mask((face.H, face.W), pts, 1.15), col(0xffffce72), V, A)


def scene_density(face, A, a, q=0.7, P=0.4):
    x, y, w, h = A
    cx, cy = x + w / 2, y + h / 2
    PP = (0.35 + 0.65 * a) * P
    R = (0.42 - 0.13 * a + 0.14 * PP) * h
    B = 0.25 + 0.75 * a
    d0 = (0.017 + 0.011 * a + 0.008 * PP) * h
    K = 0.12 + 0.23 * PP
    xx, yy = face.grid()
    for i in range(72):
        yv = 1 - (2 * i + 1) / 72
        r = math.sqrt(1 - yv * yv)
        f = 2.399963 * i
        z = r * math.sin(f + q)
        u = r * math.cos(f + q)
        k = 1 / (1 - 0.25 * z)
        m = 0.93 + 0.07 * math.sin(2 * q + 1.7 * i)
        px, py = cx + m * k * 1.2 * R * u, cy + m * k * R * yv
        d = d0 * k
        b = (0.58 + 0.31 * z + 0.11 * PP) * B
        dd = np.hypot(xx - px, yy - py)
        face.fill(cov(dd - 1.14 * d), col(0xffff8326), min(1, K * b), A)
        c = col(0xffffcc73) + (col(0xfffff0c7) - col(0xffffcc73)) * np.clip(0.6 * (z + PP), 0, 1)
        face.fill(cov(dd - d / 2), c, min(1, b), A)


# ---------------------------------------------------------------- faces

def scene(face, art, s, A, a, tape):
    """Section s's scene in area A at amount a; tape = (reel angle, lamp level) of the tape scene."""
    if s == 0:
        scene_body(face, A, art["body"], a)
    elif s == 1:
        scene_tape(face, art["reels"], art["leds"], *tape)
    elif s == 2:
        scene_sun(face, A, art["foot_frames"], art["pale_frames"], art["spots"], a)
    elif s == 3:
        scene_attack(face, A, a)
    else:
        scene_density(face, A, a)


def load(res):
    def rgba(name):
        return from_pil(Image.open(os.path.join(res, name)))
    out = {"backdrop": Image.open(os.path.join(res, "PellamorenBackdrop.png")).convert("RGB"),
           "sprites": rgba("PellamorenSprites.png"), "knob": rgba("CorlaKnob.png"),
           "led": rgba("CorlaLed.png"), "foot": rgba("CorlaSolarFootage.png"),
           "pale": rgba("CorlaSolarPale.png"), "card": rgba("CorlaPokerCard.png"),
           "spots": spot_mask(os.path.join(res, "CorlaSunspots.jpg"))}
    sp = out["sprites"]

    def clip(r):
        x, y, w, h = L.px_rect(r)
        return sp[y:y + h, x:x + w]
    out["body"] = clip(L.SCENE_RECTS[0])
    out["reels"] = [clip(L.REELS[0]), clip(L.REELS[1])]
    out["cap"] = clip(L.FADER_CAP)
    led = out["led"]
    out["leds"] = {"unlit": led[0:192, 0:192], "lit": led[0:192, 192:],
                   "seg": led[192:, 0:192], "seglit": led[192:, 192:]}

    def red(fr):
        r = fr.copy()
        a = np.maximum(fr[..., 3:4], 1e-6)
        g = fr[..., 1:2] / a
        q = g ** 3
        r[..., 1:2] = 0.27 * q * fr[..., 3:4]
        r[..., 2:3] = 0.18 * q * fr[..., 3:4]
        return r
    out["leds"]["red"] = red(out["leds"]["lit"])
    out["leds"]["redseg"] = red(out["leds"]["seglit"])
    for key, base in (("foot", out["foot"]), ("pale", out["pale"])):
        out[key + "_frames"] = [base[192 * (i // 6):192 * (i // 6) + 192,
                                     192 * (i % 6):192 * (i % 6) + 192] for i in range(36)]
    # trimmed and warmed card
    c = out["card"]
    ys, xs = np.nonzero(c[..., 3] >= 171 / 255)
    c = c[ys.min():ys.max() + 1, xs.min():xs.max() + 1]
    c = resample(c, 500, 700)
    a = np.maximum(c[..., 3:4], 1e-6)
    g = c[..., 1:2] / a
    wv = np.clip(2.1 * (g - 0.52), 0, 1)
    c[..., 1:2] *= (1 - 0.026 * wv)
    c[..., 2:3] *= (1 - 0.095 * wv)
    out["cardface"] = c
    return out


def full_face(art, W, H, limiter_on=True, switches=(1, 1, 1, 1, 1), amounts=(0.7, 0.6, 0.75, 0.6, 0.65)):
    face = Face(W, H)
    bd = np.asarray(art["backdrop"], np.uint8)
    bd = remove_baked_titles(bd, L.ERASE_BOXES)
    bdi = Image.fromarray(bd).resize((W, H), Image.LANCZOS) if (W, H) != (bd.shape[1], bd.shape[0]) \
        else Image.fromarray(bd)
    face.img[..., :3] = np.asarray(bdi, F) / 255
    on = 1.0 if limiter_on else 0.0
    xx, yy = face.grid()
    # badge
    bx, by, bw, bh = face.at(L.BADGE)
    face.fill(cov(sdf_rrect(xx, yy, bx, by, bw, bh, 0.43 * bh)), col(0xff121315))
    ring = cov(sdf_rrect(xx, yy, bx + 0.6, by + 0.6, bw - 1.2, bh - 1.2, 0.41 * bh))
    inner = cov(sdf_rrect(xx, yy, bx + 1.6, by + 1.6, bw - 3.2, bh - 3.2, 0.41 * bh - 1))
    face.fill(np.clip(ring - inner, 0, 1), col(0xffad895b))
    face.fill(orvanta_mask(face, face.at((1467, 586, 19, 18))), col(0xfff0ddab))
    face.text("Orvanta", face.at((1490, 583, 72, 24)), col(0xfff0ddab), 0.62 * bh)
    lx, ly, lw, lh = face.at((1561, 587, 16, 16))
    face.draw_image(art["leds"]["unlit"], lx, ly, lw, lh, 0.72)
    # clip LED
    face.draw_image(art["leds"]["lit"], *face.at(L.CLIP_LED))
    # card at rest
    cx_, cy_, cw, ch = face.at(L.CARD_RECT)
    for grow, alpha in ((0.84, 0.055), (0.56, 0.065), (0.28, 0.075), (0, 0.085)):
        bxx, byy = cx_ + 0.026 * cw, cy_ + 0.026 * cw + 0.8
        bww, bhh = cw - 0.052 * cw, ch - 0.052 * cw
        face.fill(cov(sdf_rrect(xx, yy, bxx - grow, byy - grow, bww + 2 * grow, bhh + 2 * grow, grow + 4)),
                  col(0xff402611), alpha)
    face.draw_image(art["cardface"], cx_, cy_, cw, ch)
    # limiter panel dimming
    lx, ly, lw, lh = face.at(L.LIMITER_PANEL)
    if on < 1:
        face.fill(cov(sdf_rrect(xx, yy, lx, ly, lw, lh, 0.059 * lw)), col(0xff272622), (1 - on) * 0.39)
    tc = col(0xff34302b) + (col(0xff302011) - col(0xff34302b)) * on
    face.text("THRESHOLD", face.at(L.LIMITER_TITLES[0]), tc, 0.025 * H)
    face.text("RELEASE", face.at(L.LIMITER_TITLES[1]), tc, 0.025 * H)
    # sections
    for s in range(5):
        sw = switches[s]
        colr = face.at((L.COLUMN_X[s], 195, L.COLUMN_W[s], 364))
        if sw < 1:
            face.fill(cov(sdf_rrect(xx, yy, *colr, 5)), col(0xff454545), (1 - sw) * 0.65)
        A = face.at(L.SCENE_RECTS[s])
        if sw > 0.001:
            scene(face, art, s, A, amounts[s], tape=(0.7, 0.8))
        if sw < 0.999:
            face.text("OFF", A, col(0xffa9a9a9), 0.038 * H, alpha=1 - sw)
        tcol = col(0xffa7a29a) + (col(0xfff9e6c6) - col(0xffa7a29a)) * sw
        face.text(L.SECTIONS[s], face.at((L.TITLE_X[s], 198, L.TITLE_W[s], 39)), tcol, 0.045 * H)
    # meter
    mx, my, mw, mh = face.at(L.METER)
    face.fill(cov(sdf_rrect(xx, yy, mx, my, mw, mh, 7)), col(0xff382519))
    iw, ih = mw - 0.42 * mw, mh - 0.14 * mh
    segw = L.round_even(1.2 * iw)
    segh = L.round_even(1.9 * ih / 14)
    step = ih / 14
    lit = min(1, 2.1 * 0.3) * 14 * on
    for i in range(14):
        cy = my + 0.07 * mh + ih - (i + 0.5) * step
        px, py = L.round_even(mx + mw / 2 - segw / 2), L.round_even(cy - segh / 2)
        face.draw_image(art["leds"]["seg"], px, py, segw, segh, 0.45 + 0.55 * on, (mx, my, mw, mh))
        av = min(1, max(0, lit - i))
        if av > 0:
            face.draw_image(art["leds"]["seglit" if i < 13 else "redseg"], px, py, segw, segh, av,
                            (mx, my, mw, mh))
    # dials
    for d in range(7):
        K = face.at(L.KNOB_RECTS[d])
        q = 0.5 if d < 2 else amounts[d - 2]
        knob_overlay(face, art["knob"], K, q)
        if d < 2:
            x, y, w, h = face.at((94 if d == 0 else 230, 446, 88, 105))
            face.text("0.0 dB", (x + w / 2 - 31 * W / 1200, y, 62 * W / 1200, 19 * W / 1200),
                      col(0xff33271b), 14 * W / 1200, bold=False)
        else:
            s = d - 2
            x, y, w, h = face.at((L.DIAL_CENTRE_X[s] - 79, 402, 158, 151))
            lh = 19 * W / 1200
            emboss_label(face, "%d %%" % round(amounts[s] * 100),
                         (x + w / 2 - 31 * W / 1200, y + h - lh, 62 * W / 1200, lh), 0.037 * H)
    # limiter switch
    sx, sy, sw_, sh = face.at(L.LIMITER_SWITCH)
    r = 0.21 * (sh - 1.4)
    face.fill(cov(sdf_rrect(xx, yy, sx + 0.7, sy + 0.7, sw_ - 1.4, sh - 1.4, r)), col(0xff20140c))
    top = col(0xff544a3f) + (col(0xff98704a) - col(0xff544a3f)) * on
    R2 = (sx + 2.2, sy + 2.2, sw_ - 4.4, sh - 4.4)
    v = np.clip((yy - R2[1]) / R2[3], 0, 1)[..., None]
    grad = top + (col(0xff25211e) - top) * v
    over(face.img, layer(grad, cov(sdf_rrect(xx, yy, *R2, 0.75 * r))))
    lc = (R2[0] + 0.17 * R2[2], R2[1] + R2[3] / 2)
    face.fill(cov(np.hypot(xx - lc[0], yy - lc[1]) - 1.6 * W / 1200 * 2),
              col(0xff645342) + (col(0xffffd484) - col(0xff645342)) * on)
    face.text("ON" if on else "OFF", (R2[0] + 0.18 * R2[2], R2[1], R2[2] * 0.82, R2[3]),
              col(0xffc8beb1) + (col(0xffffe0a4) - col(0xffc8beb1)) * on, 0.66 * R2[3])
    # faders
    for fr, val in ((L.THRESHOLD_FADER, 0.75), (L.RELEASE_FADER, 0.45)):
        x, y, w, h = face.at(fr)
        tb = 17 * W / 1200
        ind = 12 * W / 1200
        top = y + ind + 3
        Ht = h - tb - 2 * ind - 6
        tx = x + 0.46 * w
        bottom = top + Ht
        v = np.clip((xx - (tx - 0.1 * w)) / (0.2 * w), 0, 1)[..., None]
        g = col(0xff100b08) + (col(0xff39271a) - col(0xff100b08)) * v
        over(face.img, layer(g, cov(sdf_rrect(xx, yy, tx - 0.1 * w - 0.5, top - 0.5, 0.2 * w + 1, Ht + 1, 3))))
        p = bottom - val * Ht
        if on:
            vv = np.clip((yy - p) / max(1, bottom - p), 0, 1)[..., None]
            gb = col(0xffffce72) * (1 - vv) + col(0xffff8c23) * vv
            over(face.img, layer(gb * 1, cov(sdf_rrect(xx, yy, tx - 0.8, p, 1.6, bottom - p, 0.5)) *
                                 (1 - vv[..., 0])))
        for i in range(10):
            ry = L.round_even(top + i * Ht / 9)
            face.fill(cov(sdf_rrect(xx, yy, tx + 0.19 * w, ry, 0.12 * w, 1, 0.3)), col(0xff89684b))
        rw, rh = 0.5 * w, 0.39 * w
        face.fill(cov(sdf_rrect(xx, yy, tx - rw / 2 - 0.04 * w, p - rh / 2 - 0.04 * w + 0.06 * w,
                                rw + 0.08 * w, rh + 0.08 * w, 2)), np.zeros(3, F), 0.35)
        face.draw_image(art["cap"], tx - rw / 2, p - rh / 2, rw, rh)
        face.text("%.1f" % (-30 * (1 - val)) if fr == L.THRESHOLD_FADER else "100",
                  (x + w / 2 - 24 * W / 1200, y + h - tb, 48 * W / 1200, tb),
                  col(0xff342411), 13 * W / 1200, bold=False)
    return face


def single_face(art, s, W, H):
    face = Face(W, H, single=s)
    xx, yy = face.grid()
    face.img[..., :3] = col(0xff22190f)
    g = np.clip((xx / W + yy / H) / 2, 0, 1)
    stops = [(0, col(0xfffff1db)), (0.42, col(0xfff1d6ae)), (0.87, col(0xfff7e3c4)), (1, col(0xffb78c62))]
    cgr = np.zeros((H, W, 3), F)
    for (p0, c0), (p1, c1) in zip(stops[:-1], stops[1:]):
        t = np.clip((g - p0) / (p1 - p0), 0, 1)[..., None]
        m = ((g >= p0) & (g <= p1))[..., None]
        cgr = np.where(m, c0 + (c1 - c0) * t, cgr)
    pw = 0.024 * W
    panel = cov(sdf_rrect(xx, yy, pw, pw, W - 2 * pw, H - 2 * pw, 0.055 * W))
    over(face.img, layer(cgr, panel))
    face.text("SENVO KALUSTRA", (0, 0.063 * H, W, 0.045 * H), col(0xff392515), 0.045 * W)
    K = face.at((L.COLUMN_X[s], 195, L.COLUMN_W[s], 364))
    gr = 0.014 * W
    face.fill(cov(sdf_rrect(xx, yy, K[0] - gr, K[1] - gr, K[2] + 2 * gr, K[3] + 2 * gr, 0.047 * W)),
              col(0xff8e623b))
    clipm = cov(sdf_rrect(xx, yy, *K, 0.04 * W))
    bd = np.asarray(art["backdrop"], np.uint8)
    bd = remove_baked_titles(bd, [L.ERASE_BOXES[s]])
    cx_, cy_, cw_, ch_ = L.column_crop(s)
    colimg = Image.fromarray(bd[cy_:cy_ + ch_, cx_:cx_ + cw_]).resize((K[2], K[3]), Image.LANCZOS)
    tmp = np.zeros_like(face.img)
    tmp[K[1]:K[1] + K[3], K[0]:K[0] + K[2], :3] = np.asarray(colimg, F) / 255
    tmp[K[1]:K[1] + K[3], K[0]:K[0] + K[2], 3] = 1
    tmp *= clipm[..., None]
    over(face.img, tmp)
    A = face.at(L.SCENE_RECTS[s])
    a = 0.7
    scene(face, art, s, A, a, tape=(0.4, 0.7))
    tb = face.at((L.TITLE_X[s], 198, L.TITLE_W[s], 39))
    sh = L.round_even(0.025 * W)
    face.text(L.SECTIONS[s], (tb[0], tb[1] + sh, tb[2], tb[3]), col(0xfff9e6c6), 0.072 * W)
    kr = L.KNOB_RECTS[s + 2]
    knob_overlay(face, art["knob"], face.at(kr), a)
    cxk = kr[0] + kr[2] // 2
    b = face.at((cxk - 79, kr[1] - 5, 158, 556 - kr[1]))
    lw_, lh_ = L.round_even(0.34 * W), L.round_even(0.047 * H)
    emboss_label(face, "70 %", (b[0] + b[2] / 2 - lw_ / 2, b[1] + b[3] - lh_, lw_, lh_), 0.039 * H)
    face.text("Orvanta", (0, 0.877 * H, W, 0.032 * H), col(0xff553818), 0.044 * W)
    face.text("Drag to adjust  /  Click to bypass", (0, 0.917 * H, W, 0.03 * H), col(0xff553818),
              0.032 * W, bold=False)
    return face


def erase_report(res, out):
    """Renders the backdrop with and without its lettering and compares
    the erased boxes with the clean paint."""
    import backdrop
    clean = np.asarray(to_pil(backdrop.build(lettering=False), "RGB"), np.uint8)
    lettered = np.asarray(Image.open(os.path.join(res, "PellamorenBackdrop.png")).convert("RGB"))
    erased = remove_baked_titles(lettered, L.ERASE_BOXES)
    tiles = []
    for i, box in enumerate(L.ERASE_BOXES):
        x0, y0, x1, y1 = L.erase_box_pixels(box)
        pad = 12
        sl = (slice(y0 - pad, y1 + pad), slice(x0 - pad, x1 + pad))
        diff = np.abs(erased[y0:y1, x0:x1].astype(int) - clean[y0:y1, x0:x1].astype(int))
        outside = np.abs(lettered.astype(int) - clean.astype(int))
        outside[y0:y1, x0:x1] = 0
        print("box %d %-26s erased vs clean: mean %.2f  99%% %.0f  max %d" %
              (i, str(box), diff.mean(), np.percentile(diff, 99), diff.max()))
        t = np.concatenate([lettered[sl], erased[sl], clean[sl]], axis=1)
        tiles.append(Image.fromarray(t))
    leak = np.abs(lettered.astype(int) - clean.astype(int))
    for box in L.ERASE_BOXES:
        x0, y0, x1, y1 = L.erase_box_pixels(box)
        leak[y0 + 5:y1 - 5, x0 + 5:x1 - 5] = 0
    print("lettering outside the inner box (5 px in): max %d" % leak.max())
    wmax = max(t.width for t in tiles)
    sheet = Image.new("RGB", (wmax, sum(t.height + 6 for t in tiles)), (40, 40, 40))
    y = 0
    for t in tiles:
        sheet.paste(t, (0, y))
        y += t.height + 6
    sheet = sheet.resize((sheet.width * 2, sheet.height * 2), Image.NEAREST)
    sheet.save(os.path.join(out, "erase-boxes.png"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--res", default=os.path.join(HERE, "..", "..", "resources"))
    ap.add_argument("--out", default="/tmp/kalustra-preview")
    ap.add_argument("--skip-erase", action="store_true")
    ap.add_argument("--only", default="")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    art = load(args.res)
    if args.only in ("", "full"):
        f = full_face(art, 2172, 724)
        to_pil(f.img, "RGB").save(os.path.join(args.out, "face-full.png"))
        f = full_face(art, 1200, 400)
        to_pil(f.img, "RGB").save(os.path.join(args.out, "face-1200.png"))
        f = full_face(art, 1200, 400, limiter_on=False, switches=(1, 0, 1, 1, 0))
        to_pil(f.img, "RGB").save(os.path.join(args.out, "face-off-1200.png"))
    if args.only in ("", "single"):
        for s in range(5):
            a = to_pil(single_face(art, s, 330, 440).img, "RGB")
            b = to_pil(single_face(art, s, 660, 880).img, "RGB")
            im = Image.new("RGB", (330 + 660 + 10, 880), (30, 30, 30))
            im.paste(a, (0, 0))
            im.paste(b, (340, 0))
            im.save(os.path.join(args.out, "single-%s.png" % L.SECTIONS[s].lower()))
    if not args.skip_erase and args.only in ("", "erase"):
        erase_report(args.res, args.out)
    print("previews in", args.out)


if __name__ == "__main__":
    main()
