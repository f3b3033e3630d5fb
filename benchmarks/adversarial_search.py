#!/usr/bin/env python3
"""An adversarial search for drawings whose work units cost more time than the decoder's charges
say: random structure in the text form (nesting, animations, instances, timed members, strokes,
shapes, fills, masked groups), timed by the charge audit in release, and a simple evolutionary
loop that mutates the fittest drawings and keeps the fittest of all.

Fitness is nanoseconds a unit: the decode's time over its units, the units taken as at least
1e9 so that a drawing that charges little cannot win on the fixed cost of a decode alone. The
longest decode is kept as well. Each new best is timed again (least of three runs, beside a
reference drawing whose slowdown scales it down) before it is kept, since the machine is shared.

usage: adversarial_search.py --audit BUILD/benchmarks/charge_audit --kova BUILD/tools/kova/kova
           --minutes M --out DIR [--seed N] [--seeds DIR] [--keep K] [--reference KVT]

Writes DIR/best-ns.kvt/.kva and DIR/best-longest.kvt/.kva at every new best, and at the end
DIR/worst-ns-NN.kvt/.kva (the fittest by ns a unit), DIR/longest-NN.kvt/.kva (the longest decodes);
DIR/log.txt has every new best."""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
import time

HEADER = ("header colour_mode=3 axis_x.grid_bits_code=1 axis_y.grid_bits_code=1 has_width_class=1"
          " has_fill_flag=1 has_line_type=1 has_shadow_flag=1\n")
SHAPES = ['Circle', 'Ellipse', 'Square', 'Rectangle', 'Polygon', 'Star', 'Dot', 'Grid']
MAX_RECORDS = 146
UNIT_FLOOR = 1e9


def coord(r):
    return r.randrange(0, 31)


def style(r):
    wc = r.randrange(4)
    s = f"width_class={wc}"
    if wc:
        s += f" colour={r.randrange(64)}"
    if r.random() < 0.3:
        s += f" filled=1 fill_colour={r.randrange(64)}"
    if r.random() < 0.1:
        s += " shadow=1"
    if r.random() < 0.2:
        s += f" line_type={r.randrange(4)}"
    return s


def stroke(r):
    n = r.choice([1, 1, 2, 3, 5, 8, 20, 40])
    spread = r.choice([1, 2, 4, 31])
    x0, y0 = coord(r), coord(r)
    pts = " ".join("(%d, %d)" % (min(30, x0 + r.randrange(spread)) if spread < 31 else coord(r),
                                 min(30, y0 + r.randrange(spread)) if spread < 31 else coord(r))
                   for _ in range(n))
    s = f"Stroke {style(r)} points={pts}"
    if n > 1 and r.random() < 0.3:
        s += " has_bulges=1 bulges=" + " ".join(str(r.randrange(15)) for _ in range(n - 1))
    return s


def shape(r):
    t = r.choice(SHAPES)
    size = r.choice([1, 2, 3, 8, 30])
    extra = {'Circle': f"diameter={size}",
             'Ellipse': f"width={size} height={r.choice([0, 1, 2, size])} rotation={r.randrange(32)}",
             'Square': f"side={size} rotation={r.randrange(32)} rounded={r.randrange(2)}",
             'Rectangle': f"width={size} height={r.choice([1, 2, size])} rotation={r.randrange(32)}"
                          f" rounded={r.randrange(2)}",
             'Polygon': f"sides_code={r.randrange(8)} size={size}",
             'Star': f"sides_code={r.randrange(8)} size={size} point_angle_code={r.randrange(4)}",
             'Dot': "",
             'Grid': f"width={size} height={r.choice([1, 2, size])} rows={r.randrange(16)}"
                     f" columns={r.randrange(16)}"}[t]
    return f"Shape shape_type={t} x={coord(r)} y={coord(r)} {extra} {style(r)}"


def instance(r, n):
    s = f"Instance target={r.randrange(max(1, n + 4))} x={coord(r)} y={coord(r)}"
    if r.random() < 0.3:
        s += f" rotation={r.randrange(32)}"
    if r.random() < 0.3:
        s += f" scale_x={r.randrange(16)}"
    if r.random() < 0.1:
        s += " mirrored=1"
    if r.random() < 0.5:
        s += (f" repeat_x={r.randrange(16)} repeat_y={r.randrange(16)} step_x={r.randrange(4)}"
              f" step_y={r.randrange(4)}")
    return s


def animation(r):
    parts = []
    if r.random() < 0.4:
        parts.append(f"timed=1 start_quarter={r.randrange(4)} duration_code={r.randrange(4)}")
    if r.random() < 0.5:
        parts.append(f"rotating=1 reversed={r.randrange(2)}")
        if r.random() < 0.5:
            parts.append(f"pivoted=1 pivot_x={coord(r)} pivot_y={coord(r)}")
    if r.random() < 0.4:
        parts.append(f"scaling=1 scale_mode={r.randrange(4)} scale_start={r.randrange(16)}")
    if r.random() < 0.7 or not parts:
        parts.append(f"moving=1 move_mode={r.randrange(4)} target_x={coord(r)} target_y={coord(r)}")
    return "Animation " + " ".join(parts)


def record(r, n):
    """A random record for position n of the list."""
    c = r.random()
    if c < 0.22:
        return stroke(r)
    if c < 0.40:
        return shape(r)
    if c < 0.58:
        return instance(r, n)
    if c < 0.70:
        return f"Group count={r.choice([0, 1, 2, 2, 3, 5, 50, 255])}"
    if c < 0.75:
        return f"MaskedGroup count={r.randrange(2, 4)}"
    if c < 0.88:
        return animation(r)
    if c < 0.93:
        return "Style count=0"
    return f"Group count={r.randrange(2, 120)}"


def random_drawing(r):
    """Nesting that repeats a random body: a chain of Groups of two or of 255, an Animation
    somewhere, and random records."""
    lines = []
    body = [record(r, i) for i in range(r.randrange(1, 40))]
    if r.random() < 0.5:
        lines.append(animation(r))
        lines.append(stroke(r) if r.random() < 0.5 else shape(r))
        lines += ["Group count=255"] * r.randrange(8, 22)
    else:
        lines += ["Group count=2"] * r.randrange(10, 26)
        lines.append("Group count=1")
        lines.append(animation(r))
        lines.append(f"Group count={len(body)}")
    return lines + body


def mutate(r, lines):
    lines = list(lines)
    for _ in range(r.choice([1, 1, 2, 3])):
        op = r.random()
        i = r.randrange(len(lines)) if lines else 0
        if op < 0.30 and lines:
            # a number in a record changes
            nums = list(re.finditer(r"(\w+)=(\d+)", lines[i]))
            if nums:
                m = r.choice(nums)
                v = int(m.group(2))
                v = max(0, v + r.choice([-3, -1, 1, 3, v, -v // 2])) if r.random() < 0.7 else r.randrange(256)
                lines[i] = lines[i][:m.start(2)] + str(v) + lines[i][m.end(2):]
        elif op < 0.50 and lines:
            lines[i] = record(r, i)
        elif op < 0.65 and len(lines) < MAX_RECORDS:
            lines.insert(i, record(r, i))
        elif op < 0.75 and len(lines) > 2:
            del lines[i]
        elif op < 0.90 and lines:
            # a run of records is repeated
            j = min(len(lines), i + r.randrange(1, 6))
            block = lines[i:j] * r.randrange(2, 12)
            lines = lines[:j] + block + lines[j:]
        elif lines:
            # a Group or MaskedGroup is wrapped around a run
            lines.insert(i, f"Group count={r.randrange(1, 6)}" if r.random() < 0.8
                         else f"MaskedGroup count={r.randrange(2, 4)}")
    return lines[:MAX_RECORDS]


def text_of(lines):
    return HEADER + "\n".join(lines) + "\n"


def read_seed(path):
    with open(path) as f:
        return [line.rstrip("\n") for line in f
                if line.strip() and not line.startswith("#") and not line.startswith("header")]


class Timer:
    """Times drawings with the charge audit. A new best is timed again beside a reference drawing
    of the audit, and its time is scaled by how much slower the reference ran than when the
    search started, so that a spell of load on the shared machine does not make a new best."""

    def __init__(self, audit, work_dir, reference):
        self.audit = audit
        self.path = os.path.join(work_dir, "candidate.kvt")
        self.reference = reference
        timed = [self.run([reference], 5) for _ in range(2)]
        if not all(t and t[0] for t in timed):
            sys.exit(f"adversarial_search.py: cannot time the reference drawing {reference}")
        self.reference_ms = min(t[0][0] for t in timed)

    def run(self, paths, runs):
        try:
            out = subprocess.run([self.audit, "--time", "--runs", str(runs)] + paths,
                                 capture_output=True, text=True, timeout=120).stdout
        except subprocess.TimeoutExpired:
            return []
        results = []
        for line in out.splitlines():
            f = line.split()
            results.append(None if len(f) < 4 or f[1] == "error" else (float(f[1]), float(f[2])))
        return results

    def time(self, lines, runs=1, steady=False):
        """(ms, units, ns a unit) of the drawing, or None when it does not compile or fit; with
        steady, the least of runs timed beside the reference and scaled by it."""
        with open(self.path, "w") as f:
            f.write(text_of(lines))
        paths = [self.reference, self.path] if steady else [self.path]
        results = self.run(paths, runs)
        if len(results) != len(paths) or None in results:
            return None
        ms, units = results[-1]
        if steady:
            ms *= min(1.0, self.reference_ms / results[0][0])
        return ms, units, ms * 1e6 / max(units, UNIT_FLOOR)


def save(kova, out_dir, name, lines, about):
    kvt = os.path.join(out_dir, name + ".kvt")
    with open(kvt, "w") as f:
        f.write(f"# Found by benchmarks/adversarial_search.py: {about}\n" + text_of(lines))
    subprocess.run([kova, "compile", kvt, "-o", os.path.join(out_dir, name + ".kva")],
                   capture_output=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--audit", required=True, help="the charge_audit program (release build)")
    ap.add_argument("--kova", required=True, help="the kova program, to compile what is kept")
    ap.add_argument("--minutes", type=float, required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--seeds", help="a folder of .kvt drawings to start from")
    ap.add_argument("--keep", type=int, default=6, help="drawings kept of each kind")
    ap.add_argument("--reference", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                         "audit", "visits-groups.kvt"),
                    help="the drawing whose time tells how loaded the machine is")
    args = ap.parse_args()
    for program in (args.audit, args.kova):
        if not os.access(program, os.X_OK):
            sys.exit(f"adversarial_search.py: {program} is not an executable program")
    os.makedirs(args.out, exist_ok=True)
    r = random.Random(args.seed)
    log = open(os.path.join(args.out, "log.txt"), "a")
    with tempfile.TemporaryDirectory() as work:
        timer = Timer(args.audit, work, args.reference)
        population = []  # (ns a unit, ms, units, lines)
        starts = [random_drawing(r) for _ in range(24)]
        if args.seeds:
            starts += [read_seed(os.path.join(args.seeds, f))
                       for f in sorted(os.listdir(args.seeds)) if f.endswith(".kvt")]
        for lines in starts:
            t = timer.time(lines)
            if t:
                population.append((t[2], t[0], t[1], lines))
        longest = sorted(population, key=lambda p: -p[1])[:args.keep]
        deadline = time.time() + 60 * args.minutes
        evaluations = 0
        best_ns = max((p[0] for p in population), default=0)
        best_ms = max((p[1] for p in population), default=0)
        while time.time() < deadline:
            population.sort(key=lambda p: -p[0])
            population = population[:24]
            # a parent from the fittest, now and then from the longest decodes
            pool = population if r.random() < 0.8 or not longest else longest
            parent = pool[min(int(r.expovariate(0.5)), len(pool) - 1)][3]
            child = mutate(r, parent) if r.random() < 0.95 else random_drawing(r)
            t = timer.time(child)
            evaluations += 1
            if not t:
                continue
            ns, ms, units = t[2], t[0], t[1]
            if ns > best_ns or ms > best_ms:
                again = timer.time(child, runs=3, steady=True)  # a new best, timed again
                if not again:
                    continue
                ms, units, ns = again
                if ns > best_ns:
                    best_ns = ns
                    save(args.kova, args.out, "best-ns", child,
                         f"{ns:.4f} ns a unit, {ms:.0f} ms, {units:.3g} units (release)")
                    print(f"[{args.seed}] eval {evaluations}: {ns:.4f} ns a unit, {ms:.0f} ms,"
                          f" {units:.3g} units", file=log, flush=True)
                if ms > best_ms:
                    best_ms = ms
                    save(args.kova, args.out, "best-longest", child,
                         f"{ms:.0f} ms, {ns:.4f} ns a unit, {units:.3g} units (release)")
                    print(f"[{args.seed}] eval {evaluations}: longest {ms:.0f} ms, {ns:.4f} ns a"
                          f" unit", file=log, flush=True)
            population.append((ns, ms, units, child))
            longest.append((ns, ms, units, child))
            longest.sort(key=lambda p: -p[1])
            longest = longest[:args.keep]
        population.sort(key=lambda p: -p[0])
        for k, (ns, ms, units, lines) in enumerate(population[:args.keep]):
            save(args.kova, args.out, f"worst-ns-{k:02d}", lines,
                 f"{ns:.4f} ns a unit, {ms:.0f} ms, {units:.3g} units (release, seed {args.seed})")
        for k, (ns, ms, units, lines) in enumerate(longest):
            save(args.kova, args.out, f"longest-{k:02d}", lines,
                 f"{ms:.0f} ms, {ns:.4f} ns a unit, {units:.3g} units (release, seed {args.seed})")
        print(f"[{args.seed}] {evaluations} evaluations; worst {best_ns:.4f} ns a unit, longest"
              f" {best_ms:.0f} ms", file=log, flush=True)


if __name__ == "__main__":
    main()
