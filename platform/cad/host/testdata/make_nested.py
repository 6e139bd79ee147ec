"""Makes a drawing with nested block references for the host's pick tests.

Usage: make_nested.py OUT

Block INNER: a CIRCLE at 0,0 radius 1. Block OUTER: an INSERT of INNER at 10,0 and a LINE
0,0-1,0. Model space: an INSERT of OUTER at 100,100, scale 2, rotation 90 degrees. Prints
the handles of the OUTER insert, the INNER insert, the circle and the line, one a line.
"""
import sys

import ezdxf

doc = ezdxf.new("R2004")
inner = doc.blocks.new("INNER")
circle = inner.add_circle((0, 0), 1)
outer = doc.blocks.new("OUTER")
inner_ref = outer.add_blockref("INNER", (10, 0))
line = outer.add_line((0, 0), (1, 0))
outer_ref = doc.modelspace().add_blockref(
    "OUTER", (100, 100), dxfattribs={"xscale": 2, "yscale": 2, "zscale": 2, "rotation": 90})
for entity in (outer_ref, inner_ref, circle, line):
    print(entity.dxf.handle)
doc.saveas(sys.argv[1])
