"""Checks a DXF file that the host wrote against the file it read.

Usage: check_dxf.py ORIGINAL WRITTEN
       check_dxf.py --audit WRITTEN    (the audit alone)

WRITTEN must load in ezdxf with audit() finding no error and applying no fix, and every
object of ORIGINAL must be in WRITTEN under the same handle with the same type and
properties. Prints each difference and exits 1 when there is any.
"""
import re
import sys

import ezdxf
from ezdxf.math import Vec2, Vec3

UNICODE_ESCAPE = re.compile(r"\\U\+([0-9A-Fa-f]{4})")


def plain(value):
    # "\U+XXXX" in a file is only another spelling of its character.
    # (ezdxf writes the hex digits in lower case; both cases are read.)
    if isinstance(value, str):
        return UNICODE_ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), value)
    if isinstance(value, (Vec2, Vec3)):
        return tuple(value)
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    return value


def describe(entity):
    d = {"type": entity.dxftype(), "attribs": {k: plain(v) for k, v in entity.dxfattribs().items()}}
    if entity.xdata is not None:
        d["xdata"] = {app: [(t.code, plain(t.value)) for t in tags] for app, tags in entity.xdata.data.items()}
    if entity.has_extension_dict:
        d["xdict"] = entity.extension_dict.dictionary.dxf.handle
    kind = entity.dxftype()
    if kind == "LWPOLYLINE":
        d["points"] = [plain(p) for p in entity.get_points()]
    elif kind == "POLYLINE":
        d["vertices"] = [plain(v.dxf.location) for v in entity.vertices]
    elif kind == "MTEXT":
        d["text"] = plain(entity.text)
    elif kind == "HATCH":
        d["paths"] = len(entity.paths)
        d["pattern"] = plain([list(map(plain, l)) for l in (entity.pattern.as_list() if entity.pattern else [])])
    elif kind == "SPLINE":
        d["fit"] = plain(list(entity.fit_points))
        d["control"] = plain(list(entity.control_points))
        d["knots"] = list(entity.knots)
    elif kind == "INSERT":
        d["attribs"] = [(a.dxf.handle, plain(a.dxf.tag), plain(a.dxf.text)) for a in entity.attribs]
    elif kind in ("LEADER", "MLINE"):
        d["vertices"] = plain(list(entity.vertices)) if kind == "LEADER" else plain(list(entity.get_locations()))
    elif kind == "DICTIONARY":
        d["entries"] = {k: (v if isinstance(v, str) else v.dxf.handle) for k, v in entity.items()}
    elif kind == "XRECORD":
        d["tags"] = [(t.code, plain(t.value)) for t in entity.tags]
    return d


def main(original_path, written_path):
    problems = []
    written = ezdxf.readfile(written_path)
    auditor = written.audit()
    for e in auditor.errors:
        problems.append(f"audit error: {e.message}")
    for f in auditor.fixes:
        problems.append(f"audit fix: {f.message}")
    if original_path is None:
        for p in problems:
            print(p)
        return 1 if problems else 0
    original = ezdxf.readfile(original_path)
    original.audit()  # the same silent repairs as on WRITTEN (sub-entity owners), so both compare alike

    for name in original.header.varnames():
        # ezdxf itself sets $TDCREATE to the time of loading (to the second), so two loads
        # may differ there; the other three are what the writer sets on purpose.
        if name in ("$ACADVER", "$HANDSEED", "$DWGCODEPAGE", "$TDCREATE"):
            continue
        # ezdxf fills missing time stamps with the time of loading, which differs between
        # the two loads by the second in which each happened.
        if name in ("$TDCREATE", "$TDUPDATE", "$TDUCREATE", "$TDUUPDATE", "$TDINDWG"):
            continue
        a, b = original.header.get(name), written.header.get(name)
        if plain(a) != plain(b):
            problems.append(f"header {name}: {a!r} became {b!r}")
    if written.dxfversion != "AC1018":
        problems.append(f"written as {written.dxfversion}, not AC1018")

    for handle, entity in original.entitydb.items():
        other = written.entitydb.get(handle)
        if other is None:
            problems.append(f"{handle} {entity.dxftype()} lost")
            continue
        a, b = describe(entity), describe(other)
        if a != b:
            for key in sorted(set(a) | set(b)):
                if a.get(key) != b.get(key):
                    problems.append(f"{handle} {entity.dxftype()} {key}: {a.get(key)!r} became {b.get(key)!r}")
    for handle in written.entitydb.keys():
        if handle not in original.entitydb:
            problems.append(f"{handle} {written.entitydb[handle].dxftype()} appeared")

    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    if sys.argv[1] == "--audit":
        sys.exit(main(None, sys.argv[2]))
    sys.exit(main(sys.argv[1], sys.argv[2]))
