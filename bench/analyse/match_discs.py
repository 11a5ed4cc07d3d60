#!/usr/bin/env python3
"""match_discs.py <discs.tsv> <records.tsv> [--min-share F] [--list]

Matches the included objects of an analysis (the records file `analyse` writes) to the discs
`analyse-discs` drew (its discs file). Each object belongs to the disc whose centre lies nearest
its centroid, if within the disc's radius + 2 (the evaluation of grains widens the radius to the
long half axis). A disc counts one to one when exactly one object
belongs to it and that object is at most 1.5 times the disc's area; otherwise it is missing (no
object: lost or merged into a neighbour's), split (several) or oversized (one that took in a
neighbour). Prints the counts as one TSV line; --list adds a line for every disc not counted one
to one. Exits with 1 when the one-to-one share is below --min-share.
"""

import argparse
import math
import sys

INCLUDED = (4, 9)
REACH = 2.0
MOST_AREA = 1.5
CELL = 32


def read_discs(path):
    with open(path) as file:
        return [tuple(map(float, line.split()[:3])) for line in file if line.strip()]


def read_included(path):
    """Centroid and size of every included object: fields 4, 5 and 8 of a record."""
    objects = []
    with open(path) as file:
        for line in file:
            fields = line.split("\t")
            if int(fields[1]) in INCLUDED:
                objects.append((float(fields[3]), float(fields[4]), float(fields[7])))
    return objects


def sizes_per_disc(discs, objects, reach_scale=1.0):
    cells = {}
    for index, (x, y, _) in enumerate(discs):
        cells.setdefault((int(x // CELL), int(y // CELL)), []).append(index)
    sizes = [[] for _ in discs]
    # The cells around an object's that a disc within reach can have its centre in.
    cells_out = 1 + int(max((reach_scale * r + REACH for _, _, r in discs), default=0) // CELL)
    span = range(-cells_out, cells_out + 1)
    for x, y, size in objects:
        near = [index
                for dx in span for dy in span
                for index in cells.get((int(x // CELL) + dx, int(y // CELL) + dy), [])]
        if not near:
            continue
        nearest = min(near, key=lambda i: math.hypot(discs[i][0] - x, discs[i][1] - y))
        dx, dy, radius = discs[nearest]
        if math.hypot(dx - x, dy - y) <= reach_scale * radius + REACH:
            sizes[nearest].append(size)
    return sizes


def verdict(radius, sizes):
    if not sizes:
        return "missing"
    if len(sizes) > 1:
        return "split"
    if sizes[0] > MOST_AREA * math.pi * radius * radius:
        return "oversized"
    return "one to one"


def verdicts(discs_path, records_path, reach_scale=1.0):
    """The discs drawn and the verdict on each; an object belongs to a disc within reach_scale
    times its radius (+ 2), so that the pieces of a long grain are counted against it."""
    discs = read_discs(discs_path)
    sizes = sizes_per_disc(discs, read_included(records_path), reach_scale)
    return discs, [verdict(radius, found) for (_, _, radius), found in zip(discs, sizes)], sizes


def main():
    parser = argparse.ArgumentParser(usage=__doc__.splitlines()[0])
    parser.add_argument("discs")
    parser.add_argument("records")
    parser.add_argument("--min-share", type=float, default=0.0)
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()

    discs, found, sizes = verdicts(args.discs, args.records)
    counts = {kind: found.count(kind) for kind in ("one to one", "missing", "split", "oversized")}
    share = counts["one to one"] / len(discs) if discs else 1.0
    print("discs\tone_to_one\tshare\tmissing\tsplit\toversized")
    print(f"{len(discs)}\t{counts['one to one']}\t{100 * share:.2f} %\t{counts['missing']}\t"
          f"{counts['split']}\t{counts['oversized']}")
    if args.list:
        for (x, y, radius), kind, near in zip(discs, found, sizes):
            if kind != "one to one":
                print(f"{kind}\t{x:.1f}\t{y:.1f}\t{radius:.2f}\t{near}")
    return 0 if share >= args.min_share else 1


if __name__ == "__main__":
    sys.exit(main())
