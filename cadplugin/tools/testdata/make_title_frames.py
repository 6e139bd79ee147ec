"""Writes a drawing with two title frames (block "TK_A3_FRAME"), one in model space and one
in the layout "Layout1", and a block "NOTE" that is no frame. The paper-space frame's TM
attribute lies on the locked layer "LOCKED". Usage: make_title_frames.py OUT.dxf"""
import sys

import ezdxf

doc = ezdxf.new("R2004")
doc.layers.add("LOCKED").lock()
for name in ("TK_A3_FRAME", "NOTE"):
    block = doc.blocks.new(name)
    block.add_line((0, 0), (420, 0))
    block.add_attdef("TH", (10, 10))
    block.add_attdef("TM", (10, 20))
msp = doc.modelspace()
msp.add_blockref("TK_A3_FRAME", (0, 0)).add_auto_attribs({"TH": "A-01", "TM": "平面"})
msp.add_blockref("NOTE", (500, 0)).add_auto_attribs({"TH": "X", "TM": "Y"})
paper = doc.layout("Layout1")
frame = paper.add_blockref("TK_A3_FRAME", (0, 0))
frame.add_auto_attribs({"TH": "A-02", "TM": "立面"})
for attrib in frame.attribs:
    if attrib.dxf.tag == "TM":
        attrib.dxf.layer = "LOCKED"
doc.saveas(sys.argv[1])
