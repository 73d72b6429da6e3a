#!/usr/bin/env python3
"""Compares a node subtree of one saved database with its clone in another,
read by the independent reader of zndx_binary.py. Names and link texts are
left out (clones are named anew); each clone lists its child nodes in the
reverse order of its original's.

    clone_compare.py ORIGINAL NAME CLONE CLONE_NAME   prints "same" or the two forms
"""
import sys

import zndx_binary

NOT_CHILDREN = {"USERDATA", "TRANSFORM", "BOUNDINGBOX"}


def tree(path):
    with open(path, "rb") as source:
        lines = zndx_binary.dump(source.read()).splitlines()
    root = {"line": "", "children": []}
    stack = [(-1, root)]
    for line in lines:
        depth = len(line) - len(line.lstrip(" "))
        node = {"line": line.strip(), "children": []}
        while stack[-1][0] >= depth:
            stack.pop()
        stack[-1][1]["children"].append(node)
        stack.append((depth, node))
    return root


def find(node, name):
    if " id='%s'" % name in " " + node["line"]:
        return node
    for child in node["children"]:
        found = find(child, name)
        if found:
            return found
    return None


def canonical(node, reverse):
    words = node["line"].split(" ")
    kept = [w for w in words if not w.startswith("id=") and not w.startswith("object=")]
    own = [c for c in node["children"] if c["line"].split(" ")[0] in NOT_CHILDREN]
    nodes = [c for c in node["children"] if c["line"].split(" ")[0] not in NOT_CHILDREN]
    if reverse:
        nodes = nodes[::-1]
    return [" ".join(kept), [canonical(c, reverse) for c in own + nodes]]


def main():
    original = find(tree(sys.argv[1]), sys.argv[2])
    clone = find(tree(sys.argv[3]), sys.argv[4])
    if original is None or clone is None:
        print("missing")
        return
    a, b = canonical(original, False), canonical(clone, True)
    print("same" if a == b else "%r\n%r" % (a, b))


if __name__ == "__main__":
    main()
