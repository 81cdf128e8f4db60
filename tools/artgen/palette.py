"""The game's 256-colour palette: fixed role entries plus one shading ramp per hue.

Every ramp runs from a near-black shade to a near-white tint through a few anchor colours
chosen by hand; the steps between anchors are spaced evenly in OKLab so that each step looks
like the same change in brightness. Dense ramps are what lets the translucency tables, the
grayscale map and the half-dark map find a close colour for any blend of two art colours.
"""

import math

# Entries the game's code uses by number.
BLACK = 0
OUTLINE = 10  # text outline; also the outline of every sprite, which keeps the look together
TEXT1, TEXT2, TEXT3 = 11, 12, 13  # night sky / box frame, box inside, light text shade
TITLE_BG = 15  # title menu background clear
INTRO_BG = 16  # title intro background clear
KEY = 249  # transparent key of every keyed pattern
WHITE = 255
# Colour matching never finds these; the art must not use them either.
RESERVED = (8, 9, 246, 247)

FIXED = {
    BLACK: (0, 0, 0),
    OUTLINE: (24, 16, 40),
    TEXT1: (22, 28, 74),
    TEXT2: (62, 86, 168),
    TEXT3: (150, 178, 240),
    TITLE_BG: (30, 52, 124),
    INTRO_BG: (10, 10, 30),
    KEY: (255, 0, 255),
    WHITE: (255, 255, 255),
    # The reserved entries get plain values; nothing draws with them.
    8: (192, 220, 192),
    9: (166, 202, 240),
    246: (255, 251, 240),
    247: (160, 160, 164),
}

# name, number of steps, anchor colours from dark to light
RAMPS = [
    ("gray", 26, [(14, 14, 22), (120, 120, 132), (244, 244, 250)]),
    ("red", 15, [(44, 6, 22), (128, 16, 36), (222, 40, 52), (255, 124, 112), (255, 226, 214)]),
    ("orange", 15, [(50, 16, 8), (152, 56, 14), (240, 122, 26), (255, 192, 104), (255, 238, 204)]),
    ("gold", 16, [(50, 28, 6), (142, 90, 12), (232, 178, 22), (255, 232, 92), (255, 252, 214)]),
    ("lime", 14, [(16, 36, 10), (62, 110, 18), (142, 200, 42), (212, 242, 124), (242, 255, 214)]),
    ("green", 15, [(6, 32, 22), (22, 100, 52), (52, 170, 82), (142, 230, 142), (222, 255, 224)]),
    ("teal", 14, [(4, 30, 36), (12, 96, 102), (32, 170, 162), (122, 230, 212), (212, 255, 246)]),
    ("sky", 15, [(8, 24, 50), (20, 90, 162), (52, 160, 232), (142, 214, 255), (222, 246, 255)]),
    ("blue", 15, [(12, 12, 50), (32, 50, 152), (62, 102, 232), (142, 172, 255), (222, 232, 255)]),
    ("violet", 15, [(26, 8, 50), (82, 30, 142), (142, 82, 222), (202, 162, 255), (242, 226, 255)]),
    ("pink", 15, [(42, 6, 38), (132, 20, 102), (222, 62, 162), (255, 152, 212), (255, 232, 246)]),
    ("skin", 13, [(64, 26, 22), (172, 92, 72), (242, 172, 132), (255, 222, 192), (255, 246, 236)]),
    ("brown", 13, [(32, 16, 8), (92, 52, 26), (152, 98, 54), (202, 152, 102), (236, 212, 178)]),
    ("slate", 14, [(20, 24, 42), (60, 70, 102), (110, 124, 162), (172, 182, 212), (226, 232, 246)]),
    ("night", 14, [(12, 12, 34), (30, 36, 92), (74, 92, 180), (160, 170, 236), (236, 236, 255)]),
    ("cream", 14, [(58, 42, 20), (150, 122, 70), (236, 214, 150), (255, 244, 206), (255, 253, 242)]),
]


def _lin(c):
    c /= 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def _gamma(c):
    c = max(0.0, min(1.0, c))
    c = 12.92 * c if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055
    return c * 255.0


def to_oklab(rgb):
    r, g, b = (_lin(v) for v in rgb)
    l = 0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b
    m = 0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b
    s = 0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b
    l, m, s = (math.copysign(abs(v) ** (1 / 3), v) for v in (l, m, s))
    return (
        0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
        1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
        0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s,
    )


def from_oklab(lab):
    L, a, b = lab
    l = (L + 0.3963377774 * a + 0.2158037573 * b) ** 3
    m = (L - 0.1055613458 * a - 0.0638541728 * b) ** 3
    s = (L - 0.0894841775 * a - 1.2914855480 * b) ** 3
    r = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s
    g = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s
    bb = -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s
    return tuple(int(round(_gamma(v))) for v in (r, g, bb))


def _ramp(anchors, steps):
    labs = [to_oklab(a) for a in anchors]
    seg = [math.dist(labs[i], labs[i + 1]) for i in range(len(labs) - 1)]
    total = sum(seg)
    out = []
    for k in range(steps):
        d = total * k / (steps - 1)
        i = 0
        while i < len(seg) - 1 and d > seg[i]:
            d -= seg[i]
            i += 1
        t = d / seg[i] if seg[i] else 0.0
        out.append(from_oklab(tuple(labs[i][j] + (labs[i + 1][j] - labs[i][j]) * t for j in range(3))))
    return out


def build():
    """Returns (colours[256], ramps) where ramps maps a hue name to its list of indices."""
    colours = [None] * 256
    for i, c in FIXED.items():
        colours[i] = c
    free = [i for i in range(256) if colours[i] is None]
    ramps = {}
    pos = 0
    for name, steps, anchors in RAMPS:
        idx = free[pos : pos + steps]
        pos += steps
        for i, c in zip(idx, _ramp(anchors, steps)):
            colours[i] = c
        ramps[name] = idx
    assert pos == len(free), "the ramps must fill the free entries exactly"
    return colours, ramps


COLOURS, RAMP_INDICES = build()


def hexc(rgb):
    return "#%02x%02x%02x" % rgb


def c(name, step):
    """The hex colour of step `step` (0 = darkest) of a ramp; negative steps count from the light end."""
    idx = RAMP_INDICES[name]
    return hexc(COLOURS[idx[step]])


def role(index):
    return hexc(COLOURS[index])


def write_gpl(path):
    with open(path, "w", encoding="utf-8") as f:
        f.write("GIMP Palette\nName: Quillorvane\nColumns: 16\n#\n")
        f.write("# Generated by tools/artgen/palette.py. Roles: 0 black, 10 outline, 11-13 text shades,\n")
        f.write("# 15 title menu clear, 16 intro clear, 249 transparent key, 255 white;\n")
        f.write("# 8, 9, 246, 247 are never matched and never used by the art.\n")
        names = {i: n for n, idxs in RAMP_INDICES.items() for i in idxs}
        labels = {BLACK: "black", OUTLINE: "outline", TEXT1: "text-1 night", TEXT2: "text-2 box",
                  TEXT3: "text-3", TITLE_BG: "title-bg", INTRO_BG: "intro-bg", KEY: "key",
                  WHITE: "white", 8: "reserved", 9: "reserved", 246: "reserved", 247: "reserved"}
        for i, (r, g, b) in enumerate(COLOURS):
            if i in labels:
                label = labels[i]
            elif i in names:
                label = "%s-%d" % (names[i], RAMP_INDICES[names[i]].index(i))
            else:
                label = "accent"
            f.write("%3d %3d %3d\t%s\n" % (r, g, b, label))
