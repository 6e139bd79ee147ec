"""An independent comparer of two drawings, written on ezdxf, for the differential test:
model-space entities on visible layers, paired by handle within their kind, compared by
their common properties and the properties of their kind under the same rules (scalars
equal when the tolerance is strictly greater than the difference, points when their
distance is at most the tolerance, vectors and polyline arcs under 1e-12 and 1e-10).
A hatch also compares its loops, and a spline without fit points its control frame, under
the same rules; a 3D face its corners and edge flags; a block reference its block's name,
grid and attribute values; a text its style, paired as the engine pairs the text styles.
Values of the same bits (NaN) are equal. The lists have no cap. Prints "changed H",
"only1 H" and "only2 H" lines.

Usage: compare_ref.py DRAWING1 DRAWING2 [TOLERANCE]
"""
import math
import struct
import sys

import ezdxf
from ezdxf.math import Vec3

TOL = 0.001
EQUAL_POINT = 1e-10
EQUAL_VECTOR = 1e-12

KIND_OF_TYPE = {"LINE": 12, "TEXT": 6, "ATTDEF": 6, "LWPOLYLINE": 7, "ARC": 9, "CIRCLE": 10,
                "ELLIPSE": 11, "HATCH": 2, "MLINE": 3, "MTEXT": 4, "POINT": 5, "INSERT": 1,
                "ACAD_TABLE": 1, "LEADER": 13, "SPLINE": 15, "XLINE": 16, "ARC_DIMENSION": 24,
                "LARGE_RADIAL_DIMENSION": 25, "3DFACE": 14}
KIND_OF_DIMTYPE = {0: 23, 1: 19, 2: 17, 3: 20, 4: 22, 5: 18, 6: 21}


def kind(e):
    t = e.dxftype()
    if t == "DIMENSION":
        return KIND_OF_DIMTYPE.get(e.dxf.dimtype & 7, 66)
    return KIND_OF_TYPE.get(t, 66)


def get(e, name, default=None):
    v = e.dxf.get(name)
    if v is None:
        v = e.dxf.get_default(name) if default is None else default
    return v


def same_bits(a, b):
    return struct.pack("<d", a) == struct.pack("<d", b)


def same_point_bits(a, b):
    return all(same_bits(x, y) for x, y in zip(Vec3(a), Vec3(b)))


def scalar(a, b):
    return TOL > abs(a - b) or same_bits(a, b)


def point(a, b):
    return Vec3(a).distance(Vec3(b)) <= TOL or same_point_bits(a, b)


def vector(a, b):
    return Vec3(a).distance(Vec3(b)) <= EQUAL_VECTOR or same_point_bits(a, b)


def rad(e, name, default=0.0):
    return math.radians(get(e, name, default))


def color_key(e):
    if e.dxf.hasattr("true_color"):
        return ("rgb", e.dxf.true_color & 0xFFFFFF)
    return ("index", get(e, "color", 256))


def record_name(table, written):
    """The name of the record a layer or linetype text names (ignoring case)."""
    return table.get(written).dxf.name if table.has_entry(written) else written


def common(a, b):
    layer_a = record_name(a.doc.layers, get(a, "layer", "0"))
    layer_b = record_name(b.doc.layers, get(b, "layer", "0"))
    type_a = record_name(a.doc.linetypes, get(a, "linetype", "BYLAYER"))
    type_b = record_name(b.doc.linetypes, get(b, "linetype", "BYLAYER"))
    return (color_key(a) == color_key(b) and layer_a == layer_b and type_a == type_b
            and scalar(get(a, "ltscale", 1.0), get(b, "ltscale", 1.0))
            and get(a, "lineweight", -1) == get(b, "lineweight", -1))


def props(e, wanted):
    """The values of the properties named in wanted: (form, getter) pairs."""
    return [(form, getter(e)) for form, getter in wanted]


def attr(name, default=None):
    return lambda e: get(e, name, default)


def angle(name, default=0.0):
    return lambda e: rad(e, name, default)


def ellipse_angle(name, default):
    return lambda e: math.atan2(get(e, "ratio", 1.0) * math.sin(get(e, name, default)),
                                math.cos(get(e, name, default)))


def minor_axis(e):
    normal = Vec3(get(e, "extrusion", (0, 0, 1)))
    return normal.cross(Vec3(e.dxf.major_axis)) * get(e, "ratio", 1.0)


def mtext_rotation(e):
    if e.dxf.hasattr("text_direction"):
        d = Vec3(e.dxf.text_direction)
        return math.atan2(d.y, d.x)
    return rad(e, "rotation")


def jog_angle(e):
    return math.radians(dim_override(e, 50, 45.0))


def dim_override(e, code, default):
    """A dimension variable from the entity's ACAD DSTYLE xdata."""
    try:
        tags = list(e.get_xdata("ACAD"))
    except ezdxf.DXFValueError:
        return default
    for i, tag in enumerate(tags[:-1]):
        if tag.code == 1070 and tag.value == code:
            return tags[i + 1].value
    return default


def block_name(e):
    name = e.dxf.name.upper()
    return "*" if name.startswith("*") else name  # anonymous blocks are alike


def grid(e):
    return (get(e, "row_count", 1), get(e, "column_count", 1))


def attribute_values(e):
    return sorted((a.dxf.tag, a.dxf.text) for a in e.attribs)


def dim_text(e):
    text = get(e, "text", "")
    return "" if text == "<>" else text


def corner(i):
    return lambda e: get(e, f"vtx{i}", Vec3())


SPECS = {
    12: [("P", attr("start")), ("P", attr("end")), ("S", attr("thickness", 0.0))],
    6: [("P", attr("insert")), ("S", attr("height", 0.0)), ("E", attr("halign", 0)),
        ("E", attr("valign", 0)), ("S", angle("oblique")), ("S", angle("rotation")),
        ("E", attr("text", "")), ("S", attr("width", 1.0))],
    9: [("P", attr("center")), ("S", attr("radius")), ("S", angle("start_angle")),
        ("S", angle("end_angle")), ("S", attr("thickness", 0.0))],
    10: [("P", attr("center")), ("S", attr("radius")), ("S", attr("thickness", 0.0))],
    11: [("P", attr("center")), ("S", attr("ratio", 1.0)),
         ("S", ellipse_angle("start_param", 0.0)), ("S", ellipse_angle("end_param", math.tau)),
         ("V", attr("major_axis")), ("V", minor_axis)],
    2: [("E", attr("pattern_name", "")), ("E", attr("hatch_style", 0)),
        ("S", angle("pattern_angle")), ("S", attr("pattern_scale", 1.0)),
        ("S", lambda e: get(e, "pattern_scale", 1.0) if get(e, "pattern_type", 1) == 0 else 1.0),
        ("E", attr("pattern_type", 1)), ("E", lambda e: len(e.paths))],
    3: [("E", lambda e: len(e.vertices)), ("PL", lambda e: [v.location for v in e.vertices]),
        ("S", attr("scale_factor", 1.0)), ("E", attr("justification", 0))],
    4: [("S", attr("char_height")), ("S", mtext_rotation), ("E", lambda e: e.text),
        ("S", attr("rect_width", 0.0)), ("S", attr("rect_height", 0.0)), ("P", attr("insert")),
        ("S", attr("line_spacing_factor", 1.0)), ("E", attr("line_spacing_style", 1))],
    5: [("S", attr("thickness", 0.0)), ("P", attr("location"))],
    1: [("S", angle("rotation")),
        ("E", lambda e: tuple(round(get(e, n, 1.0) / EQUAL_POINT) for n in ("xscale", "yscale", "zscale"))),
        ("P", attr("insert")), ("E", block_name), ("E", grid), ("S", attr("row_spacing", 0.0)),
        ("S", attr("column_spacing", 0.0)), ("E", attribute_values)],
    13: [("E", lambda e: len(e.vertices)), ("PL", lambda e: list(e.vertices)),
         ("E", attr("has_arrowhead", 1)), ("E", attr("has_hookline", 1)),
         ("E", lambda e: get(e, "path_type", 0) == 1)],
    15: [("E", lambda e: len(e.fit_points)), ("PL", lambda e: list(e.fit_points)),
         ("S", attr("fit_tolerance", 0.0))],
    16: [("P", attr("start")), ("V", lambda e: Vec3(e.dxf.unit_vector).normalize())],
    17: [("P", attr("defpoint5")), ("P", attr("defpoint2")), ("P", attr("defpoint3")),
         ("P", attr("defpoint4")), ("P", attr("defpoint"))],
    18: [("P", attr("defpoint")), ("P", attr("defpoint4")), ("P", attr("defpoint2")),
         ("P", attr("defpoint3"))],
    19: [("P", attr("defpoint")), ("P", attr("defpoint2")), ("P", attr("defpoint3")),
         ("S", angle("oblique_angle"))],
    20: [("P", attr("defpoint4")), ("P", attr("defpoint")), ("S", attr("leader_length", 0.0))],
    21: [("P", attr("defpoint2")), ("P", attr("defpoint3")), ("P", attr("defpoint")),
         ("E", lambda e: e.dxf.dimtype & 64)],
    22: [("P", attr("defpoint")), ("P", attr("defpoint4")), ("S", attr("leader_length", 0.0))],
    23: [("P", attr("defpoint")), ("P", attr("defpoint2")), ("P", attr("defpoint3")),
         ("S", angle("oblique_angle")), ("S", angle("angle"))],
    24: [("S", attr("end_angle", 0.0)), ("P", attr("defpoint")), ("S", attr("start_angle", 0.0)),
         ("E", lambda e: dim_override(e, 90, 0)), ("P", attr("defpoint4")),
         ("E", attr("is_partial", 0)), ("E", attr("has_leader", 0)),
         ("P", attr("leader_point1", Vec3())), ("P", attr("leader_point2", Vec3())),
         ("P", attr("defpoint2")), ("P", attr("defpoint3"))],
    25: [("P", attr("defpoint")), ("P", attr("chord_point")), ("P", attr("jog_point")),
         ("P", attr("override_center")), ("S", jog_angle)],
    14: [("P", corner(0)), ("P", corner(1)), ("P", corner(2)), ("P", corner(3)),
         ("E", attr("invisible", 0))],
}


for dimension_kind in range(17, 26):
    SPECS[dimension_kind].append(("E", dim_text))


def font_of(style):
    """The typeface (upper-cased), bold, character set and pitch of a style's ACAD xdata."""
    typeface, flags = "", 0
    try:
        for tag in style.get_xdata("ACAD"):
            if tag.code == 1000 and not typeface:
                typeface = tag.value
            if tag.code == 1071:
                flags = tag.value & 0xFFFFFFFF
    except ezdxf.DXFValueError:
        pass
    return (typeface.upper(), bool(flags & 0x2000000), (flags >> 8) & 0xFF, flags & 0xFF)


def style_equal(s1, s2):
    return (get(s1, "bigfont", "").upper() == get(s2, "bigfont", "").upper()
            and get(s1, "font", "").upper() == get(s2, "font", "").upper()
            and get(s1, "generation_flags", 0) == get(s2, "generation_flags", 0)
            and font_of(s1) == font_of(s2)
            and get(s1, "flags", 0) & 1 == get(s2, "flags", 0) & 1
            and scalar(rad(s1, "oblique"), rad(s2, "oblique"))
            and scalar(get(s1, "last_height", 2.5), get(s2, "last_height", 2.5))
            and scalar(get(s1, "width", 1.0), get(s2, "width", 1.0)))


def pair_styles(doc1, doc2):
    """Drawing-1 style handle -> drawing-2 handle: by handle where equal (descending), then
    the rest descending against the first equal drawing-2 style ascending."""
    one = {s.dxf.handle: s for s in doc1.styles}
    two = {s.dxf.handle: s for s in doc2.styles}
    pairs = {}
    for h in sorted(one, reverse=True):
        if h in two and style_equal(one[h], two[h]):
            pairs[h] = h
    for h in pairs:
        del one[h], two[h]
    for h in sorted(one, reverse=True):
        for h2 in sorted(two):
            if style_equal(one[h], two[h2]):
                pairs[h] = h2
                del two[h2]
                break
    return pairs


STYLE_PAIRS = {}


def style_record(e):
    name = get(e, "style", "Standard")
    return e.doc.styles.get(name) if e.doc.styles.has_entry(name) else None


def styles_paired(a, b):
    s1, s2 = style_record(a), style_record(b)
    if s1 is None or s2 is None:
        return s1 is None and s2 is None
    return STYLE_PAIRS.get(s1.dxf.handle) == s2.dxf.handle


def old_polyline_equal(a, b):
    if a.is_closed != b.is_closed:
        return False
    if not a.is_2d_polyline:
        return True
    va, vb = list(a.vertices), list(b.vertices)
    if len(va) != len(vb):
        return False
    for p, q in zip(va, vb):
        for name, default in (("start_width", "default_start_width"),
                              ("end_width", "default_end_width")):
            wp = p.dxf.get(name, get(a, default, 0.0))
            wq = q.dxf.get(name, get(b, default, 0.0))
            if not scalar(wp, wq):
                return False
        if not scalar(get(p, "bulge", 0.0), get(q, "bulge", 0.0)):
            return False
    return True


def mleader_text(e):
    mtext = e.context.mtext
    return mtext.default_content if mtext is not None else ""


def other_kind_equal(a, b):
    """What the engine reads of the other kind beyond its grip points."""
    t = a.dxftype()
    if t == "POLYLINE" and (a.is_2d_polyline or a.is_3d_polyline):
        return old_polyline_equal(a, b)
    if t == "DIMENSION":
        return dim_text(a) == dim_text(b)
    if t == "TOLERANCE":
        return get(a, "content", "") == get(b, "content", "")
    if t == "MULTILEADER":
        return mleader_text(a) == mleader_text(b)
    if t == "SHAPE":
        return scalar(get(a, "size", 1.0), get(b, "size", 1.0))
    return True


def equal_values(form, a, b):
    if form == "P":
        return point(a, b)
    if form == "S":
        return scalar(a, b)
    if form == "V":
        return vector(a, b)
    if form == "PL":
        return all(point(p, q) for p, q in zip(a, b))
    return a == b


def lw_vertices(e):
    return [tuple(v) for v in e.get_points("xyseb")]


def lw_constant_width(vs, e):
    if not any(s or w for _, _, s, w, _ in vs):
        return get(e, "const_width", 0.0)
    first = vs[0][2]
    if all(s == first and w == first for _, _, s, w, _ in vs):
        return first
    return None


def lw_seg(vs, closed, i):
    last = i + 1 == len(vs)
    if len(vs) == 1 or (last and not closed):
        return "point"
    a, b = vs[i], vs[0 if last else i + 1]
    if math.hypot(a[0] - b[0], a[1] - b[1]) <= EQUAL_POINT:
        return "coincident"
    return "arc" if a[4] else "line"


def lw_arc(vs, i):
    x1, y1, _, _, bulge = vs[i]
    x2, y2 = vs[(i + 1) % len(vs)][:2]
    chord = math.hypot(x2 - x1, y2 - y1)
    theta = 4 * math.atan(bulge)
    radius = chord / (2 * math.sin(abs(theta) / 2))
    mx, my = (x1 + x2) / 2, (y1 + y2) / 2
    f = (1 - bulge * bulge) / (4 * bulge)
    cx, cy = mx - (y2 - y1) * f, my + (x2 - x1) * f
    a1, a2 = math.atan2(y1 - cy, x1 - cx), math.atan2(y2 - cy, x2 - cx)
    return (cx, cy, radius, a1, a2) if bulge > 0 else (cx, cy, radius, a2, a1)


def lw_equal(a, b):
    if not scalar(get(a, "thickness", 0.0), get(b, "thickness", 0.0)):
        return False
    va, vb = lw_vertices(a), lw_vertices(b)
    wa, wb = lw_constant_width(va, a), lw_constant_width(vb, b)
    if wa is not None and wb is not None and not scalar(wa, wb):
        return False
    has_width = lambda e, vs: any(s or w for _, _, s, w, _ in vs) or get(e, "const_width", 0.0) != 0
    bulges_a, bulges_b = any(v[4] for v in va), any(v[4] for v in vb)
    if (a.closed != b.closed or bulges_a != bulges_b or has_width(a, va) != has_width(b, vb)
            or len(va) != len(vb)):
        return False
    for i, (p, q) in enumerate(zip(va, vb)):
        if math.hypot(p[0] - q[0], p[1] - q[1]) > TOL:
            return False
        if has_width(a, va) and not (scalar(p[2], q[2]) and scalar(p[3], q[3])):
            return False
        if bulges_a and not scalar(p[4], q[4]):
            return False
        if bulges_a:
            sa, sb = lw_seg(va, a.closed, i), lw_seg(vb, b.closed, i)
            if sa != sb:
                return False
            if sa == "arc":
                arc_a, arc_b = lw_arc(va, i), lw_arc(vb, i)
                if math.hypot(arc_a[0] - arc_b[0], arc_a[1] - arc_b[1]) > EQUAL_POINT:
                    return False
                if any(abs(x - y) > EQUAL_POINT for x, y in zip(arc_a[2:], arc_b[2:])):
                    return False
    return True


def image_corners(e):
    """The clip boundary in world coordinates when clipping is on, else the whole frame."""
    path = [Vec3(p) for p in e.boundary_path] if e.dxf.flags & 4 and e.dxf.clipping else []
    rectangle = get(e, "clipping_boundary_type", 1) == 1
    if (rectangle and len(path) != 2) or (not rectangle and len(path) < 3):
        size = Vec3(e.dxf.image_size)
        path, rectangle = [Vec3(-0.5, -0.5), Vec3(size.x - 0.5, size.y - 0.5)], True
    if rectangle:
        a, b = path
        path = [a, Vec3(b.x, a.y), b, Vec3(a.x, b.y)]
    elif path[0].isclose(path[-1]):
        path = path[:-1]
    u, v, height = Vec3(e.dxf.u_pixel), Vec3(e.dxf.v_pixel), e.dxf.image_size[1]
    origin = Vec3(e.dxf.insert)
    return [origin + u * (p.x + 0.5) + v * (height - p.y - 0.5) for p in path]


def grips(e):
    t = e.dxftype()
    if t == "RAY":
        return [Vec3(e.dxf.start), Vec3(e.dxf.start) + Vec3(e.dxf.unit_vector).normalize()]
    if t in ("SOLID", "TRACE"):
        return [Vec3(get(e, f"vtx{i}", Vec3())) for i in range(4)]
    if t == "POLYLINE" and (e.is_2d_polyline or e.is_3d_polyline):
        return [Vec3(v.dxf.location) for v in e.vertices]
    if t == "POLYLINE":  # meshes: their vertices, not a polyface's face records
        return [Vec3(v.dxf.location) for v in e.vertices
                if not (v.dxf.flags & 128) or v.dxf.flags & 64]
    if t in ("IMAGE", "WIPEOUT"):
        return image_corners(e)
    if t == "MULTILEADER":
        ctx = e.context
        points = []
        if ctx.mtext is not None:
            points.append(Vec3(ctx.mtext.insert))
        if ctx.block is not None:
            points.append(Vec3(ctx.block.insert))
        for leader in ctx.leaders:
            points.append(Vec3(leader.last_leader_point))
            for line in leader.lines:
                points.extend(Vec3(v) for v in line.vertices)
        return points
    return []


def points_equal(pa, pb):
    return len(pa) == len(pb) and all(point(p, q) for p, q in zip(pa, pb))


def scalars_equal(va, vb):
    return len(va) == len(vb) and all(scalar(x, y) for x, y in zip(va, vb))


def edge_equal(a, b):
    if a.type != b.type:
        return False
    t = a.type.name
    if t == "LINE":
        return point(a.start, b.start) and point(a.end, b.end)
    arc = lambda: (scalar(a.radius if t == "ARC" else a.ratio, b.radius if t == "ARC" else b.ratio)
                   and scalar(a.start_angle, b.start_angle)
                   and scalar(a.end_angle, b.end_angle) and bool(a.ccw) == bool(b.ccw))
    if t == "ARC":
        return point(a.center, b.center) and arc()
    if t == "ELLIPSE":
        return (point(a.center, b.center) and scalar(a.major_axis[0], b.major_axis[0])
                and scalar(a.major_axis[1], b.major_axis[1]) and arc())
    return (a.degree == b.degree and bool(a.rational) == bool(b.rational)
            and points_equal(a.control_points, b.control_points)
            and scalars_equal(a.knot_values, b.knot_values) and scalars_equal(a.weights, b.weights))


def boundary_equal(a, b):
    """The loops: flags exactly, a polyline path's vertices and bulges, an edge path's
    edges."""
    if len(a.paths) != len(b.paths):
        return False
    for pa, pb in zip(a.paths, b.paths):
        if pa.path_type_flags != pb.path_type_flags:
            return False
        va, vb = getattr(pa, "vertices", []), getattr(pb, "vertices", [])
        ea, eb = getattr(pa, "edges", []), getattr(pb, "edges", [])
        if len(va) != len(vb) or len(ea) != len(eb):
            return False
        if not all(point(p[:2], q[:2]) and scalar(p[2], q[2]) for p, q in zip(va, vb)):
            return False
        if not all(edge_equal(x, y) for x, y in zip(ea, eb)):
            return False
    return True


def control_frame_equal(a, b):
    """A spline without fit points: degree, control points, weights and knots."""
    return (get(a, "degree", 3) == get(b, "degree", 3)
            and points_equal(list(a.control_points), list(b.control_points))
            and scalars_equal(list(a.weights), list(b.weights))
            and scalars_equal(list(a.knots), list(b.knots)))


def equal(a, b, k):
    if not common(a, b):
        return False
    if k == 7:
        return lw_equal(a, b)
    if k == 2 and not boundary_equal(a, b):
        return False
    if k == 15 and not a.fit_points and not control_frame_equal(a, b):
        return False
    if k == 66:
        ga, gb = grips(a), grips(b)
        return (len(ga) == len(gb) and all(point(p, q) for p, q in zip(ga, gb))
                and other_kind_equal(a, b))
    if k in (4, 6) and not styles_paired(a, b):
        return False
    for (form, va), (_, vb) in zip(props(a, SPECS[k]), props(b, SPECS[k])):
        if not equal_values(form, va, vb):
            return False
    return True


def filed(doc):
    hidden = {layer.dxf.name.upper() for layer in doc.layers if layer.is_off() or layer.is_frozen()}
    out = {}
    for e in doc.modelspace():
        if get(e, "layer", "0").upper() in hidden:
            continue
        out.setdefault((kind(e), e.dxf.handle), e)
    return out


def main(path1, path2):
    doc1, doc2 = ezdxf.readfile(path1), ezdxf.readfile(path2)
    STYLE_PAIRS.update(pair_styles(doc1, doc2))
    one, two = filed(doc1), filed(doc2)
    for key in sorted(one):
        if key in two:
            if not equal(one[key], two[key], key[0]):
                print("changed", key[1])
        else:
            print("only1", key[1])
    for key in sorted(two):
        if key not in one:
            print("only2", key[1])


if __name__ == "__main__":
    if len(sys.argv) > 3:
        TOL = float(sys.argv[3])
    main(sys.argv[1], sys.argv[2])
