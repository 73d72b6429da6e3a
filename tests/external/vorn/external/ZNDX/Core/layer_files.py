#!/usr/bin/env python3
"""Writes, with the independent writer of zndx_binary.py, files holding
"LAYER" elements followed by a "NODE", for the layer loader.

    layer_files.py DIR PREFIX
"""
import os
import sys

from zndx_binary import File, text

SCHEMA = [(1, "LAYER", [(20, "name")]), (2, "NODE", [])]


def main(folder, prefix):
    f = File(30, SCHEMA)

    def layer(*names):
        return f.node("LAYER", [("name", text(prefix + n)) for n in names])

    files = {
        "layers_ok": [layer("red"), layer("green"), f.node("NODE")],
        "layers_twice": [layer("red"), layer("blue"), layer("red"), f.node("NODE")],
        "layers_unnamed": [layer("red"), f.node("LAYER"), f.node("NODE")],
        "layers_none": [f.node("NODE")],
    }
    for name, nodes in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(f.build(nodes))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
