#!/usr/bin/env python3
"""Writes the game's vector sprites into assets/Sprites/.

One style for everything: rounded shapes, a soft top-light gradient, a
darker rim and a white gloss stripe. Block bodies are drawn in greys so the
block colour (a multiplied tint) decides their hue; art that is never tinted
carries its own bright colours. Only the SVG subset the SDL loader reads is
used: paths, basic shapes, linear and radial gradients, strokes, groups with
transforms and opacity. No text, filters, clips or <use>.

Run: python3 tools/spritegen/gen_sprites.py [out_dir]
"""
import math
import os
import sys

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "assets", "Sprites")
written = []


def svg(name, w, h, body, defs=""):
    text = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">\n')
    if defs:
        text += f"<defs>{defs}</defs>\n"
    text += body + "\n</svg>\n"
    with open(os.path.join(OUT, name + ".svg"), "w", encoding="utf-8") as f:
        f.write(text)
    written.append(name)


def lin(gid, top, bottom, x2=0, y2=1):
    return (f'<linearGradient id="{gid}" x1="0" y1="0" x2="{x2}" y2="{y2}">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
            f'</linearGradient>')


def rad(gid, inner, outer, cx="38%", cy="32%", r="75%"):
    return (f'<radialGradient id="{gid}" cx="{cx}" cy="{cy}" r="{r}">'
            f'<stop offset="0" stop-color="{inner}"/><stop offset="1" stop-color="{outer}"/>'
            f'</radialGradient>')


GREY_BODY = lin("body", "#ffffff", "#c9c9c9")


def rounded_body(w, h, r=18, inset=3, extra=""):
    """A tintable block: grey body, darker rim, gloss stripe."""
    return (f'<rect x="{inset}" y="{inset}" width="{w-2*inset}" height="{h-2*inset}" rx="{r}" '
            f'fill="url(#body)" stroke="#8c8c8c" stroke-width="5"/>\n'
            f'<rect x="{inset+9}" y="{inset+7}" width="{w-2*inset-18}" height="{min(14, h/6)}" '
            f'rx="{min(7, h/12)}" fill="#ffffff" fill-opacity="0.75"/>\n' + extra)


def bolts(w, h):
    s = ""
    for x, y in ((16, 16), (w - 16, 16), (16, h - 16), (w - 16, h - 16)):
        s += (f'<circle cx="{x}" cy="{y}" r="6" fill="#7a7a7a" stroke="#4d4d4d" stroke-width="2"/>'
              f'<line x1="{x-3}" y1="{y-3}" x2="{x+3}" y2="{y+3}" stroke="#e6e6e6" stroke-width="2"/>\n')
    return s


def colour_block(top, bottom, rim, extra, r=18):
    """An untinted block with its own colours (types drawn white)."""
    return (f'<rect x="3" y="3" width="94" height="94" rx="{r}" fill="url(#cb)" stroke="{rim}" '
            f'stroke-width="5"/>\n<rect x="12" y="10" width="76" height="14" rx="7" fill="#ffffff" '
            f'fill-opacity="0.55"/>\n' + extra), lin("cb", top, bottom)


def arrow_h(y, x1, x2, colour, width=10):
    return (f'<path d="M{x1+14} {y} L{x2-14} {y}" stroke="{colour}" stroke-width="{width}" '
            f'stroke-linecap="round"/>'
            f'<path d="M{x1+22} {y-14} L{x1+6} {y} L{x1+22} {y+14}" fill="none" stroke="{colour}" '
            f'stroke-width="{width}" stroke-linecap="round" stroke-linejoin="round"/>'
            f'<path d="M{x2-22} {y-14} L{x2-6} {y} L{x2-22} {y+14}" fill="none" stroke="{colour}" '
            f'stroke-width="{width}" stroke-linecap="round" stroke-linejoin="round"/>\n')


def rotate(s, deg, cx=50, cy=50):
    return f'<g transform="rotate({deg} {cx} {cy})">{s}</g>'


def star_path(cx, cy, ro, ri, n=5, start=-90):
    pts = []
    for i in range(2 * n):
        r = ro if i % 2 == 0 else ri
        a = math.radians(start + i * 180 / n)
        pts.append(f"{cx + r*math.cos(a):.1f},{cy + r*math.sin(a):.1f}")
    return " ".join(pts)


def diamond_shape(cx, cy, s):
    """A cut gem, s = half width."""
    t = cy - 0.55 * s
    m = cy - 0.15 * s
    b = cy + 0.85 * s
    return (f'<polygon points="{cx-0.55*s},{t} {cx+0.55*s},{t} {cx+s},{m} {cx},{b} {cx-s},{m}" '
            f'fill="url(#gem)" stroke="#0a6fb5" stroke-width="{max(2, s*0.08):.1f}" stroke-linejoin="round"/>'
            f'<polygon points="{cx-0.55*s},{t} {cx+0.55*s},{t} {cx+0.3*s},{m} {cx-0.3*s},{m}" '
            f'fill="#e9fbff" fill-opacity="0.8"/>'
            f'<polygon points="{cx-0.3*s},{m} {cx+0.3*s},{m} {cx},{b}" fill="#7fd8ff" fill-opacity="0.7"/>')


GEM = lin("gem", "#a8f0ff", "#1e9bf0")


def red_packet_shape(x, y, w, h):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{w*0.12:.1f}" fill="url(#rp)" '
            f'stroke="#8e0b17" stroke-width="{max(2, w*0.05):.1f}"/>'
            f'<path d="M{x} {y+h*0.28} Q{x+w/2} {y+h*0.5} {x+w} {y+h*0.28}" fill="none" stroke="#8e0b17" '
            f'stroke-width="{max(2, w*0.05):.1f}"/>'
            f'<circle cx="{x+w/2}" cy="{y+h*0.42}" r="{w*0.16:.1f}" fill="#ffd23f" stroke="#c98a00" '
            f'stroke-width="{max(1.5, w*0.03):.1f}"/>')


RP = lin("rp", "#ff5a5f", "#d8102a")


# ------------------------------------------------------------------ blocks

def blocks():
    # Plain tintable blocks.
    svg("block_1", 100, 100, rounded_body(100, 100), GREY_BODY)
    svg("block_2", 100, 100, rounded_body(100, 100, extra=(
        '<rect x="15" y="15" width="70" height="70" rx="10" fill="none" stroke="#8c8c8c" stroke-width="4"/>'
        '<rect x="25" y="25" width="50" height="50" rx="6" fill="none" stroke="#ffffff" stroke-width="3" '
        'stroke-opacity="0.8"/>')), GREY_BODY)
    tri = {3: "6,94 94,94 6,6", 4: "6,94 94,94 94,6", 5: "94,94 94,6 6,6", 6: "6,94 94,6 6,6"}
    for t, pts in tri.items():
        svg(f"block_{t}", 100, 100,
            f'<polygon points="{pts}" fill="url(#body)" stroke="#8c8c8c" stroke-width="5" '
            f'stroke-linejoin="round"/>', GREY_BODY)

    # Rays: glowing orbs with beams, never tinted.
    beam = lin("beam", "#fff7b0", "#ffb300")
    orb = rad("orb", "#ffffff", "#29c6ff", "50%", "50%", "60%")
    h_ray = (f'<rect x="4" y="40" width="92" height="20" rx="10" fill="url(#beam)" fill-opacity="0.9"/>'
             f'<circle cx="50" cy="50" r="24" fill="url(#orb)" stroke="#0a7bd1" stroke-width="4"/>'
             f'<path d="M38 50 L62 50" stroke="#ffffff" stroke-width="6" stroke-linecap="round"/>')
    svg("block_7", 100, 100, h_ray, beam + orb)
    svg("block_8", 100, 100, rotate(h_ray, 90), beam + orb)
    svg("block_19", 100, 100, rotate(h_ray.replace('<circle', '<rect x="40" y="4" width="20" height="92" '
                                                    'rx="10" fill="url(#beam)" fill-opacity="0.9"/><circle', 1), 0),
        beam + orb)

    body, d = colour_block("#ffb04a", "#ff6a1a", "#b4420a", arrow_h(50, 8, 92, "#ffffff", 11))
    svg("block_9", 100, 100, body, d)
    svg("block_10", 100, 100, rounded_body(100, 100, extra=bolts(100, 100)), GREY_BODY)
    svg("block_11", 100, 100, rounded_body(100, 100, extra=bolts(100, 100) + (
        '<rect x="26" y="26" width="48" height="48" rx="8" fill="none" stroke="#8c8c8c" stroke-width="4"/>')),
        GREY_BODY)
    half_moon = ('<path d="M50 30 A20 20 0 1 0 50 70 A14 20 0 1 1 50 30 Z" fill="#9a9a9a" fill-opacity="0.6"/>')
    full_moon = '<circle cx="50" cy="50" r="16" fill="none" stroke="#9a9a9a" stroke-opacity="0.7" stroke-width="5"/>'
    svg("block_12", 100, 100, rounded_body(100, 100, extra=bolts(100, 100) + half_moon), GREY_BODY)
    svg("block_13", 100, 100, rounded_body(100, 100, extra=bolts(100, 100) + full_moon), GREY_BODY)
    svg("block_16", 100, 100, rounded_body(100, 100, extra=half_moon), GREY_BODY)
    svg("block_17", 100, 100, rounded_body(100, 100, extra=full_moon), GREY_BODY)

    # The bomb's body is drawn transparent; its look is the overlay.
    svg("block_14", 100, 100, rounded_body(100, 100), GREY_BODY)
    bomb = rad("bomb", "#6d6d8a", "#15151f", "35%", "35%", "70%")
    svg("block_14_icon", 100, 100,
        '<circle cx="46" cy="56" r="36" fill="url(#bomb)" stroke="#000000" stroke-width="3"/>'
        '<ellipse cx="34" cy="42" rx="10" ry="6" fill="#ffffff" fill-opacity="0.45"/>'
        '<rect x="56" y="14" width="16" height="14" rx="3" fill="#5a5a6a" transform="rotate(40 64 21)"/>'
        '<path d="M70 16 Q78 4 88 10" fill="none" stroke="#c08a3a" stroke-width="4" stroke-linecap="round"/>'
        f'<polygon points="{star_path(89, 9, 9, 4, 6)}" fill="#ffd23f" stroke="#ff6a1a" stroke-width="2"/>',
        bomb)

    cross = arrow_h(50, 8, 92, "#ffffff", 10) + rotate(arrow_h(50, 8, 92, "#ffffff", 10), 90)
    body, d = colour_block("#ff7ad9", "#d62fa8", "#861468", cross)
    svg("block_18", 100, 100, body, d)

    svg("block_20", 100, 100, rounded_body(100, 100, extra=(
        '<path d="M30 14 L44 38 L34 52 L52 70 L46 88" fill="none" stroke="#5a5a5a" stroke-width="4" '
        'stroke-linejoin="round"/><path d="M70 20 L62 36 L76 50" fill="none" stroke="#6a6a6a" stroke-width="3"/>')),
        lin("body", "#d9d9d9", "#9a9a9a"))

    # Add-ball rings: plus sign and one to three balls.
    ring = rad("ring", "#d9ffb0", "#39c21a", "50%", "40%", "70%")
    for t, n in ((21, 1), (22, 2), (23, 3)):
        dots = ""
        for i in range(n):
            x = 50 + (i - (n - 1) / 2) * 16
            dots += f'<circle cx="{x}" cy="68" r="6" fill="#ffffff" stroke="#1f7a0c" stroke-width="2"/>'
        svg(f"block_{t}", 100, 100,
            '<circle cx="50" cy="50" r="32" fill="url(#ring)" stroke="#1f7a0c" stroke-width="4"/>'
            '<circle cx="50" cy="50" r="40" fill="none" stroke="#8cff5a" stroke-width="3" stroke-opacity="0.6"/>'
            '<path d="M50 28 L50 52 M38 40 L62 40" stroke="#ffffff" stroke-width="8" stroke-linecap="round"/>'
            + dots, ring)

    fan = ""
    for a in (-60, -30, 0, 30, 60):
        fan += rotate('<path d="M50 50 L50 14" stroke="#ffffff" stroke-width="5" stroke-linecap="round"/>'
                      '<path d="M43 22 L50 12 L57 22" fill="none" stroke="#ffffff" stroke-width="5" '
                      'stroke-linecap="round" stroke-linejoin="round"/>', a)
    rnd = rad("rnd", "#e6b3ff", "#8a2be2", "50%", "45%", "70%")
    svg("block_24", 100, 100,
        '<circle cx="50" cy="50" r="36" fill="url(#rnd)" stroke="#4b0f8a" stroke-width="4"/>' + fan +
        '<circle cx="50" cy="50" r="8" fill="#ffd23f"/>', rnd)

    svg("block_25", 100, 100, rounded_body(100, 100), GREY_BODY)
    svg("block_25_icon", 100, 100, diamond_shape(50, 44, 40), GEM)
    svg("block_26", 100, 100, rounded_body(100, 100), GREY_BODY)
    svg("block_26_icon", 100, 100, red_packet_shape(24, 6, 52, 88), RP)

    # Rotating wooden obstacles, shaped like their colliders (cell = 90 units).
    wood = lin("wood", "#e0a064", "#9c5a22")
    grain = 'stroke="#6e3b12" stroke-width="3"'
    svg("block_51", 100, 100,
        f'<path d="M39 5 H61 V39 H95 V61 H61 V95 H39 V61 H5 V39 H39 Z" fill="url(#wood)" {grain} '
        'stroke-linejoin="round"/><circle cx="50" cy="50" r="6" fill="#ffd23f" stroke="#6e3b12" stroke-width="2"/>',
        wood)
    svg("block_52", 100, 100,
        f'<rect x="5" y="39" width="90" height="22" rx="8" fill="url(#wood)" {grain}/>'
        '<path d="M15 46 H45 M55 54 H85" stroke="#b87436" stroke-width="2"/>'
        '<circle cx="50" cy="50" r="6" fill="#ffd23f" stroke="#6e3b12" stroke-width="2"/>', wood)
    pts = " ".join(f"{50 + 45*math.cos(math.radians(-90 + i*120)):.1f},"
                   f"{50 + 45*math.sin(math.radians(-90 + i*120)):.1f}" for i in range(3))
    svg("block_57", 100, 100,
        f'<polygon points="{pts}" fill="url(#wood)" {grain} stroke-linejoin="round"/>'
        '<circle cx="50" cy="50" r="6" fill="#ffd23f" stroke="#6e3b12" stroke-width="2"/>', wood)

    metal = lin("metal", "#9fe7ff", "#2b7de9")
    svg("block_56", 100, 100,
        '<circle cx="50" cy="56" r="30" fill="url(#metal)" stroke="#12408a" stroke-width="4"/>'
        '<rect x="38" y="5" width="24" height="40" rx="6" fill="#ff6a1a" stroke="#8a2c00" stroke-width="4"/>'
        '<rect x="34" y="5" width="32" height="10" rx="4" fill="#ffd23f" stroke="#8a2c00" stroke-width="3"/>'
        '<circle cx="50" cy="56" r="10" fill="#ffffff" fill-opacity="0.8"/>', metal)

    for t, n in ((58, 1), (59, 3)):
        rockets = ""
        for i in range(n):
            x = 50 + (i - (n - 1) / 2) * 24
            s = 1 if n == 1 else 0.75
            rockets += (f'<g transform="translate({x} 52) scale({s})">'
                        '<path d="M0 -34 Q12 -20 12 6 L12 18 L-12 18 L-12 6 Q-12 -20 0 -34 Z" fill="#ffffff" '
                        'stroke="#3b3b6b" stroke-width="4" stroke-linejoin="round"/>'
                        '<circle cx="0" cy="-8" r="6" fill="#29c6ff" stroke="#3b3b6b" stroke-width="3"/>'
                        '<path d="M-12 6 L-20 22 L-12 18 Z M12 6 L20 22 L12 18 Z" fill="#ff3b5c"/>'
                        '<path d="M-7 20 L0 36 L7 20 Z" fill="#ffd23f"/></g>')
        body, d = colour_block("#7ddcff", "#2b7de9", "#12408a", rockets)
        svg(f"block_{t}", 100, 100, body, d)

    hole_in = rad("hin", "#000000", "#7a2bd6", "50%", "50%", "55%")
    swirl = ""
    for i in range(3):
        swirl += rotate('<path d="M50 50 Q70 30 50 12" fill="none" stroke="#e0b3ff" stroke-width="5" '
                        'stroke-linecap="round" stroke-opacity="0.85"/>', i * 120)
    svg("block_60", 100, 100,
        '<circle cx="50" cy="50" r="44" fill="url(#hin)" stroke="#c77dff" stroke-width="4"/>' + swirl +
        '<circle cx="50" cy="50" r="8" fill="#000000"/>', hole_in)
    hole_out = rad("hout", "#ffffff", "#1fb5c9", "50%", "50%", "55%")
    svg("block_61", 100, 100,
        '<circle cx="50" cy="50" r="44" fill="url(#hout)" stroke="#0a7b8a" stroke-width="4"/>' +
        swirl.replace("#e0b3ff", "#ffffff") + '<circle cx="50" cy="50" r="9" fill="#ffffff"/>', hole_out)

    body, d = colour_block("#fff07a", "#ffb300", "#a86a00",
                           '<polygon points="58,8 26,56 48,56 40,92 74,40 52,40 64,8" fill="#ffffff" '
                           'stroke="#a86a00" stroke-width="4" stroke-linejoin="round"/>')
    svg("block_62", 100, 100, body, d)

    # Multi-cell blocks: width x height cells, one cell 90 units, gap 5.
    sizes = {102: (1, 2), 103: (1, 3), 104: (1, 4), 105: (1, 5), 106: (1, 6), 107: (1, 7),
             201: (2, 1), 202: (2, 3), 203: (2, 3), 301: (3, 1), 303: (3, 3), 401: (4, 1), 404: (4, 4),
             501: (5, 1), 601: (6, 1), 701: (7, 1), 801: (8, 1), 901: (9, 1), 1001: (10, 1)}
    for t, (cw, ch) in sizes.items():
        w = 100 + (cw - 1) * 95
        h = 100 + (ch - 1) * 95
        svg(f"block_{t}", w, h, rounded_body(w, h, r=20), GREY_BODY)

    # Odd/even mask halves: one shutter each, half a cell wide; the renderer
    # narrows them as they slide open towards the cell's edges.
    shutter = lin("sh", "#f2f6ff", "#9aa8c7", 1, 0)
    for side in ("left", "right"):
        slats = "".join(f'<line x1="8" y1="{y}" x2="42" y2="{y}" stroke="#6b7aa1" stroke-width="3"/>'
                        for y in range(18, 90, 14))
        svg(f"block_mask_{side}", 50, 100,
            '<rect x="3" y="3" width="44" height="94" rx="10" fill="url(#sh)" fill-opacity="0.92" '
            'stroke="#4a5a86" stroke-width="4"/>' + slats, shutter)

    glow = rad("glow", "#fff6a8", "#fff6a8", "50%", "50%", "50%")
    svg("block_gift", 100, 100,
        '<rect x="1" y="1" width="98" height="98" rx="22" fill="none" stroke="#ffe14a" stroke-width="6"/>'
        '<rect x="7" y="7" width="86" height="86" rx="18" fill="none" stroke="#ffffff" stroke-width="3" '
        'stroke-opacity="0.8"/>', glow)
    svg("block_tips", 100, 100,
        '<rect x="4" y="4" width="92" height="92" rx="18" fill="#ff3344" fill-opacity="0.35" stroke="#ff3344" '
        'stroke-width="6"/><path d="M50 22 L80 76 L20 76 Z" fill="#ffd23f" stroke="#b3001b" stroke-width="5" '
        'stroke-linejoin="round"/><path d="M50 40 L50 58" stroke="#b3001b" stroke-width="7" '
        'stroke-linecap="round"/><circle cx="50" cy="68" r="4" fill="#b3001b"/>')


# ------------------------------------------------------------------ digits

# Bold, rounded glyphs drawn as round-capped strokes on a 60 x 100 box: a thick
# white fill over a much thicker outline (tinted dark by the game), so a number
# reads on every block colour and over the diamond and bomb icons. The glyph
# frame is 12..48 by 11..89; the group scale keeps the outline inside the box.
DIGITS = {
    "0": "M30 11 C44 11 48 30 48 50 C48 70 44 89 30 89 C16 89 12 70 12 50 C12 30 16 11 30 11 Z",
    "1": "M18 25 L32 11 L32 89",
    "2": "M13 27 C14 16 22 11 31 11 C41 11 48 18 48 29 C48 41 39 50 13 89 L48 89",
    "3": "M14 19 C18 13 24 11 30 11 C40 11 47 17 47 28 C47 39 39 47 28 47 "
         "C41 47 49 55 49 67 C49 80 40 89 29 89 C22 89 16 86 12 80",
    "4": "M40 89 L40 11 L11 65 L50 65",
    "5": "M46 11 L18 11 L15 45 C20 41 24 40 30 40 C41 40 48 49 48 63 C48 78 40 89 29 89 "
         "C22 89 16 86 12 80",
    "6": "M44 15 C40 12 35 11 31 11 C18 11 12 28 12 52 C12 75 18 89 30 89 C41 89 48 80 48 66 "
         "C48 53 41 44 30 44 C21 44 14 50 12 58",
    "7": "M12 11 L48 11 C36 34 29 58 25 89",
    "8": "M30 47 C20 47 14 41 14 29 C14 18 21 11 30 11 C39 11 46 18 46 29 C46 41 40 47 30 47 "
         "C19 47 12 55 12 68 C12 81 20 89 30 89 C40 89 48 81 48 68 C48 55 41 47 30 47 Z",
    "9": "M16 85 C20 88 25 89 29 89 C42 89 48 72 48 48 C48 25 42 11 30 11 C19 11 12 20 12 34 "
         "C12 47 19 56 30 56 C39 56 46 50 48 42",
    # The multiplication sign of the ball counter ("x12"), lower than a digit.
    "x": "M17 42 L43 84 M43 42 L17 84",
    # The plus of a gain ("+2" over a diamond block), on the digits' centre line.
    "plus": "M30 32 L30 68 M12 50 L48 50",
}
DIGIT_GROUP = '<g transform="translate(30 50) scale(0.86) translate(-30 -50)">'


def digits():
    for dgt, path in DIGITS.items():
        for suffix, width in (("", 15), ("_outline", 29)):
            svg(f"digit_{dgt}{suffix}", 60, 100,
                DIGIT_GROUP + f'<path d="{path}" fill="none" stroke="#ffffff" stroke-width="{width}" '
                f'stroke-linecap="round" stroke-linejoin="round"/></g>')


# ------------------------------------------------------------------ balls

def ball(n, base_in, base_out, extra="", rim="#333355"):
    svg(f"ball_{n}", 100, 100,
        f'<circle cx="50" cy="50" r="46" fill="url(#b)" stroke="{rim}" stroke-width="4"/>' + extra +
        '<ellipse cx="36" cy="30" rx="14" ry="9" fill="#ffffff" fill-opacity="0.55" '
        'transform="rotate(-30 36 30)"/>', rad("b", base_in, base_out))


def balls():
    ball(1, "#ffffff", "#b8c4dc", rim="#6b7aa1")
    ball(2, "#ffb36b", "#e8640c",
         '<path d="M4 50 H96 M50 4 V96" stroke="#5a2300" stroke-width="3" fill="none"/>'
         '<path d="M20 14 Q42 50 20 86 M80 14 Q58 50 80 86" stroke="#5a2300" stroke-width="3" fill="none"/>',
         "#5a2300")
    # Pixie ball: a lilac orb with a pair of dragonfly wings and sparkles.
    ball(3, "#f3d9ff", "#a05ad6",
         '<path d="M50 52 Q30 18 12 30 Q10 46 50 52 Z" fill="#ffffff" fill-opacity="0.75" stroke="#7a2fb3" '
         'stroke-width="2.5"/>'
         '<path d="M50 52 Q70 18 88 30 Q90 46 50 52 Z" fill="#ffffff" fill-opacity="0.75" stroke="#7a2fb3" '
         'stroke-width="2.5"/>'
         '<path d="M50 56 Q36 74 24 70 Q24 60 50 56 Z M50 56 Q64 74 76 70 Q76 60 50 56 Z" fill="#ffffff" '
         'fill-opacity="0.55" stroke="#7a2fb3" stroke-width="2"/>'
         + "".join(f'<polygon points="{star_path(x, y, r, r*0.35, 4, -90)}" fill="#fff6a8"/>' for x, y, r in
                   ((30, 80, 6), (72, 82, 5), (50, 22, 5), (82, 56, 4))), "#5a1a8a")
    pent = ""
    for cx, cy, r in ((50, 50, 14), (22, 26, 9), (78, 26, 9), (20, 74, 9), (80, 74, 9), (50, 92, 7)):
        p = " ".join(f"{cx + r*math.cos(math.radians(-90 + i*72)):.1f},"
                     f"{cy + r*math.sin(math.radians(-90 + i*72)):.1f}" for i in range(5))
        pent += f'<polygon points="{p}" fill="#222222"/>'
    ball(4, "#ffffff", "#d6d6d6", pent, "#222222")
    stripes = "".join(f'<path d="M{x} 16 Q{x+8} 50 {x} 84" stroke="{c}" stroke-width="9" fill="none" '
                      f'stroke-opacity="0.9" stroke-linecap="round"/>'
                      for x, c in ((28, "#ff3b5c"), (39, "#ffd23f"), (50, "#39c21a"), (61, "#29c6ff"),
                                   (72, "#8a2be2")))
    ball(5, "#ffffff", "#ffe9f5", stripes, "#8a2be2")
    ball(6, "#ffffff", "#e6e6e6",
         '<circle cx="22" cy="18" r="12" fill="#222222"/><circle cx="78" cy="18" r="12" fill="#222222"/>'
         '<ellipse cx="34" cy="48" rx="10" ry="13" fill="#222222" transform="rotate(-20 34 48)"/>'
         '<ellipse cx="66" cy="48" rx="10" ry="13" fill="#222222" transform="rotate(20 66 48)"/>'
         '<circle cx="35" cy="46" r="4" fill="#ffffff"/><circle cx="65" cy="46" r="4" fill="#ffffff"/>'
         '<ellipse cx="50" cy="66" rx="7" ry="5" fill="#222222"/>', "#222222")
    ball(7, "#ff9aa8", "#c8001e",
         '<polygon points="50,10 80,40 50,90 20,40" fill="#ff5a6e" fill-opacity="0.7" stroke="#ffffff" '
         'stroke-width="2"/><path d="M20 40 H80 M50 10 L40 40 L50 90 L60 40 Z" stroke="#ffffff" '
         'stroke-width="2" fill="none" stroke-opacity="0.7"/>', "#7a0010")
    ball(8, "#ffc46b", "#ff7a00",
         '<path d="M50 8 Q58 0 68 4 Q60 12 50 10 Z" fill="#39c21a"/>'
         + "".join(f'<circle cx="{x}" cy="{y}" r="2" fill="#c25a00"/>' for x, y in
                   ((30, 60), (60, 70), (70, 40), (40, 80), (25, 40))), "#b34d00")
    ball(9, "#fff59a", "#ffcc00",
         '<circle cx="36" cy="44" r="5" fill="#333333"/><circle cx="64" cy="44" r="5" fill="#333333"/>'
         '<path d="M32 62 Q50 78 68 62" stroke="#333333" stroke-width="5" fill="none" stroke-linecap="round"/>',
         "#b38f00")
    # Captain ball: a navy sailor's ball with a gold anchor and a rope band.
    ball(10, "#5b7fd6", "#14245e",
         '<path d="M10 78 Q50 94 90 78" stroke="#f2e2b6" stroke-width="6" fill="none" stroke-dasharray="7 4"/>'
         '<circle cx="50" cy="24" r="7" fill="none" stroke="#ffcc33" stroke-width="5"/>'
         '<path d="M50 31 V74 M38 40 H62" stroke="#ffcc33" stroke-width="6" stroke-linecap="round"/>'
         '<path d="M26 56 Q30 76 50 78 Q70 76 74 56" stroke="#ffcc33" stroke-width="6" fill="none" '
         'stroke-linecap="round"/>'
         '<path d="M20 58 L27 52 L32 60 Z M80 58 L73 52 L68 60 Z" fill="#ffcc33"/>', "#0a1436")
    ball(11, "#ffffff", "#e9eef5",
         '<circle cx="38" cy="46" r="4" fill="#333333"/><circle cx="62" cy="46" r="4" fill="#333333"/>'
         '<ellipse cx="28" cy="60" rx="8" ry="5" fill="#ff9ab8" fill-opacity="0.7"/>'
         '<ellipse cx="72" cy="60" rx="8" ry="5" fill="#ff9ab8" fill-opacity="0.7"/>'
         '<path d="M44 60 Q50 66 56 60" stroke="#333333" stroke-width="3" fill="none"/>', "#9aa8c7")
    ball(12, "#fff07a", "#ffc400",
         '<path d="M42 4 Q50 -4 50 8 Q56 -2 58 8" fill="#ff9a00" stroke="#c26a00" stroke-width="2"/>'
         '<circle cx="36" cy="44" r="5" fill="#333333"/><circle cx="64" cy="44" r="5" fill="#333333"/>'
         '<polygon points="42,56 58,56 50,68" fill="#ff7a00" stroke="#c25a00" stroke-width="2"/>', "#b38f00")
    ball(13, "#d9ff8a", "#4cc21a",
         '<path d="M50 50 m-30 0 a30 30 0 1 1 30 30 a20 20 0 1 1 -20 -20 a10 10 0 1 1 10 10" '
         'stroke="#ffffff" stroke-width="5" fill="none" stroke-opacity="0.8"/>', "#1f6a0c")
    ball(14, "#b36bff", "#2a0a5c",
         "".join(f'<polygon points="{star_path(x, y, r, r*0.4, 4, -90)}" fill="#ffffff"/>' for x, y, r in
                 ((30, 60, 8), (66, 34, 6), (70, 70, 5), (45, 28, 4), (55, 55, 3))), "#160533")
    ball(15, "#ff8a9a", "#ff3355",
         '<circle cx="50" cy="50" r="46" fill="none" stroke="#39c21a" stroke-width="8"/>'
         '<circle cx="50" cy="50" r="40" fill="none" stroke="#ffffff" stroke-width="3"/>'
         + "".join(f'<ellipse cx="{x}" cy="{y}" rx="3" ry="5" fill="#222222"/>' for x, y in
                   ((35, 40), (55, 30), (65, 55), (40, 65), (50, 48))), "#1f6a0c")
    ball(16, "#e9fbff", "#6fd3ff",
         '<path d="M50 14 V86 M19 32 L81 68 M19 68 L81 32" stroke="#ffffff" stroke-width="5" '
         'stroke-linecap="round"/>', "#1e7bb5")
    # The aim line's dot and the ghost ball at the predicted contact.
    svg("aim_dot", 40, 40, '<circle cx="20" cy="20" r="16" fill="#ffffff" stroke="#29c6ff" stroke-width="4"/>')
    svg("ghost_ball", 100, 100,
        '<circle cx="50" cy="50" r="44" fill="#ffffff" fill-opacity="0.35" stroke="#ffffff" stroke-width="6" '
        'stroke-dasharray="14 8"/>')


# ------------------------------------------------------------------ props

def icon_disc(colour_in, colour_out, content, rim):
    return (f'<circle cx="50" cy="50" r="46" fill="url(#d)" stroke="{rim}" stroke-width="5"/>'
            '<ellipse cx="50" cy="24" rx="28" ry="10" fill="#ffffff" fill-opacity="0.4"/>' + content,
            rad("d", colour_in, colour_out, "50%", "30%", "80%"))


def props():
    items = {
        "BackToLastMove": ("#9be7ff", "#1e88e5", "#0d47a1",
                           '<path d="M70 66 A22 22 0 1 0 36 34" fill="none" stroke="#ffffff" stroke-width="10" '
                           'stroke-linecap="round"/><polygon points="22,22 46,24 34,46" fill="#ffffff"/>'),
        "AllBlockSubLife": ("#ffcf8a", "#ff7a00", "#8a3a00",
                            '<rect x="28" y="26" width="44" height="30" rx="6" fill="#ffffff"/>'
                            '<rect x="44" y="52" width="12" height="28" rx="4" fill="#8a3a00"/>'
                            '<path d="M30 40 H70" stroke="#ff7a00" stroke-width="6"/>'),
        "AddOneHundredBall": ("#c8ff9a", "#2eb82e", "#145214",
                              '<circle cx="36" cy="58" r="13" fill="#ffffff"/><circle cx="64" cy="58" r="13" '
                              'fill="#ffffff"/><circle cx="50" cy="36" r="13" fill="#ffffff"/>'
                              '<path d="M72 18 V34 M64 26 H80" stroke="#ffd23f" stroke-width="6" '
                              'stroke-linecap="round"/>'),
        "DestroyLastRow": ("#ffa3b5", "#e8103a", "#7a0015",
                           '<rect x="16" y="56" width="20" height="18" rx="4" fill="#ffffff"/>'
                           '<rect x="40" y="56" width="20" height="18" rx="4" fill="#ffffff"/>'
                           '<rect x="64" y="56" width="20" height="18" rx="4" fill="#ffffff"/>'
                           f'<polygon points="{star_path(50, 36, 20, 9, 8)}" fill="#ffd23f" stroke="#ffffff" '
                           'stroke-width="2"/>'),
        "AddOneNullRow": ("#e0b3ff", "#8a2be2", "#3d0a6b",
                          '<rect x="16" y="60" width="68" height="16" rx="6" fill="none" stroke="#ffffff" '
                          'stroke-width="5" stroke-dasharray="8 5"/><path d="M50 50 V18 M36 30 L50 16 L64 30" '
                          'fill="none" stroke="#ffffff" stroke-width="8" stroke-linecap="round" '
                          'stroke-linejoin="round"/>'),
        "SuperAim": ("#fff59a", "#ffb300", "#8a5a00",
                     '<circle cx="50" cy="50" r="26" fill="none" stroke="#ffffff" stroke-width="7"/>'
                     '<circle cx="50" cy="50" r="8" fill="#ff3344"/><path d="M50 14 V30 M50 70 V86 M14 50 H30 '
                     'M70 50 H86" stroke="#ffffff" stroke-width="7" stroke-linecap="round"/>'),
    }
    for name, (ci, co, rim, content) in items.items():
        body, d = icon_disc(ci, co, content, rim)
        svg(f"prop_{name}", 100, 100, body, d)


# ------------------------------------------------------------------ UI

BUTTONS = {"green": ("#8cf56b", "#27b51f", "#136b0e"), "blue": ("#7ad3ff", "#1f7ae8", "#0d3f8a"),
           "orange": ("#ffd07a", "#ff7a1a", "#8a3a00"), "red": ("#ff8a9a", "#e8103a", "#7a0015"),
           "purple": ("#e0a8ff", "#8a2be2", "#3d0a6b"), "grey": ("#f0f0f0", "#a8aebb", "#5a6070")}


def ui():
    for name, (top, bottom, rim) in BUTTONS.items():
        svg(f"btn_{name}", 240, 100,
            f'<rect x="4" y="8" width="232" height="88" rx="30" fill="{rim}"/>'
            f'<rect x="4" y="4" width="232" height="84" rx="30" fill="url(#g)" stroke="{rim}" stroke-width="4"/>'
            '<rect x="22" y="12" width="196" height="22" rx="11" fill="#ffffff" fill-opacity="0.45"/>',
            lin("g", top, bottom))
    disc = lambda c: icon_disc(*BUTTONS[c][:2], "", BUTTONS[c][2])  # noqa: E731
    icons = {
        "close": ("red", '<path d="M32 32 L68 68 M68 32 L32 68" stroke="#ffffff" stroke-width="12" '
                         'stroke-linecap="round"/>'),
        "pause": ("blue", '<rect x="32" y="28" width="13" height="44" rx="4" fill="#ffffff"/>'
                          '<rect x="55" y="28" width="13" height="44" rx="4" fill="#ffffff"/>'),
        "play": ("green", '<polygon points="38,26 74,50 38,74" fill="#ffffff" stroke="#ffffff" stroke-width="6" '
                          'stroke-linejoin="round"/>'),
        "back": ("orange", '<path d="M60 24 L34 50 L60 76" fill="none" stroke="#ffffff" stroke-width="12" '
                           'stroke-linecap="round" stroke-linejoin="round"/>'),
        "settings": ("purple", "".join(rotate('<rect x="44" y="14" width="12" height="18" rx="3" fill="#ffffff"/>',
                                              a) for a in range(0, 360, 45)) +
                     '<circle cx="50" cy="50" r="20" fill="#ffffff"/><circle cx="50" cy="50" r="9" '
                     'fill="#8a2be2"/>'),
        "restart": ("green", '<path d="M70 40 A22 22 0 1 0 72 58" fill="none" stroke="#ffffff" stroke-width="10" '
                             'stroke-linecap="round"/><polygon points="60,22 80,40 58,46" fill="#ffffff"/>'),
        "shop": ("orange", '<circle cx="50" cy="54" r="20" fill="#ffffff"/><path d="M30 30 H70" stroke="#ffffff" '
                           'stroke-width="8" stroke-linecap="round"/><circle cx="44" cy="48" r="5" '
                           'fill="#ffd07a"/>'),
        "speedup": ("blue", '<polygon points="24,28 48,50 24,72" fill="#ffffff"/><polygon points="50,28 74,50 50,72" '
                            'fill="#ffffff"/>'),
        "video": ("purple", '<rect x="22" y="32" width="40" height="36" rx="8" fill="#ffffff"/>'
                            '<polygon points="62,44 80,32 80,68 62,56" fill="#ffffff"/>'),
    }
    for name, (colour, content) in icons.items():
        body, d = disc(colour)
        svg(f"btn_{name}", 100, 100, body + content, d)

    svg("panel_main", 300, 300,
        '<rect x="4" y="10" width="292" height="286" rx="44" fill="#3b2a8a"/>'
        '<rect x="4" y="4" width="292" height="284" rx="44" fill="url(#p)" stroke="#3b2a8a" stroke-width="6"/>'
        '<rect x="20" y="20" width="260" height="252" rx="32" fill="#ffffff" fill-opacity="0.92"/>',
        lin("p", "#8f7bff", "#5b3fe0"))
    svg("panel_card", 200, 200,
        '<rect x="4" y="8" width="192" height="188" rx="28" fill="#c9d3f0"/>'
        '<rect x="4" y="4" width="192" height="186" rx="28" fill="url(#c)" stroke="#9aa8d6" stroke-width="4"/>',
        lin("c", "#ffffff", "#eef2ff"))
    svg("panel_header", 400, 120,
        '<path d="M20 20 H380 L360 60 L380 100 H20 L40 60 Z" fill="url(#h)" stroke="#8a3a00" stroke-width="6" '
        'stroke-linejoin="round"/><rect x="60" y="28" width="280" height="16" rx="8" fill="#ffffff" '
        'fill-opacity="0.45"/>', lin("h", "#ffd07a", "#ff7a1a"))
    svg("panel_dark", 200, 200, '<rect x="0" y="0" width="200" height="200" rx="36" fill="#1b1440" '
                                'fill-opacity="0.82"/>')
    svg("progress_bg", 300, 40, '<rect x="2" y="2" width="296" height="36" rx="18" fill="#2a1f66" '
                                'stroke="#120a3a" stroke-width="4"/>')
    svg("progress_fill", 300, 40, '<rect x="2" y="2" width="296" height="36" rx="18" fill="url(#f)"/>'
                                  '<rect x="14" y="7" width="272" height="9" rx="4" fill="#ffffff" '
                                  'fill-opacity="0.5"/>', lin("f", "#fff07a", "#ffb300"))

    star = f'<polygon points="{star_path(50, 54, 46, 20)}" '
    svg("star_full", 100, 100,
        star + 'fill="url(#s)" stroke="#c26a00" stroke-width="5" stroke-linejoin="round"/>'
        f'<polygon points="{star_path(50, 54, 26, 11)}" fill="#ffffff" fill-opacity="0.35"/>',
        lin("s", "#fff59a", "#ffb300"))
    svg("star_empty", 100, 100, star + 'fill="#5a5488" stroke="#2e2a55" stroke-width="5" stroke-linejoin="round"/>')

    wood = lin("w", "#ffb84a", "#c2620a")
    svg("chest_closed", 120, 100,
        '<rect x="8" y="40" width="104" height="54" rx="8" fill="url(#w)" stroke="#6e3210" stroke-width="5"/>'
        '<path d="M8 44 Q8 10 60 10 Q112 10 112 44 Z" fill="url(#w)" stroke="#6e3210" stroke-width="5"/>'
        '<rect x="8" y="38" width="104" height="10" fill="#ffd23f" stroke="#6e3210" stroke-width="3"/>'
        '<rect x="50" y="36" width="20" height="26" rx="4" fill="#ffd23f" stroke="#6e3210" stroke-width="3"/>'
        '<circle cx="60" cy="50" r="3" fill="#6e3210"/>', wood)
    svg("chest_open", 120, 100,
        '<path d="M14 40 Q14 0 60 2 Q106 0 106 40 Z" fill="#8a4a14" stroke="#6e3210" stroke-width="5"/>'
        '<ellipse cx="60" cy="44" rx="46" ry="10" fill="#fff07a"/>'
        + diamond_shape(46, 40, 12) + diamond_shape(72, 38, 10) +
        '<rect x="8" y="46" width="104" height="48" rx="8" fill="url(#w)" stroke="#6e3210" stroke-width="5"/>'
        '<rect x="50" y="46" width="20" height="20" rx="4" fill="#ffd23f" stroke="#6e3210" stroke-width="3"/>',
        wood + GEM)

    arrow = ('<path d="M20 50 H70 M48 24 L76 50 L48 76" fill="none" stroke="url(#a)" stroke-width="16" '
             'stroke-linecap="round" stroke-linejoin="round"/>')
    ag = lin("a", "#ffd07a", "#ff7a1a")
    for name, deg in (("right", 0), ("down", 90), ("left", 180), ("up", 270)):
        svg(f"arrow_{name}", 100, 100,
            rotate('<path d="M20 50 H70 M48 24 L76 50 L48 76" fill="none" stroke="#8a3a00" stroke-width="24" '
                   'stroke-linecap="round" stroke-linejoin="round"/>' + arrow, deg), ag)

    svg("lock", 100, 100,
        '<path d="M30 46 V32 A20 20 0 0 1 70 32 V46" fill="none" stroke="#8a93a8" stroke-width="10"/>'
        '<rect x="20" y="44" width="60" height="48" rx="10" fill="url(#l)" stroke="#5a6070" stroke-width="4"/>'
        '<circle cx="50" cy="64" r="7" fill="#5a6070"/><rect x="47" y="66" width="6" height="14" rx="3" '
        'fill="#5a6070"/>', lin("l", "#ffe27a", "#e0a400"))
    svg("diamond", 100, 100, diamond_shape(50, 46, 44), GEM)
    svg("red_packet", 100, 100, red_packet_shape(22, 8, 56, 84), RP)
    svg("coin", 100, 100,
        '<circle cx="50" cy="50" r="44" fill="url(#co)" stroke="#b37400" stroke-width="5"/>'
        '<circle cx="50" cy="50" r="30" fill="none" stroke="#fff2a8" stroke-width="4"/>'
        f'<polygon points="{star_path(50, 52, 18, 8)}" fill="#fff2a8"/>', lin("co", "#fff07a", "#ffb300"))
    svg("check", 100, 100, '<path d="M22 52 L42 72 L80 30" fill="none" stroke="#27b51f" stroke-width="14" '
                           'stroke-linecap="round" stroke-linejoin="round"/>')
    # Level map nodes.
    svg("level_node_open", 120, 120,
        '<circle cx="60" cy="64" r="52" fill="#136b0e"/><circle cx="60" cy="58" r="52" fill="url(#n)" '
        'stroke="#136b0e" stroke-width="5"/><ellipse cx="60" cy="30" rx="32" ry="12" fill="#ffffff" '
        'fill-opacity="0.45"/>', lin("n", "#8cf56b", "#27b51f"))
    svg("level_node_current", 120, 120,
        '<circle cx="60" cy="64" r="52" fill="#8a3a00"/><circle cx="60" cy="58" r="52" fill="url(#n)" '
        'stroke="#8a3a00" stroke-width="5"/><ellipse cx="60" cy="30" rx="32" ry="12" fill="#ffffff" '
        'fill-opacity="0.45"/>', lin("n", "#ffe07a", "#ff8a1a"))
    svg("level_node_locked", 120, 120,
        '<circle cx="60" cy="64" r="52" fill="#3a3f55"/><circle cx="60" cy="58" r="52" fill="url(#n)" '
        'stroke="#3a3f55" stroke-width="5"/>', lin("n", "#c8cedd", "#7d8499"))
    svg("path_dot", 40, 40, '<circle cx="20" cy="20" r="14" fill="#ffffff" fill-opacity="0.85" stroke="#8f7bff" '
                            'stroke-width="4"/>')
    svg("background", 400, 700,
        '<rect x="0" y="0" width="400" height="700" fill="url(#bg)"/>'
        + "".join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="#ffffff" fill-opacity="0.07"/>' for x, y, r in
                  ((60, 90, 50), (330, 200, 80), (120, 420, 70), (300, 600, 90), (40, 640, 40))),
        lin("bg", "#2b1f78", "#12104a"))
    svg("board_frame", 200, 200,
        '<rect x="4" y="4" width="192" height="192" rx="24" fill="#0f0c33" fill-opacity="0.55" '
        'stroke="#8f7bff" stroke-width="6"/>')


# ------------------------------------------------------------------ rewards

WHEEL_SECTORS = ("#ff5a5a", "#ffb23f", "#ffe14a", "#5ed35a", "#3fc8ff", "#5b7bff", "#b05bff", "#ff6fc8")


def sector(cx, cy, r, a0, a1, fill):
    """A pie slice between two angles (degrees, clockwise from the top)."""
    def pt(a):
        t = math.radians(a - 90)
        return cx + r * math.cos(t), cy + r * math.sin(t)
    x0, y0 = pt(a0)
    x1, y1 = pt(a1)
    return (f'<path d="M{cx} {cy} L{x0:.1f} {y0:.1f} A{r} {r} 0 0 1 {x1:.1f} {y1:.1f} Z" fill="{fill}" '
            f'stroke="#ffffff" stroke-width="4" stroke-linejoin="round"/>')


def fade(gid, colour, a0, a1, radial=False):
    """A one-colour gradient from opacity a0 to a1 (top to bottom, or centre out)."""
    stops = (f'<stop offset="0" stop-color="{colour}" stop-opacity="{a0}"/>'
             f'<stop offset="1" stop-color="{colour}" stop-opacity="{a1}"/>')
    if radial:
        return f'<radialGradient id="{gid}" cx="50%" cy="50%" r="50%">{stops}</radialGradient>'
    return f'<linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1">{stops}</linearGradient>'


def rewards():
    # The wheel's disc: eight slices, slot k centred k * 45 degrees clockwise
    # from the top, with a soft gloss ring.
    body = "".join(sector(300, 300, 288, k * 45 - 22.5, k * 45 + 22.5, WHEEL_SECTORS[k]) for k in range(8))
    body += ('<circle cx="300" cy="300" r="288" fill="url(#dg)"/>'
             '<circle cx="300" cy="300" r="70" fill="#ffffff" fill-opacity="0.35"/>')
    svg("wheel_disc", 600, 600, body, fade("dg", "#000000", 0, 0.2, True))
    # The rim around it, lamps sit on it.
    svg("wheel_rim", 700, 700,
        '<circle cx="350" cy="356" r="336" fill="#6e1a00"/>'
        '<circle cx="350" cy="350" r="336" fill="none" stroke="url(#rg)" stroke-width="44"/>'
        '<circle cx="350" cy="350" r="314" fill="none" stroke="#8a3a00" stroke-width="6"/>'
        '<circle cx="350" cy="350" r="358" fill="none" stroke="#8a3a00" stroke-width="6"/>',
        lin("rg", "#ffd07a", "#ff7a1a"))
    svg("wheel_lamp_on", 40, 40,
        '<circle cx="20" cy="20" r="17" fill="url(#lo)" stroke="#c26a00" stroke-width="3"/>'
        '<circle cx="15" cy="14" r="5" fill="#ffffff" fill-opacity="0.8"/>',
        rad("lo", "#ffffff", "#fff07a"))
    svg("wheel_lamp_off", 40, 40,
        '<circle cx="20" cy="20" r="17" fill="url(#lf)" stroke="#8a3a00" stroke-width="3"/>',
        rad("lf", "#ffb36b", "#b35a10"))
    svg("wheel_pointer", 120, 160,
        '<path d="M60 152 L14 52 A50 50 0 1 1 106 52 Z" fill="#8a3a00"/>'
        '<path d="M60 146 L18 50 A46 46 0 1 1 102 50 Z" fill="url(#pg)" stroke="#8a3a00" stroke-width="5" '
        'stroke-linejoin="round"/><circle cx="60" cy="48" r="18" fill="#ffffff" fill-opacity="0.8"/>',
        lin("pg", "#ff8a8a", "#e0241a"))
    svg("wheel_go", 200, 200,
        '<circle cx="100" cy="106" r="92" fill="#8a1a10"/>'
        '<circle cx="100" cy="100" r="92" fill="url(#go)" stroke="#8a1a10" stroke-width="6"/>'
        '<ellipse cx="100" cy="52" rx="56" ry="22" fill="#ffffff" fill-opacity="0.45"/>',
        lin("go", "#ff8a5a", "#e0241a"))
    # The flash over the winning slot: a bright wedge under the pointer.
    svg("wheel_glow", 300, 320,
        '<path d="M150 316 L12 40 Q150 -10 288 40 Z" fill="#fff7b0" fill-opacity="0.55"/>'
        '<path d="M150 316 L60 40 Q150 14 240 40 Z" fill="#ffffff" fill-opacity="0.5"/>')
    # The small wheel of the entry button.
    small = "".join(sector(50, 50, 44, k * 45 - 22.5, k * 45 + 22.5, WHEEL_SECTORS[k]) for k in range(8))
    svg("wheel_icon", 100, 100, small + '<circle cx="50" cy="50" r="44" fill="none" stroke="#8a3a00" '
                                        'stroke-width="5"/><circle cx="50" cy="50" r="9" fill="#ffd23f" '
                                        'stroke="#8a3a00" stroke-width="3"/>')
    # The gold bubble: a glossy soap bubble holding a coin.
    svg("bubble", 160, 160,
        '<circle cx="80" cy="80" r="74" fill="url(#bb)" stroke="#bfe9ff" stroke-width="5"/>'
        '<circle cx="80" cy="84" r="40" fill="url(#co)" stroke="#b37400" stroke-width="4"/>'
        f'<polygon points="{star_path(80, 86, 22, 10)}" fill="#fff2a8"/>'
        '<path d="M36 60 A48 48 0 0 1 70 28" fill="none" stroke="#ffffff" stroke-width="9" '
        'stroke-linecap="round" stroke-opacity="0.85"/>',
        fade("bb", "#7fd0ff", 0.15, 0.6, True) + lin("co", "#fff07a", "#ffb300"))
    # A gold bar for the gold overview's tiers.
    svg("gold_stack", 120, 100,
        '<ellipse cx="60" cy="84" rx="50" ry="12" fill="#b37400"/>'
        '<rect x="10" y="56" width="100" height="28" fill="url(#co)" stroke="#b37400" stroke-width="4"/>'
        '<ellipse cx="60" cy="56" rx="50" ry="12" fill="#fff07a" stroke="#b37400" stroke-width="4"/>'
        '<ellipse cx="60" cy="40" rx="40" ry="10" fill="#ffd23f" stroke="#b37400" stroke-width="4"/>'
        '<rect x="20" y="26" width="80" height="14" fill="url(#co)"/>'
        '<ellipse cx="60" cy="26" rx="40" ry="10" fill="#fff07a" stroke="#b37400" stroke-width="4"/>',
        lin("co", "#fff07a", "#ffb300"))


# ------------------------------------------------------------------ effects

def effects():
    burst = rad("e", "#ffffff", "#ffb300", "50%", "50%", "50%")
    shards = "".join(rotate(f'<polygon points="50,4 56,30 44,30" fill="{c}"/>', a)
                     for a, c in zip(range(0, 360, 45), ["#ff3b5c", "#ffd23f", "#29c6ff", "#39c21a"] * 2))
    svg("fx_BlockDestroyEffect", 100, 100,
        shards + '<circle cx="50" cy="50" r="20" fill="url(#e)" fill-opacity="0.9"/>', burst)
    svg("fx_BlockHitEffect", 100, 100,
        f'<polygon points="{star_path(50, 50, 40, 14, 8)}" fill="#ffffff" fill-opacity="0.85"/>')
    svg("fx_RayEffect", 100, 100,
        '<circle cx="50" cy="50" r="46" fill="url(#r)" fill-opacity="0.55"/>'
        '<circle cx="50" cy="50" r="26" fill="#ffffff" fill-opacity="0.9"/>',
        rad("r", "#fffbd0", "#29c6ff", "50%", "50%", "50%"))
    # A ray's beam, stretched from where it was fired to its head: a white
    # core in a cyan glow, soft along its sides and ends.
    svg("fx_RayBeam", 400, 40,
        '<rect x="0" y="0" width="400" height="40" rx="20" fill="url(#bg)"/>'
        '<rect x="2" y="12" width="396" height="16" rx="8" fill="#bff4ff"/>'
        '<rect x="6" y="16" width="388" height="8" rx="4" fill="#ffffff"/>',
        '<linearGradient id="bg" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#29c6ff" '
        'stop-opacity="0"/><stop offset="0.5" stop-color="#4fd6ff" stop-opacity="0.95"/><stop offset="1" '
        'stop-color="#29c6ff" stop-opacity="0"/></linearGradient>')
    # The streak behind a flying ball, tinted and faded by the game.
    svg("ball_trail", 200, 40,
        '<rect x="0" y="4" width="200" height="32" rx="16" fill="url(#tg)"/>',
        '<linearGradient id="tg" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ffffff" '
        'stop-opacity="0.1"/><stop offset="0.5" stop-color="#ffffff"/><stop offset="1" stop-color="#ffffff" '
        'stop-opacity="0.1"/></linearGradient>')
    svg("fx_DestroyOneLineRayEffect", 1000, 100,
        '<rect x="0" y="20" width="1000" height="60" rx="30" fill="url(#r)" fill-opacity="0.9"/>'
        '<rect x="0" y="42" width="1000" height="16" rx="8" fill="#ffffff"/>', lin("r", "#ffe07a", "#ff3b5c"))
    svg("fx_DestroyOneLineEffect", 1000, 100,
        '<rect x="0" y="25" width="1000" height="50" rx="25" fill="url(#r)" fill-opacity="0.9"/>'
        '<rect x="0" y="44" width="1000" height="12" rx="6" fill="#ffffff"/>', lin("r", "#ffd07a", "#ff7a1a"))
    svg("fx_BombAllLifeEffect", 100, 100,
        f'<polygon points="{star_path(50, 50, 48, 24, 10)}" fill="url(#e)" stroke="#ff3b5c" stroke-width="3"/>'
        '<circle cx="50" cy="50" r="16" fill="#ffffff"/>', burst)
    svg("fx_AddBallEffect", 100, 100,
        '<circle cx="50" cy="50" r="40" fill="none" stroke="#8cff5a" stroke-width="8" stroke-opacity="0.8"/>'
        '<path d="M50 30 V70 M30 50 H70" stroke="#ffffff" stroke-width="10" stroke-linecap="round"/>')
    svg("fx_TimePropEffect", 100, 100,
        '<circle cx="50" cy="50" r="42" fill="#29c6ff" fill-opacity="0.35" stroke="#ffffff" stroke-width="5"/>'
        '<path d="M50 22 V50 L68 60" stroke="#ffffff" stroke-width="7" stroke-linecap="round" fill="none"/>')
    svg("fx_TimeClock", 100, 100,
        '<circle cx="50" cy="54" r="40" fill="#ffffff" stroke="#1f7ae8" stroke-width="7"/>'
        '<rect x="40" y="4" width="20" height="10" rx="3" fill="#1f7ae8"/>'
        '<path d="M50 28 V54 L66 62" stroke="#ff3b5c" stroke-width="6" stroke-linecap="round" fill="none"/>')
    svg("fx_RocketFly", 60, 120,
        '<path d="M30 4 Q48 30 48 70 L48 90 L12 90 L12 70 Q12 30 30 4 Z" fill="#ffffff" stroke="#3b3b6b" '
        'stroke-width="5"/><circle cx="30" cy="48" r="9" fill="#29c6ff" stroke="#3b3b6b" stroke-width="3"/>'
        '<path d="M12 70 L2 96 L12 90 Z M48 70 L58 96 L48 90 Z" fill="#ff3b5c"/>'
        '<path d="M18 92 L30 118 L42 92 Z" fill="#ffd23f"/>')
    svg("fx_MissileBlockEffect", 60, 120,
        '<path d="M30 4 Q44 30 44 70 L44 90 L16 90 L16 70 Q16 30 30 4 Z" fill="#ff3b5c" stroke="#7a0015" '
        'stroke-width="5"/><path d="M16 72 L6 96 L16 90 Z M44 72 L54 96 L44 90 Z" fill="#ffd23f"/>'
        '<path d="M20 92 L30 118 L40 92 Z" fill="#ff9a00"/>')
    svg("fx_ShipFly", 160, 100,
        '<path d="M10 60 H150 L130 90 H30 Z" fill="#ff7a1a" stroke="#8a3a00" stroke-width="5"/>'
        '<rect x="60" y="20" width="40" height="40" rx="6" fill="#ffffff" stroke="#8a3a00" stroke-width="4"/>'
        '<circle cx="80" cy="40" r="8" fill="#29c6ff"/>')
    svg("fx_DiamondReward", 100, 100, diamond_shape(50, 46, 40), GEM)
    svg("fx_RedPacketReward", 100, 100, red_packet_shape(26, 10, 48, 80), RP)
    svg("fx_PropsAppearEffect", 100, 100,
        f'<polygon points="{star_path(50, 50, 46, 16, 4)}" fill="#fff59a"/>'
        f'<polygon points="{star_path(50, 50, 30, 10, 4, -45)}" fill="#ffffff"/>')
    svg("fx_FlashBlockEffect", 200, 60,
        '<polyline points="0,30 40,10 70,46 110,14 140,44 170,20 200,30" fill="none" stroke="#fff07a" '
        'stroke-width="12" stroke-linejoin="round" stroke-linecap="round"/>'
        '<polyline points="0,30 40,10 70,46 110,14 140,44 170,20 200,30" fill="none" stroke="#ffffff" '
        'stroke-width="4" stroke-linejoin="round" stroke-linecap="round"/>')


# ------------------------------------------------------------------ reward panel

def pay_icon(name, top, bottom, glyph):
    """A payment-method tile: a rounded square in the method's colours with a
    white glyph (card, wallet, phone or coin); the name is the panel's text."""
    svg(name, 120, 120,
        '<rect x="4" y="4" width="112" height="112" rx="26" fill="url(#pg)" stroke="#00000040" stroke-width="4"/>'
        '<rect x="16" y="12" width="88" height="14" rx="7" fill="#ffffff" fill-opacity="0.45"/>' + glyph,
        lin("pg", top, bottom))


CARD = ('<rect x="24" y="40" width="72" height="48" rx="8" fill="#ffffff"/>'
        '<rect x="24" y="50" width="72" height="9" fill="#00000055"/>'
        '<rect x="32" y="68" width="22" height="8" rx="3" fill="#00000040"/>')
WALLET = ('<rect x="22" y="38" width="76" height="52" rx="10" fill="#ffffff"/>'
          '<rect x="62" y="54" width="36" height="20" rx="6" fill="#00000040"/>'
          '<circle cx="72" cy="64" r="5" fill="#ffffff"/>')
PHONE = ('<rect x="38" y="26" width="44" height="70" rx="9" fill="#ffffff"/>'
         '<rect x="44" y="34" width="32" height="48" rx="3" fill="#00000040"/>'
         '<circle cx="60" cy="89" r="4" fill="#00000055"/>')
COIN = ('<circle cx="60" cy="62" r="30" fill="#ffffff"/>'
        '<circle cx="60" cy="62" r="20" fill="none" stroke="#00000045" stroke-width="6"/>')
PLAY = ('<polygon points="44,34 88,62 44,90" fill="#ffffff" stroke="#ffffff" stroke-width="6" '
        'stroke-linejoin="round"/>')


def reward():
    # The credit burst: twelve soft rays around a glow; the panel turns it.
    rays = "".join(rotate('<polygon points="50,50 44,2 56,2" fill="url(#ray)"/>', i * 30) for i in range(12))
    svg("fx_burst", 100, 100, '<circle cx="50" cy="50" r="30" fill="url(#glow)"/>' + rays,
        lin("ray", "#fff6c0", "#ffd23f00", 0, 1) + rad("glow", "#fff6c0", "#ffd23f00", "50%", "50%", "50%"))
    tiles = [
        ("pay_paypay", "#ff4a4a", "#c4121a", WALLET), ("pay_googleplay", "#3ddc84", "#1a9a5a", PLAY),
        ("pay_nubank", "#9a4ae0", "#6a1ab0", CARD), ("pay_banco", "#ffb020", "#d07a00", CARD),
        ("pay_momo", "#e0408a", "#a01a5a", WALLET), ("pay_zalo", "#3a8aff", "#1a5ad0", PHONE),
        ("pay_gcash", "#2a7aff", "#0a4ac0", WALLET), ("pay_paymaya", "#30d0a0", "#0a9a70", CARD),
        ("pay_ovo", "#6a3ac0", "#40208a", WALLET), ("pay_dana", "#2aa0f0", "#0a70c0", WALLET),
        ("pay_gojek", "#20b050", "#0a8030", PHONE), ("pay_linkaja", "#f04040", "#b01010", PHONE),
        ("pay_truemoney", "#ff8a20", "#d05a00", WALLET), ("pay_kplus", "#30b060", "#0a8040", CARD),
        ("pay_airpay", "#ff6a30", "#d04010", PHONE),
        ("pay_jp_1", "#ff5050", "#c01a2a", CARD), ("pay_jp_2", "#30a0ff", "#0a6ad0", PHONE),
        ("pay_jp_3", "#40c070", "#108a40", COIN),
        ("pay_kr_1", "#ffd020", "#d0a000", PHONE), ("pay_kr_2", "#30c060", "#0a9040", WALLET),
        ("pay_kr_3", "#4070ff", "#2040c0", CARD),
    ]
    for name, top, bottom, glyph in tiles:
        pay_icon(name, top, bottom, glyph)
    svg("pay_wallet", 120, 120,
        '<rect x="4" y="4" width="112" height="112" rx="26" fill="url(#pg)"/>' + WALLET, lin("pg", "#ffd86a", "#e0a000"))


# ------------------------------------------------------------------ tutorial

def guide():
    # The tutorial's pointing hand: index finger up, three fingers folded,
    # thumb out, a blue cuff. Its fingertip, (38, 6) of 100 x 124, is the
    # point the demo aim line goes to (the template puts the pivot there).
    svg("guide_hand", 100, 124, '<g stroke="#6b3f22" stroke-width="3.5" stroke-linejoin="round" stroke-linecap="round">\n<path d="M30 98 C22 88 14 78 12 70 C10 62 18 58 24 64 L31 72 Z" fill="url(#skin)"/>\n<path d="M30 60 L30 12 C30 3 46 3 46 12 L46 52 Z" fill="url(#skin)"/>\n<path d="M46 54 C46 44 59 44 59 54 L59 60 C59 50 72 50 72 60 L72 64 C72 56 84 56 84 66 L84 84 C84 96 76 104 64 104 L42 104 C34 104 30 98 30 90 L30 56 C30 50 46 48 46 56 Z" fill="url(#skin)"/>\n<path d="M46 56 L46 70 M59 58 L59 72 M72 62 L72 74" fill="none" stroke-width="3"/>\n<rect x="32" y="102" width="50" height="18" rx="5" fill="url(#cuff)"/>\n</g>\n<path d="M35 14 C35 9 39 8 41 10 L41 40 L35 42 Z" fill="#ffffff" fill-opacity="0.45"/>\n<rect x="37" y="106" width="40" height="4" rx="2" fill="#ffffff" fill-opacity="0.4"/>',
        '<linearGradient id="skin" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="#ffe2c4"/><stop offset="1" stop-color="#f6bd8c"/></linearGradient>\n<linearGradient id="cuff" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#5aa8ff"/><stop offset="1" stop-color="#2a6ad6"/></linearGradient>')
    # The touch under the fingertip: a soft glow in a dashed ring (the
    # tutorial turns it, so the dashes show the motion).
    svg("guide_touch", 100, 100, '<circle cx="50" cy="50" r="48" fill="url(#t)"/>\n<circle cx="50" cy="50" r="40" fill="none" stroke="#ffffff" stroke-width="4" stroke-linecap="round" stroke-dasharray="14 7"/>',
        '<radialGradient id="t" cx="50%" cy="50%" r="50%"><stop offset="0" stop-color="#ffffff" stop-opacity="0.7"/><stop offset="0.55" stop-color="#bfe8ff" stop-opacity="0.35"/><stop offset="1" stop-color="#bfe8ff" stop-opacity="0"/></radialGradient>')


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    blocks()
    digits()
    balls()
    props()
    ui()
    rewards()
    effects()
    reward()
    guide()
    print(f"{len(written)} sprites written to {os.path.normpath(OUT)}")
