#!/usr/bin/python3
"""Writes the interface icons (SVG), the spin-box arrows (PNG) and the brand pictures (PNG).

Icons are drawn on a 24-unit grid, flat, light grey on transparent; a few carry colour where the
state needs it (error red, notice yellow, the active-window variants of play and pause green).
volume.svg keeps its two waves' visibility in the literal styles "opacity: 1;" and "opacity: 0;",
which the volume control rewrites at run time, so no other element may carry an opacity style.

Needs python3-pil. Run: /usr/bin/python3 resources/img/make_images.py
"""
import math
import os

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
SKIN = os.path.join(os.path.dirname(HERE), "skin")

LIGHT = "#EEEEEE"
DARK = "#444444"
GRIP = "#888888"
ACCENT = "#5C5C5C"  # the build's accent colour (base/brand.h)
ACTIVE = "#3DDC97"
RED = "#D9414E"
YELLOW = "#F2B705"
TEAL = (0, 170, 153)
TEAL_DARK = (0, 115, 109)


def svg(body, size=24):
    return ('<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            'width="%d" height="%d" viewBox="0 0 %d %d">\n%s\n</svg>\n' % (size, size, size, size, body))


def stroke(colour, width=2):
    return ('fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" stroke-linejoin="round"'
            % (colour, width))


def fill(colour):
    return 'fill="%s" stroke="none"' % colour


def pts(points):
    return " ".join("%g,%g" % (round(x, 3), round(y, 3)) for x, y in points)


def gear_path(cx, cy, outer, inner, teeth):
    points = []
    step = 2 * math.pi / teeth
    for i in range(teeth):
        a = i * step
        for da, r in ((-0.30, inner), (-0.17, outer), (0.17, outer), (0.30, inner)):
            points.append((cx + r * math.cos(a + da * step * 1.6), cy + r * math.sin(a + da * step * 1.6)))
    return "M" + " L".join("%g %g" % (round(x, 3), round(y, 3)) for x, y in points) + " Z"


def arc_point(cx, cy, r, degrees):
    a = math.radians(degrees)
    return cx + r * math.cos(a), cy + r * math.sin(a)


def chevron_down(colour):
    return '<polyline points="6,9 12,15 18,9" %s/>' % stroke(colour, 2.5)


def play(colour):
    return '<polygon points="7,4.5 19.5,12 7,19.5" %s/>' % fill(colour)


def pause(colour):
    return ('<rect x="6" y="4.5" width="4" height="15" rx="1" %s/>'
            '<rect x="14" y="4.5" width="4" height="15" rx="1" %s/>' % (fill(colour), fill(colour)))


def mark(circle, sign):
    return ('<circle cx="12" cy="12" r="11" %s/>'
            '<rect x="10.6" y="5.5" width="2.8" height="8.5" rx="1.4" %s/>'
            '<circle cx="12" cy="17.6" r="1.6" %s/>' % (fill(circle), fill(sign), fill(sign)))


def pin(colour, solid):
    body = ('<path d="M9 3 H15 M10 3 V10 L7 14 H17 L14 10 V3" %s/>' % stroke(colour, 2)
            + '<line x1="12" y1="14" x2="12" y2="21" %s/>' % stroke(colour, 2))
    if solid:
        body = ('<polygon points="10,3 14,3 14,10 17,14 7,14 10,10" %s/>' % fill(colour)) + body
        return body
    return '<g transform="rotate(45 12 12)">%s</g>' % body


def refresh(colour):
    # Clockwise arc from 3 o'clock round to half past one, arrowhead on its end along the tangent.
    cx, cy, r = 12, 12, 8
    end = arc_point(cx, cy, r, -45)
    dx, dy = math.cos(math.radians(45)), math.sin(math.radians(45))
    nx, ny = -dy, dx
    tip = (end[0] + 2.6 * dx, end[1] + 2.6 * dy)
    base = (end[0] - 1.0 * dx, end[1] - 1.0 * dy)
    head = [tip, (base[0] + 3.2 * nx, base[1] + 3.2 * ny), (base[0] - 3.2 * nx, base[1] - 3.2 * ny)]
    d = "M%g %g A%g %g 0 1 1 %g %g" % (cx + r, cy, r, r, round(end[0], 3), round(end[1], 3))
    return '<path d="%s" %s/><polygon points="%s" %s/>' % (d, stroke(colour, 2.2), pts(head), fill(colour))


def captions(colour, on):
    """Two C's in a frame; the frame is filled while captions show."""
    cs = ('<path d="M10.5 9.6 A2.6 2.6 0 1 0 10.5 14.4" %s/><path d="M17 9.6 A2.6 2.6 0 1 0 17 14.4" %s/>'
          % ((stroke("#222222" if on else colour, 1.9),) * 2))
    frame = fill(colour) if on else stroke(colour, 2)
    return '<rect x="2" y="5" width="20" height="14" rx="2.5" %s/>%s' % (frame, cs)


def icons():
    return {
        "arrow": chevron_down(LIGHT),
        "arrow_b": chevron_down(DARK),
        "grip": "".join('<circle cx="%d" cy="%d" r="1.6" %s/>' % (x, y, fill(GRIP))
                        for x, y in ((20, 8), (14, 14), (20, 14), (8, 20), (14, 20), (20, 20))),
        "vid": ('<rect x="2" y="6" width="13" height="12" rx="2" %s/>'
                '<polygon points="16,10.5 22,6.5 22,17.5 16,13.5" %s/>' % (fill(LIGHT), fill(LIGHT))),
        "aud": ('<path d="M9 18 V5 L20 3 V16" %s/>'
                '<circle cx="6.5" cy="18" r="3.5" %s/><circle cx="17.5" cy="16" r="3.5" %s/>'
                % (stroke(LIGHT, 2.2), fill(LIGHT), fill(LIGHT))),
        "txt": ('<path d="M5 2 H14 L19 7 V22 H5 Z" %s/>'
                '<path d="M8 11 H16 M8 14.5 H16 M8 18 H13" %s/>' % (stroke(LIGHT, 2), stroke(LIGHT, 1.8))),
        "dls": ('<path d="M5 2 H14 L19 7 V22 H5 Z" %s/>'
                '<path d="M12 9 V17 M8.5 13.5 L12 17 L15.5 13.5" %s/>' % (stroke(LIGHT, 2), stroke(LIGHT, 2))),
        "exm": ('<rect x="4" y="4" width="16" height="18" rx="2" %s/>'
                '<rect x="8.5" y="2" width="7" height="4" rx="1" %s/>'
                '<polyline points="8,13.5 11,16.5 16.5,10.5" %s/>'
                % (stroke(LIGHT, 2), fill(LIGHT), stroke(LIGHT, 2.2))),
        "error": mark(RED, "#FFFFFF"),
        "errory": mark(YELLOW, "#222222"),
        "side": ('<rect x="2" y="4" width="20" height="16" rx="2" %s/>'
                 '<line x1="15" y1="4" x2="15" y2="20" %s/>' % (stroke(LIGHT, 2), stroke(LIGHT, 2))),
        "side_on": ('<rect x="2" y="4" width="20" height="16" rx="2" %s/>'
                    '<rect x="14" y="4" width="8" height="16" %s/>' % (stroke(LIGHT, 2), fill(LIGHT))),
        "side_on_v": ('<rect x="2" y="4" width="20" height="16" rx="2" %s/>'
                      '<rect x="2" y="13" width="20" height="7" %s/>' % (stroke(LIGHT, 2), fill(LIGHT))),
        "play": play(LIGHT),
        "pause": pause(LIGHT),
        "play_on": play(ACTIVE),
        "pause_on": pause(ACTIVE),
        "volume": ('<polygon points="3,9 7,9 12,4.5 12,19.5 7,15 3,15" %s/>'
                   '<path style="opacity: 1;" d="M15 9 A4.2 4.2 0 0 1 15 15" %s/>'
                   '<path style="opacity: 0;" d="M17.5 5.5 A9 9 0 0 1 17.5 18.5" %s/>'
                   % (fill(LIGHT), stroke(LIGHT, 2), stroke(LIGHT, 2))),
        "download": ('<path d="M12 3 V15 M7 10 L12 15 L17 10" %s/>'
                     '<path d="M4 16 V20 H20 V16" %s/>' % (stroke(LIGHT, 2.2), stroke(LIGHT, 2.2))),
        "setting": ('<path d="%s" %s/><circle cx="12" cy="12" r="3.2" %s/>'
                    % (gear_path(12, 12, 10.5, 7.6, 8), stroke(LIGHT, 1.8), stroke(LIGHT, 1.8))),
        "a1l": '<path d="M20 12 H4 M10 6 L4 12 L10 18" %s/>' % stroke(LIGHT, 2.4),
        "a1r": '<path d="M4 12 H20 M14 6 L20 12 L14 18" %s/>' % stroke(LIGHT, 2.4),
        "close": '<path d="M5 5 L19 19 M19 5 L5 19" %s/>' % stroke(LIGHT, 2.4),
        "add": '<path d="M12 4 V20 M4 12 H20" %s/>' % stroke(LIGHT, 2.6),
        "search": ('<circle cx="10" cy="10" r="6.5" %s/><line x1="15" y1="15" x2="21" y2="21" %s/>'
                   % (stroke(LIGHT, 2.2), stroke(LIGHT, 2.6))),
        "pin": pin(LIGHT, False),
        "pin_on": pin(LIGHT, True),
        "min": '<line x1="5" y1="18" x2="19" y2="18" %s/>' % stroke(LIGHT, 2.2),
        "max": '<rect x="4.5" y="4.5" width="15" height="15" rx="1" %s/>' % stroke(LIGHT, 2),
        "norm": ('<rect x="4" y="8" width="12" height="12" rx="1" %s/>'
                 '<path d="M8 4 H20 V16" %s/>' % (stroke(LIGHT, 2), stroke(LIGHT, 2))),
        "full": ('<path d="M3 9 V3 H9 M15 3 H21 V9 M21 15 V21 H15 M9 21 H3 V15" %s/>' % stroke(LIGHT, 2.2)),
        "refresh": refresh(LIGHT),
        # A locked item; the check mark and the dot fill the checked indicators of check boxes and radio
        # buttons, drawn in the accent colour on the indicator's light background.
        "lock": ('<path d="M8 10.5 V7.5 A4 4 0 0 1 16 7.5 V10.5" %s/>'
                 '<rect x="5" y="10.5" width="14" height="11" rx="2" %s/>'
                 '<circle cx="12" cy="15.3" r="1.6" %s/><rect x="11.2" y="15.5" width="1.6" height="3.4" %s/>'
                 % (stroke(LIGHT, 2.4), fill(LIGHT), fill(DARK), fill(DARK))),
        "check": '<polyline points="4.5,12.5 10,18 19.5,6.5" %s/>' % stroke(ACCENT, 4),
        "dot": '<circle cx="12" cy="12" r="7" %s/>' % fill(ACCENT),
        "cc": captions(LIGHT, False),
        "cc_on": captions(LIGHT, True),
        "help": ('<circle cx="12" cy="12" r="10" %s/>'
                 '<path d="M9 9.2 A3 3 0 1 1 13.2 11.9 C12.4 12.3 12 12.9 12 13.8 V14.4" %s/>'
                 '<circle cx="12" cy="17.6" r="1.4" %s/>' % (stroke(LIGHT, 2), stroke(LIGHT, 2.2), fill(LIGHT))),
    }


def supersampled(size, draw, factor=8):
    big = Image.new("RGBA", (size[0] * factor, size[1] * factor), (0, 0, 0, 0))
    draw(ImageDraw.Draw(big), factor, big)
    return big.resize(size, Image.LANCZOS)


def spin_arrow(up):
    def draw(d, f, _):
        w, h = 8 * f, 6 * f
        tri = [(0.5 * f, h - 1.0 * f), (w - 0.5 * f, h - 1.0 * f), (w / 2, 1.0 * f)]
        if not up:
            tri = [(x, h - y) for x, y in tri]
        d.polygon(tri, fill=(0xCC, 0xCC, 0xCC, 255))
    return supersampled((8, 6), draw)


def brand(size, ring):
    """The Lumora mark: a teal disc with a light play triangle and a lighter rim ("lumen")."""
    def draw(d, f, img):
        s = size * f
        pad = s * 0.04
        # Vertical gradient disc, drawn as concentric bands from dark edge to light centre top.
        for i in range(200):
            t = i / 199.0
            c = tuple(int(TEAL_DARK[k] + (TEAL[k] - TEAL_DARK[k]) * t) for k in range(3))
            inset = pad + t * s * 0.22
            d.ellipse([inset, inset - t * s * 0.06, s - inset, s - inset - t * s * 0.06], fill=c + (255,))
        if ring:
            w = s * 0.035
            d.ellipse([pad + w, pad + w, s - pad - w, s - pad - w], outline=(255, 255, 255, 150), width=int(w))
        cx, cy = s * 0.53, s * 0.5
        r = s * 0.24
        tri = [(cx - r * 0.75, cy - r), (cx + r, cy), (cx - r * 0.75, cy + r)]
        d.polygon(tri, fill=(255, 255, 255, 245))
    return supersampled((size, size), draw, factor=4)


def main():
    for name, body in icons().items():
        with open(os.path.join(HERE, name + ".svg"), "w", encoding="utf-8") as out:
            out.write(svg(body))
    spin_arrow(True).save(os.path.join(HERE, "arw_up.png"), optimize=True)
    spin_arrow(False).save(os.path.join(HERE, "arw_down.png"), optimize=True)
    os.makedirs(SKIN, exist_ok=True)
    brand(256, True).save(os.path.join(SKIN, "icon.png"), optimize=True)
    brand(256, False).save(os.path.join(SKIN, "logo.png"), optimize=True)


if __name__ == "__main__":
    main()
