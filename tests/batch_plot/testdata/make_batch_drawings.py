"""Makes the two drawings of the batch plot test.

Usage: make_batch_drawings.py FIRST SECOND

The frame block "TK_FRAME" is a 420 x 297 border with the attributes TZMC (drawing name)
and TZBH (drawing code) and a text of its own that names the frame.
- FIRST: "平面图" A-01 at (0,0) in model space, and "立面图" A-02 at (1000,0) turned by 90
  degrees (a portrait frame from (703,0) to (1000,420)); a circle lies outside both.
- SECOND: "剖面图" B-01 at (0,0) in the paper space of "Layout1".
"""
import sys

import ezdxf


def frame_block(doc):
    block = doc.blocks.new("TK_FRAME")
    block.add_lwpolyline([(0, 0), (420, 0), (420, 297), (0, 297)], close=True)
    block.add_attdef("TZMC", (300, 20), dxfattribs={"height": 5})
    block.add_attdef("TZBH", (300, 10), dxfattribs={"height": 5})


def insert(space, at, name, code, rotation=0):
    ref = space.add_blockref("TK_FRAME", at, dxfattribs={"rotation": rotation})
    ref.add_auto_attribs({"TZMC": name, "TZBH": code})


first = ezdxf.new("R2004")
frame_block(first)
msp = first.modelspace()
insert(msp, (0, 0), "平面图", "A-01")
msp.add_text("FRAME-ONE", dxfattribs={"height": 20, "insert": (50, 150)})
insert(msp, (1000, 0), "立面图", "A-02", rotation=90)
msp.add_text("FRAME-TWO", dxfattribs={"height": 20, "insert": (800, 200)})
msp.add_circle((3000, 3000), 50)
first.saveas(sys.argv[1])

second = ezdxf.new("R2004")
frame_block(second)
layout = second.layouts.get("Layout1")
insert(layout, (0, 0), "剖面图", "B-01")
layout.add_text("FRAME-THREE", dxfattribs={"height": 20, "insert": (50, 150)})
second.saveas(sys.argv[2])
