"""Prints the geometry of a DXF file as an independent reader sees it, for the reader's
cross-check test. One block per drawn entity in model space, in file order, inserts expanded:

    E <kind> <closed> <fitonly> <layer>
    P x y x y ...      points along the entity, in its direction
    F x y x y ...      fit points of a spline given only by them (P then holds the curve through
                       them as ezdxf constructs it, when it can)

closed = 1 for curves without a start point (circles, whole ellipses); fitonly = 1 when only
the fit points are meaningful. Layer "0" inside a block takes the insert's layer.
Exit code 3 when the file cannot be read.
"""
import math
import re
import sys

import ezdxf
from ezdxf.math import Matrix44, Vec3

KINDS = {"LINE", "LWPOLYLINE", "POLYLINE", "ARC", "CIRCLE", "ELLIPSE", "SPLINE"}
out = []


def name(layer):
    return re.sub(r"\\U\+([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), layer)


def steps(radius, sweep_rad):
    # chord error about 0.0005
    return max(16, min(20000, int(abs(sweep_rad) * math.sqrt(max(radius, 1e-9) / 0.004)) + 1))


def exact(e):
    """Points of a line, arc, circle, ellipse or spline in world coordinates, in its direction."""
    kind = e.dxftype()
    if kind == "LINE":
        return [Vec3(e.dxf.start), Vec3(e.dxf.end)]
    if kind == "CIRCLE":
        n = steps(e.dxf.radius, 2 * math.pi)
        return list(e.vertices([360.0 * i / n for i in range(n + 1)]))
    if kind == "ARC":
        span = (e.dxf.end_angle - e.dxf.start_angle) % 360.0 or 360.0
        n = steps(e.dxf.radius, math.radians(span))
        return list(e.vertices([e.dxf.start_angle + span * i / n for i in range(n + 1)]))
    if kind == "ELLIPSE":
        span = (e.dxf.end_param - e.dxf.start_param) % (2 * math.pi) or 2 * math.pi
        n = steps(Vec3(e.dxf.major_axis).magnitude, span)
        return list(e.vertices([e.dxf.start_param + span * i / n for i in range(n + 1)]))
    if kind == "SPLINE":
        return list(e.construction_tool().flattening(0.0002, segments=8))
    raise ValueError(kind)


def first_vertex(e):
    if e.dxftype() == "LWPOLYLINE":
        x, y = e.get_points("xy")[0]
        return e.ocs().to_wcs(Vec3(x, y, e.dxf.elevation))
    v = Vec3(e.vertices[0].dxf.location)
    return e.ocs().to_wcs(Vec3(v.x, v.y, Vec3(e.dxf.elevation).z))


def polyline_points(e):
    """A polyline exploded into lines and arcs, joined up in the polyline's direction."""
    if e.dxftype() == "POLYLINE" and e.is_3d_polyline:
        pts = [Vec3(v.dxf.location) for v in e.vertices]
        if e.is_closed and pts:
            pts.append(pts[0])
        return pts
    pts = []
    at = first_vertex(e) if len(e) else None
    for piece in e.virtual_entities():
        q = exact(piece)
        if at is not None and q and (q[-1] - at).magnitude < (q[0] - at).magnitude:
            q.reverse()
        pts.extend(q)
        at = q[-1] if q else at
    return pts


def emit(e, m, layer):
    kind = e.dxftype()
    if kind not in KINDS:
        return
    if e.dxf.hasattr("invisible") and e.dxf.invisible:
        return
    if kind in ("CIRCLE", "ARC") and e.dxf.radius <= 0:
        return
    if kind == "POLYLINE" and (e.is_poly_face_mesh or e.is_polygon_mesh):
        return
    closed = kind == "CIRCLE" or (kind == "ELLIPSE" and abs(
        abs(e.dxf.end_param - e.dxf.start_param) - 6.283185307179586) < 1e-9)
    fit_only = kind == "SPLINE" and e.control_point_count() == 0
    fit = []
    if fit_only:
        fit = [m.transform(v) for v in e.fit_points]
        fit = [(v.x, v.y) for v in fit]
        # The curve CAD programs show through the fit points (ezdxf's reading); some point
        # sets (two points, three on one line) it cannot construct: then only the fit points.
        try:
            pts = list(e.construction_tool().flattening(0.0005, segments=16))
        except Exception:  # noqa: BLE001
            pts = []
    elif kind in ("LWPOLYLINE", "POLYLINE"):
        pts = polyline_points(e)
    else:
        pts = exact(e)
    pts = [m.transform(v) for v in pts]
    pts = [(v.x, v.y) for v in pts]
    if not pts and not fit:
        return
    out.append("E %s %d %d %s" % (kind, closed, fit_only, name(layer)))
    out.append("P " + " ".join("%.9g %.9g" % q for q in pts))
    if fit:
        out.append("F " + " ".join("%.9g %.9g" % q for q in fit))


def walk(entities, m, inherit, doc, depth):
    for e in entities:
        layer = e.dxf.layer
        if inherit is not None and layer == "0":
            layer = inherit
        if e.dxftype() == "INSERT":
            if depth > 30 or doc.blocks.get(e.dxf.name) is None:
                continue
            block = doc.blocks.get(e.dxf.name)
            for vi in e.multi_insert() if e.mcount > 1 else [e]:
                walk(list(block), vi.matrix44() @ m, layer, doc, depth + 1)
        else:
            emit(e, m, layer)


def main():
    try:
        doc = ezdxf.readfile(sys.argv[1])
    except Exception:
        try:
            from ezdxf import recover
            doc, _ = recover.readfile(sys.argv[1])
        except Exception as exc:  # noqa: BLE001
            print("cannot read: %s" % exc, file=sys.stderr)
            sys.exit(3)
    walk(list(doc.modelspace()), Matrix44(), None, doc, 0)
    sys.stdout.write("\n".join(out) + "\n")


main()
