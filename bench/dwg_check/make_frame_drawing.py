"""Makes the drawing of the frame-collection benchmark.

Usage: make_frame_drawing.py OUT FRAMES

FRAMES references of the frame block "TK_A1" (841 x 594), fifty to a row 1,000 apart: the
attributes 图号 ("S-<n>"; every tenth frame repeats the code of the one before), 比例 and
an empty 图名, and the four corner tags LT, RT, LB, RB of the window in which the name is
written as a text of its own in model space ("图<n>"); 20 lines inside each frame.
"""
import sys

import ezdxf

out, frames = sys.argv[1], int(sys.argv[2])
doc = ezdxf.new("R2010")
block = doc.blocks.new("TK_A1")
block.add_lwpolyline([(0, 0), (841, 0), (841, 594), (0, 594)], close=True)
for tag in ("图名", "图号", "比例"):
    block.add_attdef(tag, (700, 30), dxfattribs={"height": 5})
for tag, at in (("LT", (600, 80)), ("RT", (800, 80)), ("LB", (600, 40)), ("RB", (800, 40))):
    block.add_attdef(tag, at, dxfattribs={"height": 2})
block.add_text("设计说明", dxfattribs={"insert": (600, 10), "height": 3})
msp = doc.modelspace()
for f in range(frames):
    x, y = (f % 50) * 1000, (f // 50) * 1000
    ref = msp.add_blockref("TK_A1", (x, y))
    code = f - 1 if f % 10 == 9 else f
    ref.add_auto_attribs({"图名": "", "图号": "S-%d" % code, "比例": "1:100"})
    msp.add_text("图%d" % f, dxfattribs={"insert": (x + 650, y + 60), "height": 5})
    for i in range(20):
        msp.add_line((x + 10 + i * 8, y + 50), (x + 10 + i * 8, y + 500))
doc.saveas(out)
