#!/usr/bin/python3
"""Writes compressed track-mesh tiles as the game stores them, with the
decoded triangles beside each, for the mesh tests and benchmarks.

    track_tiles.py OUTDIR [--points N --seed S] [--compressed]

For every tile NAME it writes OUTDIR/NAME.bin (the stored data block) and
OUTDIR/NAME.txt: "v x y z" per decoded vertex (float32, %.9g), then
"t i0 i1 i2 slot edges" per triangle record in record order (slot and edge
bits as they read once the block is prepared). With --points it adds
"h x z height" lines: seeded points over the tile with the height of the
highest triangle above them, found by barycentric interpolation in NumPy
over every triangle (no quadtree involved).

Vertex-compressed layout: little-endian header (six float32 bounds, triangle
and vertex counts stored negated, material count 8 or 16, four offsets, the
four-character codes), 8-byte big-endian vertices (x u24, y u16, z u24),
4-byte triangles, 2-byte nodes and byte-coded leaf lists. 16-material tiles
use the older triangle layout. --compressed writes the wide layout instead:
positive counts, 7-byte triangles (u24 base, two 12-bit deltas, u8 slot),
3-byte nodes and offset-coded leaf lists.
"""

import struct
import sys

import numpy as np

F32 = np.float32


def code(text):
    return int.from_bytes(text.encode("ascii"), "big")


class Tile:
    def __init__(self, name, vertices, triangles, slots=None, edges=None, materials=16 * [code("+ASP")],
                 sixteen=False, max_depth=6, leaf_size=8, stars=()):
        self.name = name
        self.v = np.asarray(vertices, dtype=np.float64)
        self.t = [tuple(t) for t in triangles]
        n = len(self.t)
        self.slots = list(slots) if slots is not None else [i % 3 for i in range(n)]
        self.edges = list(edges) if edges is not None else [(i * 5) % 8 for i in range(n)]
        self.materials = list(materials)
        self.sixteen = sixteen
        self.max_depth = max_depth
        self.leaf_size = leaf_size


def quantise(tile):
    lo = tile.v.min(axis=0).astype(F32)
    hi = tile.v.max(axis=0).astype(F32)
    steps = np.array([2.0 ** 24, 2.0 ** 16, 2.0 ** 24])
    span = (hi.astype(np.float64) - lo.astype(np.float64))
    with np.errstate(divide="ignore", invalid="ignore"):
        q = np.where(span > 0, np.rint((tile.v - lo) / np.where(span > 0, span, 1) * steps), 0)
    q = np.clip(q, 0, steps - 1).astype(np.int64)
    scale = np.array([F32(hi[0] - lo[0]) * F32(5.9604645e-8), F32(hi[1] - lo[1]) * F32(1.5258789e-5),
                      F32(hi[2] - lo[2]) * F32(5.9604645e-8)], dtype=F32)
    decoded = q.astype(F32) * scale + lo
    return lo, hi, q, decoded.astype(F32)


def build_tree(tile, decoded, lo, hi):
    """Nodes in breadth-first order; a leaf holds the triangles whose x-z box
    meets its rectangle (touching counts)."""
    tri = np.array(tile.t, dtype=np.int64).reshape(-1, 3)
    xs, zs = decoded[tri, 0], decoded[tri, 2]
    tmin_x, tmax_x, tmin_z, tmax_z = xs.min(1), xs.max(1), zs.min(1), zs.max(1)
    nodes = []  # per node: ('leaf', [indices]) or ('inner', first child)
    queue = [((float(lo[0]), float(lo[2]), float(hi[0]), float(hi[2])), list(range(len(tri))), 1)]
    nodes.append(None)
    slots = [0]
    while queue:
        (x0, z0, x1, z1), members, depth = queue.pop(0)
        me = slots.pop(0)
        if len(members) <= tile.leaf_size or depth >= tile.max_depth:
            nodes[me] = ("leaf", members)
            continue
        first = len(nodes)
        nodes.extend([None] * 4)
        nodes[me] = ("inner", first)
        mx, mz = F32((F32(x0) + F32(x1)) * F32(0.5)), F32((F32(z0) + F32(z1)) * F32(0.5))
        rects = [(x0, mz, mx, z1), (mx, mz, x1, z1), (x0, z0, mx, mz), (mx, z0, x1, mz)]
        for c, (a0, b0, a1, b1) in enumerate(rects):
            inside = [i for i in members if tmax_x[i] >= a0 and tmin_x[i] <= a1 and tmax_z[i] >= b0 and tmin_z[i] <= b1]
            queue.append(((a0, b0, a1, b1), inside, depth + 1))
            slots.append(first + c)
    return nodes


def leaf_bytes_v(indices):
    out = bytearray(struct.pack(">H", indices[0]))
    prev = indices[0]
    for i in indices[1:]:
        d = i - prev
        while d >= 254:
            out.append(254)
            d -= 254
        out.append(d)
        prev = i
    out.append(255)
    return bytes(out)


def leaf_bytes_c(indices):
    first = indices[0]
    if len(indices) == 1:
        return struct.pack(">I", first | 0x800000)[1:]
    out = bytearray(struct.pack(">I", first)[1:])
    rest = indices[1:]
    for k, i in enumerate(rest):
        entry = i - first
        out += struct.pack(">H", entry | (0x8000 if k == len(rest) - 1 else 0))
    return bytes(out)


def write_block(tile, compressed):
    lo, hi, q, decoded = quantise(tile)
    # The smallest index goes first; rotating keeps the winding.
    records = []
    for (a, b, c), slot, edge in zip(tile.t, tile.slots, tile.edges):
        while a > min(a, b, c):
            a, b, c = b, c, a
        records.append((a, b - a, c - a, slot, edge))
    nodes = build_tree(tile, decoded, lo, hi)
    leaf_area = bytearray()
    node_words = []
    for kind, value in nodes:
        if kind == "inner":
            node_words.append(value)
        elif not value:
            node_words.append(0xFFFFFF if compressed else 0xFFFF)
        else:
            node_words.append((0x800000 if compressed else 0x8000) | len(leaf_area))
            leaf_area += (leaf_bytes_c if compressed else leaf_bytes_v)(sorted(value))
    mats = tile.materials if tile.sixteen or compressed else tile.materials[:8]
    header_size = 52 + 4 * len(mats)
    vertex_bytes = bytearray()
    for x, y, z in q:
        vertex_bytes += struct.pack(">I", int(x))[1:] + struct.pack(">H", int(y)) + struct.pack(">I", int(z))[1:]
    tri_bytes = bytearray()
    for base, d1, d2, slot, edge in records:
        if compressed:
            assert d1 < 4096 and d2 < 4096
            tri_bytes += struct.pack(">I", base)[1:] + bytes([(d1 >> 8) << 4 | (d2 >> 8), d1 & 255, d2 & 255, slot])
        elif tile.sixteen:
            assert base < 1024 and d1 < 256 and d2 < 256 and slot < 16
            b0 = ((edge >> 2) & 1) << 7 | ((edge >> 1) & 1) << 6 | (base >> 4)
            tri_bytes += bytes([b0, (base & 15) << 4 | slot, d1, d2])
        else:
            assert base < 1024 and d1 < 256 and d2 < 256 and slot < 8
            tri_bytes += bytes([base >> 2, (base & 3) << 6 | edge << 3 | slot, d1, d2])
    node_bytes = bytearray()
    for w in node_words:
        node_bytes += struct.pack(">I", w)[1:] if compressed else struct.pack(">H", w)
    vertex_offset = header_size
    triangle_offset = vertex_offset + len(vertex_bytes)
    node_offset = triangle_offset + len(tri_bytes)
    leaf_offset = node_offset + len(node_bytes)
    sign = 1 if compressed else -1
    header = struct.pack("<6f3i4I", *lo, *hi, sign * len(records), sign * len(q), len(mats), vertex_offset,
                         node_offset, triangle_offset, leaf_offset)
    header += b"".join(struct.pack("<I", m) for m in mats)
    block = header + vertex_bytes + tri_bytes + node_bytes + leaf_area
    return block, decoded, records


def expected_slots(tile, records):
    """Slot and edge bits once prepared (the 16-material table folded to 8)."""
    if not tile.sixteen:
        return [(s, e) for _, _, _, s, e in records]
    fold = [(m & 0xFFFFFF) | 0x2B000000 if m >> 24 == 0x2A else m for m in tile.materials]
    unique, table = [], []
    for m in fold:
        if m not in unique:
            unique.append(m)
        table.append(unique.index(m))
    out = []
    for _, _, _, s, e in records:
        star = 1 if tile.materials[s] >> 24 == 0x2A else 0
        out.append((table[s], (e & 6) | star))
    return out


def heights(decoded, triangles, points):
    """Height of the highest triangle over each (x, z), NaN where none."""
    tri = np.asarray(triangles, dtype=np.int64)
    p = decoded.astype(np.float64)[tri]  # n x 3 x 3
    a, b, c = p[:, 0], p[:, 1], p[:, 2]
    out = np.full(len(points), np.nan)
    e1x, e1z, e2x, e2z = b[:, 0] - a[:, 0], b[:, 2] - a[:, 2], c[:, 0] - a[:, 0], c[:, 2] - a[:, 2]
    det = e1x * e2z - e2x * e1z
    keep = np.abs(det) > 1e-9  # vertical faces have no height
    a, b, c, det, e1x, e1z, e2x, e2z = a[keep], b[keep], c[keep], det[keep], e1x[keep], e1z[keep], e2x[keep], e2z[keep]
    for start in range(0, len(points), 500):
        x = points[start:start + 500, 0:1]
        z = points[start:start + 500, 1:2]
        u = ((x - a[:, 0]) * e2z - (z - a[:, 2]) * e2x) / det
        v = (e1x * (z - a[:, 2]) - e1z * (x - a[:, 0])) / det
        inside = (u >= 0) & (v >= 0) & (u + v <= 1)
        y = a[:, 1] + u * (b[:, 1] - a[:, 1]) + v * (c[:, 1] - a[:, 1])
        y = np.where(inside, y, -np.inf).max(axis=1)
        out[start:start + 500] = np.where(np.isfinite(y), y, np.nan)
    return out


def grid(n, size, height, x0=0.0, z0=0.0):
    verts = [(x0 + size * i / n, height(x0 + size * i / n, z0 + size * j / n), z0 + size * j / n)
             for j in range(n + 1) for i in range(n + 1)]
    tris = []
    for j in range(n):
        for i in range(n):
            a, b, c, d = j * (n + 1) + i, j * (n + 1) + i + 1, (j + 1) * (n + 1) + i, (j + 1) * (n + 1) + i + 1
            tris += [(a, c, b), (b, c, d)]  # counter-clockwise seen from above: normals up
    return verts, tris


def tiles():
    out = []
    v, t = grid(8, 64.0, lambda x, z: 0.0)
    out.append(Tile("flat", v, t))
    v, t = grid(8, 64.0, lambda x, z: 0.1 * x)
    sixteen = [code(s) for s in ["+ASP", "*ASP", "+GRS", "+GRS", "+SND", "+ASP", "+KRB", "+GRV",
                                 "+ASP", "+MUD", "+ASP", "+ASP", "+ASP", "+ASP", "+ASP", "+ASP"]]
    out.append(Tile("ramp", v, t, slots=[i % 10 for i in range(len(t))], materials=sixteen, sixteen=True))
    # A kerb: ground at 0 for x < 32, 0.1 from x = 32 on, joined by a vertical strip.
    low, tl = grid(4, 32.0, lambda x, z: 0.0)
    n = 5
    verts = list(low)
    tris = list(tl)
    high = [(32.0 + 32.0 * i / 4, 0.1, 32.0 * j / 4) for j in range(n) for i in range(n)]
    off = len(verts)
    verts += high
    for j in range(4):
        for i in range(4):
            a, b, c, d = off + j * n + i, off + j * n + i + 1, off + (j + 1) * n + i, off + (j + 1) * n + i + 1
            tris += [(a, c, b), (b, c, d)]
    for j in range(4):
        a, c = j * n + 4, (j + 1) * n + 4  # low edge at x = 32
        b, d = off + j * n, off + (j + 1) * n  # high edge at x = 32
        tris += [(a, c, b), (b, c, d)]
    out.append(Tile("kerb", verts, tris, materials=sixteen, sixteen=True, slots=[i % 16 for i in range(len(tris))]))
    # A wall 2 m high along x = 40 on flat ground.
    v, t = grid(8, 64.0, lambda x, z: 0.0)
    off = len(v)
    wall = [(40.0, h, 64.0 * j / 8) for j in range(9) for h in (0.0, 2.0)]
    v += wall
    for j in range(8):
        a, b, c, d = off + 2 * j, off + 2 * j + 1, off + 2 * j + 2, off + 2 * j + 3
        t += [(a, b, c), (b, d, c)]
    out.append(Tile("wall", v, t))
    # A banked bowl.
    bowl = lambda x, z: 0.004 * ((x - 32.0) ** 2 + (z - 32.0) ** 2) + 0.05 * x + 2.0 * np.sin(z / 9.0)
    v, t = grid(16, 64.0, bowl, -10.0, 5.0)
    out.append(Tile("bowl", v, t))
    # Many triangles per leaf, listed in several leaves.
    rough = lambda x, z: 0.3 * np.sin(x * 0.7) * np.cos(z * 0.45)
    v, t = grid(24, 48.0, rough)
    out.append(Tile("shared", v, t, max_depth=2, leaf_size=1))
    return out


def main(argv):
    outdir = argv[1]
    points = int(argv[argv.index("--points") + 1]) if "--points" in argv else 0
    seed = int(argv[argv.index("--seed") + 1]) if "--seed" in argv else 1
    compressed = "--compressed" in argv
    rng = np.random.default_rng(seed)
    for tile in tiles():
        if compressed and tile.sixteen:
            tile.sixteen = False
            tile.slots = [s % 8 for s in tile.slots]
        block, decoded, records = write_block(tile, compressed)
        with open(f"{outdir}/{tile.name}.bin", "wb") as f:
            f.write(block)
        lines = [f"v {x:.9g} {y:.9g} {z:.9g}" for x, y, z in decoded]
        for (base, d1, d2, _, _), (slot, edge) in zip(records, expected_slots(tile, records)):
            lines.append(f"t {base} {base + d1} {base + d2} {slot} {edge}")
        if points:
            lo, hi = decoded.min(axis=0), decoded.max(axis=0)
            xz = np.column_stack([rng.uniform(lo[0], hi[0], points), rng.uniform(lo[2], hi[2], points)]).astype(F32)
            tri = [(b, b + d1, b + d2) for b, d1, d2, _, _ in records]
            for (x, z), h in zip(xz, heights(decoded, tri, xz.astype(np.float64))):
                lines.append(f"h {x:.9g} {z:.9g} {h:.9g}")
        with open(f"{outdir}/{tile.name}.txt", "w") as f:
            f.write("\n".join(lines) + "\n")
        print(tile.name)


if __name__ == "__main__":
    main(sys.argv)
