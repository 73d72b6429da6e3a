#!/usr/bin/env python3
"""Writes the presets package, the input strings package and the
force-feedback documents the racing layer's input tests read, with
ElementTree."""
import os
import xml.etree.ElementTree as ET

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "input")
FUZZ = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "fuzz", "corpus")
SEEDS = os.path.join(FUZZ, "ffb")

# name, priority, device types, locales, bind all, {action: [(axis, attributes)]}
PRESETS = [
    ("keyboard_default", "0", ["keyboard"], [], None,
     {"Pause": [("vk_code_0x1B", {})], "Menu Select": [("vk_code_0x0D", {})],
      "Menu Back": [("vk_code_0x08", {})], "Accelerate": [("vk_code_0x26", {})],
      "Boost": [("vk_code_0x42", {})]}),
    ("pad_default", "1", ["xinput_pad"], [], None,
     {"Accelerate": [("xinput_right_trigger", {})], "Pause": [("xinput_button_start", {})],
      "Boost": [("xinput_button_a", {})],
      "Steer Left": [("xinput_left_stick_x", {"type": "biDirLower"})],
      "Steer Right": [("xinput_left_stick_x", {"type": "biDirUpper"})]}),
    ("loc_any", "5", ["fake_pad"], [], None, {"Accelerate": [("pad_trigger", {})]}),
    ("loc_other", "1", ["fake_pad"], ["fr"], None, {"Accelerate": [("pad_trigger", {})]}),
    ("wheel_all", "0", ["fake_wheel", "fake_pedals"], [], "true",
     {"Steer Left": [("wheel_x", {"type": "biDirLower"})], "Steer Right": [("wheel_x", {"type": "biDirUpper"})],
      "Accelerate": [("pedal_throttle", {})]}),
]


# The "strings" package: top-level InputIcons and InputNames, read in order.
# (tag, attributes) rows under each list element; None marks an element the
# reader skips.
AXIS_ICONS = [
    {"axis": "xinput_button_a", "icon": "icon_a", "device_type": "xinput_pad"},
    # Any unknown calibrator type counts as the first one.
    {"axis": "pad_trigger", "icon": "icon_sideways", "calibrator_type": "sideways", "device_type": "fake_pad"},
    {"axis": "wheel_x", "icon": "icon_wheel_left", "calibrator_type": "biDirLower", "wheel": "true"},
    {"axis": "wheel_x", "icon": "icon_other_wheel_left", "calibrator_type": "biDirLower", "wheel": "true",
     "device_type": "other_wheel"},
    {"axis": "wheel_x", "icon": "icon_pad_stick_left", "calibrator_type": "biDirLower", "device_type": "fake_pad"},
    {"axis": "no_icon"},
]
ACTION_ICONS = [
    {"action": "Pause", "icon": "icon_pause"},
    {"action": "Pause", "icon": "icon_pause_second"},
    {"icon": "icon_nameless"},
]
AXIS_NAMES = [
    {"axis": "xinput_left_stick_x", "lng_key": "lng_pad_stick", "device_type": "xinput_pad"},
    {"axis": "xinput_left_stick_x", "lng_key": "lng_any_stick"},
    {"axis": "vk_code_0x1B"},
]
ACTION_NAMES = [
    {"action": "Pause", "lng_key": "lng_pause"},
    {"action": "Boost"},
]


def strings_document():
    icons = ET.Element("InputIcons")
    axis_icons = ET.SubElement(icons, "AxisIcons")
    for attrs in AXIS_ICONS:
        ET.SubElement(axis_icons, "AxisIcon", attrs)
    ET.SubElement(axis_icons, "Unknown", {"axis": "skipped", "icon": "skipped"})
    action_icons = ET.SubElement(icons, "ActionIcons")
    for attrs in ACTION_ICONS:
        ET.SubElement(action_icons, "ActionIcon", attrs)
    names = ET.Element("InputNames")
    axis_names = ET.SubElement(names, "AxisNames")
    for attrs in AXIS_NAMES:
        ET.SubElement(axis_names, "AxisName", attrs)
    action_names = ET.SubElement(names, "ActionNames")
    for attrs in ACTION_NAMES:
        ET.SubElement(action_names, "ActionName", attrs)
    other = ET.Element("Other")
    ET.SubElement(other, "ActionIcon", {"action": "Boost", "icon": "icon_misplaced"})
    return [icons, other, names]


def action_map(name, priority, types, locales, bind_all, actions):
    attrs = {"name": name, "priority": priority}
    for i, t in enumerate(types):
        attrs["device_type%d" % i] = t
    for i, l in enumerate(locales):
        attrs["locale%d" % i] = l
    if bind_all:
        attrs["shouldbindalldevicetypes"] = bind_all
    element = ET.Element("ActionMap", attrs)
    for action, axes in actions.items():
        a = ET.SubElement(element, "Action", {"id": action})
        for axis, extra in axes:
            ET.SubElement(a, "Axis", dict({"id": axis}, **extra))
    return element


def document(root, children):
    element = ET.Element(root)
    for tag, attrs in children:
        ET.SubElement(element, tag, attrs)
    return element


def write(name, element):
    ET.ElementTree(element).write(os.path.join(HERE, name), encoding="unicode")


DEVICES_1 = [
    ("FFBDevice", {"name": "default", "delay": "0.1", "baseFriction": "0.2", "maxFriction": "10"}),
    ("FFBDevice", {"name": "fake_wheel", "scaleForce": "0.5", "delay": "0.05", "wirelessScale0": "0.3",
                   "wirelessScale1": "0.6", "nativeFriction": "1", "springEffectMultiplier": "0.5"}),
]
# "early" names a configuration defined after it: it starts from the defaults.
DEVICES_2 = [
    ("FFBDevice", {"name": "wheel_b", "template": "fake_wheel", "scaleFriction": "2"}),
    ("FFBDevice", {"name": "early", "template": "late"}),
    ("FFBDevice", {"name": "late", "scaleForce": "3"}),
]
CARS = [
    ("FFBCar", {"name": "rally", "scaleForce": "2", "scaleEffects": "0.5"}),
    ("FFBCar", {"name": "rally2", "template": "rally", "scaleFriction": "3"}),
]
EFFECTS = [
    ("FFBSample", {"name": "buzz", "wave": "9", "envelope": "9"}),
    ("FFBSample", {"name": "ramp", "wave": "05", "envelope": "9", "wheelScale": "1", "rubmlerScale": "1"}),
    ("FFBSample", {"name": "wheelonly", "wave": "9", "envelope": "9", "wheelScale": "0.8"}),
    ("FFBSample", {"name": "bad", "wave": "9a", "envelope": "9"}),
    ("FFBSample", {"name": "bad2", "wave": "9", "envelope": "9:"}),
    ("FFBSample", {"name": "solo", "wave": "9", "envelope": "9", "solo": "1", "channel": "1"}),
    # Effects out of kind order: the loader orders them by kind.
    ("FFBCollision", {"sample": "buzz", "thresholdLow": "0.5", "thresholdHigh": "100", "freq": "10",
                      "length": "0.3", "connection": "Wired"}),
    ("FFBCollision", {"sample": "bad", "thresholdLow": "0", "thresholdHigh": "100", "freq": "1", "length": "1"}),
    ("FFBlateral", {"thresholdLow": "1.5", "frictionLow": "10", "thresholdHigh": "4", "frictionHigh": "0.1"}),
    ("FFBCaster", {"progressiveForce": "2"}),
    ("FFBCaster", {"trail": "7"}),
    ("FFBGearChange", {"sample": "buzz", "gear": "-1", "freq": "5", "length": "0.2"}),
    ("FFBGearChange", {"sample": "buzz", "gear": "2", "freq": "5", "length": "0.2", "connection": "wireless"}),
    ("FFBWheelDamage", {"sample": "buzz", "thresholdLow": "0.5", "thresholdHigh": "0.5", "scaleLow": "0.25",
                        "scaleHigh": "0.75"}),
    ("FFBSurface", {"name": "gravel", "grip": "0.8", "thresholdLow": "1", "thresholdHigh": "11", "freqLow": "2",
                    "freqHigh": "12", "scaleLow": "0", "scaleHigh": "1", "length": "0.5", "sample": "buzz"}),
]


def main():
    os.makedirs(HERE, exist_ok=True)
    with open(os.path.join(HERE, "presets.xml"), "w") as out:
        for preset in PRESETS:
            out.write(ET.tostring(action_map(*preset), encoding="unicode") + "\n")
    with open(os.path.join(HERE, "strings.xml"), "w") as out:
        for element in strings_document():
            out.write(ET.tostring(element, encoding="unicode") + "\n")
    write("ffb_devices_1.xml", document("FFBDevices", DEVICES_1))
    write("ffb_devices_2.xml", document("FFBDevices", DEVICES_2))
    write("ffb_cars.xml", document("FFBCars", CARS))
    write("ffb_effects.xml", document("FFBEffects", EFFECTS))
    # Seeds of the set-up fuzzer: a byte that picks the document kind, then the document.
    os.makedirs(SEEDS, exist_ok=True)
    for kind, name, root, children in [(0, "devices", "FFBDevices", DEVICES_1 + DEVICES_2), (1, "cars", "FFBCars", CARS),
                                       (2, "effects", "FFBEffects", EFFECTS)]:
        with open(os.path.join(SEEDS, name + ".seed"), "wb") as out:
            out.write(bytes([kind]) + ET.tostring(document(root, children)))

    # Seeds of the input fuzzer: byte 0 even for a save (written by the
    # save model), odd for a strings document.
    import input_save
    menus = ["Pause", "Menu Left", "Menu Right", "Menu Up", "Menu Down", "Menu Select", "Menu Back",
             "Menu Button3", "Menu Button4", "Menu Start Button"]
    saves = {
        "save_v4": {"version": 4, "settings": [[0, -1, 0], [1, 900, 1]],
                    "devices": [["lib_xinput", "xinput_pad", 3], ["lib_keyboard", "keyboard", 0]],
                    "actions": [[m, [["xinput_button_a", 0, 0.2, 1.0, 0.5, 0]]] for m in menus]
                    + [["", []], ["Accelerate", [["", 0], ["vk_code_0x0D", 1, 0.1, 0.9, 0.4, 1]]]]},
        "save_v3": {"version": 3, "settings": [], "devices": [["lib_xinput", "xinput_pad", 0]],
                    "actions": [[m, [["xinput_button_a", 2, 0.2, 1.0, 0.5, 0]]] for m in menus] + [["", []]]},
    }
    inputs = os.path.join(FUZZ, "input")
    os.makedirs(inputs, exist_ok=True)
    for name, description in saves.items():
        with open(os.path.join(inputs, name + ".seed"), "wb") as out:
            out.write(b"\0" + input_save.encode(description))
    with open(os.path.join(inputs, "strings.seed"), "wb") as out:
        out.write(b"\1" + b"\n".join(ET.tostring(e) for e in strings_document()))


if __name__ == "__main__":
    main()
