#!/usr/bin/python3
"""Writes a random node forest and, computed with NumPy, the global transform
of every node (parent global times local), the inverse global matrix and the
view-projection matrix of the camera nodes, before and after the first root
moves. Matrices are 16 numbers, row by row.

    node_transforms.py OUT
"""
import sys

import numpy as np

rng = np.random.default_rng(20261217)
COUNT = 300


def rigid():
    q = rng.normal(size=4)
    w, x, y, z = q / np.linalg.norm(q)
    r = np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                  [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                  [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]])
    m = np.eye(4)
    m[:3, :3] = r * rng.uniform(0.8, 1.25)
    m[:3, 3] = rng.uniform(-5, 5, size=3)
    return m.astype(np.float32).astype(np.float64)


def perspective(fov, aspect, n, f):
    c = np.float32(np.tan(np.pi / 2 - fov * np.pi / 360))
    p = np.zeros((4, 4))
    p[0, 0] = c / aspect
    p[1, 1] = c
    p[2, 2] = (n + f) / (n - f)
    p[3, 2] = -1
    p[2, 3] = 2 * n * f / (n - f)
    return p


parents = []
for i in range(COUNT):
    if i < 3:
        parents.append(-1)
    elif i < 60:
        parents.append(i - 1)  # a chain below the first roots
    else:
        parents.append(int(rng.integers(0, i)))
locals_ = [rigid() for _ in range(COUNT)]
cameras = set(int(i) for i in rng.choice(COUNT, size=12, replace=False))
fovs = {i: float(np.float32(rng.uniform(20, 110))) for i in cameras}
aspects = {i: float(np.float32(rng.uniform(0.5, 2.5))) for i in cameras}
order = [int(i) for i in rng.permutation(COUNT)]
moved = rigid()


def globals_of(locs):
    g = [None] * COUNT
    for i in range(COUNT):  # parents come before children
        g[i] = locs[i] if parents[i] < 0 else g[parents[i]] @ locs[i]
    return g


def text(m):
    return " ".join("%.9e" % v for v in m.reshape(-1))


with open(sys.argv[1], "w") as out:
    out.write("count %d\n" % COUNT)
    for i in range(COUNT):
        kind = "camera" if i in cameras else "node"
        out.write("%s %d %d %.9e %.9e %s\n" % (kind, i, parents[i], fovs.get(i, 45.0), aspects.get(i, 1.0),
                                               text(locals_[i])))
    out.write("order %s\n" % " ".join(map(str, order)))
    out.write("moved %s\n" % text(moved))
    for phase, locs in (("before", locals_), ("after", [moved] + locals_[1:])):
        for i, g in enumerate(globals_of(locs)):
            out.write("%s %d %s\n" % (phase, i, text(g)))
            if i in cameras:
                inv = np.linalg.inv(g)
                out.write("%s-inverse %d %s\n" % (phase, i, text(inv)))
                viewproj = perspective(fovs[i], aspects[i], np.float32(0.1), np.float32(10000.0)) @ inv
                out.write("%s-viewproj %d %s\n" % (phase, i, text(viewproj)))
