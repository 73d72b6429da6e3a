#!/usr/bin/env python3
"""Prints 60-byte camera save blocks packed with struct in the machine's
byte order, one a line: name, whether the block should load (1 or 0), and
the block in hexadecimal."""
import math
import struct

GOOD = dict(pos=(12.5, -3.0, 400.0), dir=(0.0, 0.0, -1.0), left=(1.0, 0.0, 0.0), up=(0.0, 1.0, 0.0),
            fov=1.0471976, near=0.2, far=1000.0)


def block(**changes):
    v = dict(GOOD, **changes)
    return struct.pack("=15f", *v["pos"], *v["dir"], *v["left"], *v["up"], v["fov"], v["near"], v["far"])


nan, inf = float("nan"), float("inf")
cases = [
    ("good", 1, block()),
    ("near_and_far_zero", 1, block(near=0.0, far=0.0)),
    ("near_beyond_far", 0, block(near=5.0, far=4.0)),
    ("negative_near", 0, block(near=-0.1)),
    ("fov_two_pi", 1, block(fov=6.2831855)),
    ("fov_above_two_pi", 0, block(fov=6.2832)),
    ("fov_zero", 0, block(fov=0.0)),
    ("left_0_96", 1, block(left=(0.96, 0.0, 0.0))),
    ("left_0_94", 0, block(left=(0.94, 0.0, 0.0))),
    ("left_1_06", 0, block(left=(0.0, 1.06, 0.0))),
    ("direction_zero", 0, block(dir=(0.0, 0.0, 0.0))),
    ("up_diagonal", 1, block(up=(math.sqrt(0.5), math.sqrt(0.5), 0.0))),
    ("up_long", 0, block(up=(0.0, 2.0, 0.0))),
    ("nan_near", 0, block(near=nan)),
    ("nan_fov", 0, block(fov=nan)),
    ("nan_left", 0, block(left=(nan, 0.0, 0.0))),
    ("nan_far", 0, block(far=nan)),
    ("nan_position", 0, block(pos=(nan, 0.0, 0.0))),
    ("infinite_far", 0, block(far=inf)),
    ("infinite_position", 0, block(pos=(0.0, -inf, 0.0))),
]
for name, loads, data in cases:
    assert len(data) == 60
    print(name, loads, data.hex())
