"""The room: background tile (0), floor strip (23), the three block styles (5-19), fans (34-41)."""

import math

from palette import c
from svg import INK, Doc, circle, edge_normals, g, inset_polygon, path, poly, rect, rotate, star


def tile(out):
    """64 x 64, tiled over the whole play field and the pause screen: a quiet night-blue
    lattice that keeps the sprites in front of it readable."""
    d = Doc(64, 64, "Pattern 0: stage and pause background tile")
    d.el("rect", x=0, y=0, width=64, height=64, fill=c("night", 2))
    # Soft glow in the middle of each diamond; the corner glows are the neighbours' centres.
    for cx, cy in ((32, 32), (0, 0), (64, 0), (0, 64), (64, 64)):
        d.el("circle", cx=cx, cy=cy, r=30,
             fill=d.rad([(0, c("night", 4)), (0.55, c("night", 3)), (1, c("night", 2))], cx, cy, 30))
    # The lattice: raised ridges, lit from the top left.
    for (x1, y1, x2, y2) in ((0, 32, 32, 0), (32, 0, 64, 32), (64, 32, 32, 64), (32, 64, 0, 32)):
        d.el("line", x1=x1, y1=y1 + 1, x2=x2, y2=y2 + 1, stroke=c("night", 1), stroke_width=1.5)
    for (x1, y1, x2, y2) in ((0, 32, 32, 0), (32, 0, 64, 32), (64, 32, 32, 64), (32, 64, 0, 32)):
        d.el("line", x1=x1, y1=y1 - 0.5, x2=x2, y2=y2 - 0.5, stroke=c("night", 4), stroke_width=1)
    # Small four-point stars where the ridges cross.
    for sx, sy in ((32, 0), (0, 32), (64, 32), (32, 64)):
        d.el("polygon", points=" ".join("%.2f,%.2f" % p for p in star(sx, sy, 5, 1.4)),
             fill=c("night", 8))
        d.el("circle", cx=sx, cy=sy, r=1, fill=c("night", 12))
    d.el("polygon", points=" ".join("%.2f,%.2f" % p for p in star(32, 32, 2.5, 0.8)), fill=c("night", 5))
    out.save("tile.svg", d)
    out.pattern(0, "stage-tile", "tile.svg", 0, 0, 64, 64, keyed=False)


def floor(out):
    """60 x 16 along the bottom edge: a warm stone kerb with a lit top face. The player's feet
    stand a little way into it, so the top face reads as the ground."""
    d = Doc(60, 16, "Pattern 23: floor strip")
    d.el("rect", x=0, y=0, width=60, height=16, fill=c("brown", 2))
    # The top face.
    d.el("rect", x=0, y=0, width=60, height=6,
         fill=d.lin([(0, c("cream", 12)), (0.5, c("cream", 10)), (1, c("cream", 8))], 0, 0, 0, 6))
    d.el("rect", x=0, y=6, width=60, height=1, fill=c("brown", 1))
    # Two blocks of the front face, bevelled, with a joint every 30 pixels.
    for bx in (0, 30):
        d.el("rect", x=bx + 1, y=7, width=28, height=8,
             fill=d.lin([(0, c("brown", 9)), (1, c("brown", 5))], 0, 7, 0, 15))
        d.el("rect", x=bx + 1, y=7, width=28, height=1, fill=c("brown", 11))
        d.el("rect", x=bx + 1, y=14, width=28, height=1, fill=c("brown", 3))
        d.el("rect", x=bx + 29, y=7, width=1, height=8, fill=c("brown", 1))
        d.el("rect", x=bx, y=7, width=1, height=8, fill=c("brown", 1))
        d.el("rect", x=bx + 6, y=10, width=3, height=2, fill=c("brown", 6))
        d.el("rect", x=bx + 19, y=11, width=4, height=1, fill=c("brown", 6))
    d.el("rect", x=0, y=15, width=60, height=1, fill=INK)
    # Specks on the top face.
    for x, y in ((7, 2), (22, 3), (38, 1), (51, 3), (14, 4), (45, 4)):
        d.el("rect", x=x, y=y, width=2, height=1, fill=c("cream", 7))
    out.save("floor.svg", d)
    out.pattern(23, "floor", "floor.svg", 0, 0, 60, 16, keyed=False)


# The five block outlines in a 48 x 48 cell, clockwise on screen: full, then the solid half
# lower-left, lower-right, upper-left, upper-right.
SHAPES = [
    [(0, 0), (48, 0), (48, 48), (0, 48)],
    [(0, 0), (48, 48), (0, 48)],
    [(48, 0), (48, 48), (0, 48)],
    [(0, 0), (48, 0), (0, 48)],
    [(0, 0), (48, 0), (48, 48)],
]
SHAPE_NAMES = ["full", "lower-left", "lower-right", "upper-left", "upper-right"]


def _bevel(d, ox, shape, ramp, face_stops, bevel=5, light=(12, 9), dark=(4, 2)):
    """A bevelled tile: a dark rim, lit edges facing up and left, shaded edges facing down and
    right, and a face with the given gradient."""
    outer = [(ox + x, y) for x, y in shape]
    inner = inset_polygon(outer, bevel)
    rim = inset_polygon(outer, 1)
    parts = [poly(outer, fill=INK)]
    normals = edge_normals(rim)
    for i, (nx, ny) in enumerate(normals):
        a, b = rim[i], rim[(i + 1) % len(rim)]
        ia, ib = inner[i], inner[(i + 1) % len(inner)]
        lit = -(nx + ny) / math.sqrt(2)  # 1 facing the top-left light, -1 facing away
        if lit > 0.3:
            col = c(ramp, light[0])
        elif lit > -0.3:
            col = c(ramp, light[1] if ny < 0 or nx < 0 else (light[1] + dark[0]) // 2)
        else:
            col = c(ramp, dark[0])
        parts.append(poly([a, b, ib, ia], fill=col))
    xs = [p[0] for p in inner]
    ys = [p[1] for p in inner]
    parts.append(poly(inner, fill=d.lin(face_stops, min(xs), min(ys), max(xs), max(ys))))
    return parts, inner


def blocks(out):
    """Three styles, five outlines each, 48 x 48 at the cell's top-left corner."""
    styles = [
        (5, "a", "stone", "sky"),
        (10, "b", "brick", "orange"),
        (15, "c", "crystal", "green"),
    ]
    for first, letter, kind, ramp in styles:
        d = Doc(5 * 56, 48, "Patterns %d-%d: block style %s (%s)" % (first, first + 4, letter.upper(), kind))
        for k, shape in enumerate(SHAPES):
            ox = k * 56
            if kind == "stone":
                parts, inner = _bevel(d, ox, shape, "sky",
                                      [(0, c("sky", 11)), (0.5, c("sky", 9)), (1, c("sky", 7))],
                                      bevel=5, light=(13, 10), dark=(5, 3))
                d.add(g(parts))
                # An engraved square and corner studs on the face.
                cl = d.clip(poly(inner))
                d.add(g([rect(ox + 13, 13, 22, 22, fill="none", stroke=c("sky", 6), stroke_width=2),
                         rect(ox + 14, 14, 22, 22, fill="none", stroke=c("sky", 12), stroke_width=1),
                         circle(ox + 24, 24, 4, fill=c("sky", 7)),
                         circle(ox + 23.5, 23.5, 2.5, fill=c("sky", 12)),
                         path("M %d 6 l 12 0 l -12 12 z" % (ox + 6), fill=c("sky", 12), opacity=0.55)],
                        clip_path=cl))
            elif kind == "brick":
                parts, inner = _bevel(d, ox, shape, "orange",
                                      [(0, c("orange", 9)), (1, c("orange", 6))],
                                      bevel=3, light=(12, 9), dark=(4, 3))
                d.add(g(parts))
                cl = d.clip(poly(inner))
                mortar = []
                for row in range(4):
                    y = 3 + row * 11
                    mortar.append(rect(ox, y + 10, 48, 2, fill=c("orange", 3)))
                    mortar.append(rect(ox, y + 9, 48, 1, fill=c("orange", 5)))
                    off = 0 if row % 2 == 0 else 11
                    for x in range(-11 + off, 48, 22):
                        mortar.append(rect(ox + x, y - 1, 2, 12, fill=c("orange", 3)))
                        mortar.append(rect(ox + x + 2, y, 1, 9, fill=c("orange", 11)))
                    mortar.append(rect(ox, y, 48, 1, fill=c("orange", 11)))
                d.add(g(mortar, clip_path=cl))
            else:
                parts, inner = _bevel(d, ox, shape, "green",
                                      [(0, c("green", 12)), (0.45, c("green", 8)), (1, c("green", 5))],
                                      bevel=4, light=(14, 11), dark=(4, 2))
                d.add(g(parts))
                cl = d.clip(poly(inner))
                d.add(g([poly([(ox + 4, 22), (ox + 22, 4), (ox + 30, 4), (ox + 4, 30)], fill=c("green", 13), opacity=0.7),
                         poly([(ox + 4, 36), (ox + 36, 4), (ox + 39, 4), (ox + 4, 39)], fill=c("green", 12), opacity=0.6),
                         poly([(ox + 44, 30), (ox + 30, 44), (ox + 44, 44)], fill=c("green", 4), opacity=0.5),
                         poly(star(ox + 14, 14, 5, 1.2), fill=c("green", 14))],
                        clip_path=cl))
            out.pattern(first + k, "block-%s-%s" % (letter, SHAPE_NAMES[k]), "blocks-%s.svg" % letter,
                        ox, 0, 48, 48)
        out.save("blocks-%s.svg" % letter, d)


def fans(out):
    """Patterns 34-37 at rest and 38-41 blowing, facing left, right, up, down; 48 x 48 at the
    cell's corner. A metal fan box with a slatted vent on the side it blows toward; when it
    blows, the blades blur, its lamp turns green and air curls out of the vent."""
    dirs = ["left", "right", "up", "down"]
    angle = {"left": 180, "right": 0, "up": 270, "down": 90}
    d = Doc(8 * 56, 48, "Patterns 34-41: fans at rest and blowing")
    body = d.rad([(0, c("slate", 12)), (0.6, c("slate", 9)), (1, c("slate", 5))], 19, 20, 30)
    for blowing in (False, True):
        for k, dname in enumerate(dirs):
            ox = (4 * blowing + k) * 56
            # Drawn for "right" and turned about the cell's centre.
            p = []
            p.append(el_round(1, 3, 38, 42, 8, INK))
            p.append(el_round(3, 5, 34, 38, 6, body))
            # The vent: a lip with slats on the blowing side.
            p.append(el_round(31, 7, 10, 34, 3, INK))
            p.append(el_round(33, 9, 6, 30, 2, c("slate", 4)))
            for y in (13, 19, 25, 31):
                p.append(rect(33, y, 6, 2.4, fill=c("slate", 11)))
            # The fan behind a round grille.
            p.append(circle(18, 24, 14, fill=INK))
            p.append(circle(18, 24, 12.6, fill=c("night", 1)))
            if blowing:
                p.append(circle(18, 24, 11, fill=d.rad([(0, c("sky", 13)), (0.55, c("sky", 10)), (1, c("sky", 6))], 18, 24, 11)))
                for r in (4.5, 8):
                    p.append(circle(18, 24, r, fill="none", stroke=c("sky", 14), stroke_width=0.9))
            else:
                for i in range(4):
                    blade = "M 18 24 q 9 -10 12 -2 q -4 4 -12 2 z"
                    p.append(path(blade, fill=c("slate", 11), stroke=INK, stroke_width=1,
                                  transform="rotate(%d 18 24)" % (i * 90 + 15)))
            p.append(circle(18, 24, 12.6, fill="none", stroke=c("slate", 7), stroke_width=1.2))
            p.append('<line x1="6" y1="24" x2="30" y2="24" stroke="%s" stroke-width="1"/>' % c("slate", 6))
            p.append('<line x1="18" y1="12" x2="18" y2="36" stroke="%s" stroke-width="1"/>' % c("slate", 6))
            p.append(circle(18, 24, 3.2, fill=INK))
            p.append(circle(18, 24, 2.2, fill=c("gold", 12) if blowing else c("slate", 10)))
            if blowing:
                for y, dx in ((15, 0), (24, 2), (33, 0)):
                    p.append(path("M %d %d q 3 -3 5 0 q 2 3 4 0" % (42 + dx - 4, y), fill="none", stroke=INK,
                                  stroke_width=3.2, stroke_linecap="round"))
                    p.append(path("M %d %d q 3 -3 5 0 q 2 3 4 0" % (42 + dx - 4, y), fill="none", stroke=c("sky", 13),
                                  stroke_width=1.6, stroke_linecap="round"))
            d.add(g(p, transform="translate(%d 0) rotate(%d 24 24)" % (ox, angle[dname])))
            # The lamp and the gloss stay put whichever way the fan is turned.
            lx, ly = {"right": (8, 9), "left": (40, 39), "up": (9, 40), "down": (39, 8)}[dname]
            d.add(circle(ox + lx, ly, 2.8, fill=INK))
            d.add(circle(ox + lx, ly, 1.9, fill=c("lime", 12) if blowing else c("red", 8)))
            d.add(circle(ox + lx - 0.6, ly - 0.6, 0.7, fill="#ffffff"))
            num = (38 if blowing else 34) + k
            out.pattern(num, "fan-%s-%s" % ("blowing" if blowing else "rest", dname), "fans.svg", ox, 0, 48, 48)
    out.save("fans.svg", d)


def el_round(x, y, w, h, r, fill):
    return '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s"/>' % (x, y, w, h, r, fill)


def el_polyline(points, colour):
    return ('<polyline points="%s" fill="none" stroke="%s" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>'
            % (" ".join("%.2f,%.2f" % p for p in points), colour))


def build(out):
    tile(out)
    floor(out)
    blocks(out)
    fans(out)
