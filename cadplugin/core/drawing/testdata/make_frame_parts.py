"""Makes the drawings the frame and sign-block operations place.

Usage: make_frame_parts.py FOLDER

- frame.dxf: an A3 outline and two title blocks, "SYN_TK_A3" with the attributes
  {PAGENUM}, {pagemax} (lower case), {DR_FC}, {DRAWNAME} and NOTE, and "PLAIN" with
  {PAGENUM} (not a title block by name).
- sign.dxf: a 20 wide, 5 high rectangle from (0, 0).
- flat.dxf: a line along the X axis (no height).
"""
import os
import sys

import ezdxf

folder = sys.argv[1]


def add_tag(block, tag, x):
    block.add_attdef(tag, insert=(x, 0), dxfattribs={"height": 2.5})


doc = ezdxf.new("R2004")
title = doc.blocks.new("SYN_TK_A3")
title.add_line((0, 0), (180, 0))
for i, tag in enumerate(["{PAGENUM}", "{pagemax}", "{DR_FC}", "{DRAWNAME}", "NOTE"]):
    add_tag(title, tag, 30 * i)
plain = doc.blocks.new("PLAIN")
add_tag(plain, "{PAGENUM}", 0)
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (420, 0), (420, 297), (0, 297)], close=True)
values = {"{PAGENUM}": "0", "{pagemax}": "0", "{DR_FC}": "v0", "{DRAWNAME}": "old", "NOTE": "keep"}
msp.add_blockref("SYN_TK_A3", (240, 10)).add_auto_attribs(values)
msp.add_blockref("PLAIN", (10, 10)).add_auto_attribs({"{PAGENUM}": "0"})
doc.saveas(os.path.join(folder, "frame.dxf"))

doc = ezdxf.new("R2004")
doc.modelspace().add_lwpolyline([(0, 0), (20, 0), (20, 5), (0, 5)], close=True)
doc.saveas(os.path.join(folder, "sign.dxf"))

doc = ezdxf.new("R2004")
doc.modelspace().add_line((0, 0), (20, 0))
doc.saveas(os.path.join(folder, "flat.dxf"))
