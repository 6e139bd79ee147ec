"""Writes the drawings that inserting, writing out and referencing work on.

Usage: make_parts.py OUT_FOLDER
  part.dxf      what is inserted: base point (5, 5), layer PARTS, linetype DASHED, text
                style HZ, block BOLT, a dimension with its picture block, xdata and an
                extension dictionary
  host.dxf      what it goes into: its own layer PARTS (colour 5) and block BOLT, and the
                block FRAME with an attribute definition
  Sub/Walls.dxf a drawing to reference: layer WALLS, linetype DASHED, block DOOR
  split.dxf     what a write-out splits: a line on layer CUT (linetype CENTER, xdata of
                CUTAPP) and a reference to OUTER, which holds a circle on layer NEST and a
                reference to INNER (a text in style NESTSTYLE); unused beside them: layer
                SPARE, linetype DOT2 on it, style SPARESTYLE, block SPAREBLOCK (a circle on
                layer SPAREINNER), application SPAREAPP
"""
import os
import sys

import ezdxf


def new_doc():
    doc = ezdxf.new("R2004", setup=True)
    doc.encoding = "gbk"
    return doc


def part(path):
    doc = new_doc()
    doc.header["$INSBASE"] = (5, 5, 0)
    doc.appids.add("PARTAPP")
    doc.layers.add("PARTS", color=3)
    doc.styles.add("HZ", font="txt.shx").dxf.bigfont = "gbcbig.shx"
    bolt = doc.blocks.new("BOLT")
    bolt.add_circle((0, 0), 2, dxfattribs={"layer": "PARTS"})
    msp = doc.modelspace()
    line = msp.add_line((5, 5), (15, 5), dxfattribs={"layer": "PARTS", "linetype": "DASHED"})
    line.set_xdata("PARTAPP", [(1000, "零件"), (1070, 3)])
    line.new_extension_dict().add_xrecord("PART_INFO").reset([(1, "扩展"), (70, 5)])
    msp.add_blockref("BOLT", (10, 10))
    msp.add_text("零件 A", dxfattribs={"style": "HZ", "height": 2.5, "insert": (5, 20)})
    dim = msp.add_aligned_dim(p1=(5, 0), p2=(15, 0), distance=3)
    dim.render()
    doc.saveas(path)


def host(path):
    doc = new_doc()
    doc.layers.add("PARTS", color=5)
    doc.blocks.new("BOLT").add_line((0, 0), (1, 1))
    frame = doc.blocks.new("FRAME", base_point=(0, 0))
    frame.add_lwpolyline([(0, 0), (100, 0), (100, 50), (0, 50)], close=True)
    frame.add_attdef("TITLE", (10, 10), "untitled", dxfattribs={"height": 3.5})
    frame.add_attdef("FIXED", (10, 20), "const", dxfattribs={"height": 3.5, "flags": 2})
    doc.modelspace().add_circle((0, 0), 1)
    doc.saveas(path)


def walls(path):
    doc = new_doc()
    doc.layers.add("WALLS", color=1, linetype="DASHED")
    door = doc.blocks.new("DOOR")
    door.add_arc((0, 0), 1, 0, 90, dxfattribs={"layer": "WALLS"})
    msp = doc.modelspace()
    msp.add_line((0, 0), (50, 0), dxfattribs={"layer": "WALLS"})
    msp.add_blockref("DOOR", (20, 0))
    doc.saveas(path)


def split(path):
    doc = new_doc()
    doc.appids.add("CUTAPP")
    doc.appids.add("SPAREAPP")
    doc.layers.add("CUT", linetype="CENTER")
    doc.layers.add("NEST")
    doc.layers.add("SPARE", linetype="DOT2")
    doc.layers.add("SPAREINNER")
    doc.styles.add("NESTSTYLE", font="simsun.ttc")
    doc.styles.add("SPARESTYLE", font="simhei.ttf")
    inner = doc.blocks.new("INNER")
    inner.add_text("内层", dxfattribs={"style": "NESTSTYLE", "height": 2})
    outer = doc.blocks.new("OUTER")
    outer.add_circle((0, 0), 3, dxfattribs={"layer": "NEST"})
    outer.add_blockref("INNER", (1, 1))
    spare = doc.blocks.new("SPAREBLOCK")
    spare.add_circle((0, 0), 1, dxfattribs={"layer": "SPAREINNER"})
    msp = doc.modelspace()
    cut = msp.add_line((0, 0), (10, 0), dxfattribs={"layer": "CUT"})
    cut.set_xdata("CUTAPP", [(1000, "cut")])
    msp.add_blockref("OUTER", (20, 0))
    msp.add_blockref("SPAREBLOCK", (40, 0), dxfattribs={"layer": "SPARE"})
    msp.add_text("left", dxfattribs={"style": "SPARESTYLE", "insert": (0, 20)})
    doc.saveas(path)


def main(folder):
    part(os.path.join(folder, "part.dxf"))
    host(os.path.join(folder, "host.dxf"))
    os.makedirs(os.path.join(folder, "Sub"), exist_ok=True)
    walls(os.path.join(folder, "Sub", "Walls.dxf"))
    split(os.path.join(folder, "split.dxf"))


if __name__ == "__main__":
    main(sys.argv[1])
