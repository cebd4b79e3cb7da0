#!/usr/bin/python3
"""Builds the three application fonts from Debian's font packages.

fn.ttf / fb.ttf: family "qvfont" (Regular 400 / Bold 700) = Noto Sans + Noto Sans Arabic,
subset to what the player shows (Latin, Arabic and Persian, punctuation, direction marks),
merged into one file each and renamed: the Noto names are not reused for a modified font.
Both carry five rule-line icons at U+E000..U+E004 taken from FontAwesome 4 and scaled to the
text's em (the exam page shows them in bold, the regular file has them as a fallback).
ft.ttf: Roboto Thin, subset to Latin, names kept (Apache-2.0).

Needs fonts-noto-core, fonts-font-awesome, fonts-roboto-unhinted and python3-fonttools.
Run from anywhere: /usr/bin/python3 resources/fonts/make_fonts.py
"""
import os
import sys
import tempfile

from fontTools import subset
from fontTools.merge import Merger, Options as MergeOptions
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
NOTO = "/usr/share/fonts/truetype/noto"
ROBOTO_THIN = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Thin.ttf"
AWESOME = "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf"

FAMILY = "qvfont"
COPYRIGHT = "Copyright 2015-2020 Google LLC (Noto Sans, Noto Sans Arabic)."
VERSION = "Version 1.000"

LATIN = [(0x20, 0x7E), (0xA0, 0x17F), (0x2000, 0x206F), (0x20AC, 0x20AC), (0x2122, 0x2122),
         (0x2190, 0x2193), (0x25CC, 0x25CC), (0xFEFF, 0xFEFF), (0xFFFD, 0xFFFD)]
# Arabic, Arabic Supplement, presentation forms A and B (Persian digits and letters are in 0600-06FF).
ARABIC = [(0x0600, 0x06FF), (0x0750, 0x077F), (0xFB50, 0xFDFF), (0xFE70, 0xFEFE),
          (0x200C, 0x200F), (0x2010, 0x2027), (0x25CC, 0x25CC), (0x20, 0x40), (0xA0, 0xA0), (0xAB, 0xAB),
          (0xBB, 0xBB)]

# Rule-line icons of the exam page: code point -> FontAwesome 4 code point.
ICONS = [
    (0xE000, 0xF017),  # duration: clock
    (0xE001, 0xF023),  # prerequisite: lock
    (0xE002, 0xF140),  # minimum mark: target
    (0xE003, 0xF252),  # retake wait: hourglass
    (0xE004, 0xF058),  # passed: check in a circle
]
ICON_HEIGHT = 760      # in units of the 1000-unit text em
ICON_BOTTOM = -60      # a little below the baseline, like the text's round letters
ICON_SIDE = 70         # side bearing each side


def codepoints(ranges):
    out = []
    for a, b in ranges:
        out.extend(range(a, b + 1))
    return out


def save_stable(font, path):
    # Same inputs give the same bytes: no "modified now" stamp.
    font.recalcTimestamp = False
    font["head"].modified = font["head"].created
    font.save(path)


def subset_font(src, dst, ranges):
    opts = subset.Options()
    opts.layout_features = ["*"]
    opts.name_IDs = ["*"]
    opts.name_languages = ["*"]
    opts.hinting = False
    opts.drop_tables += ["DSIG", "FFTM"]
    opts.notdef_outline = True
    opts.glyph_names = True
    opts.recalc_bounds = True
    font = TTFont(src)
    sub = subset.Subsetter(opts)
    sub.populate(unicodes=codepoints(ranges))
    sub.subset(font)
    save_stable(font, dst)


def set_names(font, family, style, extra_copyright=None):
    name = font["name"]
    full = family + " " + style
    ps = family + "-" + style.replace(" ", "")
    copyright_text = COPYRIGHT
    if extra_copyright:
        copyright_text = copyright_text + " " + extra_copyright
    # Keep licence and copyright records, replace every naming record of the source font.
    keep = {0, 5, 8, 9, 11, 12, 13, 14}
    name.names = [r for r in name.names if r.nameID in keep]
    values = {
        0: copyright_text,
        1: family,
        2: style,
        3: "Lumora: " + ps + ": " + VERSION,
        4: full,
        5: VERSION,
        6: ps,
        16: family,
        17: style,
    }
    for name_id, text in values.items():
        name.removeNames(nameID=name_id)
        name.setName(text, name_id, 3, 1, 0x409)
        name.setName(text, name_id, 1, 0, 0)


def set_weight(font, weight):
    os2 = font["OS/2"]
    os2.usWeightClass = weight
    bold = weight >= 700
    # fsSelection: bit 5 bold, bit 6 regular; macStyle bit 0 bold.
    os2.fsSelection &= ~((1 << 0) | (1 << 5) | (1 << 6))
    os2.fsSelection |= (1 << 5) if bold else (1 << 6)
    head = font["head"]
    head.macStyle = (head.macStyle & ~1) | (1 if bold else 0)


def add_icons(font):
    awesome = TTFont(AWESOME)
    aw_cmap = awesome.getBestCmap()
    aw_glyphs = awesome.getGlyphSet()
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    order = list(font.getGlyphOrder()) + ["uni%04X" % cp for cp, _ in ICONS]
    font.setGlyphOrder(order)
    glyf.glyphOrder = order
    for cp, source_cp in ICONS:
        src_name = aw_cmap[source_cp]
        bounds = BoundsPen(aw_glyphs)
        aw_glyphs[src_name].draw(bounds)
        x_min, y_min, x_max, y_max = bounds.bounds
        scale = ICON_HEIGHT / float(y_max - y_min)
        dx = ICON_SIDE - x_min * scale
        dy = ICON_BOTTOM - y_min * scale
        pen = TTGlyphPen(None)
        aw_glyphs[src_name].draw(TransformPen(pen, (scale, 0, 0, scale, dx, dy)))
        glyph = pen.glyph()
        name = "uni%04X" % cp
        glyf[name] = glyph
        glyph.recalcBounds(glyf)
        advance = int(round((x_max - x_min) * scale)) + 2 * ICON_SIDE
        hmtx[name] = (advance, glyph.xMin)
        for table in font["cmap"].tables:
            if table.isUnicode():
                table.cmap[cp] = name


def build_qvfont(latin_src, arabic_src, style, weight, out):
    with tempfile.TemporaryDirectory() as tmp:
        latin = os.path.join(tmp, "latin.ttf")
        arabic = os.path.join(tmp, "arabic.ttf")
        subset_font(latin_src, latin, LATIN)
        subset_font(arabic_src, arabic, ARABIC)
        for path in (latin, arabic):
            upem = TTFont(path)["head"].unitsPerEm
            if upem != 1000:
                sys.exit("%s: unitsPerEm %d, expected 1000" % (path, upem))
        merger = Merger(options=MergeOptions(drop_tables=["DSIG", "vhea", "vmtx"]))
        font = merger.merge([latin, arabic])
    add_icons(font)
    set_names(font, FAMILY, style, "Icons U+E000-U+E004: Copyright Dave Gandy 2016 (Font Awesome).")
    set_weight(font, weight)
    os2 = font["OS/2"]
    os2.recalcUnicodeRanges(font)
    # Code pages: Latin 1 (bit 0) and Arabic (bit 6).
    os2.ulCodePageRange1 = (1 << 0) | (1 << 6)
    os2.ulCodePageRange2 = 0
    font["head"].fontRevision = 1.0
    font["head"].created = TTFont(latin_src)["head"].created
    save_stable(font, out)
    return os.path.getsize(out)


def build_roboto(out):
    subset_font(ROBOTO_THIN, out, LATIN)
    return os.path.getsize(out)


def debian_licence_block(copyright_file, licence):
    """The text of one 'License:' paragraph of a Debian copyright file."""
    lines = open(copyright_file, encoding="utf-8").read().splitlines()
    # The stand-alone paragraph is the one whose text follows on indented lines.
    start = next(i + 1 for i, line in enumerate(lines)
                 if line == "License: " + licence and i + 1 < len(lines) and lines[i + 1].startswith(" "))
    out = []
    for line in lines[start:]:
        if not line.startswith(" "):
            break
        out.append("" if line.strip() == "." else line[1:])
    return "\n".join(out).strip() + "\n"


def write_licences():
    ofl = debian_licence_block("/usr/share/doc/fonts-noto-core/copyright", "OFL-1.1")
    with open(os.path.join(HERE, "OFL.txt"), "w", encoding="utf-8") as out:
        out.write("fn.ttf and fb.ttf (family qvfont) are Modified Versions of Noto Sans and Noto Sans Arabic,\n"
                  "Copyright 2015-2020 Google LLC, with five glyphs (U+E000-U+E004) from Font Awesome 4,\n"
                  "Copyright 2012-2018 Dave Gandy. All are licensed under the SIL Open Font License, Version 1.1,\n"
                  "reproduced below. The modified fonts carry their own name and are distributed under the same licence.\n"
                  "\nSIL OPEN FONT LICENSE Version 1.1 - 26 February 2007\n\n" + ofl)
    with open(os.path.join(HERE, "LICENSE-Roboto.txt"), "w", encoding="utf-8") as out:
        out.write("ft.ttf is Roboto Thin, Copyright 2011-2015 Google Inc., subset to Latin characters.\n"
                  "It is licensed under the Apache License, Version 2.0, reproduced below.\n\n")
        out.write(open("/usr/share/common-licenses/Apache-2.0", encoding="utf-8").read())


def main():
    write_licences()
    sizes = {
        "fn.ttf": build_qvfont(os.path.join(NOTO, "NotoSans-Regular.ttf"),
                               os.path.join(NOTO, "NotoSansArabic-Regular.ttf"),
                               "Regular", 400, os.path.join(HERE, "fn.ttf")),
        "fb.ttf": build_qvfont(os.path.join(NOTO, "NotoSans-Bold.ttf"),
                               os.path.join(NOTO, "NotoSansArabic-Bold.ttf"),
                               "Bold", 700, os.path.join(HERE, "fb.ttf")),
        "ft.ttf": build_roboto(os.path.join(HERE, "ft.ttf")),
    }
    for name, size in sizes.items():
        print("%s %d bytes" % (name, size))


if __name__ == "__main__":
    main()
