"""Prints what the plug-in's commands left in a drawing, one fact a line.

Usage: drawing_facts.py DRAWING

- "insert NAME x y rotation scale" for each reference of a block named "lib*";
- "layer NAME colour off" for the layers WALL, EQUIP, DIM and those of the reference walls;
- "line LAYER x0 y0 x1 y1" and "circle LAYER x y r" on WALL and EQUIP;
- "dimension LAYER x0 y0 x1 y1": each dimension on DIM with the extents of its picture;
- "xref NAME overlay" for each external reference;
- "attribs BLOCK TAG=TEXT..." for the first reference of a block whose name starts with TK.
Numbers have two decimals.
"""
import sys

import ezdxf
from ezdxf import bbox

# Text extents come from ezdxf's own font measures, whether or not Matplotlib is installed.
ezdxf.options.use_matplotlib = False


def n(value):
    return f"{value + 0.0:.2f}".replace("-0.00", "0.00")


doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()
for e in msp.query("INSERT"):
    if e.dxf.name.startswith("lib"):
        print("insert", e.dxf.name, n(e.dxf.insert.x), n(e.dxf.insert.y), n(e.dxf.rotation),
              n(e.dxf.xscale))
for layer in doc.layers:
    if layer.dxf.name in ("WALL", "EQUIP", "DIM") or layer.dxf.name.startswith("walls|"):
        print("layer", layer.dxf.name, layer.color, int(layer.is_off()))
for e in msp.query("LINE CIRCLE DIMENSION"):
    layer = e.dxf.layer
    if e.dxftype() == "LINE" and layer == "WALL":
        print("line", layer, n(e.dxf.start.x), n(e.dxf.start.y), n(e.dxf.end.x), n(e.dxf.end.y))
    elif e.dxftype() == "CIRCLE" and layer == "EQUIP":
        print("circle", layer, n(e.dxf.center.x), n(e.dxf.center.y), n(e.dxf.radius))
    elif e.dxftype() == "DIMENSION" and layer == "DIM":
        box = bbox.extents(doc.blocks.get(e.dxf.geometry))
        print("dimension", layer, n(box.extmin.x), n(box.extmin.y), n(box.extmax.x),
              n(box.extmax.y))
for block in doc.blocks:
    if block.block_record.is_xref:
        print("xref", block.name, int(block.block.is_xref_overlay))
for e in msp.query("INSERT"):
    if e.dxf.name.startswith("TK"):
        print("attribs", e.dxf.name,
              " ".join(f"{a.dxf.tag}={a.dxf.text}" for a in e.attribs))
        break
