"""The face's colours. The first four are the ones the editor paints
with; the rest are shades built around them."""

from raster import rgb

CREAM = rgb(0xf6e8ca)
BURGUNDY = rgb(0x55191a)
BRASS = rgb(0xc79d62)
INK = rgb(0x342411)

ENAMEL = rgb(0xefdfbd)          # faceplate paint, mid tone
ENAMEL_LIGHT = rgb(0xf8ecd3)
ENAMEL_DARK = rgb(0xdcc7a0)
LACQUER = rgb(0x4a1617)         # section columns
LACQUER_DEEP = rgb(0x2c0b0c)
LACQUER_HI = rgb(0x6e2a26)
BRASS_LIGHT = rgb(0xf0d49a)
BRASS_DARK = rgb(0x7d5a2c)
BRASS_SHADOW = rgb(0x4a3116)
GLASS = rgb(0x150d09)           # scene windows
GLASS_EDGE = rgb(0x0a0605)
VELVET = rgb(0x4c1416)
VELVET_DEEP = rgb(0x2a090a)
AMBER = rgb(0xffb347)
AMBER_HOT = rgb(0xffe6a8)
EMBER = rgb(0xff7a1a)
SHADOW = rgb(0x1e1208)
GOLD_FOIL = rgb(0xd8b272)
