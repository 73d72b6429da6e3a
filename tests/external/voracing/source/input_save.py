#!/usr/bin/env python3
"""A model of the input save component's bytes (version byte first, as the
save collections frame every component).

  input_save.py encode description.json out.bin
  input_save.py decode in.bin

A description is {"version": 4, "settings": [[handle, angle, multiturn]],
"devices": [[library, type, unique]], "actions": [[name, [[axis, type,
dead zone, saturation, threshold, device index], ...]]]}; an action or axis
with an empty name carries nothing after it. decode prints one line per
item and fails unless the bytes are used up and encode back to themselves.
"""
import json
import struct
import sys


def enc_string(text, version):
    data = text.encode()
    if not data:
        # Before version 4 only a length of 0 meant empty: a length of 1
        # is followed by the terminator.
        return struct.pack("<I", 1) + (b"" if version >= 4 else b"\0")
    return struct.pack("<I", len(data) + 1) + data + b"\0"


def encode(d):
    v = d["version"]
    out = bytes([v]) + struct.pack("<I", len(d["settings"]))
    for handle, angle, multiturn in d["settings"]:
        out += struct.pack("<IiI", handle, angle, multiturn)
    out += struct.pack("<I", len(d["devices"]))
    for library, kind, unique in d["devices"]:
        out += enc_string(library, v) + enc_string(kind, v) + struct.pack("<I", unique)
    out += struct.pack("<I", len(d["actions"]))
    for name, axes in d["actions"]:
        out += enc_string(name, v)
        if not name:
            continue
        out += struct.pack("<I", len(axes))
        for axis in axes:
            out += enc_string(axis[0], v)
            if axis[0]:
                out += struct.pack("<ifffI", *axis[1:])
    return out


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, n):
        if self.at + n > len(self.data):
            raise ValueError("short save")
        part = self.data[self.at:self.at + n]
        self.at += n
        return part

    def unpack(self, fmt):
        return struct.unpack(fmt, self.take(struct.calcsize(fmt)))

    def string(self, version):
        (length,) = self.unpack("<I")
        if length <= (1 if version >= 4 else 0):
            return ""
        raw = self.take(length)
        if raw[-1:] != b"\0":
            raise ValueError("string without terminator")
        return raw[:-1].decode()


def decode(data):
    r = Reader(data)
    v = r.take(1)[0]
    d = {"version": v, "settings": [], "devices": [], "actions": []}
    (count,) = r.unpack("<I")
    d["settings"] = [list(r.unpack("<IiI")) for _ in range(count)]
    (count,) = r.unpack("<I")
    for _ in range(count):
        d["devices"].append([r.string(v), r.string(v), r.unpack("<I")[0]])
    (count,) = r.unpack("<I")
    for _ in range(count):
        name = r.string(v)
        axes = []
        if name:
            (n,) = r.unpack("<I")
            for _ in range(n):
                axis = r.string(v)
                axes.append([axis] + (list(r.unpack("<ifffI")) if axis else []))
        d["actions"].append([name, axes])
    if r.at != len(data):
        raise ValueError("%d bytes left over" % (len(data) - r.at))
    return d


def lines(d):
    out = ["version %d" % d["version"]]
    out += ["setting %d %d %d" % tuple(s) for s in d["settings"]]
    out += ["device %s %s %d" % tuple(x) for x in d["devices"]]
    for name, axes in d["actions"]:
        out.append("action '%s' %d" % (name, len(axes)))
        for a in axes:
            if a[0]:
                out.append("axis %s %d %.6g %.6g %.6g %d" % tuple(a))
            else:
                out.append("axis ''")
    return out


def main():
    if sys.argv[1] == "encode":
        with open(sys.argv[2]) as f:
            d = json.load(f)
        with open(sys.argv[3], "wb") as f:
            f.write(encode(d))
    else:
        with open(sys.argv[2], "rb") as f:
            data = f.read()
        d = decode(data)
        if encode(d) != data:
            raise ValueError("decoded save does not encode back to its bytes")
        print("\n".join(lines(d)))


if __name__ == "__main__":
    main()
