#!/usr/bin/env python3
"""Binary scene-graph files of node trees, cameras and skeletons written with
the independent writer of zndx_binary.py (its own schema numbering: element
indices 1 to 14 in another order, attribute ids sparse).

    node_files.py DIR
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zndx_binary import File, integer, text  # noqa: E402

SCHEMA = [
    (9, "ZNDXDATABASE", []),
    (4, "LIBRARY", [(70, "type")]),
    (2, "NODE", [(11, "stopTraversal"), (12, "nickname")]),
    (3, "XXX", [(13, "id")]),
    (5, "USERDATA", [(14, "object")]),
    (6, "TRANSFORM", []),
    (7, "BOUNDINGBOX", []),
    (8, "CAMERANODE", [(20, "isPerspective"), (21, "nearPlane"), (22, "farPlane"), (23, "top"), (24, "bottom"),
                       (25, "left"), (26, "right"), (27, "aspect"), (28, "FOV")]),
    (10, "JOINTNODE", []),
    (11, "SKELETON", [(30, "matrixCount")]),
    (12, "INVERSEBINDMATRIX", []),
    (13, "MYSTERYNODE", [(31, "mood")]),
    (14, "SKINNODE", [(32, "jointCount")]),
    (1, "ROOTNODE", []),
]


def floats(*values):
    return struct.pack(">%df" % len(values), *values)


def matrix(tx, ty, tz):
    # Column by column: a translation.
    return floats(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1)


def main(folder):
    f = File(100, SCHEMA)

    def node(element, name, attributes=(), children=(), transform=matrix(0, 0, 0), bounds=floats(-1, -2, -3, 1, 2, 3),
             extra=()):
        content = [f.node("TRANSFORM", content=transform), f.node("BOUNDINGBOX", content=bounds)]
        content.extend(extra)
        return f.node(element, [("id", text(name))] + list(attributes), children=content + list(children))

    def database(*libraries):
        return f.build([f.node("ZNDXDATABASE", children=list(libraries))])

    camera = node("CAMERANODE", "camera",
                  [("isPerspective", integer(0)), ("nearPlane", floats(0.5)), ("farPlane", floats(50)),
                   ("top", floats(3)), ("bottom", floats(-3)), ("left", floats(-4)), ("right", floats(4)),
                   # Ignored by an orthographic camera.
                   ("FOV", floats(10))])
    mystery = f.node(13, [(31, text("odd"))], children=[node("NODE", "hidden")])
    skin = node("SKINNODE", "skin", [("jointCount", integer(0))], children=[node("NODE", "underskin")])
    top = node("ROOTNODE", "top", [("stopTraversal", integer(1)), ("nickname", text("nick"))],
               children=[node("NODE", "first", transform=matrix(1, 2, 3)), mystery, node("NODE", "second"), skin,
                         node("JOINTNODE", "third", children=[camera])],
               transform=matrix(10, 0, 0))
    skeleton = f.node("SKELETON", [("matrixCount", integer(2)), ("id", text("skeleton"))],
                      children=[f.node("INVERSEBINDMATRIX", content=matrix(1, 1, 1)),
                                f.node("INVERSEBINDMATRIX", content=matrix(2, 2, 2))])
    files = {
        "tree": database(f.node("LIBRARY", [("type", text("NODE"))], children=[top]),
                         f.node("LIBRARY", [("type", text("SKELETON"))], children=[skeleton])),
        "bad_6_no_transform": database(f.node("NODE", [("id", text("n"))], children=[f.node("BOUNDINGBOX",
                                                                                            content=floats(*[0] * 6))])),
        "bad_6_no_bounds": database(f.node("NODE", [("id", text("n"))],
                                           children=[f.node("TRANSFORM", content=matrix(0, 0, 0))])),
        "bad_6_skeleton_without_count": database(f.node("SKELETON", [("id", text("s"))])),
        "bad_6_skeleton_other_element": database(
            f.node("SKELETON", [("matrixCount", integer(2)), ("id", text("s"))],
                   children=[f.node("INVERSEBINDMATRIX", content=matrix(0, 0, 0)),
                             f.node("TRANSFORM", content=matrix(0, 0, 0))])),
        # Two matrices cannot fit in what the element holds.
        "bad_17_skeleton_short": database(f.node("SKELETON", [("matrixCount", integer(2)), ("id", text("s"))],
                                                 children=[f.node("INVERSEBINDMATRIX", content=matrix(0, 0, 0))])),
        "bad_17_child_cut": database(node("NODE", "n", children=[node("NODE", "c")]))[:-20],
        "bad_17_skeleton_count_past_file": database(f.node("SKELETON", [("matrixCount", integer(0x7FFFFFFF)),
                                                                        ("id", text("s"))])),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
