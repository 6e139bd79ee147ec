"""Reads a directory drawing generated from the shipped templates and settings and says what
differs from the expected pages.

Usage: check_shipped_directory.py DRAWING

Expects the rows of dwg_dir_host_test.cpp: book 分册1 with five rows on the head page and
book 分册2 with two on one following page beside it (16 and 19 rows a page, 3 pages a line).
Prints "ok", or one line per difference.
"""
import math
import sys

import ezdxf

W = 420.0
problems = []

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
if auditor.has_errors:
    problems.append("audit: %r" % [str(e.message) for e in auditor.errors])
msp = doc.modelspace()

frames = sorted((e for e in msp.query("INSERT") if e.dxf.name.startswith("SYN_TK_")),
                key=lambda e: e.dxf.insert.x)
expected = [
    (0.0, {"{PAGENUM}": "1", "{PAGEMAX}": "1", "{DR_FC}": "分册1",
           "{DRAWNAME}": "图纸目录分册1-第1页"}),
    (1.1 * W, {"{PAGENUM}": "1", "{PAGEMAX}": "1", "{DR_FC}": "分册2",
               "{DRAWNAME}": "图纸目录分册2-第1页"}),
]
if len(frames) != len(expected):
    problems.append("frames: %d" % len(frames))
for frame, (x, attributes) in zip(frames, expected):
    if not math.isclose(frame.dxf.insert.x, x, abs_tol=1e-6):
        problems.append("frame at x %.2f, not %.2f" % (frame.dxf.insert.x, x))
    got = {a.dxf.tag.upper(): a.dxf.text for a in frame.attribs}
    for tag, value in attributes.items():
        if got.get(tag) != value:
            problems.append("frame at %.1f %s: %r" % (x, tag, got.get(tag)))

if [e for e in msp.query("INSERT") if e.dxf.name.startswith("DR_XM")]:
    problems.append("a row cell is left")
texts = [t.dxf.text for t in msp.query("TEXT")]
if [t for t in texts if t.startswith("{DR_")]:
    problems.append("an anchor text is left")
for wanted in ["一层", "J-01", "基础", "G-03", "照明", "D-02"]:
    if texts.count(wanted) != 1:
        problems.append("%s: %d times" % (wanted, texts.count(wanted)))

print("\n".join(problems) if problems else "ok")
