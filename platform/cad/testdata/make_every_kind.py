"""Writes a pair holding two entities of every kind the host keeps beyond the common ones
into OUTDIR: kinds1.dwg and kinds2.dwg, made by the same calls (so the handles agree), one
of each kind moved by MOVE in drawing 2.

Kinds: TOLERANCE, SHAPE, OLE2FRAME, PDF/DWF/DGN underlays, HELIX, 3DSOLID, REGION, BODY,
MESH, ACAD_PROXY_ENTITY, a DIMENSION of no known kind, HATCH, MLINE and the nine dimension
kinds (rendered where ezdxf renders them).

every_kind.txt lists "handle expected kind box" for each: expected is changed or same; box
is the entity's box in drawing 1 as "minx,miny,maxx,maxy" taken from its own geometry
(ezdxf's box of a dimension's picture, whose texts the host only estimates), or "-" where
the host can only estimate the whole.
Usage: make_every_kind.py OUTDIR
"""
import os
import struct
import sys

import ezdxf
from ezdxf import bbox
from ezdxf.lldxf.tags import Tags
from ezdxf.lldxf.types import DXFBinaryTag, DXFTag, DXFVertex
from ezdxf.math import Vec3

MOVE = Vec3(7, 3, 0)


def box_of(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys))


def cube_sat(at, size):
    """An ACIS text body whose points are the eight corners of a cube."""
    x, y, z = at
    lines = ["700 0 1 0", "@7 fixture @12 ACIS 7.0 NT @24 Thu Jan 01 00:00:00 2026",
             "1 9.9999999999999995e-07 1e-10", "body $-1 $1 $-1 $-1 #",
             "lump $-1 $-1 $2 $0 #"]
    corners = [(x + i * size, y + j * size, z + k * size)
               for i in (0, 1) for j in (0, 1) for k in (0, 1)]
    for n, (cx, cy, cz) in enumerate(corners):
        lines.append("vertex $-1 $-1 $%d #" % (n + 10))
        lines.append("point $-1 %g %g %g #" % (cx, cy, cz))
    lines.append("End-of-ACIS-data")
    return lines, box_of(corners)


def proxy_graphics(points):
    """A proxy picture of one polyline through `points`."""
    body = struct.pack("<L", len(points)) + b"".join(struct.pack("<3d", *p) for p in points)
    command = struct.pack("<2L", 8 + len(body), 6) + body
    return struct.pack("<2L", 8 + len(command), 1) + command


def add_proxy(msp, points, data):
    proxy = msp.new_entity("ACAD_PROXY_ENTITY", {})
    picture = proxy_graphics(points)
    tags = [DXFTag(100, "AcDbProxyEntity"), DXFTag(90, 498), DXFTag(91, 500),
            DXFTag(92, len(picture))]
    tags += [DXFBinaryTag(310, picture[i:i + 127]) for i in range(0, len(picture), 127)]
    tags += [DXFTag(93, len(data) * 8), DXFBinaryTag(310, data), DXFTag(94, 0),
             DXFTag(95, 28), DXFTag(70, 0)]
    proxy.acdb_proxy_entity = Tags(tags)
    return proxy, box_of(points)


def add_ole(msp, upper_left, lower_right):
    frame = msp.new_entity("OLE2FRAME", {})
    data = bytes(range(64))
    frame.acdb_ole2frame = Tags([
        DXFTag(100, "AcDbOle2Frame"), DXFTag(70, 2), DXFTag(3, "Paintbrush Picture"),
        DXFVertex(10, upper_left), DXFVertex(11, lower_right), DXFTag(71, 2), DXFTag(72, 0),
        DXFTag(90, len(data)), DXFBinaryTag(310, data), DXFTag(1, "OLE")])
    return frame, box_of([upper_left, lower_right])


def build(doc, moved):
    """Adds every entity twice, the first copy moved by MOVE when `moved`; returns
    [(entity, expected, box)] (the box as drawing 1 holds it) and the handles of the
    dimensions to be of no known kind."""
    msp = doc.modelspace()
    rows = []
    unknown = set()
    defs = {fmt: doc.add_underlay_def("plan." + fmt, fmt=fmt,
                                      name="1" if fmt == "pdf" else "default")
            for fmt in ("pdf", "dwf", "dgn")}
    for copy in ("changed", "same"):
        base = Vec3(0, 0, 0) if copy == "changed" else Vec3(0, 500, 0)
        o = base + (MOVE if moved and copy == "changed" else Vec3())

        def at(x, y, z=0.0):
            return (o.x + x, o.y + y, o.z + z)

        def boxed(x0, y0, x1, y1):
            return (base.x + x0, base.y + y0, base.x + x1, base.y + y1)

        def add(entity, box):
            rows.append((entity, copy, box))

        add(msp.new_entity("TOLERANCE", {"insert": at(0, 0),
                                         "content": "{\\Fgdt;j}%%v0.5"}), None)
        add(msp.add_shape("TRACK1", insert=at(20, 0), size=4), None)
        add(add_ole(msp, at(40, 10), at(55, 0))[0], boxed(40, 0, 55, 10))
        for n, fmt in enumerate(("pdf", "dwf", "dgn")):
            x = 60 + 30 * n
            underlay = msp.add_underlay(defs[fmt], insert=at(x, 0), scale=(2, 2, 1))
            underlay.set_boundary_path([(0, 0), (10, 5)])
            add(underlay, boxed(x, 0, x + 20, 10))
        helix = msp.add_helix(radius=5, pitch=2, turns=3)
        helix.translate(*at(160, 0))
        add(helix, box_of([Vec3(p) - o + base for p in helix.control_points]))
        for n, factory in enumerate((msp.add_3dsolid, msp.add_region, msp.add_body)):
            body = factory()
            x = 200 + 20 * n
            body.sat = cube_sat(at(x, 0), 10)[0]
            add(body, boxed(x, 0, x + 10, 10))
        mesh = msp.add_mesh()
        with mesh.edit_data() as data:
            data.vertices = [at(260, 0), at(270, 0), at(270, 10), at(260, 10)]
            data.faces = [(0, 1, 2, 3)]
        add(mesh, boxed(260, 0, 270, 10))
        add(add_proxy(msp, [at(280, 0), at(290, 5), at(285, 12)], b"proxydat")[0],
            boxed(280, 0, 290, 12))
        hatch = msp.add_hatch(color=1)
        # A hatch compares by its pattern: the moved one also turns it.
        hatch.set_pattern_fill("ANSI31", angle=15 if o != base else 0)
        hatch.paths.add_polyline_path([at(300, 0), at(312, 0), at(312, 8), at(300, 8)])
        # A half circle below (325, 0) to (315, 0), bulging down.
        hatch.paths.add_polyline_path([(at(315, 0)[0], at(315, 0)[1], 1),
                                       (at(325, 0)[0], at(325, 0)[1], 0)])
        add(hatch, boxed(300, -5, 325, 8))
        mline = msp.add_mline([at(330, 0), at(350, 0), at(350, 20)])
        found = bbox.extents([mline])
        add(mline, (found.extmin.x - o.x + base.x, found.extmin.y - o.y + base.y,
                    found.extmax.x - o.x + base.x, found.extmax.y - o.y + base.y))
        dims = [
            msp.add_linear_dim(base=at(0, 40), p1=at(0, 30), p2=at(20, 30)),
            msp.add_aligned_dim(p1=at(30, 30), p2=at(50, 40), distance=5),
            msp.add_angular_dim_2l(base=at(70, 45), line1=(at(60, 30), at(80, 30)),
                                   line2=(at(60, 30), at(75, 45))),
            msp.add_angular_dim_3p(base=at(100, 45), center=at(90, 30), p1=at(110, 30),
                                   p2=at(100, 45)),
            msp.add_diameter_dim(center=at(130, 35), radius=5, angle=30),
            msp.add_radius_dim(center=at(150, 35), radius=5, angle=30),
            msp.add_ordinate_x_dim(feature_location=at(170, 35), offset=(5, 5),
                                   origin=at(165, 30)),
            msp.add_arc_dim_3p(base=at(195, 45), center=at(190, 30), p1=at(200, 30),
                               p2=at(190, 40)),
            msp.add_linear_dim(base=at(220, 40), p1=at(220, 30), p2=at(240, 30)),
        ]
        for dim in dims:
            dim.render()
            e = dim.dimension
            found = bbox.extents(doc.blocks.get(e.dxf.geometry))
            add(e, (found.extmin.x - o.x + base.x, found.extmin.y - o.y + base.y,
                    found.extmax.x - o.x + base.x, found.extmax.y - o.y + base.y))
        unknown.add(dims[-1].dimension.dxf.handle)
        # Not rendered: their boxes are those of their definition points.
        add(msp.new_entity("DIMENSION", {
            "dimtype": 1, "defpoint": at(300, 30), "defpoint2": at(300, 25),
            "defpoint3": at(320, 25), "text_midpoint": at(310, 31)}), None)
        large = msp.new_entity("LARGE_RADIAL_DIMENSION", {
            "defpoint": at(260, 35), "chord_point": at(265, 35),
            "override_center": at(262, 36), "jog_point": at(263, 37)})
        add(large, None)
    return rows, unknown


def forget_kind(path, handles):
    """Drops the kind markers of the dimensions `handles` name: a dimension of no known
    kind."""
    with open(path, encoding="latin-1") as f:
        lines = f.read().split("\n")
    out = []
    handle = None
    i = 0
    while i + 1 < len(lines):
        code, value = lines[i].strip(), lines[i + 1]
        if code == "0":
            handle = None
        if code == "5":
            handle = value.strip()
        if not (code == "100" and handle in handles and
                value.strip() in ("AcDbAlignedDimension", "AcDbRotatedDimension")):
            out += [lines[i], lines[i + 1]]
        i += 2
    out += lines[i:]
    with open(path, "w", encoding="latin-1") as f:
        f.write("\n".join(out))


def main(outdir):
    listed = None
    for n, moved in ((1, False), (2, True)):
        doc = ezdxf.new("R2004", setup=True)
        rows, unknown = build(doc, moved)
        path = os.path.join(outdir, "kinds%d.dwg" % n)
        doc.saveas(path)
        forget_kind(path, unknown)
        if n == 1:
            listed = (rows, unknown)
    rows, unknown = listed
    with open(os.path.join(outdir, "every_kind.txt"), "w") as out:
        for e, expected, box in rows:
            kind = "DIMENSION?" if e.dxf.handle in unknown else e.dxftype()
            if kind == "DIMENSION":
                kind += "%d" % (e.dxf.dimtype & 7)
            text = "-" if box is None else ",".join("%.6f" % v for v in box)
            out.write("%s %s %s %s\n" % (e.dxf.handle, expected, kind, text))


if __name__ == "__main__":
    main(sys.argv[1])
