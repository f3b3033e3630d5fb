#!/usr/bin/env python3
"""Writes animated drawings of tens of thousands of copies of one small element, the cases where
the fixed work of each painted list outweighs its pixels, in the text form: every shape, a short
stroke and an arc, each in width classes 0, 1 and 3, in each line type, filled and with a shadow
(shape-variant.kvt), and random mixtures of up to three small elements in a Group (mixNN.kvt).
They measured the work budget's weights (compile each with `kova compile`).

usage: small_copies.py DIR"""
import os
import random
import sys

HEADER = ("header colour_mode=3 axis_x.grid_bits_code=1 axis_y.grid_bits_code=1 has_width_class=1"
          " has_fill_flag=1 has_line_type=1 has_shadow_flag=1\n"
          "Animation moving=1 move_mode=1 target_x=3 target_y=2\n")
SHAPES = {
    'stroke2': "Stroke points=(0, 0) (1, 1)",
    'stroke5': "Stroke points=(0, 0) (1, 1) (2, 0) (0, 2) (1, 0)",
    'arc': "Stroke points=(0, 0) (2, 1) has_bulges=1 bulges=9",
    'dot': "Shape shape_type=Dot x=3 y=3",
    'circle': "Shape shape_type=Circle x=3 y=3 diameter=2",
    'ellipse': "Shape shape_type=Ellipse x=3 y=3 width=3 height=2 rotation=3",
    'square': "Shape shape_type=Square x=3 y=3 side=2 rotation=0 rounded=1",
    'rect': "Shape shape_type=Rectangle x=3 y=3 width=3 height=2 rotation=5 rounded=0",
    'polygon': "Shape shape_type=Polygon x=3 y=3 sides_code=7 size=2",
    'star': "Shape shape_type=Star x=3 y=3 sides_code=7 size=2 point_angle_code=1",
    'grid': "Shape shape_type=Grid x=3 y=3 width=3 height=3 rows=3 columns=3",
}
VARIANTS = {
    'w0': "width_class=0 filled=1 fill_colour=5", 'w1': "width_class=1 colour=12",
    'w3': "width_class=3 colour=12", 'lt1': "width_class=1 colour=12 line_type=1",
    'lt2': "width_class=1 colour=12 line_type=2", 'lt3': "width_class=1 colour=12 line_type=3",
    'fill': "width_class=1 colour=12 filled=1 fill_colour=5", 'shadow': "width_class=1 colour=12 shadow=1",
}

def instances(r, count, steps):
    # Each Instance places 16 x 16 (or, for the mixtures, random) copies from its own corner.
    out = ""
    for i in range(count):
        rx, ry, sx, sy = (15, 15, 1, 1) if not steps else (r.randrange(8, 16), r.randrange(8, 16), r.randrange(1, 4), r.randrange(1, 4))
        out += (f"Instance target=1 x={i % 31} y={(i * 7) % 31} repeated=1 repeat_x={rx} repeat_y={ry}"
                f" step_x={sx} step_y={sy}\n")
    return out

def style(r):
    wc = r.randrange(4)
    st = f"width_class={wc}"
    filled = wc == 0 or r.random() < 0.4
    if wc: st += f" colour={r.randrange(64)}"
    if filled: st += f" filled=1 fill_colour={r.randrange(64)}"
    if r.random() < 0.3: st += " shadow=1"
    if r.random() < 0.4: st += f" line_type={r.randrange(4)}"
    return st

def element(r):
    t = r.choice(['stroke', 'arc', 'Circle', 'Ellipse', 'Square', 'Rectangle', 'Polygon', 'Star', 'Dot', 'Grid'])
    s = r.randrange(2, 9)
    def pts(n): return " ".join("(%d, %d)" % (r.randrange(s), r.randrange(s)) for _ in range(n))
    if t == 'stroke': return "Stroke points=" + pts(r.randrange(2, 7))
    if t == 'arc':
        n = r.randrange(2, 5)
        return f"Stroke points={pts(n)} has_bulges=1 bulges=" + " ".join(str(r.randrange(15)) for _ in range(n - 1))
    x, y = r.randrange(8), r.randrange(8)
    extra = {'Circle': f"diameter={s}", 'Ellipse': f"width={s} height={r.randrange(2, 9)} rotation={r.randrange(32)}",
             'Square': f"side={s} rotation={r.randrange(32)} rounded={r.randrange(2)}",
             'Rectangle': f"width={s} height={r.randrange(2, 9)} rotation={r.randrange(32)} rounded={r.randrange(2)}",
             'Polygon': f"sides_code={r.randrange(8)} size={s}",
             'Star': f"sides_code={r.randrange(8)} size={s} point_angle_code={r.randrange(4)}",
             'Dot': "", 'Grid': f"width={s} height={r.randrange(2, 9)} rows={r.randrange(6)} columns={r.randrange(6)}"}[t]
    return f"Shape shape_type={t} x={x} y={y} {extra}"

if len(sys.argv) != 2:
    sys.exit(__doc__)
out_dir = sys.argv[1]
try:
    os.makedirs(out_dir, exist_ok=True)
except OSError as e:
    sys.exit(f"small_copies.py: cannot make {out_dir}: {e.strerror}")
# Instances until the element arena is nearly full.
for name, shape in SHAPES.items():
    for variant, st in VARIANTS.items():
        with open(os.path.join(out_dir, f"{name}-{variant}.kvt"), "w") as f:
            f.write(HEADER + shape + " " + st + "\n" + instances(None, 128, False))
r = random.Random(7)
for i in range(40):
    k = r.randrange(1, 4)
    body = element(r) + " " + style(r) + "\n" if k == 1 else \
        f"Group count={k}\n" + "".join(element(r) + " " + style(r) + "\n" for _ in range(k))
    with open(os.path.join(out_dir, f"mix{i:02d}.kvt"), "w") as f:
        f.write(HEADER + body + instances(r, 128 if k == 1 else 100, True))
