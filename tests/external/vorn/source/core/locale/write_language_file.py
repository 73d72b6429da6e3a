#!/usr/bin/env python3
"""Writes a compiled language string file from identifier=text pairs.

usage: write_language_file.py OUT BUCKETS SEED MULTIPLIER ID=TEXT...

Big-endian chunks LNGT, HSHS, HSHT, SIDA, SIDB, LNGB; identifiers of one
bucket are stored consecutively; the hash is h = h * multiplier + c over the
identifier's bytes taken as signed 8-bit values, modulo 2**32.
"""
import struct
import sys


def ident_hash(ident: bytes, seed: int, multiplier: int) -> int:
    h = seed
    for b in ident:
        c = b - 256 if b >= 128 else b
        h = (h * multiplier + c) % (1 << 32)
    return h


def chunk(tag: bytes, body: bytes) -> bytes:
    return tag + struct.pack(">I", len(body)) + body


def main() -> None:
    out, buckets, seed, multiplier = sys.argv[1], int(sys.argv[2]), int(sys.argv[3], 0), int(sys.argv[4], 0)
    pairs = []
    for arg in sys.argv[5:]:
        ident, text = arg.split("=", 1)
        pairs.append((ident.encode("utf-8"), text.encode("utf-8")))

    by_bucket = [[] for _ in range(buckets)]
    for ident, text in pairs:
        by_bucket[ident_hash(ident, seed, multiplier) % buckets].append((ident, text))

    table, entries, id_blob, text_blob = b"", b"", b"", b""
    index = 0
    for run in by_bucket:
        table += struct.pack(">II", index if run else 0, len(run))
        for ident, text in run:
            entries += struct.pack(">II", len(id_blob), len(text_blob))
            id_blob += ident + b"\0"
            text_blob += text + b"\0"
            index += 1

    hshs = struct.pack(">III", buckets, seed, multiplier)
    body = chunk(b"HSHS", hshs) + chunk(b"HSHT", table) + chunk(b"SIDA", struct.pack(">I", index) + entries)
    # SIDB and LNGB carry the blob length as their size.
    body += b"SIDB" + struct.pack(">I", len(id_blob)) + id_blob
    body += b"LNGB" + struct.pack(">I", len(text_blob)) + text_blob
    with open(out, "wb") as f:
        f.write(b"LNGT" + struct.pack(">I", len(body)) + body)


if __name__ == "__main__":
    main()
