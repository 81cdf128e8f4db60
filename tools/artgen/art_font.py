"""Patterns 50-145: the pattern font. The glyph of byte c (32-127) is pattern c + 18.

Every glyph is 20 x 30 and the letters share one advance, so a text of n characters drawn with
spacing -2 is 18 n wide, which is how the game centres its stage captions. The glyphs come from
DejaVu Sans Mono Bold, rendered by librsvg when darc compiles this file: a white-to-gold fill
with the sprites' dark outline, readable on the night-blue field and on the status panel.
"""

from palette import c, role
from svg import INK, Doc, poly, star

CELL_W, CELL_H = 20, 30
PITCH_X, PITCH_Y = 24, 34
BASELINE = 22
COLUMNS = 16


def build(out):
    rows = (96 + COLUMNS - 1) // COLUMNS
    d = Doc(COLUMNS * PITCH_X, rows * PITCH_Y, "Patterns 50-145: font, bytes 32-127")
    # One gradient in glyph space: every glyph is drawn at the origin and moved into place.
    fill = d.lin([(0, role(255)), (0.42, c("cream", 13)), (0.7, c("gold", 13)), (1, c("gold", 10))],
                 0, -17, 0, 0)
    for code in range(32, 128):
        k = code - 32
        ox, oy = (k % COLUMNS) * PITCH_X, (k // COLUMNS) * PITCH_Y
        cx, base = ox + CELL_W / 2, oy + BASELINE
        if code == 127:
            # No character has this byte; a small star keeps the slot useful.
            d.add(poly(star(cx, oy + 14, 9, 4, n=5), fill=c("gold", 13), stroke=INK, stroke_width=2.4,
                       stroke_linejoin="round"))
        elif code != 32:
            ch = chr(code)
            esc = {"&": "&amp;", "<": "&lt;", ">": "&gt;"}.get(ch, ch)
            d.add('<g transform="translate(%.1f %d) scale(1.14 1)"><text x="0" y="0" font-family="DejaVu Sans Mono" '
                  'font-weight="bold" font-size="23" text-anchor="middle" fill="%s" stroke="%s" stroke-width="3.6" '
                  'stroke-linejoin="round" paint-order="stroke">%s</text></g>' % (cx, base, fill, INK, esc))
        out.pattern(code + 18, "glyph-%02x" % code, "font.svg", ox, oy, CELL_W, CELL_H)
    out.save("font.svg", d)
