"""Writes a seeded random pair for the differential test: entities of every kind, of which
drawing 2 changes some by deltas around the tolerance, deletes some and adds some.

Usage: make_random.py OUT1 OUT2 SEED COUNT
"""
import random
import sys

import ezdxf

import make_pairs

DELTAS = [1e-13, 1e-9, 1e-4, 0.0009, 0.00099, 0.00101, 0.0011, 0.01, 0.5]


def main(path1, path2, seed, count):
    rng = random.Random(seed)
    doc = ezdxf.new("R2004", setup=True)
    make_pairs.setup(doc)
    make = make_pairs.builders(doc)
    msp = doc.modelspace()
    made = []
    for _ in range(count):
        kind, _, _, mutate = rng.choice(make_pairs.CASES)
        made.append((make[kind](), mutate))
    doc.saveas(path1)
    for entity, mutate in made:
        roll = rng.random()
        if roll < 0.4:
            mutate(entity, rng.choice(DELTAS))
        elif roll < 0.45:
            msp.delete_entity(entity)
    for _ in range(count // 20):
        make[rng.choice(make_pairs.CASES)[0]]()
    doc.saveas(path2)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
