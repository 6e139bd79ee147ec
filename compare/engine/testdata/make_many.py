"""Writes a pair with more differences than the result lists hold: COUNT circles and LINES
lines (COUNT unless given) moved in drawing 2, and POINTS points (3 unless given) deleted
from it.

Usage: make_many.py OUT1 OUT2 COUNT [LINES [POINTS]]
"""
import sys

import ezdxf


def main(path1, path2, count, line_count, point_count):
    doc = ezdxf.new("R2004")
    msp = doc.modelspace()
    circles = [msp.add_circle((i, 0), 1) for i in range(count)]
    lines = [msp.add_line((i, 0), (i, 1)) for i in range(line_count)]
    points = [msp.add_point((i, 5)) for i in range(point_count)]
    doc.saveas(path1)
    for circle in circles:
        circle.dxf.center = (circle.dxf.center.x, 1)
    for line in lines:
        line.dxf.end = (line.dxf.end.x, 2)
    for point in points:
        msp.delete_entity(point)
    doc.saveas(path2)


if __name__ == "__main__":
    count = int(sys.argv[3])
    line_count = int(sys.argv[4]) if len(sys.argv) > 4 else count
    point_count = int(sys.argv[5]) if len(sys.argv) > 5 else 3
    main(sys.argv[1], sys.argv[2], count, line_count, point_count)
