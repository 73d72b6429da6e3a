#!/usr/bin/env python3
"""Prints what the separate reader (tests/scripts/vofs_reader.py) sees in an
archive or a chain of patched archives, one sorted line per item, for the
engine reader's tests to compare with their own listing.

Each argument is one archive of the chain, base first:
  plain:TOC            a TOC that starts the file (volume 0 or a TOC alone)
  enc:TOC:PUBK         an encrypted TOC and the serialised public key
  two:RO:RW            the two-part form
  nested:OUTER:PATH    a TOC stored as file PATH of the plain archive OUTER
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "..", "scripts"))
import vofs_reader as vr  # noqa: E402


def load(spec):
    kind, _, rest = spec.partition(":")
    if kind == "plain":
        return vr.open_archive(rest)
    if kind == "enc":
        toc, pubk = rest.split(":")
        with open(pubk, "rb") as f:
            key = vr.parse_public_key(f.read())
        with open(toc, "rb") as f:
            return vr.Archive(f.read(), None, key)
    if kind == "two":
        ro, rw = rest.split(":")
        with open(ro, "rb") as f, open(rw, "rb") as g:
            return vr.Archive(f.read(), None, None, g.read())
    if kind == "nested":
        outer, path = rest.split(":")
        blob = vr.open_archive(outer).read(path)
        return vr.Archive(blob[:struct.unpack_from("<I", blob, 100)[0]], None)
    raise SystemExit("unknown archive form " + spec)


def main(specs):
    archives = [load(s) for s in specs]
    lines = []
    volume_base = []
    total = 0
    for a in archives:
        volume_base.append(total)
        for v, (size, name, data) in enumerate(a.volumes):
            lines.append("V %d %s size=%d data=%d" % (total + v, name, size, data))
        total += len(a.volumes)
    for i, a in enumerate(archives):
        lines.append("A %d entries=%d block=%d hash=%d split=%d" % (
            i, a.entry_count, a.block_size, a.hash_units * vr.UNIT, a.split_units * vr.UNIT))
        for k, digest in enumerate(a.hashes):
            lines.append("H %d %d %s" % (i, k, digest.hex()))
    seen = {}
    for i in reversed(range(len(archives))):
        for path, entry in archives[i].tree.items():
            seen.setdefault(path.lower(), (i, entry))
    for path, (i, e) in seen.items():
        a = archives[i]
        base = volume_base[i]
        flags = a.flags(e)
        if flags & 0x02:
            lines.append("D %s" % path)
            continue
        start, node, first_block, _ = a.entries[e]
        size = a.nodes[node][3]
        blocks, previous = [], 0
        for b in range(a._block_count(e)):
            end, kind = a.blocks[first_block + b]
            blocks.append("%d:%d:%d" % (start + previous, end - previous, kind))
            previous = end
        dups, at = [], a.nodes[node][4]
        while True:
            dups.append("%d:%d" % (a.attributes[at][0] + base, a.entries[at][0]))
            if a.entries[at][3] == at:
                break
            at = a.entries[at][3]
        lines.append("F %s size=%d stored=%d vol=%d start=%d blocks=%s dups=%s flags=%d" % (
            path, size, a.stored_size(e), a.attributes[e][0] + base, start, ",".join(blocks), ",".join(dups),
            flags & 0x0D))
    print("\n".join(sorted(lines)))


if __name__ == "__main__":
    main(sys.argv[1:])
