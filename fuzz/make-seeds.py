#!/usr/bin/env python3
"""Writes the seed inputs of the xml fuzzer into corpus/xml. The first byte
of each input picks the reader (0 text, 1 binary, 2 either), the record stack
size (bits 2-3) and whether comments are skipped (bit 4)."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "corpus", "xml")
os.makedirs(out, exist_ok=True)

TEXT = [
    b'<?xml version="1.0"?>\n<root a="1" b=\'two\'><child id="x">text &amp; &lt;more&gt;</child>'
    b"<!-- note --><![CDATA[raw <data>]]><?pi target?><empty/></root>\n",
    b"<a><b><c><d/></c></b></a>",
    b'<doc>\r\n  <item name="&quot;q&quot;" value="&apos;"/>\n</doc>',
]


def record(kind, text, count=0, order="<"):
    return struct.pack(order + "HBBH", 4 + len(text), kind, 1 if kind == 0 else 0, count) + text


def binary(order):
    body = (record(0, b"root\0a\0001\0", 1, order) + record(1, b"hello\0", 0, order) +
            record(3, b"note\0", 0, order) + record(0, b"child\0", 0, order) +
            record(5, b"", 0, order) + record(5, b"", 0, order) + struct.pack(order + "H", 0))
    return bytes([1 if order == "<" else 0]) + b"BXML" + body


seeds = {
    "text-1": b"\x0c" + TEXT[0],
    "text-2": b"\x00" + TEXT[1],
    "text-3": b"\x18" + TEXT[2],
    "binary-le": b"\x09" + binary("<"),
    "binary-be": b"\x1d" + binary(">"),
    "either-text": b"\x0a" + TEXT[0],
    "either-binary": b"\x0e" + binary("<"),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
