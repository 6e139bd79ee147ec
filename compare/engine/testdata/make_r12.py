"""Writes an AutoCAD R12 DXF (AC1009) with one line to PATH.

Usage: make_r12.py PATH
"""
import sys

import ezdxf


def main(path):
    doc = ezdxf.new("R12")
    doc.modelspace().add_line((0, 0), (10, 10))
    doc.saveas(path)


if __name__ == "__main__":
    main(sys.argv[1])
