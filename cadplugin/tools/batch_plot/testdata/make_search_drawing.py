"""Makes the drawing of the frame search test.

Usage: make_search_drawing.py OUT

Frames are references of blocks whose names hold "TK", a 420 x 297 border and the
attributes NAME, PRE and CODE:
- "TK_X_A1" at (0,0): name " 平面图二 " with the prefix "总", code "A-02";
- "TK_X_A1" at (1000,0) turned by 90 degrees: name "平面图一", code "A-01" (a portrait
  frame from (703,0) to (1000,420));
- "tk_lower" at (2000,0): not a frame (the name test keeps case);
- "TK_X_A1" in the paper space of "Layout1": name "剖面图", no code.
"""
import sys

import ezdxf

doc = ezdxf.new("R2004")
for name in ("TK_X_A1", "tk_lower"):
    block = doc.blocks.new(name)
    block.add_lwpolyline([(0, 0), (420, 0), (420, 297), (0, 297)], close=True)
    block.add_circle((600, 600), 10)  # outside the border: no line, so not in the extents
    for tag, y in (("NAME", 20), ("PRE", 30), ("CODE", 10)):
        block.add_attdef(tag, (300, y), dxfattribs={"height": 5})


def insert(space, block, at, values, rotation=0):
    ref = space.add_blockref(block, at, dxfattribs={"rotation": rotation})
    ref.add_auto_attribs(values)


msp = doc.modelspace()
insert(msp, "TK_X_A1", (0, 0), {"NAME": " 平面图二 ", "PRE": "总", "CODE": "A-02"})
insert(msp, "TK_X_A1", (1000, 0), {"NAME": "平面图一", "PRE": "", "CODE": "A-01"}, 90)
insert(msp, "tk_lower", (2000, 0), {"NAME": "不是图框", "PRE": "", "CODE": "X"})
insert(doc.layouts.get("Layout1"), "TK_X_A1", (0, 0), {"NAME": "剖面图", "PRE": "", "CODE": ""})
doc.saveas(sys.argv[1])
