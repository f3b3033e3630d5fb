#!/usr/bin/env python3
"""Writes pseudo-random ordinary drawings in the text form: 20 to 146 records, Groups and masked
groups nested up to three deep, Instances of up to 36 copies, moving Animations, every shape,
fills, shadows and line types. They measure how many drawings that do not explode the decoder's
work budget leaves whole (compile each with `kova compile`).

usage: ordinary_drawings.py COUNT DIR   (writes DIR/o000.kvt, DIR/o001.kvt, ...)"""
import os
import random
import sys

def pt(r): return (r.randrange(0, 31), r.randrange(0, 31))
def elem(r, kinds):
    k = r.choice(kinds)
    wc = r.randrange(4); f = r.random() < 0.4
    st = f"width_class={wc}" + (f" colour={r.randrange(64)}" if wc else "") + (f" filled=1 fill_colour={r.randrange(64)}" if f else "")
    if r.random() < 0.15: st += " shadow=1"
    if r.random() < 0.2: st += f" line_type={r.randrange(4)}"
    if k == 'stroke':
        n = r.randrange(2, 8)
        pts = " ".join("(%d, %d)" % pt(r) for _ in range(n))
        s = f"Stroke {st} points={pts}"
        if r.random() < 0.3:
            s += " has_bulges=1 bulges=" + " ".join(str(r.randrange(15)) for _ in range(n - 1))
        return s
    t = r.choice(['Circle', 'Ellipse', 'Square', 'Rectangle', 'Polygon', 'Star', 'Dot', 'Grid'])
    x, y = pt(r)
    extra = {'Circle': f"diameter={r.randrange(2, 32)}", 'Ellipse': f"width={r.randrange(2,31)} height={r.randrange(2,31)} rotation={r.randrange(32)}",
             'Square': f"side={r.randrange(2,32)} rotation={r.randrange(32)} rounded={r.randrange(2)}",
             'Rectangle': f"width={r.randrange(2,31)} height={r.randrange(2,31)} rotation={r.randrange(32)} rounded={r.randrange(2)}",
             'Polygon': f"sides_code={r.randrange(8)} size={r.randrange(2,32)}", 'Star': f"sides_code={r.randrange(8)} size={r.randrange(2,32)} point_angle_code={r.randrange(4)}",
             'Dot': "", 'Grid': f"width={r.randrange(2,31)} height={r.randrange(2,31)} rows={r.randrange(16)} columns={r.randrange(16)}"}[t]
    return f"Shape shape_type={t} x={x} y={y} {extra} {st}"
def drawing(seed, records):
    r = random.Random(seed)
    lines = ["header colour_mode=3 axis_x.grid_bits_code=1 axis_y.grid_bits_code=1 has_width_class=1 has_fill_flag=1 has_line_type=1 has_shadow_flag=1 background_colour=%d" % r.randrange(64)]
    n = 0; depth_left = []
    while n < records:
        c = r.random()
        open_groups = len(depth_left)
        if c < 0.12 and open_groups < 3:
            cnt = r.randrange(2, 6); lines.append(f"Group count={cnt}")
        elif c < 0.17 and open_groups < 3:
            cnt = r.randrange(2, 5); lines.append(f"MaskedGroup count={cnt}")
        elif c < 0.25 and n > 0:
            rx, ry = r.randrange(1, 7), r.randrange(1, 7)
            lines.append(f"Instance target={r.randrange(n)} x={r.randrange(31)} y={r.randrange(31)} repeated=1 repeat_x={rx} repeat_y={ry} step_x={r.randrange(8)} step_y={r.randrange(8)}")
        elif c < 0.32:
            lines.append(f"Animation moving=1 move_mode={r.randrange(3)} target_x={r.randrange(31)} target_y={r.randrange(31)} rotating={r.randrange(2)} scaling={r.randrange(2)}")
        else:
            lines.append(elem(r, ['stroke', 'shape']))
        n += 1
        depth_left = [d for d in depth_left]
        if lines[-1].startswith(("Group", "MaskedGroup")): depth_left.append(int(lines[-1].split("=")[1]))
        else:
            depth_left = [d - 1 for d in depth_left]
            depth_left = [d for d in depth_left if d > 0]
    return "\n".join(lines) + "\n"
if len(sys.argv) != 3:
    sys.exit(__doc__)
os.makedirs(sys.argv[2], exist_ok=True)
for i in range(int(sys.argv[1])):
    records = random.Random(i).choice([20, 40, 80, 146])
    with open(os.path.join(sys.argv[2], f"o{i:03d}.kvt"), "w") as out:
        out.write(drawing(i, records))
