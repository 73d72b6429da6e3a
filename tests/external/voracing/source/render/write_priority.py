#!/usr/bin/env python3
"""Writes render priority files for the renderer's tests.

    write_priority.py files <folder>   one file per case, named <case>.xml
    write_priority.py hash <name>...   the 32-bit name hash of each name

The files are written with xml.etree; "malformed.xml" is cut short on
purpose. The hash is h = (h * 33 + c) ^ (h >> 8) over the name's bytes as
signed values, in unsigned 32-bit arithmetic.
"""
import os
import sys
import xml.etree.ElementTree as ET

LONG = "P" * 40


def priority(lists):
    root = ET.Element("priority")
    for list_name, entries in lists:
        element = ET.SubElement(root, list_name)
        for entry in entries:
            if entry is None:
                ET.SubElement(element, "plugin")
            elif isinstance(entry, tuple):
                ET.SubElement(element, "plugin", name=entry[0], func=entry[1])
            else:
                ET.SubElement(element, "plugin", name=entry)
    return root


CASES = {
    "default_only": [("initialise", ["Default"]), ("finalise", ["Default"]), ("update", ["Default"]),
                     ("unload", ["Default"])],
    "around_default": [("initialise", ["Alpha", "Default", "Beta"]), ("update", ["Beta", "Default", "Alpha"])],
    "update_twice": [("initialise", ["Default"]), ("finalise", ["Default"]),
                     ("update", [("Alpha", "extra"), "Alpha", ("Beta", "missing")])],
    "long_name": [("initialise", [LONG])],
    "no_name": [("initialise", ["Alpha", None, "Beta"])],
    "unknown_is_placeholder": [("initialise", ["Nobody"]), ("update", ["Gamma"])],
    "two_defaults": [("initialise", ["Default", "Default"])],
    "first_list_only": [("initialise", ["Alpha"]), ("initialise", ["Beta"])],
}


def write_files(folder):
    os.makedirs(folder, exist_ok=True)
    for name, lists in CASES.items():
        tree = ET.ElementTree(priority(lists))
        tree.write(os.path.join(folder, name + ".xml"), encoding="utf-8", xml_declaration=True)
    wrong = ET.ElementTree(ET.Element("priorities"))
    ET.SubElement(wrong.getroot(), "initialise").append(ET.Element("plugin", name="Default"))
    wrong.write(os.path.join(folder, "wrong_root.xml"), encoding="utf-8", xml_declaration=True)
    with open(os.path.join(folder, "malformed.xml"), "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0"?><priority><initialise><plugin name="Default"/>')


def name_hash(name):
    h = 0
    for byte in name.encode("utf-8"):
        c = byte - 256 if byte > 127 else byte
        h = ((h * 33 + c) & 0xFFFFFFFF) ^ (h >> 8)
    return h


if __name__ == "__main__":
    if sys.argv[1] == "files":
        write_files(sys.argv[2])
    else:
        print(" ".join(str(name_hash(n)) for n in sys.argv[2:]))
