"""Makes the drawing of a frame beside a very tall text.

Usage: make_tall_text_drawing.py OUT

The frame block "TK_FRAME" is a 420 x 297 border with the attributes TZMC and TZBH, inserted
at (0,0) as "平面图" A-01 with the text FRAME-ONE inside it. Beside it, from (5000,0), stands
a TEXT 100,000 units high: far too tall for any font engine, and outside the frame's window.
"""
import sys

import ezdxf

doc = ezdxf.new("R2004")
block = doc.blocks.new("TK_FRAME")
block.add_lwpolyline([(0, 0), (420, 0), (420, 297), (0, 297)], close=True)
block.add_attdef("TZMC", (300, 20), dxfattribs={"height": 5})
block.add_attdef("TZBH", (300, 10), dxfattribs={"height": 5})
msp = doc.modelspace()
ref = msp.add_blockref("TK_FRAME", (0, 0))
ref.add_auto_attribs({"TZMC": "平面图", "TZBH": "A-01"})
msp.add_text("FRAME-ONE", dxfattribs={"height": 20, "insert": (50, 150)})
msp.add_text("总说明", dxfattribs={"height": 1e5, "insert": (5000, 0)})
doc.saveas(sys.argv[1])
