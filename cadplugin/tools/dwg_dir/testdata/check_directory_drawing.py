"""Reads a generated directory drawing and says what differs from the expected pages.

Usage: check_directory_drawing.py DRAWING

Expects the rows of dwg_dir_host_test.cpp: book 分册1 with five rows (项目 建筑 twice, then
结构 three times) and book 分册2 with two (电气), laid out with 3 rows on the head page, 4 on
the others and 2 pages a line, on the templates of make_dir_templates.py. Prints "ok", or
one line per difference.
"""
import math
import re
import sys

import ezdxf

W, H = 420.0, 297.0
ROW = 8.0
problems = []


def near(a, b):
    return math.isclose(a, b, abs_tol=1e-6)


def page_origin(k):
    return ((k % 2) * 1.1 * W, -(k // 2) * 1.1 * H)


doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()

# Frames per page at their places, with their page attributes.
frames = [e for e in msp.query("INSERT") if e.dxf.name.startswith("SYN_TK_")]
expected_frames = [
    (0, {"{PAGENUM}": "1", "{PAGEMAX}": "2", "{DR_FC}": "分册1",
         "{DRAWNAME}": "图纸目录分册1-第1页", "{PRJNAME}": "工程A", "{DESIGN}": "P1"}),
    (1, {"{PAGENUM}": "2", "{PAGEMAX}": "2", "{DR_FC}": "分册1", "{PRJNAME}": "-",
         "{DESIGN}": "-"}),
    (2, {"{PAGENUM}": "1", "{PAGEMAX}": "1", "{DR_FC}": "分册2", "{PRJNAME}": "-",
         "{DESIGN}": "-"}),
]
if len(frames) != len(expected_frames):
    problems.append("frames: %d" % len(frames))
for k, attributes in expected_frames:
    x, y = page_origin(k)
    found = [f for f in frames if near(f.dxf.insert.x, x) and near(f.dxf.insert.y, y)]
    if len(found) != 1:
        problems.append("page %d: %d frames at %.1f,%.1f" % (k + 1, len(found), x, y))
        continue
    got = {a.dxf.tag.upper(): a.dxf.text for a in found[0].attribs}
    for tag, value in attributes.items():
        if got.get(tag) != value:
            problems.append("page %d %s: %r" % (k + 1, tag, got.get(tag)))

# The cell blocks and anchor texts are used up.
if [e for e in msp.query("INSERT") if e.dxf.name.startswith("DR_XM")]:
    problems.append("a row cell is left")
texts = list(msp.query("TEXT"))
if [t for t in texts if t.dxf.text.startswith("{DR_")]:
    problems.append("an anchor text is left")

# Sequence numbers at the "{DR_XH}" anchor, one row height apart.
pages_rows = [(0, ["1", "2", "3"]), (1, ["4", "5"]), (2, ["1", "2"])]
for k, numbers in pages_rows:
    x, y = page_origin(k)
    for j, number in enumerate(numbers):
        at = (x + 65, y + 252 - j * ROW)
        hits = [t for t in texts if t.dxf.text == number and near(t.dxf.insert.x, at[0])
                and near(t.dxf.insert.y, at[1])]
        if len(hits) != 1:
            problems.append("page %d row %d: no %s at %.2f,%.2f" % (k + 1, j, number, *at))

# Group lines: at each change of project item and under the last row of a page.
lines = sorted((round(l.dxf.start.x, 3), round(l.dxf.start.y, 3), round(l.dxf.end.x, 3))
               for l in msp.query("LINE"))
expected_lines = sorted([(20.0, 250 - 2 * ROW + ROW, 60.0), (20.0, 250 - 2 * ROW, 60.0),
                         (round(462 + 20.0, 3), 250 - ROW, round(462 + 60.0, 3)),
                         (20.0, round(-1.1 * H + 250 - ROW, 3), 60.0)])
if lines != expected_lines:
    problems.append("lines: %r" % (lines,))

# Labels: one row as text, more rows as vertical multi-line text, a line break between each
# two characters (the drawing keeps CR and LF as \U+ escapes).
def lines_of(mtext):
    text = re.sub(r"\\U\+([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), mtext.text)
    return text.replace("\r\n", "\n")


labels = [(lines_of(m), round(m.dxf.insert.x, 3), round(m.dxf.insert.y, 3))
          for m in msp.query("MTEXT")]
expected_labels = [("建\n筑", round(20 + ROW / 3 + ROW / 2, 3), round(250 + ROW / 3, 3)),
                   ("结\n构", round(462 + 20 + ROW / 3 + ROW / 2, 3), round(250 + ROW / 3, 3)),
                   ("电\n气", round(20 + ROW / 3 + ROW / 2, 3), round(-1.1 * H + 250 + ROW / 3, 3))]
if sorted(labels) != sorted(expected_labels):
    problems.append("vertical labels: %r" % (labels,))
single = [t for t in texts if t.dxf.text == "结构"]
if len(single) != 1 or not near(single[0].dxf.insert.x, 20 + ROW / 3) or not near(
        single[0].dxf.insert.y, 250 - 2 * ROW + ROW / 3):
    problems.append("single-row label: %r" % [(t.dxf.insert.x, t.dxf.insert.y) for t in single])

print("\n".join(problems) if problems else "ok")
