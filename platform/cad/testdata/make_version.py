"""Writes a small drawing in another DXF version: make_version.py R2000|R2010|R2013 OUT.dxf"""
import sys

import ezdxf
from ezdxf.acis import api as acis
from ezdxf.render import forms


def main(version, path):
    doc = ezdxf.new(version, setup=True)
    if version in ("R2000", "R2004"):
        doc.encoding = "gbk"
    doc.layers.add("中文层", color=6)
    msp = doc.modelspace()
    msp.add_line((0, 0), (1.1, 2.2), dxfattribs={"layer": "中文层"})
    msp.add_text("版本 " + version, dxfattribs={"height": 2})
    msp.add_mtext("多行\\P文字")
    msp.add_lwpolyline([(0, 0), (1, 1), (2, 0)])
    block = doc.blocks.new("B")
    block.add_attdef("标记", (0, 0))
    msp.add_blockref("B", (5, 5)).add_auto_attribs({"标记": "值"})
    doc.rootdict.add_new_dict("DATA").add_xrecord("X").reset([(1, "数据"), (40, 0.1)])
    if version != "R2000":
        # Kinds the host does not model: kept as they are.
        msp.new_entity("LIGHT", {"name": "灯", "location": (1, 2, 3), "target": (4, 5, 0)})
        surface = msp.add_extruded_surface(dxfattribs={"sweep_vector": (0, 0, 4)})
        acis.export_dxf(surface, [acis.body_from_mesh(forms.cube().translate(30, 0, 0))])
    doc.saveas(path)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
