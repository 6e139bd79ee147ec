"""Writes the benchmark pair: drawing 1 with COUNT model-space entities (30% lines, 20%
8-vertex lightweight polylines, 10% each circles, arcs, texts, multiline texts and points)
and drawing 2, the same with 500 entities changed in place, 300 deleted and 300 added.

Usage: make_bench.py OUT1 OUT2 COUNT [SEED]
"""
import random
import sys

import ezdxf

CHANGED = 500
DELETED = 300
ADDED = 300


def add(msp, rng, roll):
    x, y = rng.uniform(0, 1e4), rng.uniform(0, 1e4)
    if roll < 0.3:
        return msp.add_line((x, y), (x + rng.uniform(1, 50), y + rng.uniform(1, 50)))
    if roll < 0.5:
        return msp.add_lwpolyline([(x + i, y + (i % 2) * 3) for i in range(8)])
    if roll < 0.6:
        return msp.add_circle((x, y), rng.uniform(1, 20))
    if roll < 0.7:
        return msp.add_arc((x, y), rng.uniform(1, 20), rng.uniform(0, 180), rng.uniform(180, 360))
    if roll < 0.8:
        return msp.add_text("T%d" % rng.randrange(1000), dxfattribs={"insert": (x, y), "height": 2.5})
    if roll < 0.9:
        mtext = msp.add_mtext("M%d" % rng.randrange(1000), dxfattribs={"char_height": 2.5})
        mtext.dxf.insert = (x, y)
        return mtext
    return msp.add_point((x, y))


def main(path1, path2, count, seed):
    rng = random.Random(seed)
    doc = ezdxf.new("R2004")
    msp = doc.modelspace()
    made = [add(msp, rng, rng.random()) for _ in range(count)]
    doc.saveas(path1)
    picked = rng.sample(made, CHANGED + DELETED)
    for entity in picked[:CHANGED]:
        entity.dxf.layer = "CHANGED"  # a common property: every kind has it
    for entity in picked[CHANGED:]:
        msp.delete_entity(entity)
    for _ in range(ADDED):
        add(msp, rng, rng.random())
    doc.saveas(path2)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]) if len(sys.argv) > 4 else 1)
