#!/usr/bin/python3
"""Writes seeded random posed spheres, capsules and cylinders with query
directions and, from a dense NumPy sample of each core, the largest
projection of the posed core on the direction and of the unposed core on
the negated direction (the smallest projection is minus that).

A sphere or capsule core is sampled as its end centres plus a Fibonacci
sphere of 200,000 points; a cylinder core as its two rim circles of 100,000
points each (a cylinder is the convex hull of its rims, so the rims reach
every largest projection).

    curved_shape_supports.py OUT

One line a case: kind r h  X Y Z (rotation columns)  T  d  posedMax
localMinusMax. Every input is a float32 value printed exactly.
"""
import sys

import numpy as np

rng = np.random.default_rng(20261219)
CASES = 60
DIRECTIONS = 12


def f32(x):
    return np.asarray(x, dtype=np.float32).astype(np.float64)


def rotation():
    q = rng.normal(size=4)
    w, x, y, z = q / np.linalg.norm(q)
    return f32([[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]])


def fibonacci_sphere(n):
    i = np.arange(n) + 0.5
    phi = np.arccos(1 - 2 * i / n)
    theta = np.pi * (1 + 5 ** 0.5) * i
    return np.stack([np.cos(theta) * np.sin(phi), np.cos(phi), np.sin(theta) * np.sin(phi)], axis=1)


SPHERE = fibonacci_sphere(200_000)
ANGLES = np.linspace(0, 2 * np.pi, 100_000, endpoint=False)
RIM = np.stack([np.cos(ANGLES), np.zeros_like(ANGLES), np.sin(ANGLES)], axis=1)


def core_points(kind, r, h):
    """Local sample points of the core."""
    if kind == "sphere":
        return SPHERE * r
    if kind == "capsule":
        return np.concatenate([SPHERE * r + [0, h, 0], SPHERE * r - [0, h, 0]])
    return np.concatenate([RIM * r + [0, h, 0], RIM * r - [0, h, 0]])


def directions():
    out = [np.array(v, dtype=float) for v in ([0, 1, 0], [0, -1, 0], [1, 0, 0], [0, 0, -1])]
    while len(out) < DIRECTIONS:
        d = rng.normal(size=3)
        out.append(d / np.linalg.norm(d))
    # Some a little off the axes, some longer than unit length.
    out[4] = out[4] * 3.0
    out[5] = np.array([1e-4, 1.0, -2e-4])
    return [f32(d) for d in out]


def fmt(values):
    return " ".join(repr(float(v)) for v in values)


def main():
    lines = []
    for i in range(CASES):
        kind = ("sphere", "capsule", "cylinder")[i % 3]
        r = f32(rng.uniform(0.1, 1.5)) if i >= 3 else 0.0
        h = f32(rng.uniform(0.0, 2.0)) if kind != "sphere" else 0.0
        rot = rotation()
        centre = f32(rng.uniform(-5, 5, size=3))
        local = core_points(kind, r, h)
        world = local @ rot.T + centre
        for d in directions():
            lines.append(" ".join([
                kind, fmt([r, h]), fmt(rot[:, 0]), fmt(rot[:, 1]), fmt(rot[:, 2]), fmt(centre), fmt(d),
                fmt([np.max(world @ d), np.max(local @ -d)])
            ]))
    with open(sys.argv[1], "w") as out:
        out.write("\n".join(lines) + "\n")


main()
