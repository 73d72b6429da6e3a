#!/usr/bin/env python3
"""Writes the presets packages the input tests read, and the preset each
(device type, locale) should get, worked out here independently."""
import os
import xml.etree.ElementTree as ET

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")

# name, priority, device types, locales, bind all, force wheel, actions
PRESETS = [
    ("pad_low", "1", ["xinput_pad"], [], None, None,
     {"Accelerate": [("xinput_right_trigger", {}), ("xinput_left_stick_y", {"type": "biDirUpper", "deadzone": "0.5"})],
      "Menu Select": [("xinput_button_a", {})],
      "Menu Back": [("xinput_button_b", {})]}),
    ("pad_best", "0", ["xinput_pad"], [], None, "false",
     {"Accelerate": [("xinput_right_trigger", {"deadzone": "0.1"})],
      "Menu Select": [("xinput_button_a", {})],
      "Menu Back": [("xinput_button_b", {})]}),
    ("kb_de", "0", ["keyboard"], ["de", "at"], None, None,
     {"Accelerate": [("vk_code_0x57", {})]}),
    ("kb_any", "5", ["keyboard"], [], None, None,
     {"Accelerate": [("vk_code_0x26", {"restricted_device": "keyboard"})]}),
    ("wheel_pair", "0x10", ["xinput_wheel", "xinput_speed_wheel"], [], "true", "true",
     {"Accelerate": [("xinput_right_trigger", {"threshold": "0.25", "saturation": "0.9"})]}),
    ("never", "0xFFFFFFFF", ["xinput_pad"], [], None, None, {}),
    ("pad_low", "0", ["xinput_pad"], [], None, None, {"Repeated": []}),  # a repeated name: the first stays
]

QUERIES = [("xinput_pad", ""), ("keyboard", "de"), ("keyboard", "fr"), ("keyboard", ""),
           ("xinput_wheel", ""), ("xinput_speed_wheel", ""), ("tilttouch", "")]


def action_map(name, priority, types, locales, bind_all, force_wheel, actions):
    attrs = {"name": name, "priority": priority}
    for i, t in enumerate(types):
        attrs["device_type%d" % i] = t
    for i, l in enumerate(locales):
        attrs["locale%d" % i] = l
    if bind_all:
        attrs["shouldbindalldevicetypes"] = bind_all
    if force_wheel:
        attrs["force_wheel"] = force_wheel
    element = ET.Element("ActionMap", attrs)
    for action, axes in actions.items():
        a = ET.SubElement(element, "Action", {"id": action})
        for axis, extra in axes:
            ET.SubElement(a, "Axis", dict({"id": axis}, **extra))
    return element


def write(path, elements):
    # A package is a run of ActionMap elements at document level.
    with open(os.path.join(HERE, path), "w") as out:
        for element in elements:
            out.write(ET.tostring(element, encoding="unicode") + "\n")


def choose(device_type, locale):
    kept, seen = [], set()
    for p in PRESETS:
        if p[0] not in seen:
            seen.add(p[0])
            kept.append(p)
    best, chosen = 0xFFFFFFFF, "-"
    for name, priority, types, locales, *_ in kept:
        if device_type in types and (not locales or locale in locales) and int(priority, 0) < best:
            best, chosen = int(priority, 0), name
    return chosen


def main():
    os.makedirs(HERE, exist_ok=True)
    write("presets.xml", [action_map(*p) for p in PRESETS])
    # A bad ActionMap (no priority) after a good one, then one never reached.
    good = action_map(*PRESETS[0])
    bad = ET.Element("ActionMap", {"name": "no_priority", "device_type0": "xinput_pad"})
    write("presets_bad_map.xml", [good, bad, action_map(*PRESETS[2])])
    # A bad Action (no id) and a bad Axis (no attributes) inside a map.
    inner = action_map("inner", "3", ["xinput_pad"], [], None, None,
                       {"Before": [("xinput_button_a", {}), ("xinput_button_x", {})]})
    broken_axis = ET.SubElement(inner.find("Action"), "Axis")
    ET.SubElement(inner.find("Action"), "Axis", {"id": "after_bad_axis"})
    inner.append(ET.Element("Action"))
    ET.SubElement(inner, "Action", {"id": "AfterBadAction"})
    assert broken_axis is not None
    write("presets_bad_inner.xml", [inner, action_map(*PRESETS[2])])
    with open(os.path.join(HERE, "preset_choice.txt"), "w") as out:
        for device_type, locale in QUERIES:
            out.write("%s %s %s\n" % (device_type, locale or "-", choose(device_type, locale)))


if __name__ == "__main__":
    main()
