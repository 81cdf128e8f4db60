"""Screens and overlays: the status panel (33), banners (45-49), pause items (151-154), the title
heading, menu items, motif and footer (155-160), the ending banner (162), the prompt (163) and
the intro picture and logo (164, 165)."""

import math

from art_actors import BALL_H, BALL_W, WING, ball_body, gold_shape, heart_path, player_figure, wing_shape
from palette import c, role
from svg import INK, Doc, circle, el, ellipse, g, path, poly, rect, star

WHITE = role(255)


def _esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def _text(s, x, y, size, family, weight, anchor, spacing, **paint):
    a = ['x="%.2f" y="%.2f" font-family="%s" font-size="%s" font-weight="%s" text-anchor="%s"'
         % (x, y, family, size, weight, anchor)]
    if spacing:
        a.append('letter-spacing="%s"' % spacing)
    for k, v in paint.items():
        a.append('%s="%s"' % (k.replace("_", "-"), v))
    return "<text %s>%s</text>" % (" ".join(a), _esc(s))


def lettering(s, x, y, size, fill, family="DejaVu Sans", weight="bold", outline=7.0, rim=2.6,
              shadow=3, depth=0, depth_colour=None, anchor="middle", spacing=None, transform=None):
    """Display lettering in the game's house style: a drop shadow, an optional extruded side,
    a thick dark outline, a thin white rim and a gradient face."""
    t = lambda xx, yy, **p: _text(s, xx, yy, size, family, weight, anchor, spacing, **p)
    parts = []
    if shadow:
        parts.append(t(x + shadow, y + shadow + 1, fill=INK, stroke=INK, stroke_width=outline,
                       stroke_linejoin="round", opacity="0.85"))
    for k in range(depth, 0, -1):
        parts.append(t(x + k * 0.6, y + k, fill=INK, stroke=INK, stroke_width=outline, stroke_linejoin="round"))
    parts.append(t(x, y, fill=INK, stroke=INK, stroke_width=outline, stroke_linejoin="round"))
    for k in range(depth, 0, -1):
        parts.append(t(x + k * 0.6, y + k, fill=depth_colour, stroke=depth_colour, stroke_width=rim,
                       stroke_linejoin="round"))
    if rim:
        parts.append(t(x, y, fill=fill, stroke=WHITE, stroke_width=rim, stroke_linejoin="round"))
    parts.append(t(x, y, fill=fill))
    return g(parts, transform=transform)


def panel(out):
    """Pattern 33, 179 x 104 at y = 376, sliding in from either edge: a framed window with the
    player (lives, number at 78, 15) and a gold (taken / total at 89, 119, 149 on y = 64)."""
    W, H = 179, 104
    d = Doc(W, H, "Pattern 33: status panel")
    d.add(el("rect", x=1, y=1, width=W - 2, height=H - 2, rx=12, fill=INK))
    d.add(el("rect", x=3, y=3, width=W - 6, height=H - 6, rx=10,
             fill=d.lin([(0, c("night", 9)), (0.5, c("night", 6)), (1, c("night", 3))], 0, 3, 0, H - 3)))
    d.add(el("rect", x=6, y=6, width=W - 12, height=H - 12, rx=8,
             fill=d.lin([(0, c("night", 1)), (1, c("night", 3))], 0, 6, 0, H - 6)))
    d.add(el("rect", x=6.5, y=6.5, width=W - 13, height=H - 13, rx=7.5, fill="none", stroke=c("night", 0), stroke_width=1))
    # Divider between the two rows.
    d.add(el("rect", x=12, y=51, width=W - 24, height=2, fill=c("night", 0)))
    d.add(el("rect", x=12, y=53, width=W - 24, height=1, fill=c("night", 5)))
    # Gloss across the top of the frame.
    d.add(el("rect", x=12, y=3.5, width=W - 24, height=1.5, rx=0.75, fill=c("night", 12)))
    # Icons: the player's head and shoulders, and a gold.
    d.add(player_figure(d, transform="translate(20 5.5) scale(0.68)"))
    d.add(gold_shape(d, 20, 57, 0.9))
    # Small gems at the frame's corners.
    for x, y in ((10, 10), (W - 10, 10), (10, H - 10), (W - 10, H - 10)):
        d.add(circle(x, y, 2.2, fill=c("gold", 12), stroke=INK, stroke_width=1))
    out.save("panel.svg", d)
    out.pattern(33, "status-panel", "panel.svg", 0, 0, W, H)


BANNERS = [
    # number, name, text, size, width, height, face stops
    (45, "banner-gold", "GOLD GET!", 50, 320, 76,
     [(0, "#ffffff"), (0.3, ("gold", 15)), (0.6, ("gold", 12)), (1, ("orange", 9))]),
    (46, "banner-miss", "MISS...", 54, 260, 76,
     [(0, "#ffffff"), (0.3, ("sky", 13)), (0.65, ("blue", 9)), (1, ("violet", 6))]),
    (47, "banner-game-over", "GAME OVER", 58, 424, 82,
     [(0, ("orange", 14)), (0.35, ("red", 11)), (0.7, ("red", 8)), (1, ("red", 4))]),
    (48, "banner-stage-clear", "STAGE CLEAR!", 54, 490, 84,
     [(0, "#ffffff"), (0.25, ("gold", 15)), (0.55, ("orange", 11)), (1, ("pink", 8))]),
    (49, "banner-extra-life", "1UP!", 58, 232, 82,
     [(0, "#ffffff"), (0.3, ("lime", 12)), (0.65, ("green", 9)), (1, ("teal", 5))]),
]


def _stops(stops):
    return [(o, v if isinstance(v, str) else c(*v)) for o, v in stops]


def banners(out):
    """Patterns 45-49, drawn centred on the screen's middle and bobbing: big outlined words."""
    for num, name, word, size, W, H, stops in BANNERS:
        d = Doc(W, H, "Pattern %d: %s" % (num, name))
        base = H / 2 + size * 0.36
        face = d.lin(_stops(stops), 0, base - size * 0.74, 0, base)
        if num == 48:
            # Sparkles around the clear banner.
            for x, y, r in ((14, 18, 10), (W - 16, 22, 12), (W - 30, H - 12, 7), (30, H - 14, 6)):
                d.add(poly(star(x, y, r, r * 0.25), fill=c("gold", 15), stroke=INK, stroke_width=1.6,
                           stroke_linejoin="round"))
        if num == 49:
            hp = heart_path(W - 26, H / 2 - 2, 0.95)
            d.add(path(hp, fill=c("red", 10), stroke=INK, stroke_width=3, stroke_linejoin="round"))
            d.add(ellipse(W - 32, H / 2 - 9, 3.5, 2, fill=WHITE, transform="rotate(-35 %.2f %.2f)" % (W - 32, H / 2 - 9)))
        cx = W / 2 - (14 if num == 49 else 0)
        d.add(lettering(word, cx, base, size, face, outline=9, rim=3, shadow=4, depth=3,
                        depth_colour=c(stops[-1][1][0], 3) if not isinstance(stops[-1][1], str) else INK,
                        spacing=1))
        out.save("%s.svg" % name, d)
        out.pattern(num, name, "%s.svg" % name, 0, 0, W, H)


def pause_items(out):
    """Patterns 151-154, centred at (289 + 80 i, 320): resume, give up, title, quit. Unselected
    items are drawn through the grayscale map, so each badge reads by its shape too."""
    W, H = 74, 62
    items = [
        (151, "pause-resume", "RESUME", "green"),
        (152, "pause-give-up", "GIVE UP", "orange"),
        (153, "pause-title", "TITLE", "sky"),
        (154, "pause-quit", "QUIT", "red"),
    ]
    d = Doc(4 * (W + 6), H, "Patterns 151-154: pause menu items")
    for k, (num, name, label, ramp) in enumerate(items):
        ox = k * (W + 6)
        cx = ox + W / 2
        p = [el("rect", x=ox + 1, y=1, width=W - 2, height=H - 2, rx=11, fill=INK),
             el("rect", x=ox + 3, y=3, width=W - 6, height=H - 6, rx=9,
                fill=d.lin([(0, c(ramp, 12)), (0.5, c(ramp, 8)), (1, c(ramp, 4))], 0, 3, 0, H - 3)),
             el("rect", x=ox + 6, y=5, width=W - 12, height=12, rx=6, fill=c(ramp, 13), opacity="0.55")]
        icon = []
        iy = 23
        if num == 151:  # a play mark
            icon.append(poly([(cx - 8, iy - 11), (cx + 12, iy), (cx - 8, iy + 11)], fill=WHITE, stroke=INK, stroke_width=2.4,
                             stroke_linejoin="round"))
        elif num == 152:  # a white flag
            icon.append(path("M %.2f %.2f L %.2f %.2f" % (cx - 10, iy - 13, cx - 10, iy + 13), stroke=INK, stroke_width=4,
                             stroke_linecap="round"))
            icon.append(path("M %.2f %.2f L %.2f %.2f" % (cx - 10, iy - 13, cx - 10, iy + 13), stroke=c("brown", 9),
                             stroke_width=1.8, stroke_linecap="round"))
            icon.append(path("M %.2f %.2f Q %.2f %.2f %.2f %.2f Q %.2f %.2f %.2f %.2f L %.2f %.2f Q %.2f %.2f %.2f %.2f Q %.2f %.2f %.2f %.2f Z"
                             % (cx - 9, iy - 12, cx - 2, iy - 16, cx + 4, iy - 12, cx + 10, iy - 8, cx + 14, iy - 11,
                                cx + 14, iy + 1, cx + 10, iy + 4, cx + 4, iy, cx - 2, iy - 4, cx - 9, iy),
                             fill=WHITE, stroke=INK, stroke_width=2, stroke_linejoin="round"))
        elif num == 153:  # a house
            icon.append(poly([(cx - 14, iy - 1), (cx, iy - 13), (cx + 14, iy - 1)], fill=c("red", 10), stroke=INK,
                             stroke_width=2.4, stroke_linejoin="round"))
            icon.append(rect(cx - 10, iy - 1, 20, 13, fill=c("cream", 13), stroke=INK, stroke_width=2.2))
            icon.append(rect(cx - 3, iy + 3, 6, 9, fill=c("brown", 6), stroke=INK, stroke_width=1.4))
        else:  # a cross in a ring
            icon.append(circle(cx, iy, 12, fill=WHITE, stroke=INK, stroke_width=2.4))
            icon.append(path("M %.2f %.2f L %.2f %.2f M %.2f %.2f L %.2f %.2f" % (cx - 5.5, iy - 5.5, cx + 5.5, iy + 5.5,
                                                                                cx + 5.5, iy - 5.5, cx - 5.5, iy + 5.5),
                             stroke=c("red", 8), stroke_width=3.6, stroke_linecap="round"))
        p += icon
        p.append(_text(label, cx, H - 9, 12, "DejaVu Sans", "bold", "middle", None, fill=INK, stroke=INK,
                       stroke_width=3.4, stroke_linejoin="round"))
        p.append(_text(label, cx, H - 9, 12, "DejaVu Sans", "bold", "middle", None, fill=WHITE))
        d.add(g(p))
        out.pattern(num, name, "pause-items.svg", ox, 0, W, H)
    out.save("pause-items.svg", d)


def logo_face(d, y0, y1):
    return d.lin([(0, WHITE), (0.3, c("gold", 15)), (0.55, c("gold", 12)), (0.8, c("orange", 10)), (1, c("red", 8))],
                 0, y0, 0, y1)


def title_heading(out):
    """Pattern 155 at (39, 40): the game's name over a golden quill, with a ribbon below."""
    W, H = 562, 190
    d = Doc(W, H, "Pattern 155: title heading")
    # The quill, lying behind the letters from lower left to upper right.
    q = ("M 70 150 C 160 96 330 40 520 16 C 470 44 420 62 380 70 C 430 70 470 62 500 56 "
         "C 420 96 300 112 180 122 C 150 130 110 140 70 150 Z")
    d.add(path(q, fill=INK, stroke=INK, stroke_width=5, stroke_linejoin="round"))
    d.add(path(q, fill=d.lin([(0, c("sky", 9)), (0.5, c("sky", 13)), (1, WHITE)], 70, 150, 520, 16)))
    d.add(path("M 74 148 C 200 100 360 50 516 18", fill="none", stroke=c("sky", 6), stroke_width=2))
    d.add(path("M 40 170 L 84 146", stroke=INK, stroke_width=7, stroke_linecap="round"))
    d.add(path("M 40 170 L 84 146", stroke=c("gold", 12), stroke_width=3.4, stroke_linecap="round"))
    face = logo_face(d, 40, 116)
    d.add(lettering("Quillorvane", W / 2 - 4, 116, 84, face, family="DejaVu Serif", outline=11, rim=3.4, shadow=5,
                    depth=5, depth_colour=c("red", 4), spacing=-2))
    # The ribbon with the strapline.
    rib = "M 150 140 L 412 140 L 424 153 L 412 166 L 150 166 L 138 153 Z"
    d.add(path("M 126 146 L 150 146 L 150 172 L 126 172 L 134 159 Z", fill=c("pink", 5), stroke=INK, stroke_width=2.4,
               stroke_linejoin="round"))
    d.add(path("M 436 146 L 412 146 L 412 172 L 436 172 L 428 159 Z", fill=c("pink", 5), stroke=INK, stroke_width=2.4,
               stroke_linejoin="round"))
    d.add(path(rib, fill=d.lin([(0, c("pink", 12)), (1, c("pink", 8))], 0, 140, 0, 166), stroke=INK, stroke_width=2.6,
               stroke_linejoin="round"))
    d.add(_text("WINGED BALL ACTION", W / 2, 159, 15, "DejaVu Sans", "bold", "middle", 2, fill=INK, stroke=INK,
                stroke_width=3.2, stroke_linejoin="round"))
    d.add(_text("WINGED BALL ACTION", W / 2, 159, 15, "DejaVu Sans", "bold", "middle", 2, fill=WHITE))
    for x, y, r in ((24, 36, 11), (470, 178, 6), (60, 96, 6)):
        d.add(poly(star(x, y, r, r * 0.25), fill=WHITE, stroke=INK, stroke_width=1.4, stroke_linejoin="round"))
    # The winged ball itself, flying in at the lower right.
    s = 0.46
    bx, by = 518, 160
    wing = wing_shape(d, 0, 0, -30)
    d.add(g(wing, transform="translate(%.2f %.2f) scale(%.2f) translate(%.2f %.2f)" % (bx + 55 * s, by - 24 * s, s, -WING / 2, -WING / 2)))
    d.add(g(ball_body(d, 0, 1), transform="translate(%.2f %.2f) scale(%.2f) translate(%.2f %.2f)" % (bx, by, s, -BALL_W / 2, -BALL_H / 2)))
    d.add(g(wing, transform="translate(%.2f %.2f) scale(%.2f) scale(-1 1) translate(%.2f %.2f)" % (bx - 60 * s, by - 24 * s, s, -WING / 2, -WING / 2)))
    out.save("title-heading.svg", d)
    out.pattern(155, "title-heading", "title-heading.svg", 0, 0, W, H)


def title_items(out):
    """Patterns 156 (start) and 157 (quit), centred, at most 150 wide: rounded buttons."""
    W, H = 150, 58
    d = Doc(2 * (W + 8), H, "Patterns 156-157: title menu items")
    for k, (num, name, word, sub, ramp) in enumerate(((156, "title-start", "START", "スタート", "orange"),
                                                      (157, "title-quit", "QUIT", "おわる", "sky"))):
        ox = k * (W + 8)
        cx = ox + W / 2
        d.add(el("rect", x=ox + 1, y=1, width=W - 2, height=H - 2, rx=H / 2 - 1, fill=INK))
        d.add(el("rect", x=ox + 3.5, y=3.5, width=W - 7, height=H - 7, rx=H / 2 - 3.5,
                 fill=d.lin([(0, c(ramp, 13)), (0.45, c(ramp, 10)), (1, c(ramp, 5))], 0, 3, 0, H - 3)))
        d.add(el("rect", x=ox + 14, y=6, width=W - 28, height=12, rx=6, fill=WHITE, opacity="0.45"))
        d.add(_text(word, cx, 35, 26, "DejaVu Sans", "bold", "middle", 2, fill=INK, stroke=INK, stroke_width=5,
                    stroke_linejoin="round"))
        d.add(_text(word, cx, 35, 26, "DejaVu Sans", "bold", "middle", 2, fill=WHITE))
        d.add(_text(sub, cx, 50, 11, "IPAGothic", "normal", "middle", 1, fill=INK, stroke=INK, stroke_width=3,
                    stroke_linejoin="round"))
        d.add(_text(sub, cx, 50, 11, "IPAGothic", "normal", "middle", 1, fill=c(ramp, 14)))
        out.pattern(num, name, "title-items.svg", ox, 0, W, H)
    out.save("title-items.svg", d)


def title_motif(out):
    """Pattern 159: the title menu's wallpaper, tiled staggered over colour 15. A soft feather
    and two stars a few shades lighter than the backdrop."""
    W, H = 150, 220
    d = Doc(W, H, "Pattern 159: title background motif")
    f = "M 40 200 C 30 140 60 60 120 14 C 122 60 112 120 60 180 Z"
    d.add(path(f, fill=c("night", 4)))
    d.add(path("M 46 196 C 60 140 90 70 116 20", fill="none", stroke=c("night", 6), stroke_width=2.4))
    for k in range(7):
        y = 40 + k * 21
        d.add(path("M %d %d q 12 -6 22 -18" % (60 + (6 - k) * 7 - 6, y + 14), fill="none", stroke=c("night", 3),
                   stroke_width=1.4))
    d.add(path("M 44 198 L 34 216", stroke=c("night", 6), stroke_width=3, stroke_linecap="round"))
    d.add(poly(star(124, 150, 10, 2.4), fill=c("night", 6)))
    d.add(poly(star(20, 40, 7, 1.8), fill=c("night", 5)))
    out.save("title-motif.svg", d)
    out.pattern(159, "title-motif", "title-motif.svg", 0, 0, W, H)


def title_footer(out):
    """Pattern 160 at (62, 430): how to use the menu."""
    W, H = 516, 26
    d = Doc(W, H, "Pattern 160: title footer")
    for s, x in (("← →  /  Z  C : CHOOSE", W * 0.27), ("SPACE  /  ENTER : DECIDE", W * 0.73)):
        d.add(_text(s, x, 18, 14, "DejaVu Sans", "bold", "middle", 1, fill=INK, stroke=INK, stroke_width=3.6,
                    stroke_linejoin="round"))
        d.add(_text(s, x, 18, 14, "DejaVu Sans", "bold", "middle", 1, fill=c("night", 12)))
    out.save("title-footer.svg", d)
    out.pattern(160, "title-footer", "title-footer.svg", 0, 0, W, H)


def ending_banner(out):
    """Pattern 162 at (112, 30), bobbing over the fireworks: congratulations, all stages clear."""
    W, H = 416, 104
    d = Doc(W, H, "Pattern 162: ending banner")
    face = logo_face(d, 14, 58)
    d.add(lettering("CONGRATULATIONS!", W / 2, 58, 34, face, outline=8, rim=2.6, shadow=3, depth=3,
                    depth_colour=c("red", 4)))
    d.add(_text("ALL STAGES CLEARED", W / 2, 90, 18, "DejaVu Sans", "bold", "middle", 3, fill=INK, stroke=INK,
                stroke_width=4.4, stroke_linejoin="round"))
    d.add(_text("ALL STAGES CLEARED", W / 2, 90, 18, "DejaVu Sans", "bold", "middle", 3, fill=c("sky", 13)))
    for x, y, r in ((10, 16, 8), (W - 10, 20, 9), (26, 86, 6), (W - 28, 84, 6)):
        d.add(poly(star(x, y, r, r * 0.25), fill=c("gold", 15), stroke=INK, stroke_width=1.4, stroke_linejoin="round"))
    out.save("ending-banner.svg", d)
    out.pattern(162, "ending-banner", "ending-banner.svg", 0, 0, W, H)


def prompt(out):
    """Pattern 163, 345 x 19 at (148, 405) over the message box's colour 12, and on the ending."""
    W, H = 345, 19
    d = Doc(W, H, "Pattern 163: press-fire prompt")
    s = "PRESS FIRE BUTTON  ( SPACE / ENTER )"
    d.add(_text(s, W / 2, 14.5, 13, "DejaVu Sans", "bold", "middle", 1, fill=INK, stroke=INK, stroke_width=3.4,
                stroke_linejoin="round"))
    d.add(_text(s, W / 2, 14.5, 13, "DejaVu Sans", "bold", "middle", 1,
                fill=d.lin([(0, WHITE), (1, c("gold", 13))], 0, 4, 0, 15)))
    out.save("prompt.svg", d)
    out.pattern(163, "prompt", "prompt.svg", 0, 0, W, H)


def intro_picture(out):
    """Pattern 164, 352 x 58 at (144, 171..229): a crest of spread wings that unfolds above the
    logo; the logo covers its lower part."""
    W, H = 352, 58
    d = Doc(W, H, "Pattern 164: intro picture")
    for side in (1, -1):
        wing = wing_shape(d, 0, 0, -14, size=1.0, root=(0, 0))
        tr = "translate(%.2f 30) scale(%.2f 0.78)" % (W / 2 + 10 * side, 1.62 * side)
        d.add(g(wing, transform=tr))
    d.add(circle(W / 2, 24, 16, fill=INK))
    d.add(circle(W / 2, 24, 14, fill=d.rad([(0, WHITE), (0.4, c("gold", 14)), (1, c("orange", 9))], W / 2 - 4, 19, 17)))
    d.add(poly(star(W / 2, 24, 11, 3, n=4), fill=WHITE))
    for x, y, r in ((40, 10, 6), (W - 40, 8, 7), (W / 2 - 60, 6, 4), (W / 2 + 64, 12, 4)):
        d.add(poly(star(x, y, r, r * 0.25), fill=WHITE))
    out.save("intro-picture.svg", d)
    out.pattern(164, "intro-picture", "intro-picture.svg", 0, 0, W, H)


def intro_logo(out):
    """Pattern 165, 356 x 67: the name, shrinking onto the middle of the screen at the start."""
    W, H = 356, 67
    d = Doc(W, H, "Pattern 165: intro logo")
    face = logo_face(d, 10, 52)
    d.add(lettering("Quillorvane", W / 2 - 2, 52, 54, face, family="DejaVu Serif", outline=8, rim=2.6, shadow=3,
                    depth=3, depth_colour=c("red", 4), spacing=-1))
    out.save("intro-logo.svg", d)
    out.pattern(165, "intro-logo", "intro-logo.svg", 0, 0, W, H)


def build(out):
    panel(out)
    banners(out)
    pause_items(out)
    title_heading(out)
    title_items(out)
    title_motif(out)
    title_footer(out)
    ending_banner(out)
    prompt(out)
    intro_picture(out)
    intro_logo(out)
