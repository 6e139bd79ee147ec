"""Makes the drawings of the drawing-check benchmark.

Usage: make_bench_drawings.py FOLDER DRAWINGS FRAMES

DRAWINGS drawings "D<n>.dxf", each with FRAMES frames of the block "TK_A1" side by side
(attributes 图名, 图号, 比例; a signature field; two texts), 50 lines inside each frame, and
a few layers and styles.
"""
import os
import sys

import ezdxf

folder, drawings, frames = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for d in range(drawings):
    doc = ezdxf.new("R2010")
    block = doc.blocks.new("TK_A1")
    block.add_lwpolyline([(0, 0), (841, 0), (841, 594), (0, 594)], close=True)
    for tag in ("图名", "图号", "比例"):
        block.add_attdef(tag, (700, 30), dxfattribs={"height": 5})
    block.add_attdef("设计", (50, 20), dxfattribs={"height": 2.5})
    block.add_text("设计说明", dxfattribs={"insert": (600, 10), "height": 3})
    for name in ("WALL", "DOOR", "AXIS"):
        doc.layers.add(name, color=d % 7 + 1)
    doc.styles.new("HZ", dxfattribs={"font": "simplex"})
    msp = doc.modelspace()
    for f in range(frames):
        x = f * 1000
        ref = msp.add_blockref("TK_A1", (x, 0))
        ref.add_auto_attribs({"图名": "图%d-%d" % (d, f), "图号": "S-%02d-%02d" % (d, f),
                              "比例": "1:100"})
        for i in range(50):
            msp.add_line((x + 10 + i * 8, 50), (x + 10 + i * 8, 500), dxfattribs={"layer": "WALL"})
    doc.saveas(os.path.join(folder, "D%d.dxf" % d))
