#!/usr/bin/python3
"""Writes seeded convex hulls of random point clouds (SciPy's ConvexHull,
triangles wound outward, only the points on the hull kept) with segments
and points tested against each hull's half-spaces by NumPy in double
precision.

    convex_hulls.py OUT

Lines, local frame of the hull:
  hull V F
  v x y z                      (V lines)
  f i j k                      (F lines, outward)
  s from(3) to(3) hit fraction inside depth normal(3) stable
  p point(3) inside depth normal(3) stable
Every coordinate is a float32 value printed exactly. A segment hit gives
the entry fraction and the entering face's normal; a start inside gives
fraction 0, the depth below the nearest face plane and that face's normal.
A case is unstable when two faces tie for the answer or it lies within
1e-5 of a face plane, where either answer is right.
"""
import sys

import numpy as np
from scipy.spatial import ConvexHull

rng = np.random.default_rng(20261218)
SEGMENTS = 300
POINTS = 300


def f32(x):
    return np.asarray(x, dtype=np.float32).astype(np.float64)


def clouds():
    yield f32(rng.normal(size=(8, 3)))
    yield f32(rng.uniform(-1, 1, size=(20, 3)) * [2.0, 0.5, 1.0])
    yield f32(rng.normal(size=(60, 3)) * [0.3, 1.0, 0.6] + [0.5, -0.2, 0.1])
    p = rng.normal(size=(200, 3))
    yield f32(p / np.linalg.norm(p, axis=1)[:, None] * 1.5)
    yield f32(rng.uniform(-1, 1, size=(120, 3)) * [3.0, 0.4, 0.4] + [1.0, 0.0, 0.0])


def build(points):
    h = ConvexHull(points)
    keep = sorted(h.vertices)
    remap = {old: new for new, old in enumerate(keep)}
    verts = points[keep]
    tris, planes = [], []
    for simplex, eq in zip(h.simplices, h.equations):
        a, b, c = (remap[i] for i in simplex)
        n = np.cross(verts[b] - verts[a], verts[c] - verts[a])
        if n @ eq[:3] < 0:
            b, c = c, b
        tris.append((a, b, c))
        planes.append(eq)
    return verts, tris, np.array(planes)


def face_normal(verts, tri):
    a, b, c = (verts[i] for i in tri)
    n = np.cross(b - a, c - a)
    return n / np.linalg.norm(n)


def segment(verts, tris, planes, s, e):
    d = e - s
    side = planes[:, :3] @ s + planes[:, 3]
    if np.all(side <= 0):
        depth = -side
        order = np.argsort(depth)
        stable = depth[order[1]] - depth[order[0]] > 1e-5 and depth[order[0]] > 1e-5
        return True, 0.0, True, depth[order[0]], face_normal(verts, tris[order[0]]), stable
    t0, t1, entering = 0.0, 1.0, -1
    rate = planes[:, :3] @ d
    close = False
    for j in range(len(planes)):
        if abs(rate[j]) < 1e-12:
            if side[j] > 0:
                return False, 0.0, False, 0.0, np.zeros(3), abs(side[j]) > 1e-5
            continue
        t = -side[j] / rate[j]
        if rate[j] < 0:
            if t > t0:
                close = close or (entering >= 0 and abs(t - t0) < 1e-5)
                t0, entering = t, j
            else:
                close = close or abs(t - t0) < 1e-5
        else:
            t1 = min(t1, t)
    hit = entering >= 0 and t0 <= t1
    stable = not close and abs(t0 - t1) > 1e-4 and abs(t0 - 1) > 1e-5 and np.min(np.abs(side)) > 1e-5
    if not hit:
        return False, 0.0, False, 0.0, np.zeros(3), stable
    return True, t0, False, 0.0, face_normal(verts, tris[entering]), stable


def point(verts, tris, planes, p):
    side = planes[:, :3] @ p + planes[:, 3]
    if np.any(side > 0):
        return False, 0.0, np.zeros(3), np.max(side) > 1e-5
    depth = -side
    order = np.argsort(depth)
    stable = depth[order[1]] - depth[order[0]] > 1e-5 and depth[order[0]] > 1e-5
    return True, depth[order[0]], face_normal(verts, tris[order[0]]), stable


def fmt(values):
    return " ".join(repr(float(v)) for v in values)


def main():
    lines = []
    for cloud in clouds():
        verts, tris, planes = build(cloud)
        lines.append("hull %d %d" % (len(verts), len(tris)))
        lines += ["v " + fmt(v) for v in verts]
        lines += ["f %d %d %d" % t for t in tris]
        lo, hi = verts.min(axis=0), verts.max(axis=0)
        mid, span = (lo + hi) / 2, (hi - lo) / 2
        for i in range(SEGMENTS):
            reach = 0.6 if i % 4 == 0 else 2.0
            s = f32(mid + rng.uniform(-reach, reach, size=3) * span)
            target = mid + rng.uniform(-0.8, 0.8, size=3) * span
            e = f32(s + (target - s) * rng.uniform(0.3, 2.5))
            hit, t, inside, depth, n, stable = segment(verts, tris, planes, s, e)
            lines.append("s " + fmt(s) + " " + fmt(e) + " %d %r %d %r " % (hit, float(t), inside, float(depth)) +
                         fmt(n) + " %d" % stable)
        for i in range(POINTS):
            p = f32(mid + rng.uniform(-1.3, 1.3, size=3) * span)
            inside, depth, n, stable = point(verts, tris, planes, p)
            lines.append("p " + fmt(p) + " %d %r " % (inside, float(depth)) + fmt(n) + " %d" % stable)
    with open(sys.argv[1], "w") as out:
        out.write("\n".join(lines) + "\n")


main()
