#!/usr/bin/env python3
"""The scalable desktop icon: the winged ball put together from the art's own SVG sources.

It places the body of pattern 27 and wing 28 (and the wing mirrored) exactly as the play field
draws them and as `patpng ball` does for the pixel icons, taking each pattern's rectangle from
the pattern manifest, so the scalable icon and the pixel ones show the same picture.

    ball_icon_svg.py MANIFEST -o ICON.svg
"""

import argparse
import os
import re
import sys
from pathlib import Path

BODY, WING = 27, 28
# Where the play field centres the wings beside the body facing right: (x, y, mirrored).
NEAR_WING, FAR_WING = (55, -24, False), (-60, -24, True)


def read_manifest(path):
    rects = {}
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        fields = line.split()
        if not fields or fields[0].startswith("#"):
            continue
        number, _, source, x, y, w, h = fields[:7]
        rects[int(number)] = (Path(path).parent / source, int(x), int(y), int(w), int(h))
    return rects


def inner_svg(source, prefix):
    """The content of an SVG file's root element, its ids made unique with a prefix."""
    text = source.read_text(encoding="utf-8")
    start = re.search(r"<svg\b[^>]*>", text)
    end = text.rfind("</svg>")
    if not start or end < start.end():
        raise ValueError(f"{source}: not an SVG document")
    body = text[start.end():end]
    body = re.sub(r"<!--.*?-->", "", body, flags=re.S)
    body = re.sub(r'\bid="([^"]+)"', lambda m: f'id="{prefix}{m.group(1)}"', body)
    body = re.sub(r"url\(#([^)]+)\)", lambda m: f"url(#{prefix}{m.group(1)})", body)
    body = re.sub(r'href="#([^"]+)"', lambda m: f'href="#{prefix}{m.group(1)}"', body)
    return body.strip()


def placed(rect, content, cx, cy, mirrored):
    """A pattern's rectangle of its source, its centre on (cx, cy) as the game centres it."""
    _, x, y, w, h = rect
    left, top = cx - w // 2, cy - h // 2
    view = f'<svg width="{w}" height="{h}" viewBox="{x} {y} {w} {h}">{content}</svg>'
    if mirrored:
        return f'<g transform="translate({left + w} {top}) scale(-1 1)">{view}</g>'
    return f'<g transform="translate({left} {top})">{view}</g>'


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("manifest")
    parser.add_argument("-o", dest="output", required=True)
    args = parser.parse_args()
    try:
        rects = read_manifest(args.manifest)
        body, wing = rects[BODY], rects[WING]
        body_svg = inner_svg(body[0], "body-")
        near = inner_svg(wing[0], "near-")
        far = inner_svg(wing[0], "far-")
    except (OSError, ValueError, KeyError) as e:
        print(f"ball_icon_svg: {e}", file=sys.stderr)
        return 1
    # The same draw order as the game: near wing, body, far wing.
    parts = [placed(wing, near, *NEAR_WING), placed(body, body_svg, 0, 0, False),
             placed(wing, far, *FAR_WING)]
    boxes = []
    for rect, (cx, cy) in ((wing, NEAR_WING[:2]), (body, (0, 0)), (wing, FAR_WING[:2])):
        _, _, _, w, h = rect
        boxes.append((cx - w // 2, cy - h // 2, cx - w // 2 + w, cy - h // 2 + h))
    left, top = min(b[0] for b in boxes), min(b[1] for b in boxes)
    right, bottom = max(b[2] for b in boxes), max(b[3] for b in boxes)
    side = max(right - left, bottom - top)
    vx, vy = left - (side - (right - left)) / 2, top - (side - (bottom - top)) / 2
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
           f'viewBox="{vx:g} {vy:g} {side} {side}">\n'
           "<!-- Made by tools/patpng/ball_icon_svg.py from the pattern sources. -->\n"
           + "\n".join(parts) + "\n</svg>\n")
    tmp = args.output + ".tmp"
    Path(tmp).write_text(svg, encoding="utf-8")
    os.replace(tmp, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
