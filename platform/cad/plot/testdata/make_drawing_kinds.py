"""Writes the drawings of the drawing-kind plot tests into the folder given as the only
argument.

kinds.dxf   model space: a line (0,0)-(40,0) of linetype "TESTDASH" (dash 10, gap 5, at
            $LTSCALE 1) and one of the same linetype by layer at y=-10 with entity scale 0.5;
            a point at (100,0) with $PDMODE 3 and $PDSIZE 4; a clamped cubic spline of
            control points (0,50) (10,60) (20,40) (30,50); a user-defined pattern hatch of
            horizontal lines 10 apart (base y=5) in the square (200,0)-(300,100); a red
            circle at (60,30); a solid hatch bounded by lines and a quadratic spline edge
            from (440,0) through x=460 at y=20 to (440,40), closed by (400,40) and (400,0);
            solid hatches of half discs of radius 20 on the x axis, bounded by a line and an
            arc edge: the upper half at (700,0) counter-clockwise, the lower half at (600,0)
            clockwise (180 to 0); and the upper half of an ellipse edge at (800,0), major
            axis 20 along x, ratio 0.5.
paper.dxf   model space: a line (490,495)-(510,495), one far outside the viewport
            (600,500)-(700,500), one at y=505 on layer "VPFROZEN". Layout "Layout1": a
            viewport centred at (100,100) on the paper, 100 x 50, showing the model around
            (500,500) with a view height of 25 (zoom 2), "VPFROZEN" frozen in it.
mirrored.dxf  the block "MARK" (a line (0,0)-(100,0), an attribute definition TAG at (60,10),
            height 10) inserted at (200,0) with x scale -1 (100 to 200), its attribute "WWW"
            as ezdxf writes a mirrored one: at (-140,10) in a system whose extrusion is -Z,
            (140,10) in the world.
"""
import sys

import ezdxf


def kinds(folder):
    doc = ezdxf.new("R2010")
    doc.header["$LTSCALE"] = 1.0
    doc.header["$PDMODE"] = 3
    doc.header["$PDSIZE"] = 4.0
    doc.linetypes.add("TESTDASH", pattern=[15.0, 10.0, -5.0], description="test __ __")
    doc.layers.add("DASHED", linetype="TESTDASH")
    msp = doc.modelspace()
    msp.add_line((0, 0), (40, 0), dxfattribs={"linetype": "TESTDASH"})
    msp.add_line((0, -10), (40, -10), dxfattribs={"layer": "DASHED", "ltscale": 0.5})
    msp.add_point((100, 0))
    msp.add_circle((60, 30), 5, dxfattribs={"color": 1})
    solid = msp.add_hatch(color=7)
    edges = solid.paths.add_edge_path()
    edges.add_line((400, 0), (440, 0))
    edges.add_spline(control_points=[(440, 0), (480, 20), (440, 40)], knot_values=[0, 0, 0, 1, 1, 1],
                     degree=2)
    edges.add_line((440, 40), (400, 40))
    edges.add_line((400, 40), (400, 0))
    lower = msp.add_hatch(color=7).paths.add_edge_path()
    lower.add_line((620, 0), (580, 0))
    lower.add_arc((600, 0), 20, 180, 0, ccw=False)
    upper = msp.add_hatch(color=7).paths.add_edge_path()
    upper.add_line((680, 0), (720, 0))
    upper.add_arc((700, 0), 20, 0, 180)
    ellipse = msp.add_hatch(color=7).paths.add_edge_path()
    ellipse.add_ellipse((800, 0), major_axis=(20, 0), ratio=0.5, start_angle=0, end_angle=180)
    ellipse.add_line((780, 0), (820, 0))
    msp.add_open_spline([(0, 50), (10, 60), (20, 40), (30, 50)], degree=3)
    hatch = msp.add_hatch()
    hatch.set_pattern_fill("USERLINES", scale=1.0, angle=0.0, pattern_type=0,
                           definition=[[0.0, (0.0, 5.0), (0.0, 10.0), []]])
    hatch.paths.add_polyline_path([(200, 0), (300, 0), (300, 100), (200, 100)], is_closed=True)
    doc.saveas(f"{folder}/kinds.dxf")


def paper(folder):
    doc = ezdxf.new("R2010")
    doc.layers.add("VPFROZEN")
    msp = doc.modelspace()
    msp.add_line((490, 495), (510, 495))
    msp.add_line((600, 500), (700, 500))
    msp.add_line((495, 505), (505, 505), dxfattribs={"layer": "VPFROZEN"})
    layout = doc.layouts.get("Layout1")
    viewport = layout.add_viewport(center=(100, 100), size=(100, 50),
                                   view_center_point=(500, 500), view_height=25)
    viewport.frozen_layers = ["VPFROZEN"]
    doc.saveas(f"{folder}/paper.dxf")


def mirrored(folder):
    doc = ezdxf.new("R2010")
    block = doc.blocks.new("MARK")
    block.add_line((0, 0), (100, 0))
    block.add_attdef("TAG", (60, 10), dxfattribs={"height": 10})
    ref = doc.modelspace().add_blockref("MARK", (200, 0), dxfattribs={"xscale": -1})
    ref.add_auto_attribs({"TAG": "WWW"})  # written in its own system, extrusion -Z
    doc.saveas(f"{folder}/mirrored.dxf")


if __name__ == "__main__":
    kinds(sys.argv[1])
    paper(sys.argv[1])
    mirrored(sys.argv[1])
