"""Makes the drawing of the frame window tests.

Usage: make_frame_window.py OUT

Model space: an A3 frame (0,0)-(420,297) on layer TK; the label "图名" at (100,200) and
again at (150,205); the texts "总平面" at (120,210), "布置图" at (120,200), "甲" at
(160,200) (in that order) and the mtext "注" at (130,212); "外面" at (300,300); a line
(400,100)-(500,100) on layer CROSS across the frame's edge; a circle at (1000,1000) on
layer FAR. A layout "Sheet" besides.
"""
import sys

import ezdxf

doc = ezdxf.new("R2010")
for name in ("TK", "CROSS", "FAR"):
    doc.layers.add(name)
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (420, 0), (420, 297), (0, 297)], close=True,
                   dxfattribs={"layer": "TK"})
for text, x, y in (("图名", 100, 200), ("图名", 150, 205), ("总平面", 120, 210),
                   ("布置图", 120, 200), ("甲", 160, 200), ("外面", 300, 300)):
    msp.add_text(text, dxfattribs={"height": 2.5, "insert": (x, y)})
msp.add_mtext("注", dxfattribs={"char_height": 2.5, "insert": (130, 212)})
msp.add_line((400, 100), (500, 100), dxfattribs={"layer": "CROSS"})
msp.add_circle((1000, 1000), 5, dxfattribs={"layer": "FAR"})
doc.layouts.new("Sheet")
doc.saveas(sys.argv[1])
