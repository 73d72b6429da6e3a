#!/usr/bin/python3
"""Writes convex data blocks in their stored (relocatable) form, from the
block layout alone: a 96-byte little-endian header, 48-byte vertex records,
24-byte adjacency records, 32-byte face records and the pointer lists, every
pointer a byte offset from the block's start (0 for none) and the resolved
flag 0. The records are placed in another order than the engine's builder
uses (faces first, lists before the adjacency records, neighbours sorted)
so that a reader cannot lean on one layout.

    convex_blocks.py OUT_DIR

Writes tetra.bin, cube.bin and scipy.bin (the hull of 40 seeded points),
and for each a .txt with the vertices and outward faces it holds.
"""
import os
import struct
import sys

import numpy as np
from scipy.spatial import ConvexHull


def pad16(n):
    return (n + 15) & ~15


def block(vertices, faces):
    v, f = len(vertices), len(faces)
    face_at = 96
    vertex_at = face_at + 32 * f
    face_list_at = vertex_at + 48 * v
    face_lists = [[j for j, face in enumerate(faces) if i in face] for i in range(v)]
    neighbour_lists = [sorted({k for j in face_lists[i] for k in faces[j] if k != i}) for i in range(v)]
    neighbour_list_at = face_list_at + 8 * sum(len(x) for x in face_lists)
    adjacency_at = pad16(neighbour_list_at + 8 * sum(len(x) for x in neighbour_lists))
    size = pad16(adjacency_at + 24 * v)
    out = bytearray(size)
    lo, hi = np.min(vertices, axis=0), np.max(vertices, axis=0)
    extent = min(min(abs(a), abs(b)) for a, b in zip(lo, hi))
    identity = [1.0 if i % 5 == 0 else 0.0 for i in range(16)]
    struct.pack_into("<4I16ff2If", out, 0, v, f, 1, 0, *identity, 1.0, vertex_at, face_at, extent)
    for j, face in enumerate(faces):
        struct.pack_into("<4f3I", out, face_at + 32 * j, 0.0, 0.0, 0.0, 0.0, *face)
    faces_done = neighbours_done = 0
    for i, p in enumerate(vertices):
        rec = vertex_at + 48 * i
        faces_here = face_list_at + 8 * faces_done
        neighbours_here = neighbour_list_at + 8 * neighbours_done
        adjacency = adjacency_at + 24 * i
        struct.pack_into("<4fQI4xQ", out, rec, *p, 1.0, adjacency, len(face_lists[i]),
                         faces_here if face_lists[i] else 0)
        for n, j in enumerate(face_lists[i]):
            struct.pack_into("<Q", out, faces_here + 8 * n, face_at + 32 * j)
        for n, k in enumerate(neighbour_lists[i]):
            struct.pack_into("<Q", out, neighbours_here + 8 * n, vertex_at + 48 * k)
        struct.pack_into("<I4xQ", out, adjacency, len(neighbour_lists[i]),
                         neighbours_here if neighbour_lists[i] else 0)
        faces_done += len(face_lists[i])
        neighbours_done += len(neighbour_lists[i])
    return bytes(out)


def outward(vertices, tris):
    c = np.mean(vertices, axis=0)
    out = []
    for a, b, d in tris:
        n = np.cross(vertices[b] - vertices[a], vertices[d] - vertices[a])
        out.append((a, b, d) if n @ (vertices[a] - c) > 0 else (a, d, b))
    return out


def shapes():
    tetra = np.array([[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]], dtype=np.float32)
    yield "tetra", tetra, outward(tetra, [(0, 1, 2), (0, 1, 3), (0, 2, 3), (1, 2, 3)])
    cube = np.array([[x, y, z] for z in (-1, 1) for y in (-1, 1) for x in (-1, 1)], dtype=np.float32) * 0.75
    h = ConvexHull(cube)
    yield "cube", cube, outward(cube, [tuple(s) for s in h.simplices])
    rng = np.random.default_rng(40)
    cloud = rng.normal(size=(40, 3)).astype(np.float32)
    h = ConvexHull(cloud)
    keep = sorted(h.vertices)
    remap = {old: new for new, old in enumerate(keep)}
    pts = cloud[keep]
    yield "scipy", pts, outward(pts.astype(np.float64), [tuple(remap[i] for i in s) for s in h.simplices])


def main():
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, vertices, faces in shapes():
        with open(os.path.join(sys.argv[1], name + ".bin"), "wb") as out:
            out.write(block([tuple(float(x) for x in p) for p in vertices], faces))
        with open(os.path.join(sys.argv[1], name + ".txt"), "w") as out:
            out.write("%d %d\n" % (len(vertices), len(faces)))
            for p in vertices:
                out.write("%r %r %r\n" % tuple(float(x) for x in p))
            for face in faces:
                out.write("%d %d %d\n" % face)


main()
