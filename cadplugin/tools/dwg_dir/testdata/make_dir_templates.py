"""Makes the two template drawings of the drawing directory.

Usage: make_dir_templates.py HEAD NEXT

Each holds a title frame (block "SYN_TK_HEAD" or "SYN_TK_NEXT": a 420 x 297 outline with
its lower-left corner at the base point, and the attributes "{PAGENUM}", "{PAGEMAX}",
"{DR_FC}", "{DRAWNAME}", "{PRJNAME}" and "{DESIGN}", each "-" at first) inserted at 0,0,
and on layer "TLTUQIAN" the row cell (block "DR_XM", 40 x 8, inserted at 20,250) and the
six column anchors "{DR_XH}" ... "{DR_BZ}" at y 252, 3 units high.
"""
import sys

import ezdxf

TAGS = ["{PAGENUM}", "{PAGEMAX}", "{DR_FC}", "{DRAWNAME}", "{PRJNAME}", "{DESIGN}"]
ANCHORS = [("{DR_XH}", 65), ("{DR_TM}", 80), ("{DR_TF}", 200), ("{DR_TH}", 230),
           ("{DR_ZS}", 300), ("{DR_BZ}", 330)]


def make(out, frame_name):
    doc = ezdxf.new("R2004")
    doc.layers.add("TLTUQIAN")
    frame = doc.blocks.new(frame_name)
    for start, end in [((0, 0), (420, 0)), ((420, 0), (420, 297)), ((420, 297), (0, 297)),
                       ((0, 297), (0, 0))]:
        frame.add_line(start, end)
    for i, tag in enumerate(TAGS):
        frame.add_attdef(tag, (50 + 60 * i, 10), dxfattribs={"height": 3})
    cell = doc.blocks.new("DR_XM")
    cell.add_lwpolyline([(0, 0), (40, 0), (40, 8), (0, 8)], close=True)
    msp = doc.modelspace()
    ref = msp.add_blockref(frame_name, (0, 0))
    ref.add_auto_attribs({tag: "-" for tag in TAGS})
    msp.add_blockref("DR_XM", (20, 250), dxfattribs={"layer": "TLTUQIAN"})
    for text, x in ANCHORS:
        msp.add_text(text, dxfattribs={"layer": "TLTUQIAN", "insert": (x, 252), "height": 3})
    doc.saveas(out)


make(sys.argv[1], "SYN_TK_HEAD")
make(sys.argv[2], "SYN_TK_NEXT")
