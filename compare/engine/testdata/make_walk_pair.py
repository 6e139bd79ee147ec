"""Writes a small pair for the difference walk into OUTDIR: walk1.dwg and walk2.dwg.

changed: a circle of radius 10 at (100, 100) (its thickness changes) and a construction
line (it turns); only in drawing 1: a point at (5, 5) and a line on a locked layer; only in
drawing 2: a line from (0, 0) to (0.04, 200). walk.txt lists "handle list kind".
Usage: make_walk_pair.py OUTDIR
"""
import os
import sys

import ezdxf


def main(outdir):
    doc = ezdxf.new("R2004", setup=True)
    doc.layers.add("LOCKED").lock()
    msp = doc.modelspace()
    circle = msp.add_circle((100, 100), 10)
    xline = msp.add_xline((0, 0), (1, 0))
    point = msp.add_point((5, 5))
    locked = msp.add_line((0, 0), (1, 1), dxfattribs={"layer": "LOCKED"})
    same = msp.add_line((10, 10), (20, 20))
    doc.saveas(os.path.join(outdir, "walk1.dwg"))
    rows = [(circle, "changed"), (xline, "changed"), (point, "only1"), (locked, "only1"),
            (same, "same")]
    rows = [(e.dxf.handle, where, e.dxftype()) for e, where in rows]
    circle.dxf.thickness = 2.0
    xline.dxf.unit_vector = (0, 1, 0)
    msp.delete_entity(point)
    msp.delete_entity(locked)
    line = msp.add_line((0, 0), (0.04, 200))
    doc.saveas(os.path.join(outdir, "walk2.dwg"))
    rows.append((line.dxf.handle, "only2", line.dxftype()))
    with open(os.path.join(outdir, "walk.txt"), "w") as out:
        out.write("".join(f"{handle} {where} {kind}\n" for handle, where, kind in rows))


if __name__ == "__main__":
    main(sys.argv[1])
