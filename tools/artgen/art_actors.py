"""Everything that moves on the field: hazards, shots, the player, golds, the winged ball and its
wings, launchers, the extra life, firework sparks, the slow-down mark and the spare patterns."""

import math

from palette import c, role
from svg import INK, Doc, circle, ellipse, g, path, poly, pts, rotate, star, text

WHITE = role(255)


def _sparkle(cx, cy, r, colour=WHITE, core=None):
    parts = [poly(star(cx, cy, r, r * 0.22), fill=colour)]
    parts.append(poly(star(cx, cy, r * 0.55, r * 0.16, rot=-45), fill=colour))
    if core:
        parts.append(circle(cx, cy, r * 0.18, fill=core))
    return g(parts)


def hazard(out):
    """Patterns 1-4: a spiked mine with a scowl, 64 x 64, drawn at its centre - 32. The spikes
    turn by an eighth of a turn over the four frames, so the loop is seamless."""
    d = Doc(4 * 72, 64, "Patterns 1-4: hazard animation")
    for f in range(4):
        ox = f * 72
        cx, cy = ox + 32, 32
        turn = f * 11.25
        spikes = []
        for i in range(16):
            long_ = i % 2 == 0
            r = 29 if long_ else 21
            a = math.radians(turn + i * 22.5 - 90)
            w = math.radians(9 if long_ else 11)
            tip = (cx + r * math.cos(a), cy + r * math.sin(a))
            b1 = (cx + 12 * math.cos(a - w), cy + 12 * math.sin(a - w))
            b2 = (cx + 12 * math.cos(a + w), cy + 12 * math.sin(a + w))
            spikes.append((tip, b1, b2, long_))
        parts = []
        # Outline pass: every spike and the core a little fatter in the ink colour.
        for tip, b1, b2, _ in spikes:
            parts.append(poly([tip, b1, b2], fill=INK, stroke=INK, stroke_width=3, stroke_linejoin="round"))
        parts.append(circle(cx, cy, 16, fill=INK))
        spike_fill = d.rad([(0, c("red", 7)), (0.55, c("red", 10)), (1, c("orange", 12))], cx, cy, 29)
        for tip, b1, b2, long_ in spikes:
            parts.append(poly([tip, b1, b2], fill=spike_fill if long_ else c("red", 6)))
            # A lit edge on each spike.
            parts.append(poly([tip, b1, ((b1[0] + b2[0]) / 2, (b1[1] + b2[1]) / 2)],
                              fill=c("orange", 13) if long_ else c("red", 9), opacity=0.7))
        # The core: a dark violet ball, lit from the top left, pulsing a little per frame.
        glow = [11, 12, 13, 12][f]
        parts.append(circle(cx, cy, 14.5, fill=d.rad([(0, c("violet", glow)), (0.45, c("violet", 7)),
                                                      (1, c("violet", 2))], cx - 5, cy - 6, 20)))
        # Angry eyes that stay level while the spikes turn.
        for s in (-1, 1):
            ex = cx + 5.5 * s
            eye = [(ex + 4.5 * s, cy - 5.5), (ex - 3.5 * s, cy - 1.5), (ex - 3 * s, cy + 2.5), (ex + 4 * s, cy + 2)]
            parts.append(poly(eye, fill=c("gold", 14), stroke=INK, stroke_width=1.4, stroke_linejoin="round"))
            parts.append(circle(ex - 0.8 * s, cy + 0.8, 1.4, fill=INK))
        parts.append(path("M %.2f %.2f q 5 -3 10 0" % (cx - 5, cy + 9), fill="none", stroke=INK, stroke_width=1.6,
                          stroke_linecap="round"))
        parts.append(ellipse(cx - 6, cy - 9, 3.2, 1.8, fill=c("violet", 14), transform="rotate(-30 %.2f %.2f)" % (cx - 6, cy - 9)))
        d.add(g(parts))
        out.pattern(1 + f, "hazard-%d" % (f + 1), "hazard.svg", ox, 0, 64, 64)
    out.save("hazard.svg", d)


def shot(out):
    """Pattern 20, the shot's head (drawn centred, moving up), and 21, a dot of its trail."""
    d = Doc(40, 24, "Patterns 20-21: shot head and trail dot")
    cx = 8
    head = "M %d 1 C %d 6 %d 12 %d 17 C %d 23 %d 23 %d 17 C %d 12 %d 6 %d 1 z" % (
        cx, cx + 4, cx + 6, cx + 6, cx + 4, cx - 4, cx - 6, cx - 6, cx - 4, cx)
    d.add(path(head, fill=INK, stroke=INK, stroke_width=2, stroke_linejoin="round"))
    d.add(path(head, fill=d.rad([(0, WHITE), (0.35, c("gold", 15)), (0.7, c("gold", 12)), (1, c("orange", 10))],
                                cx, 15, 12)))
    d.add(ellipse(cx, 14, 2.2, 5, fill=WHITE))
    out.pattern(20, "shot-head", "shot.svg", 0, 0, 16, 24)
    tx, ty = 30, 6
    d.add(circle(tx, ty, 5, fill=INK))
    d.add(circle(tx, ty, 4, fill=d.rad([(0, WHITE), (0.5, c("gold", 13)), (1, c("orange", 10))], tx - 1, ty - 1, 5)))
    out.pattern(21, "shot-trail", "shot.svg", 24, 0, 12, 12)
    out.save("shot.svg", d)


def player(out):
    """Pattern 22, 64 x 64 at centre - 32: a small witch in a red cape and a feathered hat.
    Her outline follows the hit shape, wide at the feet and narrow at the hat."""
    d = Doc(64, 64, "Pattern 22: player")
    d.add(player_figure(d))
    out.save("player.svg", d)
    out.pattern(22, "player", "player.svg", 0, 0, 64, 64)


def player_figure(d, transform=None):
    """The player in a 64 x 64 box; transform places it elsewhere (the status panel's icon)."""
    p = []
    # Boots.
    for bx in (25, 39):
        p.append(ellipse(bx, 60, 5.5, 3.5, fill=INK))
        p.append(ellipse(bx, 59.5, 4.3, 2.5, fill=d.lin([(0, c("brown", 8)), (1, c("brown", 3))], 0, 57, 0, 62)))
    # Cape: a bell that widens to the hem, with a gold trim.
    cape = "M 22 33 C 16 40 9 48 5 57 Q 12 60 20 58 Q 32 61 44 58 Q 52 60 59 57 C 55 48 48 40 42 33 Z"
    p.append(path(cape, fill=INK, stroke=INK, stroke_width=3.2, stroke_linejoin="round"))
    p.append(path(cape, fill=d.lin([(0, c("red", 11)), (0.45, c("red", 8)), (1, c("red", 5))], 14, 33, 50, 60)))
    p.append(path("M 6.5 56 Q 12 58.6 20 56.6 Q 32 59.6 44 56.6 Q 52 58.6 57.5 56", fill="none",
                  stroke=c("gold", 12), stroke_width=2))
    # The dress under the cape's opening.
    p.append(path("M 28 36 L 25 57 Q 32 59 39 57 L 36 36 Z", fill=d.lin([(0, c("cream", 13)), (1, c("cream", 9))], 0, 36, 0, 58),
                  stroke=INK, stroke_width=1.2))
    p.append(path("M 29.5 44 L 34.5 44 M 29 50 L 35 50", stroke=c("gold", 9), stroke_width=1.2))
    # The cape's lining along its opening, and a clasp at the collar.
    p.append(path("M 28 36 L 25 57 L 22.5 57.4 L 26 35 Z", fill=c("red", 4)))
    p.append(path("M 36 36 L 39 57 L 41.5 57.4 L 38 35 Z", fill=c("red", 4)))
    p.append(circle(32, 38, 2.6, fill=c("gold", 13), stroke=INK, stroke_width=1.2))
    # Head.
    p.append(circle(32, 27, 12.5, fill=INK))
    p.append(circle(32, 27, 11.2, fill=d.rad([(0, c("skin", 12)), (0.7, c("skin", 10)), (1, c("skin", 8))], 29, 24, 14)))
    # Hair: orange bangs and side locks.
    hair = d.lin([(0, c("orange", 11)), (1, c("orange", 6))], 0, 15, 0, 36)
    p.append(path("M 20 28 Q 19 17 32 16 Q 45 17 44 28 L 41 24 L 37 26 L 33 22 L 29 26 L 25 23 L 22 27 Z",
                  fill=hair, stroke=INK, stroke_width=1.4, stroke_linejoin="round"))
    p.append(path("M 20.5 25 Q 18 32 20 37 L 23 33 Z", fill=hair, stroke=INK, stroke_width=1.2))
    p.append(path("M 43.5 25 Q 46 32 44 37 L 41 33 Z", fill=hair, stroke=INK, stroke_width=1.2))
    # Eyes and cheeks.
    for ex in (27.5, 36.5):
        p.append(ellipse(ex, 29.5, 2.6, 3.6, fill=INK))
        p.append(ellipse(ex, 30.5, 1.7, 2.2, fill=c("sky", 8)))
        p.append(circle(ex - 0.8, 28.2, 1.1, fill=WHITE))
    for bx in (24.5, 39.5):
        p.append(ellipse(bx, 33.5, 2.4, 1.3, fill=c("pink", 10)))
    p.append(path("M 30.5 34.5 Q 32 35.8 33.5 34.5", fill="none", stroke=INK, stroke_width=1, stroke_linecap="round"))
    # Hat: a wide brim and a crooked cone with a gold band and a white quill.
    hat = d.lin([(0, c("red", 12)), (0.5, c("red", 9)), (1, c("red", 6))], 24, 2, 40, 18)
    p.append(path("M 22.5 16 C 25 10 27 6.5 31 4 C 35 1.5 41 1 47 3 C 42 4 38.5 7 38.5 11 L 41.5 16 Z", fill=hat,
                  stroke=INK, stroke_width=1.8, stroke_linejoin="round"))
    p.append(path("M 27 11 C 29 7.5 32 5 36 4", fill="none", stroke=c("red", 12), stroke_width=1.2, stroke_linecap="round"))
    p.append(ellipse(32, 17, 16, 4, fill=hat, stroke=INK, stroke_width=1.8))
    p.append(path("M 22.5 14.5 Q 32 12 40.5 14.5 L 40 12 Q 32 9.8 23.5 12 Z", fill=c("gold", 12), stroke=INK, stroke_width=1))
    p.append(path("M 38 12.5 Q 46 7 53 2 Q 51 9 40 14 Z", fill=d.lin([(0, WHITE), (1, c("sky", 11))], 40, 2, 50, 12),
                  stroke=INK, stroke_width=1.2, stroke_linejoin="round"))
    p.append(path("M 40 13.5 Q 46 8 52 3", fill="none", stroke=c("sky", 7), stroke_width=0.8))
    p.append(ellipse(27, 15.6, 3, 0.9, fill=c("red", 13)))
    return g(p, transform=transform)


def gold_shape(d, ox, oy, scale=1.0):
    """A gold ingot with a star stamped on it, 50 x 42 at scale 1."""
    def T(points):
        return [(ox + x * scale, oy + y * scale) for x, y in points]
    top = T([(14, 9), (36, 9), (41, 20), (9, 20)])
    front = T([(9, 20), (41, 20), (46, 35), (4, 35)])
    sil = T([(14, 9), (36, 9), (46, 35), (4, 35)])
    p = [poly(sil, fill=INK, stroke=INK, stroke_width=3.5 * scale, stroke_linejoin="round")]
    p.append(poly(front, fill=d.lin([(0, c("gold", 12)), (0.5, c("gold", 10)), (1, c("gold", 7))],
                                    ox, oy + 20 * scale, ox, oy + 35 * scale)))
    p.append(poly(top, fill=d.lin([(0, c("gold", 15)), (1, c("gold", 13))], ox, oy + 9 * scale, ox, oy + 20 * scale)))
    p.append(poly(T([(9, 20), (41, 20), (41.6, 21.4), (8.4, 21.4)]), fill=c("gold", 15)))
    p.append(poly(T([(41, 20), (46, 35), (44, 35), (39.6, 21.4)]), fill=c("gold", 6)))
    p.append(poly([(x, y) for x, y in T(star(25, 28, 5.2, 2.2, n=5))], fill=c("gold", 8)))
    p.append(poly([(x, y) for x, y in T(star(25.4, 27.6, 4.2, 1.8, n=5))], fill=c("gold", 14)))
    p.append(_sparkle(ox + 38 * scale, oy + 9 * scale, 8 * scale, WHITE))
    return g(p)


def gold(out):
    """Pattern 24, 50 x 42 at centre - (25, 21); also the beads of a clearing ball's trail."""
    d = Doc(50, 42, "Pattern 24: gold")
    d.add(gold_shape(d, 0, 1))
    out.save("gold.svg", d)
    out.pattern(24, "gold", "gold.svg", 0, 0, 50, 42)


BALL_W, BALL_H = 148, 116


def ball_body(d, ox, facing):
    """The ball: a round pink bird, 148 x 104 with its centre in the middle. facing is 1 for
    right, -1 for left; the light always comes from the top left."""
    cx, cy = ox + BALL_W / 2, BALL_H / 2
    f = facing
    p = []
    # Feet peeking out below.
    for fx in (-16, 14):
        x = cx + fx * f
        toes = "M %.2f %.2f l %.2f 7 l 3 -3 l 3 3 l %.2f -7 z" % (x - 5, cy + 40, 1, 1)
        p.append(path(toes, fill=c("orange", 10), stroke=INK, stroke_width=1.8, stroke_linejoin="round"))
    # Tuft: two curled feathers on top, leaning back.
    for dx, h, col in ((-8, 14, c("cream", 12)), (0, 18, WHITE)):
        x = cx - (6 + dx) * f
        tuft = "M %.2f %.2f Q %.2f %.2f %.2f %.2f Q %.2f %.2f %.2f %.2f z" % (
            x - 4, cy - 42, x - 2 * f - 8 * f, cy - 42 - h, x - 14 * f, cy - 42 - h + 2,
            x - 4 * f, cy - 46, x + 4, cy - 42)
        p.append(path(tuft, fill=col, stroke=INK, stroke_width=2, stroke_linejoin="round"))
    # Body.
    p.append(ellipse(cx, cy, 64.5, 45.5, fill=INK))
    body = d.rad([(0, c("pink", 13)), (0.3, c("pink", 11)), (0.7, c("pink", 9)), (1, c("pink", 6))], cx - 18, cy - 20, 92)
    p.append(ellipse(cx, cy, 62.5, 43.5, fill=body))
    clip = d.clip(ellipse(cx, cy, 62.5, 43.5))
    inner = []
    # Belly, lighter, toward the front.
    inner.append(ellipse(cx + 14 * f, cy + 22, 40, 26, fill=d.rad([(0, c("cream", 13)), (0.7, c("cream", 12)), (1, c("cream", 10))],
                                                                  cx + 6 * f, cy + 12, 40)))
    # Shade along the lower back edge.
    inner.append(ellipse(cx, cy + 3, 62.5, 43.5, fill="none", stroke=c("pink", 5), stroke_width=3, opacity=0.6))
    p.append(g(inner, clip_path=clip))
    # Gloss.
    p.append(ellipse(cx - 30, cy - 24, 13, 7, fill=c("pink", 14), transform="rotate(-28 %.2f %.2f)" % (cx - 30, cy - 24)))
    p.append(ellipse(cx - 33, cy - 26, 6, 3, fill=WHITE, transform="rotate(-28 %.2f %.2f)" % (cx - 33, cy - 26)))
    # Eyes: the near one big, the far one narrower in the three-quarter view.
    for ex, rx, ry in ((cx + 33 * f, 9.5, 13), (cx + 8 * f, 7.5, 12)):
        p.append(ellipse(ex, cy - 10, rx + 1.6, ry + 1.6, fill=INK))
        p.append(ellipse(ex, cy - 10, rx, ry, fill=WHITE))
        px = ex + 2.6 * f
        p.append(ellipse(px, cy - 8, rx * 0.62, ry * 0.7, fill=INK))
        p.append(ellipse(px, cy - 5, rx * 0.4, ry * 0.32, fill=c("violet", 8)))
        p.append(circle(px - 2, cy - 13, 2.6, fill=WHITE))
        p.append(circle(px + 1.6, cy - 4, 1.1, fill=WHITE))
    # Cheek and beak.
    p.append(ellipse(cx + 40 * f, cy + 10, 8, 4.5, fill=c("red", 10), opacity=0.55))
    beak = [(cx + 55 * f, cy - 5), (cx + 72 * f, cy + 2), (cx + 55 * f, cy + 9)]
    p.append(poly(beak, fill=d.lin([(0, c("orange", 13)), (1, c("orange", 8))], 0, cy - 5, 0, cy + 9),
                  stroke=INK, stroke_width=2, stroke_linejoin="round"))
    p.append(path("M %.2f %.2f L %.2f %.2f" % (cx + 56 * f, cy + 2, cx + 68 * f, cy + 2), stroke=c("orange", 6),
                  stroke_width=1))
    return g(p)


def ball(out):
    d = Doc(2 * (BALL_W + 8), BALL_H, "Patterns 26-27: ball facing left and right")
    d.add(ball_body(d, 0, -1))
    d.add(ball_body(d, BALL_W + 8, 1))
    out.save("ball.svg", d)
    out.pattern(26, "ball-left", "ball.svg", 0, 0, BALL_W, BALL_H)
    out.pattern(27, "ball-right", "ball.svg", BALL_W + 8, 0, BALL_W, BALL_H)


WING = 112
WING_ANGLES = [-34, -18, -2, 12, 24]  # frame 0 raised, frame 4 swept down
WING_ROOT = (16, 56)


def wing_shape(d, ox, oy, angle, size=1.0, root=WING_ROOT, bounds=None):
    """A white wing growing to the right from its root, turned by angle (degrees, negative is
    up): an arm along the leading edge with five long feathers hung from it, fanned wider when
    the wing is raised."""
    rx, ry = ox + root[0] * size, oy + root[1] * size
    ca, sa = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    spread = 1.0 - (angle + 34) / 58.0 * 0.45
    feathers = []
    for i in range(5):
        along = (40 - i * 7) * size
        bx, by = rx + along * ca, ry + along * sa
        ang = math.radians(angle + 6 + i * 15 * spread)
        length = (48 - i * 5) * size
        wdt = (9.5 - i * 0.5) * size
        tx, ty = bx + length * math.cos(ang), by + length * math.sin(ang)
        nx, ny = -math.sin(ang) * wdt, math.cos(ang) * wdt
        dpath = "M %.2f %.2f C %.2f %.2f %.2f %.2f %.2f %.2f C %.2f %.2f %.2f %.2f %.2f %.2f Z" % (
            bx - nx * 0.6, by - ny * 0.6,
            bx + (tx - bx) * 0.45 - nx * 1.1, by + (ty - by) * 0.45 - ny * 1.1,
            tx - nx * 0.5 - (tx - bx) * 0.08, ty - ny * 0.5 - (ty - by) * 0.08, tx, ty,
            tx + nx * 0.9 - (tx - bx) * 0.12, ty + ny * 0.9 - (ty - by) * 0.12,
            bx + (tx - bx) * 0.45 + nx * 1.1, by + (ty - by) * 0.45 + ny * 1.1, bx + nx * 0.6, by + ny * 0.6)
        feathers.append((i, dpath, bx, by, tx, ty, nx, ny))
        if bounds is not None:
            bounds.append((tx, ty))
    parts = []
    # Ink first for the whole fan, so neighbouring feathers share one outline.
    for i, dp, *_ in feathers:
        parts.append(path(dp, fill=INK, stroke=INK, stroke_width=3.4 * size, stroke_linejoin="round"))
    for i, dp, bx, by, tx, ty, nx, ny in reversed(feathers):
        shade = [9, 10, 11, 12, 13][i]
        parts.append(path(dp, fill=d.lin([(0, WHITE), (0.5, c("sky", 14)), (1, c("sky", shade))], bx, by, tx, ty)))
        parts.append(path("M %.2f %.2f Q %.2f %.2f %.2f %.2f" % (
            bx, by, bx + (tx - bx) * 0.5 + nx * 0.2, by + (ty - by) * 0.5 + ny * 0.2,
            bx + (tx - bx) * 0.85, by + (ty - by) * 0.85),
            fill="none", stroke=c("sky", 9), stroke_width=1.0 * size, stroke_linecap="round"))
    # The arm along the leading edge: a row of round covert feathers under a slim bone,
    # covering where the long feathers start.
    def along(a, off):
        return rx + a * size * ca - off * size * sa, ry + a * size * sa + off * size * ca
    lobes = [along(8 + k * 9.5, 4.5) for k in range(4)]
    arm = [(-6, 2), (-4, -7), (8, -11), (22, -12), (34, -10), (42, -5), (38, 0), (26, 1), (14, 2), (2, 4)]
    arm = rotate([(rx + x * size, ry + y * size) for x, y in arm], rx, ry, angle)
    ad = "M " + " L ".join("%.2f %.2f" % p for p in arm) + " Z"
    tr = lambda x, y: "rotate(%.2f %.2f %.2f)" % (angle, x, y)
    for x, y in lobes:
        parts.append(ellipse(x, y, 8.2 * size, 6.2 * size, fill=INK, transform=tr(x, y)))
    parts.append(path(ad, fill=INK, stroke=INK, stroke_width=3.2 * size, stroke_linejoin="round"))
    for x, y in reversed(lobes):
        parts.append(ellipse(x, y, 6.6 * size, 4.8 * size, transform=tr(x, y),
                             fill=d.lin([(0, WHITE), (1, c("sky", 12))], x, y - 5 * size, x, y + 5 * size)))
    parts.append(path(ad, fill=d.lin([(0, WHITE), (0.7, c("cream", 13)), (1, c("sky", 13))],
                                     rx - 10 * sa * size, ry - 12 * size, rx + 6 * sa * size, ry + 4 * size)))
    hl = rotate([(rx + 4 * size, ry - 6 * size), (rx + 32 * size, ry - 8.5 * size)], rx, ry, angle)
    parts.append(path("M %.2f %.2f L %.2f %.2f" % (hl[0][0], hl[0][1], hl[1][0], hl[1][1]), stroke=WHITE,
                      stroke_width=2.2 * size, stroke_linecap="round"))
    return g(parts)


def wings(out):
    """Patterns 28-32: the right-hand wing in five beat positions, drawn centred beside the body
    (the game mirrors it for the left). The root sits left of the pattern's middle, on the body."""
    d = Doc(5 * (WING + 8), WING, "Patterns 28-32: wing beat")
    for f, ang in enumerate(WING_ANGLES):
        ox = f * (WING + 8)
        tips = []
        d.add(wing_shape(d, ox, 0, ang, bounds=tips))
        for tx, ty in tips:
            assert ox + 3 < tx < ox + WING - 3 and 3 < ty < WING - 3, (f, tx - ox, ty)
        out.pattern(28 + f, "wing-%d" % f, "wings.svg", ox, 0, WING, WING)
    out.save("wings.svg", d)


def launcher(out):
    """Patterns 42 (charging) and 43 (idle), drawn centred: an armoured pod with a lens that
    glows when it is about to fire. The game swells it by a quarter, so it keeps a margin."""
    S = 48
    d = Doc(2 * (S + 8), S, "Patterns 42-43: launcher charging and idle")
    for k, charging in enumerate((True, False)):
        ox = k * (S + 8)
        cx, cy = ox + 24, 24
        p = []
        # Fins left and right.
        for s in (-1, 1):
            fin = [(cx + 14 * s, cy - 8), (cx + 23 * s, cy - 3), (cx + 23 * s, cy + 8), (cx + 14 * s, cy + 8)]
            p.append(poly(fin, fill=d.lin([(0, c("slate", 10)), (1, c("slate", 4))], 0, cy - 8, 0, cy + 8),
                          stroke=INK, stroke_width=2, stroke_linejoin="round"))
        p.append(circle(cx, cy, 19.5, fill=INK))
        p.append(circle(cx, cy, 18, fill=d.rad([(0, c("slate", 12)), (0.5, c("slate", 7)), (1, c("slate", 2))], cx - 7, cy - 8, 26)))
        p.append(circle(cx, cy, 12.5, fill=INK))
        p.append(circle(cx, cy, 11.5, fill=d.lin([(0, c("slate", 4)), (1, c("slate", 11))], 0, cy - 12, 0, cy + 12)))
        if charging:
            p.append(circle(cx, cy, 9, fill=d.rad([(0, WHITE), (0.3, c("gold", 14)), (0.65, c("orange", 10)), (1, c("red", 6))], cx, cy, 9)))
            for i in range(8):
                a = math.radians(i * 45 + 22.5)
                p.append(path("M %.2f %.2f L %.2f %.2f" % (cx + 4 * math.cos(a), cy + 4 * math.sin(a),
                                                           cx + 8 * math.cos(a), cy + 8 * math.sin(a)),
                              stroke=c("gold", 15), stroke_width=1.2))
        else:
            p.append(circle(cx, cy, 9, fill=d.rad([(0, c("red", 8)), (0.7, c("red", 3)), (1, c("red", 1))], cx - 2, cy - 2, 10)))
        p.append(circle(cx - 3.5, cy - 3.5, 2.4, fill=WHITE, opacity=0.9))
        # Rivets on the shell.
        for i in range(6):
            a = math.radians(i * 60 - 90)
            x, y = cx + 15.5 * math.cos(a), cy + 15.5 * math.sin(a)
            p.append(circle(x, y, 1.4, fill=c("slate", 13) if i in (0, 5) else c("slate", 9)))
        d.add(g(p))
        out.pattern(42 + k, "launcher-charging" if charging else "launcher-idle", "launcher.svg", ox, 0, S, S)
    out.save("launcher.svg", d)


def heart_path(cx, cy, s):
    return ("M %.2f %.2f C %.2f %.2f %.2f %.2f %.2f %.2f C %.2f %.2f %.2f %.2f %.2f %.2f "
            "C %.2f %.2f %.2f %.2f %.2f %.2f C %.2f %.2f %.2f %.2f %.2f %.2f Z") % (
        cx, cy + 14 * s,
        cx - 6 * s, cy + 8 * s, cx - 16 * s, cy + 2 * s, cx - 16 * s, cy - 5 * s,
        cx - 16 * s, cy - 13 * s, cx - 4 * s, cy - 16 * s, cx, cy - 8 * s,
        cx + 4 * s, cy - 16 * s, cx + 16 * s, cy - 13 * s, cx + 16 * s, cy - 5 * s,
        cx + 16 * s, cy + 2 * s, cx + 6 * s, cy + 8 * s, cx, cy + 14 * s)


def extra_life(out):
    """Pattern 44, 64 x 64 at centre - 32: a winged heart marked 1UP."""
    d = Doc(64, 64, "Pattern 44: extra life")
    # Small wings like the ball's, one each side.
    d.add(wing_shape(d, 41, 27, -28, size=0.34, root=(0, 0)))
    d.add(g(wing_shape(d, 41, 27, -28, size=0.34, root=(0, 0)), transform="translate(64 0) scale(-1 1)"))
    hp = heart_path(32, 34, 1.1)
    d.add(path(hp, fill=INK, stroke=INK, stroke_width=3.4, stroke_linejoin="round"))
    d.add(path(hp, fill=d.rad([(0, c("pink", 13)), (0.35, c("red", 11)), (0.8, c("red", 8)), (1, c("red", 5))], 25, 24, 26)))
    d.add(ellipse(25, 26, 4.5, 2.6, fill=WHITE, transform="rotate(-35 25 26)"))
    d.add(text("1UP", 32, 39, 10, paint_order="stroke", stroke=INK, stroke_width=3, fill=WHITE,
               stroke_linejoin="round"))
    out.save("extralife.svg", d)
    out.pattern(44, "extra-life", "extralife.svg", 0, 0, 64, 64)


def sparks(out):
    """Patterns 146-150: firework sparks in five colours, drawn centred, 20 x 20."""
    ramps = ["gold", "pink", "sky", "lime", "violet"]
    d = Doc(5 * 24, 20, "Patterns 146-150: firework sparks")
    for k, r in enumerate(ramps):
        cx = k * 24 + 10
        d.add(circle(cx, 10, 6.5, fill=d.rad([(0, c(r, 11)), (1, c(r, 6))], cx, 10, 6.5)))
        d.add(poly(star(cx, 10, 10, 2.2), fill=c(r, 12)))
        d.add(poly(star(cx, 10, 6, 1.6, rot=-45), fill=c(r, 13)))
        d.add(circle(cx, 10, 3, fill=WHITE))
        out.pattern(146 + k, "spark-%s" % r, "sparks.svg", k * 24, 0, 20, 20)
    out.save("sparks.svg", d)


def slow_mark(out):
    """Pattern 166, 32 x 32 at the bottom-left corner while the machine cannot keep up: a turtle."""
    d = Doc(32, 32, "Pattern 166: slow-down mark")
    p = []
    for fx in (9, 23):
        p.append(ellipse(fx, 25, 3.4, 3, fill=c("lime", 9), stroke=INK, stroke_width=1.4))
    p.append(ellipse(27, 18, 5, 4.2, fill=c("lime", 10), stroke=INK, stroke_width=1.4))
    p.append(circle(28.5, 16.8, 1, fill=INK))
    p.append(path("M 4 22 Q 4 8 16 8 Q 28 8 28 22 Z", fill=INK, stroke=INK, stroke_width=2.4, stroke_linejoin="round"))
    p.append(path("M 4 22 Q 4 8 16 8 Q 28 8 28 22 Z", fill=d.rad([(0, c("green", 11)), (1, c("green", 5))], 12, 11, 18)))
    for hx, hy in ((11, 15), (17, 12), (22, 17), (16, 19)):
        p.append(poly(star(hx, hy, 3.2, 3.2, n=3, rot=0), fill=c("green", 9), stroke=c("green", 3), stroke_width=0.8))
    p.append(path("M 3 22 L 29 22", stroke=c("gold", 11), stroke_width=2.2, stroke_linecap="round"))
    p.append(path("M 8 11 Q 12 9 15 9.5", fill="none", stroke=c("green", 13), stroke_width=1.4, stroke_linecap="round"))
    d.add(g(p))
    out.save("slowdown.svg", d)
    out.pattern(166, "slow-down", "slowdown.svg", 0, 0, 32, 32)


def spares(out):
    """Patterns 25, 158, 161, 167 are never drawn by the game; small ordinary pieces fill them."""
    d = Doc(4 * 28, 24, "Patterns 25, 158, 161, 167: spares")
    d.add(circle(12, 12, 10.5, fill=INK))
    d.add(circle(12, 12, 9, fill=d.rad([(0, c("gold", 15)), (1, c("gold", 8))], 9, 9, 12)))
    d.add(poly(star(12, 12, 5, 2, n=5), fill=c("gold", 7)))
    out.pattern(25, "spare-coin", "spares.svg", 0, 0, 24, 24)
    d.add(poly(star(40, 12, 11, 4.5, n=5), fill=c("gold", 13), stroke=INK, stroke_width=2, stroke_linejoin="round"))
    out.pattern(158, "spare-star", "spares.svg", 28, 0, 24, 24)
    d.add(poly([(60, 3), (60, 21), (64.5, 16.5), (68, 23), (71, 21.5), (67.5, 15), (74, 15)], fill=WHITE, stroke=INK,
               stroke_width=2, stroke_linejoin="round"))
    out.pattern(161, "spare-pointer", "spares.svg", 56, 0, 24, 24)
    hp = heart_path(96, 11, 0.62)
    d.add(path(hp, fill=c("red", 10), stroke=INK, stroke_width=2, stroke_linejoin="round"))
    out.pattern(167, "spare-heart", "spares.svg", 84, 0, 24, 24)
    out.save("spares.svg", d)


def build(out):
    hazard(out)
    shot(out)
    player(out)
    gold(out)
    ball(out)
    wings(out)
    launcher(out)
    extra_life(out)
    sparks(out)
    slow_mark(out)
    spares(out)
