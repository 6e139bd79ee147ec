"""Writes the compare fixtures into OUTDIR:

kinds.dwg, kinds.txt  one entity of every kind and of a few kinds filed as others, entities
                      on an off and a frozen layer and in paper space; kinds.txt lists
                      "handle code" of every entity that must be filed.
a.dwg, b.dwg, cases.txt
                      drawing b is drawing a with one property of each case entity moved
                      just above or just below the tolerance (handles kept), some entities
                      deleted and some added. cases.txt lists
                      "handle expected kind property" (expected: changed, same, only1, only2).

surfaces1.dwg, surfaces2.dwg, unmodelled.txt
                      the same for lights and extruded surfaces, kinds the host does not
                      model (an R2010 pair), beside texts and a block named in Chinese.

With --changes, writes instead into OUTDIR a pair for each case of CHANGE_PAIRS, alone in
its drawings: NAME1.dwg and NAME2.dwg, drawing 2 with that case's change (just above the
tolerance). changes.txt lists "NAME expected shown": expected changed or same, and shown
"shown" when the property dump of the changed entity shows the change ("-" when what
changed lies outside the entity, such as its style's font). With --resave, ezdxf reads
DRAWING and saves it as OUT, as another DXF version with --as VERSION (R2000, R2013), less
the model-space entities of a type with --without KIND.

DXF keeps angles in degrees; a change of an angle by d radians is written as degrees(d).
Usage: make_pairs.py OUTDIR | make_pairs.py --changes OUTDIR
       make_pairs.py --resave DRAWING OUT [--as VERSION] [--without KIND]...
"""
import math
import os
import sys

import ezdxf
from ezdxf.acis import api as acis
from ezdxf.acis import sat
from ezdxf.math import Vec2, Vec3
from ezdxf.render import forms, mleader

TOL = 0.001
ABOVE = 1.1e-3  # a scalar or point change that is a difference
BELOW = 0.9e-3  # one that is not
VEC_ABOVE = 1e-9  # vectors compare under the global 1e-12
VEC_BELOW = 1e-13


def deg(radians):
    return math.degrees(radians)


def shift(point, d):
    p = Vec3(point)
    return Vec3(p.x + d, p.y, p.z)


# --- builders: each makes the base entity in a's model space ---------------------------

def new_dim(msp, dimtype, **attribs):
    base = {"dimtype": dimtype, "defpoint": (1, 2), "defpoint2": (3, 4), "defpoint3": (5, 6),
            "defpoint4": (7, 8), "defpoint5": (9, 10)}
    base.update(attribs)
    return msp.new_entity("DIMENSION", dxfattribs=base)


def builders(doc):
    msp = doc.modelspace()
    return {
        "line": lambda: msp.add_line((1, 2, 0), (5, 6, 0), dxfattribs={"thickness": 1.0}),
        "text": lambda: msp.add_text("Text", dxfattribs={"insert": (1, 2), "height": 2.5,
                                                        "rotation": 10, "oblique": 5,
                                                        "width": 0.8, "halign": 0, "valign": 0}),
        "lwpolyline": lambda: msp.add_lwpolyline(
            [(0, 0, 0.5, 0.5, 0), (10, 0, 0.5, 0.5, 0), (10, 10, 0.5, 0.5, 0.2)],
            format="xyseb", dxfattribs={"thickness": 1.0}),
        # An arc segment first: its arc compares under the global tolerance.
        "lwpolyline_arc": lambda: msp.add_lwpolyline(
            [(0, 0, 0, 0, 0.2), (10, 0, 0, 0, 0), (10, 10, 0, 0, 0)], format="xyseb",
            close=True),
        "lwpolyline_const": lambda: msp.add_lwpolyline(
            [(0, 0), (10, 0), (10, 10)], dxfattribs={"const_width": 0.5}),
        "arc": lambda: msp.add_arc((1, 2), 5, 30, 120, dxfattribs={"thickness": 1.0}),
        "circle": lambda: msp.add_circle((1, 2), 5, dxfattribs={"thickness": 1.0}),
        "ellipse": lambda: msp.add_ellipse((1, 2), major_axis=(4, 1), ratio=1.0,
                                           start_param=0.5, end_param=2.0),
        "hatch": lambda: make_hatch(msp, user_defined=False),
        "hatch_user": lambda: make_hatch(msp, user_defined=True),
        "hatch_edges": lambda: make_edge_hatch(msp),
        "mline": lambda: make_mline(msp),
        "mtext": lambda: make_mtext(msp),
        "point": lambda: msp.add_point((1, 2, 3), dxfattribs={"thickness": 1.0}),
        "insert": lambda: msp.add_blockref("B1", (1, 2), dxfattribs={"rotation": 10, "xscale": 2,
                                                                    "yscale": 2, "zscale": 2}),
        "leader": lambda: make_leader(msp),
        "spline": lambda: msp.add_spline(fit_points=[(0, 0), (5, 5), (10, 0)],
                                         dxfattribs={"fit_tolerance": 0.01}),
        # No fit points: the control frame is the curve.
        "spline_frame": lambda: msp.add_rational_spline(
            [(0, 0), (5, 5), (10, 0), (15, 5)], weights=[1, 2, 2, 1], degree=3),
        "xline": lambda: msp.add_xline((1, 2), (1, 1)),
        "dim_rotated": lambda: new_dim(msp, 0, angle=30, oblique_angle=5),
        "dim_aligned": lambda: new_dim(msp, 1, oblique_angle=5),
        "dim_angular2l": lambda: new_dim(msp, 2),
        "dim_diametric": lambda: new_dim(msp, 3, leader_length=2.0),
        "dim_radial": lambda: new_dim(msp, 4, leader_length=2.0),
        "dim_angular3p": lambda: new_dim(msp, 5),
        "dim_ordinate": lambda: new_dim(msp, 6 | 64),
        "dim_arc": lambda: msp.new_entity("ARC_DIMENSION", dxfattribs={
            "dimtype": 5, "defpoint": (1, 2), "defpoint2": (3, 4), "defpoint3": (5, 6),
            "defpoint4": (7, 8), "leader_point1": (9, 10), "leader_point2": (11, 12),
            "start_angle": 0.5, "end_angle": 1.5, "is_partial": 0, "has_leader": 0}),
        "dim_large_radial": lambda: msp.new_entity("LARGE_RADIAL_DIMENSION", dxfattribs={
            "dimtype": 9, "defpoint": (1, 2), "chord_point": (3, 4), "override_center": (5, 6),
            "jog_point": (7, 8)}),
        "face": lambda: msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]),
        "insert_attribs": lambda: msp.add_blockref("TB", (1, 2)).add_auto_attribs(
            {"NUMBER": "JS-01", "REV": "A", "TITLE": "Plan"}),
        "minsert": lambda: make_minsert(msp),
        "polyline2d_wide": lambda: msp.add_polyline2d(
            [(0, 0, 0.5, 0.5, 0), (5, 5, 0.5, 0.5, 0.2), (10, 0, 0, 0, 0)], format="xyseb"),
        "polyline2d_default": lambda: msp.add_polyline2d(
            [(0, 0), (5, 5), (10, 0)], dxfattribs={"default_start_width": 0.5,
                                                   "default_end_width": 0.5}),
        "polyline3d": lambda: msp.add_polyline3d([(0, 0, 0), (5, 5, 1), (10, 0, 2)]),
        # An interior knot: moving it reshapes the curve.
        "spline_knots": lambda: msp.add_open_spline([(0, 0), (5, 5), (10, 0), (15, 5), (20, 0)]),
        "tolerance": lambda: msp.new_entity("TOLERANCE", {
            "insert": (1, 2), "content": "{\\Fgdt;j}%%v0.1", "dimstyle": "Standard"}),
        "shape": lambda: msp.add_shape("TRACK1", insert=(1, 2), size=4),
        "solid3d": lambda: make_solid3d(msp),
        # A text on a style that drawing 2 changes (make_styles).
        "text_on_font": lambda: msp.add_text("Font", dxfattribs={"style": "FONT"}),
        "nan": lambda: msp.add_line((1, 2), (5, 6), dxfattribs={"thickness": math.nan}),
        "nan_point": lambda: msp.add_point((math.nan, 2, 3)),
        "ray": lambda: msp.add_ray((1, 2), (0, 1)),
        "solid": lambda: msp.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)]),
        "polyline2d": lambda: msp.add_polyline2d([(0, 0), (5, 5), (10, 0)]),
        "wipeout": lambda: msp.add_wipeout([(0, 0), (10, 0), (10, 5), (0, 5)]),
        "image": lambda: msp.add_image(doc.add_image_def("plan.png", size_in_pixel=(100, 50)),
                                       insert=(1, 2), size_in_units=(10, 5)),
        "mleader": lambda: make_mleader(msp),
        "polymesh": lambda: make_polymesh(msp),
        "polyface": lambda: make_polyface(msp),
        "line_ltype": lambda: msp.add_line((1, 2), (5, 6), dxfattribs={"linetype": "Continuous"}),
        "line_wall": lambda: msp.add_line((1, 2), (5, 6), dxfattribs={"layer": "WALL"}),
        "line_roof": lambda: msp.add_line((1, 2), (5, 6), dxfattribs={"layer": "ROOF"}),
    }


def make_minsert(msp):
    minsert = msp.add_blockref("B1", (1, 2))
    minsert.grid(size=(2, 3), spacing=(5, 6))
    return minsert


def make_solid3d(msp):
    solid = msp.add_3dsolid()
    acis.export_dxf(solid, [cube_body((40, 0, 0))])
    return solid


def make_mleader(msp):
    builder = msp.add_multileader_mtext("Standard")
    builder.set_content("MLeader")
    builder.add_leader_line(mleader.ConnectionSide.left, [Vec2(0, 0), Vec2(2, 3)])
    builder.build(insert=Vec2(5, 5))
    return builder.multileader


def make_polymesh(msp):
    mesh = msp.add_polymesh((2, 2))
    for i in range(2):
        for j in range(2):
            mesh.set_mesh_vertex((i, j), (i, j, i * j))
    return mesh


def make_polyface(msp):
    face = msp.add_polyface()
    face.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0)])
    return face


def make_hatch(msp, user_defined):
    hatch = msp.add_hatch()
    if user_defined:
        hatch.set_pattern_fill("USER", scale=1.0, angle=30)
        hatch.dxf.pattern_type = 0
        hatch.dxf.pattern_scale = 2.0  # the spacing of a user-defined pattern
    else:
        hatch.set_pattern_fill("ANSI31", scale=2, angle=45)
    hatch.paths.add_polyline_path([(0, 0), (10, 0), (10, 10)], is_closed=True)
    return hatch


def make_edge_hatch(msp):
    """A hatch bounded by an edge path of every kind: line, arc, elliptic arc, spline."""
    hatch = msp.add_hatch()
    hatch.set_pattern_fill("ANSI31", scale=2, angle=45)
    path = hatch.paths.add_edge_path()
    path.add_line((0, 0), (10, 0))
    path.add_arc((10, 5), radius=5, start_angle=-90, end_angle=90)
    path.add_ellipse((5, 10), major_axis=(5, 0), ratio=0.5, start_angle=0, end_angle=180)
    path.add_spline(control_points=[(0, 10), (-2, 6), (-2, 3), (0, 0)], degree=3)
    return hatch


def make_mline(msp):
    return msp.add_mline([(0, 0), (10, 0), (10, 10)], dxfattribs={"scale_factor": 2.0,
                                                                  "justification": 0})


def make_mtext(msp):
    mtext = msp.add_mtext("MText", dxfattribs={"char_height": 3, "rotation": 10,
                                               "line_spacing_factor": 1.0,
                                               "line_spacing_style": 1})
    mtext.dxf.insert = (1, 2)
    mtext.dxf.rect_width = 20.0
    mtext.dxf.rect_height = 5.0
    return mtext


def make_leader(msp):
    leader = msp.add_leader([(0, 0), (5, 5), (10, 5)])
    leader.dxf.has_arrowhead = 1
    leader.dxf.has_hookline = 0
    leader.dxf.path_type = 0
    return leader


# --- mutators: (kind, property, form, mutate(entity, delta)) -----------------------------
# form: S scalar, P point, V vector, E exact, T text. S, P and V give two cases each (above
# and below the tolerance); E and T give one changed case.

def value(e, name):
    v = e.dxf.get(name)
    return e.dxf.get_default(name) if v is None else v


def set_attr(name, scale=1.0):
    return lambda e, d: e.dxf.set(name, value(e, name) + d * scale)


def move_attr(name):
    return lambda e, d: e.dxf.set(name, shift(e.dxf.get(name), d))


def lw_vertex(e, d):
    pts = list(e.get_points("xyseb"))
    x, y, s, w, b = pts[1]
    pts[1] = (x + d, y, s, w, b)
    e.set_points(pts, "xyseb")


def lw_field(index, vertex=0):
    def mutate(e, d):
        pts = [list(p) for p in e.get_points("xyseb")]
        pts[vertex][index] += d
        e.set_points([tuple(p) for p in pts], "xyseb")
    return mutate


def lw_add_vertex(e, d):
    e.append((20, 20, 0.5, 0.5, 0))


def leader_vertex(e, d):
    v = list(e.vertices)
    v[1] = shift(v[1], d)
    e.set_vertices(v)


def mline_vertex(e, d):
    e.vertices[1].location = shift(e.vertices[1].location, d)


def spline_fit(e, d):
    pts = list(e.fit_points)
    pts[1] = shift(pts[1], d)
    e.fit_points = pts


def major_axis(e, d):
    a = Vec3(e.dxf.major_axis)
    e.dxf.major_axis = Vec3(a.x + d, a.y, a.z)


def unit_vector(e, d):
    v = Vec3(e.dxf.unit_vector)
    e.dxf.unit_vector = Vec3(v.x + d, v.y, v.z)


def scale_x(e, d):
    e.dxf.xscale = e.dxf.xscale + d


def toggle(name, other):
    return lambda e, d: e.dxf.set(name, other)


def hatch_vertex(e, d):
    path = e.paths[0]
    x, y, bulge = path.vertices[1]
    path.vertices[1] = (x + d, y, bulge)


def hatch_edge(index, change):
    def mutate(e, d):
        change(e.paths[0].edges[index], d)
    return mutate


def shift_edge_point(name):
    def change(edge, d):
        setattr(edge, name, shift(getattr(edge, name), d))
    return change


def grow_edge(name):
    def change(edge, d):
        setattr(edge, name, getattr(edge, name) + d)
    return change


def hatch_spline_point(edge, d):
    points = list(edge.control_points)
    points[1] = shift(points[1], d)
    edge.control_points = points


def frame_point(e, d):
    points = list(e.control_points)
    points[1] = shift(points[1], d)
    e.control_points = points


def frame_weight(e, d):
    weights = list(e.weights)
    weights[1] += d
    e.weights = weights


def add_loop(e, d):
    e.paths.add_polyline_path([(20, 20), (30, 20), (30, 30)], is_closed=True)


def text_case(name):
    return lambda e, d: e.dxf.set(name, e.dxf.get(name).upper())


def mtext_case(e, d):
    e.text = e.text.upper()


def grips_ray(e, d):
    e.dxf.start = shift(e.dxf.start, d)


def mleader_vertex(e, d):
    vertices = e.context.leaders[0].lines[0].vertices
    vertices[1] = shift(vertices[1], d)


def polymesh_vertex(e, d):
    e.set_mesh_vertex((1, 1), shift(e.get_mesh_vertex((1, 1)).dxf.location, d))


def polyface_vertex(e, d):
    vertex = e.vertices[1]
    vertex.dxf.location = shift(vertex.dxf.location, d)


def set_attrib(tag, text):
    return lambda e, d: e.get_attrib(tag).dxf.set("text", text)


def grid_field(name, step):
    return lambda e, d: e.dxf.set(name, value(e, name) + (d if step is None else step))


def polyline_vertex_field(index, name):
    return lambda e, d: e.vertices[index].dxf.set(name, value(e.vertices[index], name) + d)


def spline_knot(e, d):
    knots = list(e.knots)
    knots[4] += d
    e.knots = knots


def mleader_text(e, d):
    e.context.mtext.default_content = "MLEADER"


def resave_body(writer, date):
    """The body's ACIS text as another writer saves it at another time: the header's
    second line alone changes."""
    def mutate(e, d):
        lines = list(e.sat)
        version = list(sat.parse_header_str(lines[1]))[1]
        lines[1] = " ".join(f"@{len(t)} {t}" for t in (writer, version, date)) + " "
        e.sat = lines
    return mutate


def rename_layer_record(e, d):
    record = e.doc.layers.get(e.dxf.layer)
    record.dxf.name = record.dxf.name.lower()


CASES = [
    ("line", "startPoint", "P", move_attr("start")),
    ("line", "endPoint", "P", move_attr("end")),
    ("line", "thickness", "S", set_attr("thickness")),
    ("text", "position", "P", move_attr("insert")),
    ("text", "height", "S", set_attr("height")),
    ("text", "horizontalMode", "E", toggle("halign", 1)),
    ("text", "verticalMode", "E", toggle("valign", 2)),
    ("text", "oblique", "S", set_attr("oblique", deg(1))),
    ("text", "rotation", "S", set_attr("rotation", deg(1))),
    ("text", "textString", "T", text_case("text")),
    ("text", "widthFactor", "S", set_attr("width")),
    ("lwpolyline", "thickness", "S", set_attr("thickness")),
    ("lwpolyline_const", "constantWidth", "S", set_attr("const_width")),
    ("lwpolyline", "closed", "E", lambda e, d: setattr(e, "closed", True)),
    ("lwpolyline", "numVerts", "E", lw_add_vertex),
    ("lwpolyline", "vertex", "P", lw_vertex),
    ("lwpolyline", "startWidth", "S", lw_field(2)),
    ("lwpolyline", "endWidth", "S", lw_field(3)),
    ("lwpolyline", "bulge", "S", lw_field(4, vertex=2)),
    ("lwpolyline_arc", "arcSegment", "P!", lw_vertex),
    ("arc", "center", "P", move_attr("center")),
    ("arc", "radius", "S", set_attr("radius")),
    ("arc", "startAngle", "S", set_attr("start_angle", deg(1))),
    ("arc", "endAngle", "S", set_attr("end_angle", deg(1))),
    ("arc", "thickness", "S", set_attr("thickness")),
    ("circle", "center", "P", move_attr("center")),
    ("circle", "radius", "S", set_attr("radius")),
    ("circle", "thickness", "S", set_attr("thickness")),
    ("ellipse", "center", "P", move_attr("center")),
    # The minor axis follows the ratio and compares as a vector: found either way.
    ("ellipse", "radiusRatio", "S!", lambda e, d: e.dxf.set("ratio", 1.0 - d)),
    ("ellipse", "startAngle", "S", set_attr("start_param")),
    ("ellipse", "endAngle", "S", set_attr("end_param")),
    ("ellipse", "majorAxis", "V", major_axis),
    ("hatch", "patternName", "T", lambda e, d: e.dxf.set("pattern_name", "ansi31")),
    ("hatch", "hatchStyle", "E", toggle("hatch_style", 2)),
    ("hatch", "patternAngle", "S", set_attr("pattern_angle", deg(1))),
    ("hatch", "patternScale", "S", set_attr("pattern_scale")),
    ("hatch_user", "patternSpace", "S", set_attr("pattern_scale")),
    ("hatch", "patternType", "E", toggle("pattern_type", 2)),
    ("hatch", "numLoops", "E", add_loop),
    ("hatch", "boundaryVertex", "P", hatch_vertex),
    ("hatch_edges", "lineEdge", "P", hatch_edge(0, shift_edge_point("start"))),
    ("hatch_edges", "arcCenter", "P", hatch_edge(1, shift_edge_point("center"))),
    ("hatch_edges", "arcRadius", "S", hatch_edge(1, grow_edge("radius"))),
    ("hatch_edges", "arcAngle", "S", hatch_edge(1, grow_edge("end_angle"))),
    ("hatch_edges", "ellipseCenter", "P", hatch_edge(2, shift_edge_point("center"))),
    ("hatch_edges", "ellipseAxis", "S", hatch_edge(2, shift_edge_point("major_axis"))),
    ("hatch_edges", "ellipseRatio", "S", hatch_edge(2, grow_edge("ratio"))),
    ("hatch_edges", "splineControlPoint", "P", hatch_edge(3, hatch_spline_point)),
    ("mline", "numVertices", "E", lambda e, d: e.extend([(20, 20)])),
    ("mline", "vertex", "P", mline_vertex),
    ("mline", "scale", "S", set_attr("scale_factor")),
    ("mline", "justification", "E", toggle("justification", 2)),
    ("mtext", "textHeight", "S", set_attr("char_height")),
    ("mtext", "rotation", "S", set_attr("rotation", deg(1))),
    ("mtext", "contents", "T", mtext_case),
    ("mtext", "actualWidth", "S", set_attr("rect_width")),
    ("mtext", "actualHeight", "S", set_attr("rect_height")),
    ("mtext", "location", "P", move_attr("insert")),
    ("mtext", "lineSpacingFactor", "S", set_attr("line_spacing_factor")),
    ("mtext", "lineSpacingStyle", "E", toggle("line_spacing_style", 2)),
    ("point", "thickness", "S", set_attr("thickness")),
    ("point", "position", "P", move_attr("location")),
    ("insert", "rotation", "S", set_attr("rotation", deg(1))),
    ("insert", "scaleFactors", "V", scale_x),
    ("insert", "position", "P", move_attr("insert")),
    ("insert", "otherBlock", "E", lambda e, d: e.dxf.set("name", "B2")),
    ("insert", "blockNameCase", "E=", lambda e, d: e.dxf.set("name", "b1")),
    ("insert_attribs", "attributeValue", "T", set_attrib("NUMBER", "JS-02")),
    ("insert_attribs", "attributeAdded", "E", lambda e, d: e.add_attrib("CHECKED", "LI")),
    ("insert_attribs", "attributeRemoved", "E", lambda e, d: e.delete_attrib("REV")),
    ("minsert", "rows", "E", grid_field("row_count", 1)),
    ("minsert", "columns", "E", grid_field("column_count", 1)),
    ("minsert", "rowSpacing", "S", grid_field("row_spacing", None)),
    ("minsert", "columnSpacing", "S", grid_field("column_spacing", None)),
    ("leader", "numVertices", "E", lambda e, d: e.set_vertices(list(e.vertices) + [Vec3(20, 5)])),
    ("leader", "vertex", "P", leader_vertex),
    ("leader", "hasArrowHead", "E", toggle("has_arrowhead", 0)),
    ("leader", "hasHookLine", "E", toggle("has_hookline", 1)),
    ("leader", "isSplined", "E", toggle("path_type", 1)),
    ("spline", "numFitPoints", "E", lambda e, d: setattr(e, "fit_points", list(e.fit_points) + [Vec3(20, 5)])),
    ("spline", "fitPoint", "P", spline_fit),
    ("spline", "fitTolerance", "S", set_attr("fit_tolerance")),
    ("spline_frame", "controlPoint", "P", frame_point),
    ("spline_frame", "weight", "S", frame_weight),
    ("spline_frame", "degree", "E", lambda e, d: e.dxf.set("degree", 2)),
    ("spline_knots", "knot", "S", spline_knot),
    ("xline", "basePoint", "P", move_attr("start")),
    ("xline", "unitDir", "V", unit_vector),
    ("dim_angular2l", "arcPoint", "P", move_attr("defpoint5")),
    ("dim_angular2l", "xLine1Start", "P", move_attr("defpoint2")),
    ("dim_angular2l", "xLine1End", "P", move_attr("defpoint3")),
    ("dim_angular2l", "xLine2Start", "P", move_attr("defpoint4")),
    ("dim_angular2l", "xLine2End", "P", move_attr("defpoint")),
    ("dim_angular3p", "arcPoint", "P", move_attr("defpoint")),
    ("dim_angular3p", "centerPoint", "P", move_attr("defpoint4")),
    ("dim_angular3p", "xLine1Point", "P", move_attr("defpoint2")),
    ("dim_angular3p", "xLine2Point", "P", move_attr("defpoint3")),
    ("dim_aligned", "dimLinePoint", "P", move_attr("defpoint")),
    ("dim_aligned", "xLine1Point", "P", move_attr("defpoint2")),
    ("dim_aligned", "xLine2Point", "P", move_attr("defpoint3")),
    ("dim_aligned", "oblique", "S", set_attr("oblique_angle", deg(1))),
    ("dim_diametric", "chordPoint", "P", move_attr("defpoint4")),
    ("dim_diametric", "farChordPoint", "P", move_attr("defpoint")),
    ("dim_diametric", "leaderLength", "S", set_attr("leader_length")),
    ("dim_ordinate", "definingPoint", "P", move_attr("defpoint2")),
    ("dim_ordinate", "leaderEndPoint", "P", move_attr("defpoint3")),
    ("dim_ordinate", "origin", "P", move_attr("defpoint")),
    ("dim_ordinate", "isUsingXAxis", "E", toggle("dimtype", 6)),
    ("dim_radial", "center", "P", move_attr("defpoint")),
    ("dim_radial", "chordPoint", "P", move_attr("defpoint4")),
    ("dim_radial", "leaderLength", "S", set_attr("leader_length")),
    ("dim_rotated", "dimLinePoint", "P", move_attr("defpoint")),
    ("dim_rotated", "xLine1Point", "P", move_attr("defpoint2")),
    ("dim_rotated", "xLine2Point", "P", move_attr("defpoint3")),
    ("dim_rotated", "oblique", "S", set_attr("oblique_angle", deg(1))),
    ("dim_rotated", "rotation", "S", set_attr("angle", deg(1))),
    ("dim_rotated", "dimensionText", "E", lambda e, d: e.dxf.set("text", "changed")),
    ("dim_radial", "dimensionText", "E", lambda e, d: e.dxf.set("text", "R<>")),
    ("dim_rotated", "measuredText", "E=", lambda e, d: e.dxf.set("text", "<>")),
    ("dim_arc", "arcEndParam", "S", set_attr("end_angle")),
    ("dim_arc", "arcPoint", "P", move_attr("defpoint")),
    ("dim_arc", "arcStartParam", "S", set_attr("start_angle")),
    ("dim_arc", "centerPoint", "P", move_attr("defpoint4")),
    ("dim_arc", "isPartial", "E", toggle("is_partial", 1)),
    ("dim_arc", "hasLeader", "E", toggle("has_leader", 1)),
    ("dim_arc", "leader1Point", "P", move_attr("leader_point1")),
    ("dim_arc", "leader2Point", "P", move_attr("leader_point2")),
    ("dim_arc", "xLine1Point", "P", move_attr("defpoint2")),
    ("dim_arc", "xLine2Point", "P", move_attr("defpoint3")),
    ("dim_large_radial", "center", "P", move_attr("defpoint")),
    ("dim_large_radial", "chordPoint", "P", move_attr("chord_point")),
    ("dim_large_radial", "jogPoint", "P", move_attr("jog_point")),
    ("dim_large_radial", "overrideCenter", "P", move_attr("override_center")),
    ("face", "corner", "P", lambda e, d: e.dxf.set("vtx2", shift(e.dxf.vtx2, d))),
    ("face", "invisibleEdges", "E", toggle("invisible", 4)),
    ("face", "layer", "E", lambda e, d: e.dxf.set("layer", "L1")),
    ("ray", "gripPoint", "P", grips_ray),
    ("solid", "gripPoint", "P", lambda e, d: e.dxf.set("vtx0", shift(e.dxf.vtx0, d))),
    ("wipeout", "gripPoint", "P", move_attr("insert")),
    ("image", "gripPoint", "P", move_attr("insert")),
    ("mleader", "gripPoint", "P", mleader_vertex),
    ("polymesh", "gripPoint", "P", polymesh_vertex),
    ("polyface", "gripPoint", "P", polyface_vertex),
    ("polyline2d_wide", "bulge", "S", polyline_vertex_field(1, "bulge")),
    ("polyline2d_wide", "startWidth", "S", polyline_vertex_field(1, "start_width")),
    ("polyline2d_wide", "endWidth", "S", polyline_vertex_field(0, "end_width")),
    ("polyline2d_wide", "closed", "E", lambda e, d: e.close(True)),
    ("polyline2d_default", "defaultWidth", "S", set_attr("default_end_width")),
    ("polyline3d", "closed", "E", lambda e, d: e.close(True)),
    ("tolerance", "content", "T", lambda e, d: e.dxf.set("content", "{\\Fgdt;j}%%v0.2")),
    ("mleader", "text", "T", mleader_text),
    ("shape", "size", "S", set_attr("size")),
    ("text", "textStyle", "E", lambda e, d: e.dxf.set("style", "OpenSans")),
    ("mtext", "textStyle", "E", lambda e, d: e.dxf.set("style", "OpenSans")),
    ("text_on_font", "styleChanged", "E", lambda e, d: None),
    ("solid3d", "acisHeader", "E=", resave_body("Autodesk AutoCAD", "Tue Jan  6 09:30:00 2026")),
    # Common properties, on lines. Layer and linetype texts name records ignoring case
    # (no linetype is ByLayer); the records' own names compare with case.
    ("line", "color", "E", lambda e, d: e.dxf.set("color", 3)),
    ("line", "layerCase", "E", lambda e, d: e.dxf.set("layer", "l1")),
    ("line_wall", "layerTextCase", "E=", lambda e, d: e.dxf.set("layer", "wall")),
    ("line_ltype", "linetypeCase", "E=", lambda e, d: e.dxf.set("linetype", "CONTINUOUS")),
    ("line", "linetypeByLayer", "E=", lambda e, d: e.dxf.set("linetype", "ByLayer")),
    ("line_roof", "layerRecordCase", "E", rename_layer_record),
    ("line", "linetype", "E", lambda e, d: e.dxf.set("linetype", "DASHED")),
    ("line", "linetypeScale", "S", set_attr("ltscale")),
    ("line", "lineweight", "E", lambda e, d: e.dxf.set("lineweight", 50)),
]


def setup(doc):
    doc.layers.add("L1")
    doc.layers.add("WALL")
    doc.layers.add("ROOF")
    doc.layers.add("OFF").off()
    doc.layers.add("FROZEN").freeze()
    for name in ("B1", "B2"):
        doc.blocks.new(name).add_circle((0, 0), 1)
    title_block = doc.blocks.new("TB")
    for i, tag in enumerate(("NUMBER", "REV", "TITLE")):
        title_block.add_attdef(tag, (0, i * 5))


def write_kinds(outdir):
    doc = ezdxf.new("R2004", setup=True)
    setup(doc)
    make = builders(doc)
    codes = {"line": 12, "text": 6, "lwpolyline": 7, "arc": 9, "circle": 10, "ellipse": 11,
             "hatch": 2, "mline": 3, "mtext": 4, "point": 5, "insert": 1, "leader": 13,
             "spline": 15, "spline_frame": 15, "hatch_edges": 2, "xline": 16, "dim_angular2l": 17, "dim_angular3p": 18,
             "dim_aligned": 19, "dim_diametric": 20, "dim_ordinate": 21, "dim_radial": 22,
             "dim_rotated": 23, "dim_arc": 24, "dim_large_radial": 25, "face": 14, "ray": 66,
             "solid": 66, "polyline2d": 66, "wipeout": 66, "image": 66, "mleader": 66,
             "polymesh": 66, "polyface": 66, "polyline3d": 66, "tolerance": 66, "shape": 66,
             "insert_attribs": 1}
    lines = []
    msp = doc.modelspace()
    for kind, code in codes.items():
        lines.append(f"{make[kind]().dxf.handle} {code}")
    attdef = msp.add_attdef("TAG", (0, 0))
    lines.append(f"{attdef.dxf.handle} 6")
    minsert = msp.add_blockref("B1", (0, 0))
    minsert.grid(size=(2, 2), spacing=(5, 5))
    lines.append(f"{minsert.dxf.handle} 1")
    msp.add_line((0, 0), (1, 1), dxfattribs={"layer": "OFF"})
    msp.add_line((0, 0), (1, 1), dxfattribs={"layer": "FROZEN"})
    doc.layout("Layout1").add_line((0, 0), (1, 1))
    doc.saveas(os.path.join(outdir, "kinds.dwg"))
    with open(os.path.join(outdir, "kinds.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


def write_pairs(outdir):
    doc = ezdxf.new("R2004", setup=True)
    setup(doc)
    make = builders(doc)
    msp = doc.modelspace()
    pending = []  # (entity, mutate, delta, expected, kind, property)
    for kind, prop, form, mutate in CASES:
        if form in ("S", "P", "V"):
            above, below = (VEC_ABOVE, VEC_BELOW) if form == "V" else (ABOVE, BELOW)
            pending.append((make[kind](), mutate, above, "changed", kind, prop))
            pending.append((make[kind](), mutate, below, "same", kind, prop))
        elif form in ("P!", "S!"):  # found above and below the tolerance
            pending.append((make[kind](), mutate, ABOVE, "changed", kind, prop))
            pending.append((make[kind](), mutate, BELOW, "changed", kind, prop))
        elif form == "E=":
            pending.append((make[kind](), mutate, 0, "same", kind, prop))
        else:
            pending.append((make[kind](), mutate, 0, "changed", kind, prop))
    untouched = [make[kind]() for kind in ("line", "text", "dim_radial", "face", "ray", "nan",
                                           "nan_point")]
    on_hidden = msp.add_line((0, 0), (1, 1), dxfattribs={"layer": "OFF"})
    deleted = [make["circle"](), make["mtext"]()]
    styles = make_styles(doc)
    doc.saveas(os.path.join(outdir, "a.dwg"))

    lines = []
    for entity, mutate, delta, expected, kind, prop in pending:
        mutate(entity, delta)
        lines.append(f"{entity.dxf.handle} {expected} {kind} {prop}")
    for entity in untouched:
        lines.append(f"{entity.dxf.handle} same {entity.dxftype()} untouched")
    on_hidden.dxf.start = (5, 5)  # hidden layers are not compared
    lines.append(f"{on_hidden.dxf.handle} same LINE hidden")
    for entity in deleted:
        lines.append(f"{entity.dxf.handle} only1 {entity.dxftype()} deleted")
        msp.delete_entity(entity)
    for kind in ("line", "point", "spline"):
        added = make[kind]()
        lines.append(f"{added.dxf.handle} only2 {added.dxftype()} added")
    style_lines = [f"{style.dxf.handle} {expected} style {name}"
                   for style, mutate, expected, name in styles]
    for style, mutate, expected, name in styles:
        mutate(style)
    doc.saveas(os.path.join(outdir, "b.dwg"))
    with open(os.path.join(outdir, "cases.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")
    with open(os.path.join(outdir, "styles.txt"), "w") as out:
        out.write("\n".join(style_lines) + "\n")


def cube_body(at):
    return acis.body_from_mesh(forms.cube().scale_uniform(4).translate(*at))


UNMODELLED_CASES = [
    ("light", "location", "P", move_attr("location")),
    ("light", "target", "P", move_attr("target")),
    # Own tags other than points compare exactly.
    ("light", "intensity", "E", lambda e, d: e.dxf.set("intensity", 1.0 + 1e-9)),
    ("light", "name", "T", lambda e, d: e.dxf.set("name", "l1")),
    ("surface", "sweepVector", "P", move_attr("sweep_vector")),
    ("surface", "body", "E", lambda e, d: acis.export_dxf(e, [cube_body((31, 0, 0))])),
    ("surface", "acisHeader", "E=", resave_body("Autodesk AutoCAD", "Tue Jan  6 09:30:00 2026")),
]


def add_chinese_names(doc):
    """A layer, a text style and a title block named in Chinese, and a text, a multiline
    text and a reference with an attribute on them."""
    doc.layers.add("墙体")
    doc.styles.add("宋体样式", font="simsun.ttc")
    doc.blocks.new("图框").add_attdef("图号", (0, 0))
    msp = doc.modelspace()
    on_wall = {"layer": "墙体"}
    msp.add_text("图纸编号：建施-01", dxfattribs={**on_wall, "style": "宋体样式"})
    msp.add_mtext("第一行\\P第二行 ½ €", dxfattribs=on_wall)
    msp.add_blockref("图框", (1, 2), dxfattribs=on_wall).add_auto_attribs({"图号": "建施-01"})


def write_unmodelled(outdir):
    """surfaces1.dwg and surfaces2.dwg (R2010, which holds lights and surfaces): each case
    of UNMODELLED_CASES changed as write_pairs changes its cases; unmodelled.txt lists
    "handle expected kind property". Both also hold, unlisted and alike, texts and a title
    block named in Chinese (add_chinese_names), which R2010 writes as UTF-8."""
    doc = ezdxf.new("R2010", setup=True)
    msp = doc.modelspace()
    add_chinese_names(doc)

    def light():
        return msp.new_entity("LIGHT", {"name": "L1", "location": (1, 2, 3),
                                        "target": (4, 5, 0), "intensity": 1.0})

    def surface():
        made = msp.add_extruded_surface(dxfattribs={"sweep_vector": (0, 0, 4)})
        acis.export_dxf(made, [cube_body((30, 0, 0))])
        return made

    make = {"light": light, "surface": surface}
    pending = []
    for kind, prop, form, mutate in UNMODELLED_CASES:
        if form == "P":
            pending.append((make[kind](), mutate, ABOVE, "changed", kind, prop))
            pending.append((make[kind](), mutate, BELOW, "same", kind, prop))
        elif form == "E=":
            pending.append((make[kind](), mutate, 0, "same", kind, prop))
        else:
            pending.append((make[kind](), mutate, 0, "changed", kind, prop))
    untouched = [light(), surface()]
    doc.saveas(os.path.join(outdir, "surfaces1.dwg"))
    lines = []
    for entity, mutate, delta, expected, kind, prop in pending:
        mutate(entity, delta)
        lines.append(f"{entity.dxf.handle} {expected} {kind} {prop}")
    lines += [f"{e.dxf.handle} same {e.dxftype()} untouched" for e in untouched]
    doc.saveas(os.path.join(outdir, "surfaces2.dwg"))
    with open(os.path.join(outdir, "unmodelled.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


def font_xdata(style, typeface, bold, italic, charset=134, pitch=2):
    flags = (0x2000000 if bold else 0) | (0x1000000 if italic else 0) | (charset << 8) | pitch
    style.set_xdata("ACAD", [(1000, typeface), (1071, flags)])


def make_styles(doc):
    """Text styles and how drawing b changes them: (style, mutate, expected, name)."""
    def styled(name, **attribs):
        style = doc.styles.add(name, font=attribs.pop("font", "txt.shx"))
        for key, val in attribs.items():
            style.dxf.set(key, val)
        return style
    song = styled("SONG", font="simsun.ttc")
    font_xdata(song, "宋体", bold=False, italic=False)
    song_bold = styled("SONGB", font="simsun.ttc")
    font_xdata(song_bold, "宋体", bold=False, italic=False)
    return [
        (styled("FONTCASE"), lambda s: s.dxf.set("font", "TXT.SHX"), "same", "fontCase"),
        (styled("BIGCASE", bigfont="gbcbig.shx"), lambda s: s.dxf.set("bigfont", "GBCBIG.SHX"),
         "same", "bigFontCase"),
        (song, lambda s: font_xdata(s, "宋体", bold=False, italic=True), "same", "italic"),
        (song_bold, lambda s: font_xdata(s, "宋体", bold=True, italic=False), "changed", "bold"),
        (styled("WIDTH", width=1.0), lambda s: s.dxf.set("width", 1.0 + ABOVE), "changed",
         "xScale"),
        (styled("WIDTHB", width=1.0), lambda s: s.dxf.set("width", 1.0 + BELOW), "same",
         "xScaleBelow"),
        (styled("OBLIQUE", oblique=5.0), lambda s: s.dxf.set("oblique", 5.0 + deg(ABOVE)),
         "changed", "obliquingAngle"),
        (styled("FONT"), lambda s: s.dxf.set("font", "simplex.shx"), "changed", "fileName"),
        (styled("FLAGS"), lambda s: s.dxf.set("generation_flags", 2), "changed", "flagBits"),
        (styled("PRIOR", last_height=2.5), lambda s: s.dxf.set("last_height", 2.5 + ABOVE),
         "changed", "priorSize"),
    ]


# (kind, property) of CASES, each a pair of its own; the text on a style that drawing 2
# changes shows no change in its own properties.
CHANGE_PAIRS = [
    ("face", "corner"), ("face", "invisibleEdges"), ("insert", "otherBlock"),
    ("insert_attribs", "attributeValue"), ("insert_attribs", "attributeAdded"),
    ("insert_attribs", "attributeRemoved"), ("minsert", "rows"), ("minsert", "columnSpacing"),
    ("polyline2d_wide", "bulge"), ("polyline2d_wide", "startWidth"),
    ("polyline2d_wide", "closed"), ("polyline2d_default", "defaultWidth"),
    ("polyline3d", "closed"), ("spline_knots", "knot"), ("dim_rotated", "dimensionText"),
    ("tolerance", "content"), ("mleader", "text"), ("shape", "size"), ("text", "textStyle"),
    ("mtext", "textStyle"), ("text_on_font", "styleChanged"), ("arc", "radius"),
    ("hatch", "patternAngle"), ("solid3d", "acisHeader"), ("dim_rotated", "measuredText"),
    ("ellipse", "startAngle"), ("mline", "justification"), ("point", "position"),
    ("leader", "hasHookLine"), ("xline", "basePoint"), ("ray", "gripPoint"),
    ("solid", "gripPoint"), ("image", "gripPoint"),
]
# The walk prints no property of these kinds: their change is found, not shown.
NOT_SHOWN = {("text_on_font", "styleChanged"), ("ellipse", "startAngle"),
             ("mline", "justification"), ("point", "position"), ("leader", "hasHookLine"),
             ("xline", "basePoint"), ("ray", "gripPoint"), ("solid", "gripPoint"),
             ("image", "gripPoint")}


def write_change_pairs(outdir):
    forms_of = {(kind, prop): (form, mutate) for kind, prop, form, mutate in CASES}
    lines = []
    for kind, prop in CHANGE_PAIRS:
        form, mutate = forms_of[(kind, prop)]
        doc = ezdxf.new("R2004", setup=True)
        setup(doc)
        styles = make_styles(doc)
        entity = builders(doc)[kind]()
        name = f"{kind}_{prop}"
        doc.saveas(os.path.join(outdir, name + "1.dwg"))
        mutate(entity, ABOVE if form in ("S", "P", "S!", "P!") else 0)
        for style, change, expected, style_name in styles:
            change(style)
        doc.saveas(os.path.join(outdir, name + "2.dwg"))
        expected = "same" if form == "E=" else "changed"
        shown = "-" if (kind, prop) in NOT_SHOWN else "shown"
        lines.append(f"{name} {expected} {shown}")
    with open(os.path.join(outdir, "changes.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


def resave(drawing, out, options):
    """ezdxf reads DRAWING and saves it as OUT: with "--as VERSION" as that DXF version,
    with "--without KIND" (repeated) less the model-space entities of that type."""
    if len(options) % 2 != 0:
        sys.exit(f"option {options[-1]} has no value")
    doc = ezdxf.readfile(drawing)
    msp = doc.modelspace()
    for option, argument in zip(options[::2], options[1::2]):
        if option == "--as":
            doc.dxfversion = argument
        elif option == "--without":
            for entity in msp.query(argument):
                msp.delete_entity(entity)
        else:
            sys.exit(f"unknown option {option}")
    doc.saveas(out)


if __name__ == "__main__":
    if sys.argv[1] == "--changes":
        write_change_pairs(sys.argv[2])
    elif sys.argv[1] == "--resave":
        resave(sys.argv[2], sys.argv[3], sys.argv[4:])
    else:
        write_kinds(sys.argv[1])
        write_pairs(sys.argv[1])
        write_unmodelled(sys.argv[1])
