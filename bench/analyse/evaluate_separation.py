#!/usr/bin/env python3
"""evaluate_separation.py <build> <out> [--pictures TSV] [--baseline DIR] [--merges] [--jobs N]
                         [--min-share F]

Scores a build's separation of touching objects: draws the pictures of the list (default
separation_pictures.tsv beside this file) with the build's analyse-discs, analyses each with
separation.ini under the exact and the fast separation, each with the percentile 1 and 0.97,
and matches the records to the discs drawn, one to one as match_discs.py does (the reach of an
elongated disc is its long half axis). A line of the list of kind "sample" names a picture of
resources/samples instead: it is analysed with its own options with separation on in the same
four settings, and each true object of its list is matched to the object that holds its
centroid. Words Key=Value on a drawn picture's line set those options for its analysis (the
large grains need a background window wider than they are). Each drawn picture is analysed with
the separation off too, and its one to one then is the column unsep. Prints a table per picture and totals per kind, merged (missing or oversized) and cut
(split; for a sample also an object on no true one) apart; keeps pictures, records and table in
<out>. With --baseline, the out folder of another build: the change in one to one and whether
each records file is the same bytes. With --merges: every
object that took in a neighbour, by the shape of its region before separation (separation
off): two discs whose region is digitally convex (every lattice point of its hull set), is one
or two pixels short of that, or has a notch of three or more. A method that keeps every convex
object whole cannot part the first. Exits with 1 when a run fails or a picture's one-to-one
share is below --min-share.
"""

import argparse
import concurrent.futures
import filecmp
import math
import os
import subprocess
import sys
from collections import Counter
from pathlib import Path

import match_discs

HERE = Path(__file__).resolve().parent
SAMPLES = HERE.parent.parent / "resources/samples"
# Each setting: its name, whether the separation is exact, its percentile.
SETTINGS = (("exact", True, "1"), ("exact-0.97", True, "0.97"), ("fast", False, "1"),
            ("fast-0.97", False, "0.97"))
SAMPLE = "sample"


def read_pictures(path):
    pictures = []
    for line in Path(path).read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            name, kind, *arguments = line.split()
            pictures.append((name, kind, arguments))
    return pictures


def set_keys(text, keys):
    """The options text with each key's line set to its value; fails on a key it lacks."""
    lines = text.splitlines()
    for key, value in keys.items():
        found = [i for i, line in enumerate(lines) if line.startswith(key + "=")]
        if not found:
            sys.exit(f"evaluate_separation: the options lack the key {key}")
        for i in found:
            lines[i] = f"{key}={value}"
    return "\n".join(lines) + "\n"


def setting_keys(exact, percentile):
    return {"CheckBoxSeparation": 1, "RadioButtonExactWS": int(exact),
            "RadioButtonFastWS": int(not exact), "EditWaterShedPercentile": percentile}


def write_options(out, prefix, text):
    """The options of every setting, and the unseparated ones, from text."""
    for mode, exact, percentile in SETTINGS:
        (out / f"{prefix}{mode}.ini").write_text(set_keys(text, setting_keys(exact, percentile)))
    (out / f"{prefix}unseparated.ini").write_text(set_keys(text, {"CheckBoxSeparation": 0}))


def option_keys(arguments):
    """The options a drawn picture's line sets (Key=Value) for its own analysis."""
    return dict(a.split("=", 1) for a in arguments if "=" in a and not a.startswith("-"))


def drawing_arguments(arguments):
    return [a for a in arguments if "=" not in a or a.startswith("-")]


def options_path(out, picture, mode):
    name, kind, arguments = picture
    own = kind == SAMPLE or option_keys(arguments)
    return out / (f"{name}.{mode}.ini" if own else f"{mode}.ini")


def picture_path(out, picture):
    name, kind, _ = picture
    return SAMPLES / f"{name}.bmp" if kind == SAMPLE else out / f"{name}.bmp"


def draw(build, out, picture):
    name, kind, arguments = picture
    if kind == SAMPLE:
        write_options(out, f"{name}.", (SAMPLES / f"{name}.ini").read_text())
        return
    if option_keys(arguments):
        write_options(out, f"{name}.",
                      set_keys((HERE / "separation.ini").read_text(), option_keys(arguments)))
    width, height, count, seed, low, high, *options = drawing_arguments(arguments)
    subprocess.run([str(build / "bench/analyse/analyse-discs"), str(out / f"{name}.bmp"), width,
                    height, count, seed, low, high, str(out / f"{name}.discs.tsv"), *options],
                   check=True, stdout=subprocess.DEVNULL)


def analyse(build, out, picture, mode, masks=False):
    """True when the run succeeded and wrote its records."""
    name = picture[0]
    command = [str(build / "bench/analyse/analyse"), str(picture_path(out, picture)),
               str(options_path(out, picture, mode)), "1",
               str(out / f"{name}.{mode}.records.tsv")]
    if masks:
        command.append(str(out / f"{name}.{mode}.masks.txt"))
    environment = dict(os.environ, ANALYSE_WORKERS="1", QT_QPA_PLATFORM="offscreen")
    run = subprocess.run(command, env=environment, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        print(f"evaluate_separation: {name} {mode}: {run.stderr.strip()}", file=sys.stderr)
    return run.returncode == 0


def longest_elongation(arguments):
    """The largest axis ratio the picture's options draw."""
    if "--elongation" in arguments:
        return float(arguments[arguments.index("--elongation") + 2])
    return 1.0


def verdicts(out, name, mode, elongation=1.0):
    discs, found, _ = match_discs.verdicts(out / f"{name}.discs.tsv",
                                           out / f"{name}.{mode}.records.tsv",
                                           math.sqrt(elongation))
    return discs, found


def counts(found):
    """Drawn, one to one, merged (missing or oversized), cut, objects on no disc."""
    tally = Counter(found)
    return [len(found), tally["one to one"], tally["missing"] + tally["oversized"], tally["split"],
            0]


def read_masks(path):
    """(x0, y0, rows) of every object in a masks file."""
    lines = Path(path).read_text().splitlines()
    masks, i = [], 0
    while i < len(lines):
        x0, y0, _, height = map(int, lines[i].split())
        masks.append((x0, y0, lines[i + 1:i + 1 + height]))
        i += 1 + height
    return masks


def read_true_objects(name):
    """Centroid and area of every true object of a sample's list."""
    objects = []
    for line in (SAMPLES / f"{name}.txt").read_text().splitlines():
        fields = line.split("\t")
        if len(fields) == 4 and fields[0].isdigit():
            objects.append(tuple(map(float, fields[1:])))
    return objects


def sample_counts(out, name, mode):
    """A sample's true objects against the included objects: an object holding the centroid of
    exactly one true object, with two thirds of its area at least, is one to one; one holding
    several merged them; a smaller one, or an object holding none, is a piece of a cut."""
    records = (out / f"{name}.{mode}.records.tsv").read_text().splitlines()
    masks = read_masks(out / f"{name}.{mode}.masks.txt")
    owner, areas = {}, []
    for record, (x0, y0, rows) in zip(records, masks):
        if int(record.split("\t")[1]) not in match_discs.INCLUDED:
            continue
        for y, row in enumerate(rows):
            for x, c in enumerate(row):
                if c == "#":
                    owner[(x0 + x, y0 + y)] = len(areas)
        areas.append(sum(row.count("#") for row in rows))
    truth = read_true_objects(name)
    held = [[] for _ in areas]
    for index, (x, y, _) in enumerate(truth):
        if (round(x), round(y)) in owner:
            held[owner[(round(x), round(y))]].append(index)
    one = sum(1 for k, h in enumerate(held) if len(h) == 1 and areas[k] >= truth[h[0]][2] * 2 / 3)
    merged = sum(len(h) for h in held if len(h) > 1) + len(truth) - sum(map(len, held))
    small = sum(1 for k, h in enumerate(held) if len(h) == 1 and areas[k] < truth[h[0]][2] * 2 / 3)
    return [len(truth), one, merged, small, sum(1 for h in held if not h)]


def unseparated_one_to_one(out, picture):
    """A drawn picture's discs one to one with the separation off; None for a sample."""
    if picture[1] == SAMPLE:
        return None
    return picture_counts(out, picture, "unseparated")[1]


def picture_counts(out, picture, mode):
    name, kind, arguments = picture
    if kind == SAMPLE:
        return sample_counts(out, name, mode)
    return counts(verdicts(out, name, mode, longest_elongation(arguments))[1])
def cross(o, a, b):
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])


def hull(points):
    """Corners of the convex hull, counter-clockwise, collinear points left out."""
    points = sorted(set(points))
    if len(points) < 3:
        return points
    lower, upper = [], []
    for chain, ordered in ((lower, points), (upper, reversed(points))):
        for p in ordered:
            while len(chain) >= 2 and cross(chain[-2], chain[-1], p) <= 0:
                chain.pop()
            chain.append(p)
    return lower[:-1] + upper[:-1]


def hull_deficit(rows):
    """How many lattice points of the hull of the set pixels' centres are not set."""
    points = [(x, y) for y, row in enumerate(rows) for x, c in enumerate(row) if c == "#"]
    corners = hull(points)
    if len(corners) < 3:
        return 0
    edges = list(zip(corners, corners[1:] + corners[:1]))
    inside = sum(1 for y in range(len(rows)) for x in range(len(rows[0]))
                 if all(cross(a, b, (x, y)) >= 0 for a, b in edges))
    return inside - len(points)


def region_at(masks, x, y):
    for x0, y0, rows in masks:
        column, row = round(x) - x0, round(y) - y0
        if 0 <= row < len(rows) and 0 <= column < len(rows[0]) and rows[row][column] == "#":
            return x0, y0, rows
    return None


def merge_shape(masks, discs, disc):
    region = region_at(masks, disc[0], disc[1])
    if region is None:
        return "no region"
    held = sum(1 for d in discs if region_at([region], d[0], d[1]))
    if held != 2:
        return f"{held} discs"
    deficit = hull_deficit(region[2])
    if deficit == 0:
        return "2 discs, convex"
    return "2 discs, 1-2 px short of convex" if deficit <= 2 else "2 discs, notch of 3+ px"


def merges(out, pictures):
    tally = Counter()
    for name, kind, _ in pictures:
        if kind == SAMPLE:
            continue
        masks = read_masks(out / f"{name}.unseparated.masks.txt")
        discs, found = verdicts(out, name, "exact")
        for disc, verdict in zip(discs, found):
            if verdict == "oversized":
                tally[(kind, merge_shape(masks, discs, disc))] += 1
    print("\nobjects that took in a neighbour (exact), by their region before separation:")
    for (kind, shape), number in sorted(tally.items()):
        print(f"  {kind:8} {shape:32} {number:5}")



def row_text(values, baseline, same=None):
    """One setting's columns; with a baseline the change in one to one, and with same the
    bytes."""
    drawn, one, merged, cut, stray = values
    text = f"{one:6} {100 * one / drawn:6.2f} {merged:4} {cut + stray:4}"
    if baseline is not None:
        text += f" {one - baseline[1]:+5}"
        text += "     " if same is None else f" {'same' if same else 'DIFF'}"
    return text


def table(out, pictures, baseline_dir):
    results = {}
    lines = []
    header = f"{'picture':8} {'kind':8} {'drawn':>6} {'unsep':>6}"
    for mode, _, _ in SETTINGS:
        header += f" | {mode + ' 1:1':>13} merg  cut" + (" delta  cmp" if baseline_dir else "")
    lines.append(header)
    totals = {}
    unseparated_totals = Counter()
    for picture in pictures:
        name, kind, _ = picture
        text = f"{name:8} {kind:8}"
        for mode, _, _ in SETTINGS:
            values = picture_counts(out, picture, mode)
            results[(name, mode)] = values
            base, same = None, False
            if baseline_dir:
                base = picture_counts(baseline_dir, picture, mode)
                same = filecmp.cmp(out / f"{name}.{mode}.records.tsv",
                                   baseline_dir / f"{name}.{mode}.records.tsv", shallow=False)
            if mode == SETTINGS[0][0]:
                unseparated = unseparated_one_to_one(out, picture)
                text += f" {values[0]:6} {unseparated if unseparated is not None else '':>6}"
                unseparated_totals[kind] += unseparated or 0
            text += " | " + row_text(values, base, same)
            total = totals.setdefault((kind, mode), [[0] * 5, [0] * 5])
            for k in range(5):
                total[0][k] += values[k]
                total[1][k] += base[k] if base else 0
        lines.append(text)
    for kind in dict.fromkeys(kind for _, kind, _ in pictures):
        text = (f"{'total':8} {kind:8} {totals[(kind, SETTINGS[0][0])][0][0]:6}"
                f" {unseparated_totals[kind] if kind != SAMPLE else '':>6}")
        for mode, _, _ in SETTINGS:
            values, base = totals[(kind, mode)]
            text += " | " + row_text(values, base if baseline_dir else None)
        lines.append(text)
    (out / "table.txt").write_text("\n".join(lines) + "\n")
    print("\n".join(lines))
    return results


def main():
    parser = argparse.ArgumentParser(usage=__doc__.splitlines()[0])
    parser.add_argument("build", type=Path)
    parser.add_argument("out", type=Path)
    parser.add_argument("--pictures", default=HERE / "separation_pictures.tsv")
    parser.add_argument("--baseline", type=Path)
    parser.add_argument("--merges", action="store_true")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--min-share", type=float, default=0.0)
    args = parser.parse_args()
    build, out = args.build.resolve(), args.out.resolve()
    for tool in ("analyse", "analyse-discs"):
        if not (build / "bench/analyse" / tool).is_file():
            sys.exit(f"evaluate_separation: {build} has no bench/analyse/{tool}")
    out.mkdir(parents=True, exist_ok=True)
    pictures = read_pictures(args.pictures)
    write_options(out, "", (HERE / "separation.ini").read_text())
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        list(pool.map(lambda picture: draw(build, out, picture), pictures))
        runs = [(picture, mode, picture[1] == SAMPLE) for picture in pictures
                for mode, _, _ in SETTINGS]
        runs += [(picture, "unseparated", args.merges) for picture in pictures
                 if picture[1] != SAMPLE]
        if not all(pool.map(lambda run: analyse(build, out, *run), runs)):
            return 1
    results = table(out, pictures, args.baseline.resolve() if args.baseline else None)
    if args.merges:
        merges(out, pictures)
    shares = [one / drawn for drawn, one, *_ in results.values()]
    return 0 if min(shares) >= args.min_share else 1


if __name__ == "__main__":
    sys.exit(main())
