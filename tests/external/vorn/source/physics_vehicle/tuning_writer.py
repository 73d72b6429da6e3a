#!/usr/bin/python3
"""Writes a tuning-table image with seeded settings, a car tuning
image (ctf_writer.py) that they tune, slider positions, and a NumPy model of
the tuning state: each setting's availability, base and current value and
slider position, and the car type built from the tuned image.

    tuning_writer.py --version 46 --seed 3 --out /tmp/t

writes /tmp/t.ctf, .layout, .model (the car untuned), .spec, .state (index,
available, base, current, position, slider position: floats as float32
bits) and .tuned.model (the tuned car type, in .model's form).
"""
import argparse
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ctf_writer as cw  # noqa: E402

f32 = np.float32
UNTUNABLE_ID = 77


def bits(x):
    return "%08x" % struct.unpack("<I", struct.pack("<f", f32(x)))[0]


class StringTable:
    def __init__(self):
        self.data = bytearray()
        self.refs = {}

    def ref(self, text):
        if text is None:
            return -1
        if text not in self.refs:
            self.refs[text] = len(self.data)
            self.data += text.encode() + b"\0"
        return self.refs[text]


def make_settings(rng, keys, version):
    """Records as dicts; keys are float keys present in the image."""
    pick = lambda: keys[rng.randint(len(keys))]  # noqa: E731
    settings = []
    for i in range(14):
        s = {"id": 10 + i, "name": "setting %d" % i, "range_text": None}
        kind = i % 7
        if kind == 5:
            s["key"], s["fixed"] = None, f32(rng.uniform(5, 50))
        else:
            s["key"], s["fixed"] = pick(), f32(0)
        s["multiplier"] = f32(rng.uniform(0.5, 2)) if s["key"] else f32(1)
        s["range_type"] = [0, 1, 4, 0, 1, 4, 2][kind]
        if s["range_type"] == 2:
            s["range_text"] = "low/high"
        s["low"], s["high"] = f32(rng.uniform(5, 40)), f32(rng.uniform(5, 40))
        if s["range_type"] == 4:
            s["low"], s["high"] = f32(rng.uniform(-5, 5)), f32(rng.uniform(10, 60))
        options = []
        for _ in range(1 + rng.randint(2)):
            key = pick()
            for _ in range(2 + rng.randint(2)):
                options.append((key, f32(rng.uniform(-30, 30)), f32(rng.uniform(-30, 30)),
                                bool(rng.randint(2)), bool(rng.randint(2))))
        settings.append(s)
        s["options"] = options
    # A key the image lacks (unavailable), an untunable id, an option key the
    # image lacks (skipped), a key in other letters, and a key with one point.
    settings[1]["key"] = "no_such_key"
    settings[2]["id"] = UNTUNABLE_ID
    settings[3]["options"].append(("no_such_option", f32(1), f32(2), False, False))
    settings[4]["options"] = [(k.upper(), x, y, xp, yp) for (k, x, y, xp, yp) in settings[4]["options"]]
    settings[6]["options"].append(("mass", f32(3), f32(10), False, True))
    # Twin options that meet the base value with the file value unchanged.
    settings[0]["options"] = [("inertia_y", f32(-10), f32(-20), False, True),
                              ("inertia_y", f32(10), f32(20), False, True)]
    return settings


def write_spec(settings):
    table = StringTable()
    records = bytearray()
    for s in settings:
        records += struct.pack("<iH", table.ref(s["name"]), s["id"])
        if s["key"]:
            records += struct.pack("<iif", 1, table.ref(s["key"]), s["multiplier"])
        else:
            records += struct.pack("<if", 0, s["fixed"])
        records += struct.pack("<i", s["range_type"])
        if s["range_type"] in (0, 1, 4):
            records += struct.pack("<ff", s["low"], s["high"])
        elif s["range_type"] in (2, 3):
            records += struct.pack("<i", table.ref(s["range_text"]))
        records += struct.pack("<i", len(s["options"]))
        for key, x, y, xp, yp in s["options"]:
            records += struct.pack("<iffB3x", table.ref(key), x, y, int(xp) | (int(yp) << 1) | 0xF0)
    return struct.pack("<iii", 0x53505543, len(settings), len(table.data)) + bytes(table.data) + bytes(records)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--version", type=int, required=True)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    entries = cw.load_entries()
    rng = np.random.RandomState(a.seed)
    values, by_name = cw.seeded_values(entries, a.version, rng, [])
    if a.version >= 11:
        values[by_name["untunable_setting_ids"][0]] = "3/%d" % UNTUNABLE_ID
    image, layout = cw.write_image(entries, a.version, values)
    present = {}
    for name, kind, offset, value in layout:
        if kind == "float" and name != "jumpassist_fall_rate":
            present[name.lower()] = [i for i in by_name[name]
                             if cw.present(a.version, entries[i - 1][3], entries[i - 1][4])][-1]
    keys = sorted(present)
    settings = make_settings(rng, keys, a.version)
    spec = write_spec(settings)

    # Building the state.
    untunable = a.version >= 11
    state = []
    for s in settings:
        if s["key"] is None:
            available, base = True, s["fixed"]
        elif s["key"].lower() in present:
            available, base = True, f32(values[present[s["key"].lower()]] * s["multiplier"])
        else:
            available, base = False, f32(0)
        if untunable and s["id"] == UNTUNABLE_ID:
            available = False  # keeps the base it was given
        state.append([available, base, base])

    # Slider positions, out of range ones among them.
    positions = [f32(rng.uniform(0, 1)) for _ in settings]
    positions[3], positions[4] = f32(1.7), f32(-2)
    for i, s in enumerate(settings):
        available, B, _ = state[i]
        if not available or s["range_type"] not in (0, 1, 4):
            continue
        p = f32(min(max(positions[i], f32(0)), f32(1)))
        lo, hi = s["low"], s["high"]
        if s["range_type"] == 0:
            V = f32(f32(f32(f32(f32(100) - lo) + f32(f32(lo + hi) * p)) * B) * f32(0.01))
        elif s["range_type"] == 1:
            V = f32(f32(B - lo) + f32(f32(lo + hi) * p))
        else:
            V = f32(lo + f32(f32(hi - lo) * p))
        state[i][2] = V
    # Setting 0 is not moved: at its base its twin options leave the key as it is.
    state[0][2] = state[0][1]

    def slider(i):
        available, B, V = state[i]
        s = settings[i]
        lo, hi = s["low"], s["high"]
        if not available or s["range_type"] not in (0, 1, 4):
            return f32(0)
        if s["range_type"] == 0:
            num = f32(V - f32(f32(B * f32(0.01)) * f32(f32(100) - lo)))
            den = f32(f32(f32(lo + hi) * B) * f32(0.01))
        elif s["range_type"] == 1:
            num, den = f32(f32(lo - B) + V), f32(lo + hi)
        else:
            num, den = f32(V - lo), f32(hi - lo)
        return f32(num / den) if den != 0 else f32(0)

    # The tuned image.
    tuned = dict(values)
    for i, s in enumerate(settings):
        available, B, V = state[i]
        if not available:
            continue
        done = set()
        for key, *_ in s["options"]:
            k = key.lower()
            if k in done:
                continue
            done.add(k)
            if k not in present:
                continue
            index = present[k]
            T = tuned[index]
            points = []
            for key2, x, y, xp, yp in s["options"]:
                if key2.lower() != k:
                    continue
                px = f32(f32(B * f32(0.01)) * f32(x + f32(100))) if xp else f32(B + x)
                py = f32(f32(f32(y + f32(100)) * T) * f32(0.01)) if yp else f32(y + T)
                points.append((px, py))
            points.sort(key=lambda pt: pt[0])  # stable
            if len(points) == 1:
                new = points[0][1]
            else:
                seg = 0
                while seg < len(points) - 2 and V > points[seg + 1][0]:
                    seg += 1
                (x0, y0), (x1, y1) = points[seg], points[seg + 1]
                u = f32(f32(V - x0) / f32(x1 - x0)) if x1 != x0 else f32(0.5)
                new = f32(f32(u * y1) + f32(f32(f32(1) - u) * y0))
            tuned[index] = new

    with open(a.out + ".ctf", "wb") as f:
        f.write(image)
    with open(a.out + ".layout", "w", encoding="latin-1") as f:
        for name, kind, offset, value in layout:
            f.write("%s\t%s\t%d\t%s\n" % (name, kind, offset, value))
    with open(a.out + ".spec", "wb") as f:
        f.write(spec)
    with open(a.out + ".state", "w") as f:
        for i, s in enumerate(settings):
            available, B, V = state[i]
            f.write("%d\t%d\t%s\t%s\t%s\t%s\n" % (i, int(available), bits(B), bits(V), bits(positions[i]),
                                                  bits(slider(i))))
    for suffix, vals in ((".model", values), (".tuned.model", tuned)):
        model = cw.Model(entries, a.version, vals).build()
        with open(a.out + suffix, "w") as f:
            cw.write_model(f, model)


if __name__ == "__main__":
    main()
