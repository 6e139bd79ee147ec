"""Makes the drawing of the title-frame recogniser tests.

Usage: make_title_frames.py OUT

Three frame blocks, each inserted once at the origin of its own area:
- TKA at (0,0): the label "图 名" (height 7, at (100,200)) and two "图号" labels (height 2.5),
  the designer's at (300,100) before the number's at (300,50); model space holds "总平面图"
  at (130,200), "设计" at (310,99) and "S-01" at (310,49).
- TKB at (1000,0): the same labels with the number's first; "S-02" at (1310,99) and
  "校对" at (1310,49).
- TKC at (2000,0): only the label "图名" at (2100,200), nothing in its window.
- TKD at (3000,0): the label "图名" rotated by 90 degrees at (3100,200) (height 3.5);
  "竖排" at (3099,215) lies in its turned window.
"""
import sys

import ezdxf

doc = ezdxf.new("R2010")
msp = doc.modelspace()


def frame(name, labels):
    block = doc.blocks.new(name)
    block.add_lwpolyline([(0, 0), (420, 0), (420, 297), (0, 297)], close=True)
    for text, x, y, height, rotation in labels:
        block.add_text(text, dxfattribs={"height": height, "insert": (x, y),
                                         "rotation": rotation})


frame("TKA", [("图 名", 100, 200, 7, 0), ("图号", 300, 100, 2.5, 0), ("图号", 300, 50, 2.5, 0)])
frame("TKB", [("图号", 300, 100, 2.5, 0), ("图号", 300, 50, 2.5, 0)])
frame("TKC", [("图名", 100, 200, 3.5, 0)])
frame("TKD", [("图名", 100, 200, 3.5, 90)])
for name, x in (("TKA", 0), ("TKB", 1000), ("TKC", 2000), ("TKD", 3000)):
    msp.add_blockref(name, (x, 0))
for text, x, y in (("总平面图", 130, 200), ("设计", 310, 99), ("S-01", 310, 49),
                   ("S-02", 1310, 99), ("校对", 1310, 49), ("竖排", 3097, 215)):
    msp.add_text(text, dxfattribs={"height": 2.5, "insert": (x, y)})
doc.saveas(sys.argv[1])
