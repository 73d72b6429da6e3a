#!/usr/bin/env python3
"""Lists the resources of PE files with pefile, in directory order, and checks
that objdump -p finds the same entries with the same sizes.

One line per resource: file, type, name, language, size, CRC-32 of the data.
Numeric ids are written as decimal numbers, names as "#TEXT"."""
import re
import subprocess
import sys
import zlib

import pefile


def ident(entry):
    return "#" + str(entry.name) if entry.name is not None else str(entry.id)


def pefile_listing(path):
    pe = pefile.PE(path)
    rows = []
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name_entry in type_entry.directory.entries:
            for lang_entry in name_entry.directory.entries:
                data = lang_entry.data.struct
                blob = pe.get_data(data.OffsetToData, data.Size)
                rows.append((ident(type_entry), ident(name_entry), str(lang_entry.id), data.Size, zlib.crc32(blob)))
    return rows


ENTRY = re.compile(r"^[0-9a-f]+( +)Entry: (?:ID: 0x([0-9a-f]+)|name: \[[^\]]*\]: (.*)), Value:")
LEAF = re.compile(r"^[0-9a-f]+ +Leaf: Addr: 0x[0-9a-f]+, Size: 0x([0-9a-f]+),")


def objdump_listing(path):
    """(type, name, language, size) from objdump's dump of the .rsrc tree;
    the indentation gives the level (3, 5 and 7 spaces)."""
    text = subprocess.run(["objdump", "-p", path], check=True, capture_output=True, text=True).stdout
    rows, ids = [], ["", "", ""]
    for line in text[text.index("Resource Directory section"):].splitlines():
        m = ENTRY.match(line)
        if m:
            level = (len(m.group(1)) - 3) // 2
            ids[level] = str(int(m.group(2), 16)) if m.group(2) else "#" + m.group(3)
            continue
        m = LEAF.match(line)
        if m:
            rows.append((ids[0], ids[1], ids[2], int(m.group(1), 16)))
    return rows


def main(paths):
    for path in paths:
        rows = pefile_listing(path)
        theirs = objdump_listing(path)
        if theirs != [row[:4] for row in rows]:
            sys.exit(f"{path}: objdump lists {theirs}, pefile {rows}")
        for row in rows:
            print(path, *row)


if __name__ == "__main__":
    main(sys.argv[1:])
