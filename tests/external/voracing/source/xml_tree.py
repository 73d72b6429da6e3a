#!/usr/bin/env python3
"""Prints each XML file's element tree in one canonical line: tag, sorted
attributes and children, text that is only layout left out. Files that do
not parse print "error: <reason>" and the script exits with status 1."""
import sys
import xml.etree.ElementTree as ET


def canon(element):
    attributes = ",".join("%s=%r" % item for item in sorted(element.attrib.items()))
    children = "".join(canon(child) for child in element)
    text = (element.text or "").strip()
    return "<%s %s|%s>%s</>" % (element.tag, attributes, text, children)


status = 0
for name in sys.argv[1:]:
    try:
        with open(name, "rb") as f:
            data = f.read()
        print(canon(ET.fromstring(data)))
    except Exception as error:  # noqa: BLE001 - report any failure
        print("error: %s" % error)
        status = 1
sys.exit(status)
