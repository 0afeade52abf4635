#!/usr/bin/python3
"""Regenerates the editor's nine pictures into resources/.

    /usr/bin/python3 tools/artwork/generate.py            # all pictures
    /usr/bin/python3 tools/artwork/generate.py --only CorlaKnob.png
    /usr/bin/python3 tools/artwork/generate.py --out /tmp/art

Every picture is drawn from fixed seeds, so two runs give the same bytes.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import numpy as np                       # noqa: E402

import backdrop                          # noqa: E402
import brand                             # noqa: E402
import card                              # noqa: E402
import knob                              # noqa: E402
import leds                              # noqa: E402
import sprites                           # noqa: E402
import sun                               # noqa: E402
from raster import to_pil                # noqa: E402

REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
DEFAULT_OUT = os.path.join(REPO, "resources")


def save_png(img, path, mode):
    to_pil(img, mode).save(path, "PNG", compress_level=9)


def save_jpeg(img, path, progressive):
    rgb = to_pil(img, "RGB")
    rgb.save(path, "JPEG", quality=90, subsampling=0 if not progressive else 2,
             progressive=progressive, optimize=progressive)


_sun_cache = {}


def _sun():
    if "sheets" not in _sun_cache:
        _sun_cache["sheets"] = sun.build_sheets()
    return _sun_cache["sheets"]


PICTURES = [
    ("PellamorenBackdrop.png", lambda p: save_png(backdrop.build(), p, "RGB")),
    ("PellamorenSprites.png", lambda p: save_png(sprites.build(), p, "RGBA")),
    ("CorlaOrvanta.jpg", lambda p: save_jpeg(brand.build(), p, False)),
    ("CorlaLed.png", lambda p: save_png(leds.build(), p, "RGBA")),
    ("CorlaKnob.png", lambda p: save_png(knob.build(), p, "RGBA")),
    ("CorlaSolarFootage.png", lambda p: save_png(_sun()[0], p, "RGBA")),
    ("CorlaSolarPale.png", lambda p: save_png(_sun()[1], p, "RGBA")),
    ("CorlaSunspots.jpg", lambda p: save_jpeg(
        np.dstack([sun.build_sunspots(), np.ones((768, 768), np.float32)]),
        p, True)),
    ("CorlaPokerCard.png", lambda p: save_png(card.build(), p, "RGBA")),
]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=DEFAULT_OUT,
                    help="output directory (default: resources/)")
    ap.add_argument("--only", action="append", default=[],
                    help="file name to regenerate (repeatable)")
    args = ap.parse_args()
    names = [n for n, _ in PICTURES]
    for n in args.only:
        if n not in names:
            ap.error("unknown picture %s (one of: %s)" % (n, ", ".join(names)))
    os.makedirs(args.out, exist_ok=True)
    for name, make in PICTURES:
        if args.only and name not in args.only:
            continue
        path = os.path.join(args.out, name)
        make(path)
        print("%-24s %9d bytes" % (name, os.path.getsize(path)))


if __name__ == "__main__":
    main()
