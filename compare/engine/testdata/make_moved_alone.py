"""Writes pairs in which one entity alone moves, one pair per kind, into OUTDIR:
CASE1.dwg and CASE2.dwg, drawing 2 with that entity moved by MOVE (its handle kept), beside
an unmoved twin of the same kind and a line. The kinds are those whose geometry lies
outside the properties a compare reads first: a hatch (its loops, no boundary objects), a
spline without fit points, an EXTRUDEDSURFACE and a LIGHT (kinds the host does not model),
3DSOLID, REGION and BODY as ezdxf's ACIS module makes them, and SHAPEs of a shape file that
lies beside the drawings (shape) or is to be put into the host's Fonts (shape_fonts).

moved_alone.txt lists "case handle minx,miny,maxx,maxy": the moved entity and its box in
drawing 1, from its own geometry (ezdxf renders the shape from the file).
Usage: make_moved_alone.py OUTDIR
"""
import os
import struct
import sys

import ezdxf
from ezdxf import shapefile
from ezdxf.acis import api as acis
from ezdxf.math import Vec3
from ezdxf.render import MeshBuilder, forms

MOVE = Vec3(7, 3, 0)

# Shape 130: a 10 by 10 square whose right side bulges out by a half circle (a bulge arc)
# and whose left side is a half circle too (an octant arc); inside, after a pen-up move, a
# subshape; a stroke meant for vertical text only would leave the box.
FLAG_CODES = bytes([
    0xA0,              # 10 east
    12, 0, 10, 127,    # bulge arc 10 north, bulging east by a half circle
    0xA8,              # 10 west
    10, 5, 0x24,       # octant arc, radius 5, from octant 2 over 4, counter-clockwise
    2, 8, 5, 5, 1,     # pen up, move to (5, 5), pen down
    7, 131,            # subshape
    14, 0xF4,          # vertical text only: 15 north
    0])
DOT_CODES = bytes([0x12, 0])  # one unit north-east


def shx_bytes(shapes):
    """A compiled shape file ("AutoCAD-86 shapes 1.1") of {number: (name, codes)}."""
    numbers = sorted(shapes)
    records = [shapes[n][0] + b"\0" + shapes[n][1] for n in numbers]
    out = b"AutoCAD-86 shapes 1.1\r\n\x1a"
    out += struct.pack("<3H", numbers[0], numbers[-1], len(numbers))
    out += b"".join(struct.pack("<2H", n, len(r)) for n, r in zip(numbers, records))
    return out + b"".join(records) + b"EOF"


def write_shape_file(path):
    data = shx_bytes({130: (b"FLAG", FLAG_CODES), 131: (b"DOT", DOT_CODES)})
    with open(path, "wb") as out:
        out.write(data)
    # Read back by ezdxf's own reader: the box of what it draws.
    drawn = shapefile.shx_load(data).render_shape(130)
    points = list(drawn.flattening(0.0005))
    return box([(p.x, p.y) for p in points])


def box(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys))


def moved_box(b, at):
    return (b[0] + at.x, b[1] + at.y, b[2] + at.x, b[3] + at.y)


def mesh_at(at, flat=False):
    """A 12 by 8 by 6 box from `at`; a 12 by 8 sheet when `flat`."""
    if flat:
        sheet = MeshBuilder()
        sheet.add_face([at, at + (12, 0, 0), at + (12, 8, 0), at + (0, 8, 0)])
        return sheet
    return forms.cube().scale(12, 8, 6).translate(*(at + Vec3(6, 4, 3)))


def add_acis(msp, factory, at, flat):
    entity = factory()
    acis.export_dxf(entity, [acis.body_from_mesh(mesh_at(at, flat))])
    return entity


def build(case, msp, shape_box):
    """Adds the case's entities: the one to move first, its twin, a line. Returns the one
    to move, a function that moves it by MOVE, and its box."""
    msp.add_line((-50, -50), (-40, -40))
    at, twin = Vec3(50, 20, 0), Vec3(50, 120, 0)
    if case == "hatch":
        def hatch(o):
            made = msp.add_hatch()
            made.set_pattern_fill("ANSI31", scale=0.5)
            made.paths.add_polyline_path([o, o + (12, 0), o + (12, 8), o + (0, 8)])
            edges = made.paths.add_edge_path()
            edges.add_line(o + (20, 0), o + (30, 0))
            edges.add_arc(o + (25, 0), radius=5, start_angle=0, end_angle=180)
            return made
        moved = hatch(at)
        hatch(twin)
        return moved, lambda: moved.translate(*MOVE), (at.x, at.y, at.x + 30, at.y + 8)
    if case == "spline":
        frame = [(0, 0), (5, 9), (12, -3), (20, 4)]
        moved = msp.add_open_spline([at + p for p in frame], degree=3)
        msp.add_open_spline([twin + p for p in frame], degree=3)
        return moved, lambda: moved.translate(*MOVE), moved_box(box(frame), at)
    if case in ("3dsolid", "region", "body", "surface"):
        factory = {"3dsolid": msp.add_3dsolid, "region": msp.add_region,
                   "body": msp.add_body, "surface": msp.add_extruded_surface}[case]
        flat = case == "region"
        moved = add_acis(msp, factory, at, flat)
        add_acis(msp, factory, twin, flat)
        def move():
            acis.export_dxf(moved, [acis.body_from_mesh(mesh_at(at + MOVE, flat))])
        return moved, move, (at.x, at.y, at.x + 12, at.y + 8)
    if case == "light":
        def light(o):
            return msp.new_entity("LIGHT", {"name": "L%d" % o.y, "location": o + (0, 0, 10),
                                            "target": o + (14, 9, 0)})
        moved = light(at)
        light(twin)
        return moved, lambda: (moved.dxf.set("location", moved.dxf.location + MOVE),
                               moved.dxf.set("target", moved.dxf.target + MOVE)), \
            (at.x, at.y, at.x + 14, at.y + 9)
    if case in ("shape", "shape_fonts"):
        moved = msp.add_shape("FLAG", insert=at, size=2)
        msp.add_shape("FLAG", insert=twin, size=2)
        scaled = tuple(2 * v for v in shape_box)
        # (ezdxf's own transform of a SHAPE fails: its insertion point is moved.)
        return moved, lambda: moved.dxf.set("insert", at + MOVE), moved_box(scaled, at)
    raise ValueError(case)


CASES = ["hatch", "spline", "surface", "light", "3dsolid", "region", "body", "shape",
         "shape_fonts"]
# Surfaces and lights need R2007 or later.
VERSIONS = {"surface": "R2010", "light": "R2010"}
SHAPE_FILES = {"shape": "flagshp.shx", "shape_fonts": "flagfont.shx"}


def main(outdir):
    rows = []
    shape_box = None
    for name in SHAPE_FILES.values():
        shape_box = write_shape_file(os.path.join(outdir, name))
    for case in CASES:
        doc = ezdxf.new(VERSIONS.get(case, "R2004"), setup=True)
        if case in SHAPE_FILES:
            doc.styles.add_shx(SHAPE_FILES[case])
        moved, move, moved_box_ = build(case, doc.modelspace(), shape_box)
        doc.saveas(os.path.join(outdir, case + "1.dwg"))
        move()
        doc.saveas(os.path.join(outdir, case + "2.dwg"))
        rows.append("%s %s %s" % (case, moved.dxf.handle,
                                  ",".join("%.6f" % v for v in moved_box_)))
    with open(os.path.join(outdir, "moved_alone.txt"), "w") as out:
        out.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
