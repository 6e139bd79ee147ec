"""Makes the drawing of the mirrored frames' test.

Usage: make_mirrored_drawing.py OUT

The frame block "TK_FRAME" is a 420 x 297 border with the attributes TZMC and TZBH. Three
frames stand side by side in model space, each with a text of its own inside it:
- "一" A-01 at (0,0) as drawn (0 to 420), FRAME-ONE;
- "二" A-02 at (2000,0) with x scale -1, as MIRROR leaves it (1580 to 2000), FRAME-TWO;
- "三" A-03 at (3000,297) with y scale -1 (3000 to 3420, 0 to 297), FRAME-THREE.
ezdxf writes the attributes of a mirrored reference in their own coordinate system, its
extrusion turned to -Z.
"""
import sys

import ezdxf

doc = ezdxf.new("R2004")
block = doc.blocks.new("TK_FRAME")
block.add_lwpolyline([(0, 0), (420, 0), (420, 297), (0, 297)], close=True)
block.add_attdef("TZMC", (300, 20), dxfattribs={"height": 5})
block.add_attdef("TZBH", (300, 10), dxfattribs={"height": 5})
msp = doc.modelspace()
for at, scale, name, code, text, inside in (
        ((0, 0), (1, 1), "一", "A-01", "FRAME-ONE", (50, 150)),
        ((2000, 0), (-1, 1), "二", "A-02", "FRAME-TWO", (1650, 150)),
        ((3000, 297), (1, -1), "三", "A-03", "FRAME-THREE", (3050, 150))):
    ref = msp.add_blockref("TK_FRAME", at, dxfattribs={"xscale": scale[0], "yscale": scale[1]})
    ref.add_auto_attribs({"TZMC": name, "TZBH": code})
    msp.add_text(text, dxfattribs={"height": 20, "insert": inside})
doc.saveas(sys.argv[1])
