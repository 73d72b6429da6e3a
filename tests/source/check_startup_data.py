#!/usr/bin/env python3
"""Checks the start-up documents with xml.etree: the built-in storage map
(argument 1) against the table of the storage pools, and the
memory maps, worker map and boot data of the data folder (argument 2) for
what the application looks up in them. Prints each problem; exit 1 if any."""
import sys
import xml.etree.ElementTree as ET

STORAGE = [
    ("STORAGE_TEMPORARY", "5mb", "1", "1"), ("STORAGE_MANAGER", "256kb", "1", None),
    ("FILE_STREAM_DEVICE", "784kb", "0", None), ("FILE_STREAM", "1536kb", "0", None),
    ("SPEECH_STORAGE_DEVICE", "600kb", "0", None), ("DATA_SERIALISER_WORKING", "15mb", "1", "1"),
    ("CONTENT_MANAGER", "64kb", "0", "1"), ("STORAGE_DEVICE", "1mb", "1", "1"),
    ("PATCH_MANAGER", "64kb", "0", None), ("NETWORK_FILE_STREAM_DEVICE", "1mb", "1", None),
    ("NETWORK_FILE_STREAM", "2mb", "1", None), ("NETWORK_STORAGE_DEVICE", "350kb", "1", "1"),
    ("SAVE_STORAGE_DEVICE", "350kb", "1", "1"), ("NETWORK", "1mb", "1", None),
]
# Pools the application and its stages look up by name.
NEEDED = {
    "applicationMemoryMap64.xml": ("APPLICATION", ["APP", "APP_TEMPORARY", "WORKERS", "HARDWARE_SETTINGS",
                                                   "INPUT_SYSTEM", "APP_MESSAGE_QUEUE", "BROADCASTER"]),
    "updateMemoryMap64.xml": ("UPDATE", ["INSTANT_REPLAY", "UPDATE_TEMPORARY", "VEHICLE_SYSTEM"]),
    "renderMemoryMap64.xml": ("RENDER", []),
}
problems = []


def pools(root):
    return {p.get("name"): p for p in root.iter("memorypool")}


text = open(sys.argv[1], encoding="utf-8").read()
if len(text) != 1616:
    problems.append(f"storage map is {len(text)} characters, not 1616")
root = ET.fromstring(text)
if root.tag != "memorymap" or root.get("name") != "STORAGE":
    problems.append(f"storage map root {root.tag} {root.get('name')}")
found = [p for p in root if p.tag == "memorypool"]
if [p.get("name") for p in found] != [s[0] for s in STORAGE]:
    problems.append("storage pools: " + " ".join(p.get("name") for p in found))
for pool, (name, size, virtual, shared) in zip(found, STORAGE):
    want = {"name": name, "type": "HEAP", "size": size, "align": "16", "virtual": virtual, "assertOnFail": "1"}
    if shared:
        want["shared"] = shared
    if dict(pool.attrib) != want:
        problems.append(f"{name}: {dict(pool.attrib)} != {want}")

data = sys.argv[2]
for file, (mapName, needed) in NEEDED.items():
    root = ET.parse(f"{data}/system/{file}").getroot()
    if root.tag != "memorymap" or root.get("name") != mapName:
        problems.append(f"{file}: root {root.tag} {root.get('name')}")
    names = pools(root)
    for name in needed:
        if name not in names:
            problems.append(f"{file}: no pool {name}")

workers = ET.parse(f"{data}/system/workerMap.xml").getroot()
if not any(s.get("name") == "storage" for s in workers.iter("workerSet")):
    problems.append("workerMap.xml: no worker set 'storage'")

boot = ET.parse(f"{data}/system/boot_data.xml").getroot()
if boot.tag != "dataset":
    problems.append(f"boot_data.xml: root {boot.tag}")
for element in boot:
    if element.get("processor") != "BootPreload":
        problems.append(f"boot_data.xml: {element.get('filename')} goes to {element.get('processor')}")
language = ET.parse(f"{data}/language/language_base_data.xml").getroot()
if "%language%" not in ET.tostring(language, encoding="unicode"):
    problems.append("language_base_data.xml does not use the token 'language'")

print("\n".join(problems))
sys.exit(1 if problems else 0)
