#!/usr/bin/env python3
"""How closely `kova import` draws real icons: import_agreement.py KOVA IMAGE_AGREEMENT [options]

Reads the colour icons of tango-icon-theme and the symbolic icons of adwaita-icon-theme where
Debian installs them (nothing is copied). Each icon is imported once (`kova import ICON -o
DRAWING.kva --report`, timed), then at each size rendered with `kova render --frame-only` and
rasterised with `rsvg-convert` at the frame's fitted size, and the two pictures are compared by
IMAGE_AGREEMENT (benchmarks/image_agreement.cpp): the share of pixels whose ink or background class
agrees, and the mean colour distance where both are ink. Prints one Markdown table row per set and
size, and with --worst the icons that agree least.
"""
import argparse
import concurrent.futures
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time

SETS = {
    "Tango (colour)": ("/usr/share/icons/Tango/scalable", lambda name: True),
    "Adwaita symbolic": ("/usr/share/icons/Adwaita/scalable", lambda name: name.endswith("-symbolic.svg")),
}


def icons(folder, keep, limit):
    found = []
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            if name.endswith(".svg") and keep(name) and not os.path.islink(path):
                found.append(path)
    found.sort()
    if limit and len(found) > limit:
        # An even spread over the sorted list, so that every folder is represented.
        found = [found[i * len(found) // limit] for i in range(limit)]
    return found


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def quantile(values, q):
    values = sorted(values)
    if not values:
        return float("nan")
    return values[min(len(values) - 1, int(q * (len(values) - 1) + 0.5))]


def run(args, icon, work):
    stem = os.path.join(work, os.path.basename(icon)[:-4] + "-" + str(abs(hash(icon))))
    drawing = stem + ".kva"
    start = time.perf_counter()
    imported = subprocess.run([args.kova, "import", icon, "-o", drawing, "--report"],
                              capture_output=True, text=True)
    seconds = time.perf_counter() - start
    if imported.returncode != 0:
        return {"icon": icon, "error": imported.stderr.strip()}
    result = {"icon": icon, "seconds": seconds, "bytes": os.path.getsize(drawing),
              "simplified": "to fit" in imported.stderr, "sizes": {}}
    for size in args.sizes:
        frame = stem + "-" + size + ".png"
        reference = stem + "-" + size + "-svg.png"
        rendered = subprocess.run([args.kova, "render", drawing, "-o", frame, "--frame-only", "--size", size],
                                  capture_output=True, text=True)
        if rendered.returncode != 0:
            return {"icon": icon, "error": rendered.stderr.strip()}
        width, height = png_size(frame)
        subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "--keep-aspect-ratio",
                        icon, "-o", reference], check=True, capture_output=True)
        compared = subprocess.run([args.agreement, reference, frame], capture_output=True, text=True, check=True)
        agreement, distance, _, _ = (float(v) for v in compared.stdout.split())
        result["sizes"][size] = (agreement, distance)
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("kova")
    parser.add_argument("agreement")
    parser.add_argument("--limit", type=int, default=0, help="icons of each set (all unless given)")
    parser.add_argument("--sizes", default="160x120,320x240")
    parser.add_argument("--jobs", type=int, default=5)
    parser.add_argument("--worst", type=int, default=0, help="list the N icons that agree least")
    args = parser.parse_args()
    args.sizes = args.sizes.split(",")
    rows = []
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for label, (folder, keep) in SETS.items():
            found = icons(folder, keep, args.limit)
            if not found:
                print(f"{label}: no icons in {folder} (is the icon theme installed?)", file=sys.stderr)
                continue
            with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
                results = list(pool.map(lambda icon: run(args, icon, work), found))
            good = [r for r in results if "error" not in r]
            failures += [r for r in results if "error" in r]
            for size in args.sizes:
                agreements = [r["sizes"][size][0] for r in good]
                distances = [r["sizes"][size][1] for r in good]
                rows.append((label, size, len(found), len(good), statistics.median(agreements) * 100,
                             quantile(agreements, 0.1) * 100, statistics.median(distances),
                             statistics.median(r["bytes"] for r in good), max(r["bytes"] for r in good),
                             sum(r["simplified"] for r in good),
                             statistics.median(r["seconds"] for r in good) * 1000,
                             max(r["seconds"] for r in good) * 1000))
                if args.worst:
                    worst = sorted(good, key=lambda r: r["sizes"][size][0])[:args.worst]
                    for r in worst:
                        print(f"  {size} {r['sizes'][size][0] * 100:.1f}% {r['bytes']} B {r['icon']}",
                              file=sys.stderr)
    print("| icons | size | imported | agreement: median | 10th percentile | colour distance (median) "
          "| bytes: median | max | simplified | import ms: median | max |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for label, size, total, good, median, p10, distance, bytes_median, bytes_max, simplified, ms, ms_max in rows:
        print(f"| {label} | {size} | {good} of {total} | {median:.1f} % | {p10:.1f} % | {distance:.0f} "
              f"| {bytes_median:.0f} | {bytes_max} | {simplified} | {ms:.0f} | {ms_max:.0f} |")
    for failure in failures:
        print(f"failed: {failure['icon']}: {failure['error']}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
