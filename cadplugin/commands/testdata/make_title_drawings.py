"""Makes drawings with title frames for the title-block update.

Usage: make_title_drawings.py OUT...

Each drawing: a frame block "TK_A3" with the attributes XMMC1, XMMC2 (project name, two
lines), CODE (the project code: part of the label XMCODE), JSDW1, JSDW2 (unit) and NOTE,
referenced once with the texts "old"; and a block "OTHER" with an XMMC1 attribute, no
title frame by name.
"""
import sys

import ezdxf

TAGS = ["XMMC1", "XMMC2", "CODE", "JSDW1", "JSDW2", "NOTE"]
for out in sys.argv[1:]:
    doc = ezdxf.new("R2004")
    frame = doc.blocks.new("TK_A3")
    frame.add_line((0, 0), (420, 0))
    for i, tag in enumerate(TAGS):
        frame.add_attdef(tag, insert=(20 * i, 0), dxfattribs={"height": 2.5})
    other = doc.blocks.new("OTHER")
    other.add_attdef("XMMC1", insert=(0, 0), dxfattribs={"height": 2.5})
    msp = doc.modelspace()
    msp.add_blockref("TK_A3", (0, 0)).add_auto_attribs({tag: "old" for tag in TAGS})
    msp.add_blockref("OTHER", (0, 100)).add_auto_attribs({"XMMC1": "old"})
    doc.saveas(out)
