"""Makes the drawing of the batch plot's stamp test.

Usage: make_stamp_drawing.py OUT

One frame "TK_FRAME" (420 x 297, attributes TZMC and TZBH) at (0,0) in model space,
"平面图" A-01, with the barcode placeholder "{条码}" (height 10) at (20,60) and a signature
placeholder "[签名]" at (300,60), both TEXT on layer TLTUQIAN.
"""
import sys

import ezdxf

doc = ezdxf.new("R2004")
block = doc.blocks.new("TK_FRAME")
block.add_lwpolyline([(0, 0), (420, 0), (420, 297), (0, 297)], close=True)
block.add_attdef("TZMC", (300, 20), dxfattribs={"height": 5})
block.add_attdef("TZBH", (300, 10), dxfattribs={"height": 5})
doc.layers.add("TLTUQIAN")
msp = doc.modelspace()
ref = msp.add_blockref("TK_FRAME", (0, 0))
ref.add_auto_attribs({"TZMC": "平面图", "TZBH": "A-01"})
msp.add_text("{条码}", dxfattribs={"height": 10, "insert": (20, 60), "layer": "TLTUQIAN"})
msp.add_text("[签名]", dxfattribs={"height": 10, "insert": (300, 60), "layer": "TLTUQIAN"})
doc.saveas(sys.argv[1])
