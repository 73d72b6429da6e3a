#!/usr/bin/env python3
"""Prints the replay record of the shared view state for each case, packed
with struct in the machine's byte order: name and hexadecimal. Full
vectors are three floats; compact vectors three int16 fractions of the
range (500), compact quaternions four int16 fractions of 1, rounded."""
import math
import struct

nan = float("nan")


def fraction(value):
    if value != value:
        return 0
    return max(-32767, min(32767, round(value * 32767.0)))


def f32(x):
    return struct.unpack("=f", struct.pack("=f", x))[0]


def record(position, velocity, orientation, fov, near, blend, view_type, dof):
    out = struct.pack("=3f", *position)
    out += struct.pack("=3h", *(fraction(f32(v / 500.0)) for v in velocity))
    out += struct.pack("=4h", *(fraction(q) for q in orientation))
    fov_code = 0
    if fov > 0:
        fov_code = min(65535, math.trunc(f32(f32(fov) * f32(20860.4375))))
    if near > 100:
        near_code = 0xFFFE
    elif near > 0:
        near_code = math.trunc(f32(f32(near) * f32(655.35)))
    else:
        near_code = 0
    if blend > 1:
        blend_code = 255
    elif blend > 0:
        blend_code = math.trunc(f32(f32(blend) * 255.0))
    else:
        blend_code = 0
    out += struct.pack("=HHBi", fov_code, near_code, blend_code, view_type)
    if any(d != 0 for d in dof):
        out += struct.pack("=B3f", 1, *dof)
    else:
        out += struct.pack("=B", 0)
    return out


half = math.sqrt(0.5)
cases = {
    "plain": record((1.5, -2.0, 300.25), (10.0, 0.0, -499.0), (0.0, half, 0.0, half), 1.0472, 0.2, 0.5, 7,
                    (0.0, 0.0, 0.0)),
    "wide_far_over": record((0.0, 0.0, 0.0), (600.0, -600.0, 0.0), (0.0, 0.0, 0.0, 1.0), 4.0, 150.0, 1.5, -1,
                            (0.0, 0.0, 2.0)),
    "negative": record((0.0, 0.0, 0.0), (0.0, 0.0, 0.0), (0.0, 0.0, 0.0, 1.0), -0.5, -1.0, -0.1, 3,
                       (12.0, 0.5, 0.25)),
    "nan": record((0.0, 0.0, 0.0), (0.0, 0.0, 0.0), (0.0, 0.0, 0.0, 1.0), nan, nan, nan, 0, (0.0, 0.0, 0.0)),
}
for name, data in cases.items():
    print(name, data.hex())
