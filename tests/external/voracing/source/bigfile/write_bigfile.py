#!/usr/bin/env python3
"""Writes an in-memory archive image in the JPAK or the BIGF layout.

usage: write_bigfile.py JPAK|BIGF OUT NAME=SPEC...

SPEC is literal text, or @N:SEED for N bytes (SEED + 31 * i) % 251.
All integers are 32-bit little-endian. JPAK: "JPAK", version, count, 20
unused bytes, then 32-byte entries (name offset, size, data offset, second
size, 8 unused, third value, 4 unused), the names, the data. The second size
is written as size + 1000 and the third value as 10 * index + 7 so that a
reader can tell them apart. BIGF: "BIGF", count, data area start, 24 unused
bytes, then 24-byte entries (16-byte NUL-terminated name, size, offset into
the data area), then the data area.
"""
import struct
import sys


def content(spec: str) -> bytes:
    if spec.startswith("@"):
        n, seed = spec[1:].split(":")
        return bytes((int(seed) + 31 * i) % 251 for i in range(int(n)))
    return spec.encode("utf-8")


def main() -> None:
    layout, out = sys.argv[1], sys.argv[2]
    files = []
    for arg in sys.argv[3:]:
        name, spec = arg.split("=", 1)
        files.append((name.encode("ascii"), content(spec)))
    count = len(files)
    if layout == "JPAK":
        table_end = 32 + 32 * count
        names = b""
        name_offsets = []
        for name, _ in files:
            name_offsets.append(table_end + len(names))
            names += name + b"\0"
        data_start = table_end + len(names)
        data = b""
        entries = b""
        for i, (name, body) in enumerate(files):
            entries += struct.pack("<IIII8sI4s", name_offsets[i], len(body), data_start + len(data),
                                   len(body) + 1000, b"\0" * 8, 10 * i + 7, b"\0" * 4)
            data += body
        image = b"JPAK" + struct.pack("<II", 1, count) + b"\0" * 20 + entries + names + data
    elif layout == "BIGF":
        data_start = 36 + 24 * count
        entries = b""
        data = b""
        for name, body in files:
            assert len(name) <= 15, name
            entries += name.ljust(16, b"\0") + struct.pack("<II", len(body), len(data))
            data += body
        image = b"BIGF" + struct.pack("<II", count, data_start) + b"\0" * 24 + entries + data
    else:
        raise SystemExit("layout must be JPAK or BIGF")
    with open(out, "wb") as f:
        f.write(image)


if __name__ == "__main__":
    main()
