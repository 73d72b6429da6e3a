#!/usr/bin/env python3
"""An independent reading of scene-graph XML files and half values.

tree FILE   prints the document's tree as read by xml.etree, one element a
            line in the binary dump's form (depth by leading spaces, then
            attributes in order: integers bare, other text quoted; data
            elements' content as hexadecimal bytes).
halves FILE checks 65,536 little-endian float32 values, the conversions of
            every half value in order, against struct's 'e' format; prints
            the mismatches.
"""
import math
import re
import struct
import sys
import xml.etree.ElementTree as ET

INTEGER = re.compile(r"^-?[0-9]+$")


def tree(path):
    root = ET.parse(path).getroot()
    assert root.tag == "ZNDXFILE" and root.attrib == {"version": "1.0.0.0"}, root.attrib
    lines = []

    def walk(element, depth):
        line = " " * depth + element.tag
        for name, value in element.attrib.items():
            line += " %s=%s" % (name, value if INTEGER.match(value) else "'" + value + "'")
        if element.tag == "BINARYDATA":
            line += " data=" + bytes(int(t, 16) for t in (element.text or "").split()).hex()
        lines.append(line)
        for child in element:
            walk(child, depth + 1)

    for child in root:
        walk(child, 0)
    return "\n".join(lines) + "\n"


def halves(path):
    with open(path, "rb") as source:
        data = source.read()
    bad = []
    for h in range(65536):
        ours = struct.unpack("<f", data[h * 4:h * 4 + 4])[0]
        theirs = struct.unpack("<e", struct.pack("<H", h))[0]
        if math.isnan(theirs):
            same = math.isnan(ours) and math.copysign(1, ours) == math.copysign(1, theirs)
        else:
            same = ours == theirs and math.copysign(1, ours) == math.copysign(1, theirs)
        if not same:
            bad.append("%04x: %r != %r" % (h, ours, theirs))
    return "".join(line + "\n" for line in bad[:20])


if __name__ == "__main__":
    sys.stdout.write(tree(sys.argv[2]) if sys.argv[1] == "tree" else halves(sys.argv[2]))
