#!/usr/bin/env python3
"""Writes the camera parameter documents of the camera tests, built with
xml.etree so they are well formed whatever the values; argument 1 names
the document."""
import sys
import xml.etree.ElementTree as ET


def param(parent, name, type_, value=None, **components):
    attributes = {"name": name, "type": type_}
    if value is not None:
        attributes["value"] = value
    attributes.update(components)
    return ET.SubElement(parent, "Parameter", attributes)


def parameters():
    view = ET.Element("View", {"ident": "chase_far", "type": "Chase"})
    param(view, "COUNT", "Int", "42")
    param(view, "hex", "int", "0x1F")
    param(view, "octal", "int", "010")
    param(view, "junk", "int", "abc")
    param(view, "novalue", "int")
    param(view, "FOV", "Scalar", "55.5")
    param(view, "fov", "scalar", "1.0")  # second match: never read
    param(view, "flagTrue", "bool", "TRUE")
    param(view, "flagOne", "bool", "1")
    param(view, "flagFalse", "BOOL", "False")
    param(view, "flagYes", "bool", "yes")
    param(view, "wrongType", "scalar", "7")
    param(view, "offset", "vector3", y="2.5")
    param(view, "colour", "Vector4", x="1", y="2", z="3", w="4")
    param(view, "turn", "quaternion", w="0.5")
    param(view, "post", "string", "p" * 40)
    roll = ET.SubElement(view, "RollCamera")
    param(roll, "amount", "scalar", "3.25")
    inner = ET.SubElement(roll, "Inner")
    param(inner, "depth", "int", "2")
    deeper = ET.SubElement(inner, "Deeper")
    param(deeper, "depth", "int", "3")
    return view


def sets():
    view = ET.Element("View", {"ident": "replay_crane", "type": "Helicopter"})
    param(view, "fov", "scalar", "45")
    param(view, "height", "int", "10")
    param(view, "spin", "bool", "false")
    param(view, "post", "string", "abc")
    param(view, "offset", "vector3", x="1", y="2", z="3")
    param(view, "turn", "quaternion", x="0", y="0", z="0", w="1")
    param(view, "tint", "vector4", x="1", y="1", z="1", w="1")
    first = ET.SubElement(view, "ParametersSet", {"index": "1"})
    ET.SubElement(first, "SwappableParameter", {"name": "fov", "type": "scalar", "alternativeValue": "70"})
    ET.SubElement(first, "SwappableParameter", {"name": "height", "type": "int"})
    ET.SubElement(first, "SwappableParameter", {"name": "post", "type": "string", "alternativeValue": "wxyz"})
    ET.SubElement(first, "SwappableParameter", {"name": "offset", "type": "vector3"})
    ET.SubElement(first, "SwappableParameter", {"name": "turn", "type": "quaternion", "altW": "9"})
    second = ET.SubElement(view, "ParametersSet", {"index": "2"})
    ET.SubElement(second, "SwappableParameter", {"name": "FOV", "type": "scalar", "alternativeValue": "99"})
    ET.SubElement(second, "SwappableParameter", {"name": "spin", "type": "bool", "alternativeValue": "TRUE"})
    ET.SubElement(second, "SwappableParameter", {"name": "turn", "type": "Quaternion", "altX": "1", "altW": "0"})
    ET.SubElement(second, "SwappableParameter",
                  {"name": "tint", "type": "vector4", "altX": "0.5", "altY": "0.25", "altZ": "2", "altW": "0"})
    return view


def crowded():
    view = ET.Element("View", {"ident": "crowded", "type": "Static"})
    param(view, "height", "int", "10")
    # Sets 0 and 1 share index 1: both swappables are recorded in set 0.
    for index, alternative in (("1", "11"), ("1", "12"), ("2", "2"), ("3", "3"), ("4", "4"), ("5", "5")):
        extra = ET.SubElement(view, "ParametersSet", {"index": index})
        ET.SubElement(extra, "SwappableParameter", {"name": "height", "type": "int", "alternativeValue": alternative})
    return view


def views():
    """A car's view list: views the factory makes, refuses and links."""
    top = ET.Element("ViewManager")
    far = ET.SubElement(top, "View", {"ident": "chase_far", "type": "Chase", "reverseCamera": "chase_far_reverse",
                                      "leftCamera": "bonnet", "rightCamera": "nowhere",
                                      "transitionDuration": "0", "transitionSpeed": "1.5",
                                      "transitionStrength": "0.25", "transitionType": "1"})
    param(far, "fov", "scalar", "55")
    fast = ET.SubElement(far, "ParametersSet", {"index": "1"})
    ET.SubElement(fast, "SwappableParameter", {"name": "fov", "type": "scalar", "alternativeValue": "70"})
    # Refused: exact type "Chase" with a "reverse" piece, no type, unknown type.
    ET.SubElement(top, "View", {"ident": "chase_far_reverse", "type": "Chase"})
    ET.SubElement(top, "View", {"ident": "typeless"})
    ET.SubElement(top, "View", {"ident": "crane", "type": "NoSuchType"})
    # Made: the reverse rule is for the exact text "Chase" only.
    ET.SubElement(top, "View", {"ident": "chase_close_reverse", "type": "chase", "hidden": "TRUE",
                                "spectator": "1", "transitionDuration": "0.75", "transitionSpeed": "9"})
    ET.SubElement(top, "View", {"ident": "bonnet", "type": "CHASE", "hidden": "yes", "spectator": "false",
                                "transitionDuration": "fast"})
    ET.SubElement(top, "View", {"ident": "x" * 40, "type": "Chase", "reverseCamera": "x" * 40})
    return top


def overrides():
    """Split-screen or multi-monitor camera adjustments."""
    top = ET.Element("OverrideCamerasControl")

    def adjustment(attributes, position=None, target=None, orientation=None, fov=None, tilt=None):
        element = ET.SubElement(top, "CameraAdjustment", attributes)
        if position is not None:
            ET.SubElement(element, "Position", dict(zip("xyz", position)))
        if target is not None:
            ET.SubElement(element, "Target", dict(zip("xyz", target)))
        if orientation is not None:
            ET.SubElement(element, "Orientation", dict(zip(("yaw", "pitch", "roll"), orientation)))
        if fov is not None:
            ET.SubElement(element, "Fov", {"angle": fov})
        if tilt is not None:
            ET.SubElement(element, "Tilt", {"percent": tilt})

    adjustment({"class": "Mounted"}, position=("1", "1", "1"))
    adjustment({"class": "chase"}, position=("2", "2", "2"))  # the class is compared with case
    adjustment({"class": "Chase"}, position=("600", "1", "2"), target=("0", "-700", "3"),
               orientation=("10",), fov="70", tilt="80")  # pitch and roll missing: 0
    adjustment({"class": "Chase", "name": "chase_far"}, position=("1", "2", "3"))
    adjustment({"class": "Chase", "name": ""}, position=("7", "7", "7"))
    adjustment({"class": "Chase", "name": "n" * 40})
    return top


documents = {"parameters": parameters, "sets": sets, "crowded": crowded, "views": views, "overrides": overrides}
sys.stdout.write(ET.tostring(documents[sys.argv[1]](), encoding="unicode"))
