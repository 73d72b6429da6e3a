#!/usr/bin/python3
"""Writes seeded random segments against posed spheres, capsules, cylinders
and cones with, computed in double precision by NumPy, where each segment
enters and leaves the solid shape, which surface it enters through, the
surface normal there and, for a start inside, how deep the start lies.

The crossing interval is found without the quadratic bookkeeping of the code
under test: every root of every bounding surface is a candidate, and the
pieces of the line between candidates are kept when their midpoint lies in
the shape. A case is marked unstable when scaling the shape by 1 +- 1e-5
changes the answer noticeably (grazing lines, ends on the surface).

    curved_shape_casts.py OUT

One case a line: kind r h  X Y Z (rotation columns)  T  from to  hit entry
exit entryCode exitCode  normal  depth  stable. Every input is a float32 value
printed exactly; kinds: sphere, capsule, cylinder, cone (h is the height of
the cone, its apex at 0.75 h and its base at -0.25 h).
"""
import sys

import numpy as np

rng = np.random.default_rng(20261218)
PER_KIND = 600


def f32(x):
    return np.asarray(x, dtype=np.float32).astype(np.float64)


def rotation():
    q = rng.normal(size=4)
    w, x, y, z = q / np.linalg.norm(q)
    return f32([[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]])


def quadratic_roots(a, b, c):
    """Real roots of a t^2 + b t + c (degenerate forms included)."""
    if abs(a) < 1e-14:
        return [] if abs(b) < 1e-14 else [-c / b]
    disc = b * b - 4 * a * c
    if disc < 0:
        return []
    s = np.sqrt(disc)
    return [(-b - s) / (2 * a), (-b + s) / (2 * a)]


def plane_root(s, d, height):
    return [] if abs(d[1]) < 1e-14 else [(height - s[1]) / d[1]]


def sphere_roots(s, d, centre, r):
    w = s - centre
    return quadratic_roots(d @ d, 2 * d @ w, w @ w - r * r)


def side_roots(s, d, r):
    return quadratic_roots(d[0] ** 2 + d[2] ** 2, 2 * (d[0] * s[0] + d[2] * s[2]), s[0] ** 2 + s[2] ** 2 - r * r)


def surfaces(kind, r, h, s, d):
    """(root, label) candidates of every bounding surface, local frame."""
    out = []
    if kind == "sphere":
        out += [(t, "side") for t in sphere_roots(s, d, np.zeros(3), r)]
    elif kind == "capsule":
        out += [(t, "side") for t in side_roots(s, d, r)]
        out += [(t, "top") for t in sphere_roots(s, d, np.array([0, h, 0]), r)]
        out += [(t, "bottom") for t in sphere_roots(s, d, np.array([0, -h, 0]), r)]
    elif kind == "cylinder":
        out += [(t, "side") for t in side_roots(s, d, r)]
        out += [(t, "top") for t in plane_root(s, d, h)]
        out += [(t, "bottom") for t in plane_root(s, d, -h)]
    else:
        apex, base = 0.75 * h, -0.25 * h
        k2 = (r / h) ** 2
        # x^2 + z^2 = k^2 (apex - y)^2
        a = d[0] ** 2 + d[2] ** 2 - k2 * d[1] ** 2
        b = 2 * (s[0] * d[0] + s[2] * d[2] + k2 * (apex - s[1]) * d[1])
        c = s[0] ** 2 + s[2] ** 2 - k2 * (apex - s[1]) ** 2
        out += [(t, "side") for t in quadratic_roots(a, b, c)]
        out += [(t, "bottom") for t in plane_root(s, d, base)]
        out += [(t, "apex") for t in plane_root(s, d, apex)]
    return sorted(out)


def inside(kind, r, h, p):
    x, y, z = p
    if kind == "sphere":
        return p @ p <= r * r
    if kind == "capsule":
        q = np.array([0, min(max(y, -h), h), 0])
        return (p - q) @ (p - q) <= r * r
    if kind == "cylinder":
        return abs(y) <= h and x * x + z * z <= r * r
    apex, base = 0.75 * h, -0.25 * h
    return base <= y <= apex and x * x + z * z <= ((apex - y) * r / h) ** 2


def interval(kind, r, h, s, d):
    """(entry, entry label, exit, exit label) of the whole line, or None."""
    cands = surfaces(kind, r, h, s, d)
    entry = exit_ = None
    for (t0, l0), (t1, l1) in zip(cands, cands[1:]):
        if t1 - t0 > 1e-12 and inside(kind, r, h, s + 0.5 * (t0 + t1) * d):
            if entry is None:
                entry = (t0, l0)
            exit_ = (t1, l1)
    if entry is None:
        return None
    return entry[0], entry[1], exit_[0], exit_[1]


CODES = {"side": 1, "top": 2, "bottom": -2, "apex": 1}


def segment(kind, r, h, s, d):
    """hit, clamped entry and exit, their codes."""
    line = interval(kind, r, h, s, d)
    if line is None or line[2] < 0 or line[0] > 1:
        return False, 0.0, 0.0, -999, -999
    return True, min(max(line[0], 0), 1), min(max(line[2], 0), 1), CODES[line[1]], CODES[line[3]]


def unit(v):
    n = np.linalg.norm(v)
    return v / n if n > 1e-12 else np.array([0.0, 1.0, 0.0])


def normal_and_depth(kind, r, h, s, d, entry, code):
    """Local normal at the entry point and the depth of an inside start."""
    p = s + entry * d
    if kind == "sphere":
        return unit(p), (max(0.0, r - np.linalg.norm(p)) if entry == 0 else 0.0)
    if kind == "capsule":
        q = np.array([0, min(max(p[1], -h), h), 0])
        return unit(p - q), (max(0.0, r - np.linalg.norm(p - q)) if entry == 0 else 0.0)
    if entry == 0:
        c = np.hypot(p[0], p[2])
        dr = max(0.0, r - c)
        e = (h if p[1] >= 0 else -h) - p[1]
        if dr <= abs(e):
            return unit(np.array([p[0], 0.0, p[2]])), dr
        return np.array([0.0, 1.0 if e >= 0 else -1.0, 0.0]), abs(e)
    if code == 2:
        return np.array([0.0, 1.0, 0.0]), 0.0
    if code == -2:
        return np.array([0.0, -1.0, 0.0]), 0.0
    return unit(np.array([p[0], 0.0, p[2]])), 0.0


def stable(kind, r, h, s, d, answer):
    for scale in (1 - 1e-5, 1 + 1e-5):
        other = segment(kind, r * scale, h * scale, s, d)
        if other[0] != answer[0] or abs(other[1] - answer[1]) > 1e-3 or abs(other[2] - answer[2]) > 1e-3:
            return False
        if other[3] != answer[3] or other[4] != answer[4]:
            return False
    return True


def fmt(values):
    return " ".join(repr(float(v)) for v in values)


def main():
    lines = []
    for kind in ("sphere", "capsule", "cylinder", "cone"):
        for i in range(PER_KIND):
            r = f32(rng.uniform(0.2, 1.5))
            h = f32(rng.uniform(0.1, 2.0)) if kind != "sphere" else 0.0
            rot = rotation()
            centre = f32(rng.uniform(-4, 4, size=3))
            size = r + h
            if i % 4 == 0:
                start = f32(centre + rng.uniform(-0.5, 0.5, size=3) * size)
            else:
                start = f32(centre + rng.uniform(-3, 3, size=3) * size)
            # Aimed near the shape, ending before, inside or beyond it.
            target = centre + rng.uniform(-1, 1, size=3) * size
            end = f32(start + (target - start) * rng.uniform(0.3, 2.5))
            # Local frame: s = R^T (start - centre), as the code under test.
            s = rot.T @ (start - centre)
            d = rot.T @ (end - start)
            answer = segment(kind, r, h, s, d)
            n, depth = normal_and_depth(kind, r, h, s, d, answer[1], answer[3]) if answer[0] else (np.zeros(3), 0.0)
            lines.append(" ".join([
                kind, fmt([r, h]), fmt(rot[:, 0]), fmt(rot[:, 1]), fmt(rot[:, 2]), fmt(centre), fmt(start),
                fmt(end), str(int(answer[0])), fmt(answer[1:3]), str(answer[3]), str(answer[4]), fmt(rot @ n),
                fmt([depth]), str(int(stable(kind, r, h, s, d, answer)))
            ]))
    with open(sys.argv[1], "w") as out:
        out.write("\n".join(lines) + "\n")


main()
