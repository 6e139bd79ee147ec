#!/usr/bin/env python3
"""What the road test reads with other programs' eyes than the client's own.

  road_checks.py ini FILE          the INI file as Python's configparser reads it (GBK):
                                   one line "section|key|value" each
  road_checks.py sha256 FILE...    one hex digest a line
  road_checks.py line FILE X1 Y1 X2 Y2
                                   "found" when a layout of the drawing holds that line,
                                   then "audit N": the errors ezdxf's audit reports

Run with Debian's interpreter (ezdxf): PATH="$(getconf PATH)" python3 road_checks.py ...
"""
import configparser
import hashlib
import sys


def read_ini(path):
    parser = configparser.RawConfigParser(strict=False)
    parser.optionxform = str
    with open(path, encoding="gbk", newline="") as ini:
        parser.read_file(ini)
    for section in parser.sections():
        for key, value in parser.items(section):
            print(f"{section}|{key}|{value}")


def digests(paths):
    for path in paths:
        with open(path, "rb") as data:
            print(hashlib.sha256(data.read()).hexdigest())


def find_line(path, x1, y1, x2, y2):
    import ezdxf
    doc = ezdxf.readfile(path)
    wanted = ((x1, y1), (x2, y2))
    found = False
    for layout in doc.layouts:
        for line in layout.query("LINE"):
            start, end = line.dxf.start, line.dxf.end
            got = ((start.x, start.y), (end.x, end.y))
            if all(abs(a - b) < 1e-9 for p, q in zip(got, wanted) for a, b in zip(p, q)):
                found = True
    if found:
        print("found")
    auditor = doc.audit()
    print(f"audit {len(auditor.errors)}")
    for error in auditor.errors:
        print(f"  {error.message}")


def main(argv):
    if len(argv) == 3 and argv[1] == "ini":
        read_ini(argv[2])
    elif len(argv) >= 3 and argv[1] == "sha256":
        digests(argv[2:])
    elif len(argv) == 7 and argv[1] == "line":
        find_line(argv[2], *map(float, argv[3:]))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
