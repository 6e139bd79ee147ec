"""Makes the drawings of the host's tests.

Usage: make_host_drawing.py OUT

A drawing (R2004) with, in model space: LINE 1,1-4,4 and LINE 20,20-30,30 on layer "0",
a CIRCLE at 5,5 radius 1 on layer "GEO", a TEXT at 2,8 on layer "TXT" and an MTEXT at 40,40
on layer "TXT". Prints the handles in that order, one a line.
"""
import sys

import ezdxf

out = sys.argv[1]
doc = ezdxf.new("R2004")
doc.layers.add("GEO")
doc.layers.add("TXT")
msp = doc.modelspace()
made = [
    msp.add_line((1, 1), (4, 4)),
    msp.add_line((20, 20), (30, 30)),
    msp.add_circle((5, 5), 1, dxfattribs={"layer": "GEO"}),
    msp.add_text("标题", dxfattribs={"layer": "TXT", "insert": (2, 8)}),
    msp.add_mtext("note", dxfattribs={"layer": "TXT", "insert": (40, 40)}),
]
for entity in made:
    print(entity.dxf.handle)
doc.saveas(out)
