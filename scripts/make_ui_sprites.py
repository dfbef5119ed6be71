#!/usr/bin/env python3
"""Writes the interface kit: SVG files under content/sprites/ and their Sprite assets in
content/data/ui/sprites.json. One palette and one outline width keep the kit one look.
Authored within what SDL2_image draws: paths, shapes, strokes, opacity, transforms;
no clip paths, masks, filters, <use>, text or bounding-box gradients."""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")
OUT = "#1d2233"  # the dark outline everything wears
OW = 6           # outline width at 128 px
CARDS = {  # body, rim (darker), highlight
    "Red": ("#ec4438", "#a01f1a"),
    "Blue": ("#2f8cf0", "#17539b"),
    "Purple": ("#9d52e3", "#5c2a8f"),
    "Orange": ("#f79a1f", "#a65c08"),
    "Green": ("#4cc83a", "#267a1b"),
    "Grey": ("#a3a9b5", "#5f6573"),
}
GOLD, GOLD_RIM, GOLD_HI = "#ffc928", "#c27f00", "#fff0a0"
METAL, METAL_DARK, METAL_HI = "#8e99ab", "#5a6478", "#c9d1de"

sprites = []


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">\n{body}</svg>\n')


def write(name, file, w, h, body, border=None):
    path = os.path.join(ROOT, "sprites", file)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(svg(w, h, body))
    a = {"type": "Sprite", "name": name, "file": file}
    if border:
        a["border"] = border
    sprites.append(a)


def rrect(x, y, w, h, r, fill, extra=""):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" ry="{r}" fill="{fill}" {extra}/>\n'


def poly(points, fill, stroke=OUT, sw=OW, extra=""):
    pts = " ".join(f"{x:.1f},{y:.1f}" for x, y in points)
    return (f'<polygon points="{pts}" fill="{fill}" stroke="{stroke}" stroke-width="{sw}" '
            f'stroke-linejoin="round" {extra}/>\n')


def path(d, fill, stroke=OUT, sw=OW, extra=""):
    return (f'<path d="{d}" fill="{fill}" stroke="{stroke}" stroke-width="{sw}" '
            f'stroke-linejoin="round" stroke-linecap="round" {extra}/>\n')


def circle(cx, cy, r, fill, stroke=OUT, sw=OW, extra=""):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" stroke="{stroke}" stroke-width="{sw}" {extra}/>\n'


def box(x, y, w, h, fill, r=4, stroke=OUT, sw=OW, extra=""):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" ry="{r}" fill="{fill}" '
            f'stroke="{stroke}" stroke-width="{sw}" {extra}/>\n')


def star_points(cx, cy, ro, ri, n=5, rot=-90):
    pts = []
    for i in range(2 * n):
        r = ro if i % 2 == 0 else ri
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def shade(y, h):  # a soft shadow under an icon
    return f'<ellipse cx="64" cy="{y}" rx="{h}" ry="6" fill="#000000" fill-opacity="0.25"/>\n'


# ---- 9-slice frames ----------------------------------------------------------------------

for colour, (body, rim) in CARDS.items():
    # A chunky button: drop shadow, dark outline, a darker lower rim and a lighter top edge.
    b = rrect(2, 12, 92, 82, 24, "#000000", 'fill-opacity="0.3"')
    b += rrect(2, 2, 92, 84, 24, OUT)
    b += rrect(7, 7, 82, 74, 19, rim)
    b += rrect(7, 7, 82, 64, 19, body)
    b += rrect(16, 12, 64, 11, 5.5, "#ffffff", 'fill-opacity="0.4"')
    write(f"Button {colour}", f"kit/button_{colour.lower()}.svg", 96, 96, b, [34, 30, 34, 36])
    # A card: the same colours as a flat panel with a thick rim, for item and weapon cards.
    c = rrect(2, 2, 92, 92, 22, OUT)
    c += rrect(7, 7, 82, 82, 17, rim)
    c += rrect(12, 12, 72, 72, 12, body)
    c += rrect(18, 16, 60, 8, 4, "#ffffff", 'fill-opacity="0.3"')
    write(f"Card {colour}", f"kit/card_{colour.lower()}.svg", 96, 96, c, [32, 32, 32, 32])

write("Panel", "kit/panel.svg", 96, 96,
      rrect(2, 2, 92, 92, 26, OUT) + rrect(8, 8, 80, 80, 20, "#f3eedf") +
      rrect(8, 56, 80, 32, 20, "#e2dac4") + rrect(8, 8, 80, 64, 20, "#f3eedf"),
      [36, 36, 36, 36])
write("Panel Dark", "kit/panel_dark.svg", 96, 96,
      rrect(2, 2, 92, 92, 26, "#0e1120", 'fill-opacity="0.9"') +
      rrect(8, 8, 80, 80, 20, "#2b3350", 'fill-opacity="0.92"'),
      [36, 36, 36, 36])
write("Bar Back", "kit/bar_back.svg", 64, 32,
      rrect(1, 1, 62, 30, 15, OUT) + rrect(5, 5, 54, 22, 11, "#3a4058"), [16, 16, 16, 16])
write("Bar Fill", "kit/bar_fill.svg", 64, 24,
      rrect(0, 0, 64, 24, 12, "#ffffff"),
      [12, 12, 12, 12])
write("Rounded White", "kit/rounded_white.svg", 64, 64, rrect(0, 0, 64, 64, 18, "#ffffff"), [20, 20, 20, 20])
write("Circle White", "kit/circle_white.svg", 64, 64, '<circle cx="32" cy="32" r="32" fill="#ffffff"/>\n')
write("Slider Knob", "kit/slider_knob.svg", 72, 72,
      '<circle cx="36" cy="40" r="30" fill="#000000" fill-opacity="0.3"/>\n' +
      circle(36, 35, 29, "#ffffff", sw=6) + circle(36, 35, 12, "#d9dde6", stroke="none", sw=0))
write("Toggle Box", "kit/toggle_box.svg", 72, 72,
      rrect(2, 2, 68, 68, 18, OUT) + rrect(8, 8, 56, 56, 12, "#ffffff"), [24, 24, 24, 24])

# ---- Icons (128 px, silhouettes on a transparent ground) -----------------------------------


def icon(name, file, body):
    write(name, f"icons/{file}.svg", 128, 128, body)


icon("Icon Coin", "coin",
     shade(114, 40) + circle(64, 60, 50, GOLD_RIM) + circle(64, 56, 42, GOLD, stroke="none", sw=0) +
     poly(star_points(64, 57, 24, 11), GOLD_RIM, stroke="none", sw=0) +
     path("M 38 38 A 34 34 0 0 1 60 26", "none", stroke=GOLD_HI, sw=7))
icon("Icon Shield", "shield",
     path("M 64 8 L 112 24 L 108 66 C 104 94 86 110 64 120 C 42 110 24 94 20 66 L 16 24 Z", "#2d7fe6") +
     path("M 64 22 L 98 34 L 95 64 C 92 86 80 98 64 106 Z", "#63adff", stroke="none", sw=0))
icon("Icon Heart", "heart",
     path("M 64 114 C 30 90 10 70 10 44 C 10 24 26 12 42 12 C 52 12 60 18 64 26 "
          "C 68 18 76 12 86 12 C 102 12 118 24 118 44 C 118 70 98 90 64 114 Z", "#ff4759") +
     path("M 30 34 C 32 28 38 24 44 24", "none", stroke="#ffb3bb", sw=7))
icon("Icon Star", "star",
     poly(star_points(64, 68, 58, 26), "#ffd23f", sw=7) +
     poly(star_points(64, 68, 30, 14), "#fff1a6", stroke="none", sw=0))
icon("Icon Lock", "lock",
     path("M 40 60 L 40 40 C 40 14 88 14 88 40 L 88 60", "none", stroke=OUT, sw=22) +
     path("M 40 60 L 40 40 C 40 14 88 14 88 40 L 88 60", "none", stroke="#b8c0cc", sw=10) +
     box(22, 56, 84, 62, GOLD, r=14) +
     circle(64, 82, 9, OUT, stroke="none", sw=0) + box(60, 84, 8, 20, OUT, r=3, stroke="none", sw=0))
icon("Icon Ad", "ad",
     box(10, 22, 108, 84, "#ff7a1a", r=22) +
     poly([(50, 42), (50, 86), (88, 64)], "#ffffff", sw=0, stroke="none") +
     box(22, 30, 30, 8, "#ffffff", r=4, stroke="none", sw=0, extra='fill-opacity="0.35"'))
icon("Icon Pause", "pause",
     box(30, 18, 24, 92, "#ffffff", r=8) + box(74, 18, 24, 92, "#ffffff", r=8))
icon("Icon Play", "play",
     poly([(36, 16), (36, 112), (112, 64)], "#ffffff", sw=8))
icon("Icon Back", "back",
     path("M 12 64 L 58 18 L 58 44 L 114 44 L 114 84 L 58 84 L 58 110 Z", "#ffffff", sw=8))


def gear():
    pts = []
    teeth = 8
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4)
        r = 56 if (i % 4) in (1, 2) else 42
        pts.append((64 + r * math.cos(a), 64 + r * math.sin(a)))
    d = "M " + " L ".join(f"{x:.1f} {y:.1f}" for x, y in pts) + " Z "
    # The hole as a second sub-path, cut out by the even-odd rule.
    d += "M 82 64 A 18 18 0 1 0 46 64 A 18 18 0 1 0 82 64 Z"
    return path(d, "#ffffff", sw=7, extra='fill-rule="evenodd"')


icon("Icon Settings", "settings", gear())
icon("Icon Check", "check", path("M 18 66 L 50 98 L 112 30", "none", stroke=OUT, sw=26) +
     path("M 18 66 L 50 98 L 112 30", "none", stroke="#4cc83a", sw=14))
icon("Icon Arrow Down", "arrow_down", poly([(22, 44), (106, 44), (64, 94)], "#ffffff", sw=8))
icon("Icon Close", "close", path("M 28 28 L 100 100 M 100 28 L 28 100", "none", stroke=OUT, sw=30) +
     path("M 28 28 L 100 100 M 100 28 L 28 100", "none", stroke="#ffffff", sw=16))

# ---- Weapons: side views facing right, told apart by their outline ---------------------------


def muzzle(x, y, h):
    return box(x, y, 8, h, METAL_DARK, r=2)


weapons = {
    # One short, very thick barrel on a round turret.
    "Cannon": circle(42, 76, 30, METAL) + box(58, 52, 50, 28, METAL, r=6) + muzzle(104, 48, 36) +
              box(20, 96, 48, 16, METAL_DARK, r=5),
    # Six thin barrels in a bundle, clamped by two bands, behind a drum.
    "Minigun": box(12, 44, 36, 44, METAL, r=10) +
               box(44, 48, 72, 9, METAL_HI, r=3) + box(44, 61, 72, 9, METAL_HI, r=3) +
               box(44, 74, 72, 9, METAL_HI, r=3) +
               box(62, 42, 10, 48, METAL_DARK, r=3) + box(98, 42, 10, 48, METAL_DARK, r=3),
    # Two separate barrels, one above the other, from one block.
    "Twin Gun": box(12, 40, 40, 52, METAL, r=8) + box(48, 42, 64, 14, METAL, r=4) +
                box(48, 76, 64, 14, METAL, r=4) + muzzle(108, 38, 22) + muzzle(108, 72, 22),
    # A rifle with stock and magazine, and a burst of three rounds ahead of it.
    "Burst Rifle": path("M 6 58 L 30 52 L 84 52 L 84 64 L 44 64 L 40 76 L 30 76 L 28 66 L 6 74 Z", METAL) +
                   box(50, 62, 12, 24, METAL_DARK, r=3) + box(82, 55, 20, 6, METAL, r=2) +
                   circle(108, 44, 5, GOLD, sw=4) + circle(118, 58, 5, GOLD, sw=4) +
                   circle(108, 72, 5, GOLD, sw=4),
    # A square pod seen from the front: four launch tubes with red rocket noses.
    "Rocket Pod": box(14, 14, 100, 100, METAL, r=18) +
                  "".join(circle(cx, cy, 17, OUT, stroke=OUT, sw=4) + circle(cx, cy, 10, "#e8413c", stroke="none", sw=0)
                          for cx in (42, 86) for cy in (42, 86)),
    # A rounded emitter with a big glowing lens and its beam.
    "Laser": box(8, 50, 8, 28, METAL_DARK, r=3) + path("M 14 44 L 60 36 L 60 92 L 14 84 Z", METAL) +
             circle(72, 64, 24, METAL) + circle(72, 64, 14, "#5ff3ff", stroke="#1a9fb8", sw=4) +
             box(94, 60, 32, 8, "#5ff3ff", r=4, stroke="none", sw=0),
    # A long barrel raised high on a two-wheeled carriage.
    "Howitzer": f'<g transform="rotate(-32 44 84)">' + box(40, 72, 86, 16, METAL, r=5) +
                muzzle(120, 68, 24) + "</g>\n" +
                path("M 14 100 L 60 78 L 74 92 L 24 110 Z", METAL_DARK) +
                circle(40, 104, 16, "#3b4252") + circle(40, 104, 5, METAL_HI, stroke="none", sw=0),
    # Two long thin rails with a glowing slug between them and coils along them.
    "Railgun": box(8, 48, 30, 32, METAL, r=6) + box(34, 42, 90, 10, METAL_HI, r=3) +
               box(34, 76, 90, 10, METAL_HI, r=3) +
               "".join(box(x, 38, 8, 52, "#2f8cf0", r=3, sw=4) for x in (46, 66, 86)) +
               box(100, 58, 22, 12, "#5ff3ff", r=6, stroke="#1a9fb8", sw=3),
    # Four short barrels pointing up and a flak burst in the sky.
    "Flak Cannon": box(14, 84, 64, 28, METAL, r=8) +
                   "".join(f'<g transform="rotate(-45 {x} 84)">' + box(x, 76, 46, 10, METAL_HI, r=3) + "</g>\n"
                           for x in (26, 38, 50, 62)) +
                   poly(star_points(100, 30, 22, 10, n=8), "#ffb347", sw=4),
}
for name, body in weapons.items():
    icon(f"Icon {name}", "weapon_" + name.lower().replace(" ", "_"), body)

# ---- Buffs: one symbol each ----------------------------------------------------------------


def bullet(x, y, w, h, fill):
    # A round pointing up: a body with a round nose.
    r = w / 2
    return path(f"M {x} {y + h} L {x} {y + r} A {r} {r} 0 0 1 {x + w} {y + r} L {x + w} {y + h} Z", fill)


buffs = {
    # More damage: a red burst with a plus.
    "Buff Damage": poly(star_points(64, 64, 58, 34, n=10), "#ec4438") +
                   box(56, 36, 16, 56, "#ffffff", r=4, sw=0, stroke="none") +
                   box(36, 56, 56, 16, "#ffffff", r=4, sw=0, stroke="none"),
    # A bigger bullet: one round with arrows pointing outwards.
    "Buff Large Bullet": bullet(44, 24, 40, 84, GOLD) +
                         poly([(8, 64), (28, 46), (28, 82)], "#ffffff", sw=5) +
                         poly([(120, 64), (100, 46), (100, 82)], "#ffffff", sw=5),
    # Both muzzles: two rounds side by side.
    "Buff Double Shooter": bullet(22, 26, 32, 80, GOLD) + bullet(74, 26, 32, 80, GOLD),
    # Faster fire: a lightning bolt.
    "Buff Fast Fire": poly([(74, 6), (26, 72), (58, 72), (46, 122), (102, 50), (68, 50), (84, 6)], "#ffd23f", sw=7),
    # Heavy rounds: a fat orange shell with weight bars below it.
    "Buff Heavy Rounds": bullet(36, 14, 56, 78, "#f79a1f") + box(26, 98, 76, 14, METAL_DARK, r=5),
}
for name, body in buffs.items():
    icon(f"Icon {name}", "buff_" + name[5:].lower().replace(" ", "_"), body)

os.makedirs(os.path.join(ROOT, "data", "ui"), exist_ok=True)
with open(os.path.join(ROOT, "data", "ui", "sprites.json"), "w") as f:
    json.dump({"assets": sprites}, f, indent=2)
    f.write("\n")
print(f"{len(sprites)} sprites")
