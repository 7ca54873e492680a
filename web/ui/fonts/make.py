#!/usr/bin/python3
"""Regenerates the embedded display face and the header wordmark from Debian's League Spartan.

Needs the Debian packages fonts-league-spartan and python3-fonttools. Writes benzin-400.woff and
benzin-800.woff beside this script (subsets to the characters the page sets in the display face)
and rewrites the wordmark data URLs in ../page.html. Run it from anywhere:
    web/ui/fonts/make.py
"""
import os
import re
import urllib.parse

from fontTools import subset
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

SRC = '/usr/share/fonts/opentype/league-spartan/LeagueSpartan-{}.otf'
HERE = os.path.dirname(os.path.abspath(__file__))
PAGE = os.path.join(HERE, '..', 'page.html')

# Printable ASCII, Latin-1 (German letters, ×, ·, °, non-breaking space) and the typographic
# quotes, dashes, ellipsis and minus that German texts use.
UNICODES = (list(range(0x20, 0x7F)) + list(range(0xA0, 0x100))
            + [0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E, 0x2022, 0x2026,
               0x2212, 0x20AC])


def make_woff(style, out):
    opts = subset.Options()
    opts.flavor = 'woff'
    opts.layout_features = ['kern', 'liga', 'calt', 'case', 'tnum', 'lnum']
    opts.name_IDs = ['*']
    opts.notdef_outline = True
    opts.hinting = False
    opts.desubroutinize = True
    font = subset.load_font(SRC.format(style), opts)
    sub = subset.Subsetter(opts)
    sub.populate(unicodes=UNICODES)
    sub.subset(font)
    subset.save_font(font, out, opts)
    print(out, os.path.getsize(out), 'bytes')


# The wordmark: the letters as outlines (an image cannot use the page's fonts), white with the
# O in the accent lilac, on a transparent 400 x 81 canvas.
def wordmark():
    font = TTFont(SRC.format('ExtraBold'))
    gs = font.getGlyphSet()
    cmap = font.getBestCmap()
    text, accent = 'HOLLBRAND', {1}
    track = 120  # extra advance between letters, font units
    cap = font['OS/2'].sCapHeight
    names = [cmap[ord(c)] for c in text]
    total = sum(gs[n].width for n in names) + track * (len(names) - 1)
    width, height, pad = 400, 81, 6
    scale = min((width - 2 * pad) / total, (height - 2 * pad) / cap)
    x0 = (width - total * scale) / 2
    base = (height + cap * scale) / 2
    parts, x = [], 0
    for i, n in enumerate(names):
        pen = SVGPathPen(gs, ntos=lambda v: ('%.1f' % v).rstrip('0').rstrip('.'))
        gs[n].draw(TransformPen(pen, (scale, 0, 0, -scale, x0 + x * scale, base)))
        fill = '#B49CE0' if i in accent else '#fff'
        parts.append(f'<path fill="{fill}" d="{pen.getCommands()}"/>')
        x += gs[n].width + track
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}">{"".join(parts)}</svg>')
    return 'data:image/svg+xml,' + urllib.parse.quote(svg, safe=' /=:,.-"')


def main():
    make_woff('Regular', os.path.join(HERE, 'benzin-400.woff'))
    make_woff('ExtraBold', os.path.join(HERE, 'benzin-800.woff'))
    url = wordmark().replace('"', "'")
    with open(PAGE, encoding='utf-8') as f:
        html = f.read()
    html, n = re.subn(r'src="data:image/svg\+xml,[^"]*"', lambda m: f'src="{url}"', html)
    if n != 2:
        raise SystemExit(f'expected two wordmark images in page.html, found {n}')
    with open(PAGE, 'w', encoding='utf-8') as f:
        f.write(html)
    print('wordmark', len(url), 'characters')


if __name__ == '__main__':
    main()
