#!/usr/bin/env python3
"""Writes an RSA public key made by `openssl genrsa` in the engine's key
layout, plus numbers and a stream raised with Python's pow() to check against.

usage: make_rsa_fixture.py <folder>
Writes key_le.bin, key_be.bin (the same key from a big-endian writer),
numbers.txt (lines "<input hex> <expected hex>", 256-byte little-endian) and
stream_in.bin / stream_out.bin (300 bytes and their expected encryption)."""
import os
import random
import re
import subprocess
import struct
import sys

folder = sys.argv[1]
pem = os.path.join(folder, "key.pem")
subprocess.run(["openssl", "genrsa", "-out", pem, "1024"], check=True, capture_output=True)
text = subprocess.run(["openssl", "rsa", "-in", pem, "-noout", "-text"], check=True,
                      capture_output=True, text=True).stdout
modulus_hex = re.search(r"modulus:\n((?:\s+[0-9a-f:]+\n)+)", text).group(1)
n = int(re.sub(r"[\s:]", "", modulus_hex), 16)
e = int(re.search(r"publicExponent: (\d+)", text).group(1))
assert n.bit_length() == 1024


def number(value, big_endian):
    digits = value.to_bytes(256, "little")
    words = [digits[i:i + 2] for i in range(0, 256, 2)]
    if big_endian:
        return struct.pack(">I", 256) + b"".join(w[::-1] for w in words) + b"\x01"
    return struct.pack("<I", 256) + digits + b"\x01"


for name, big in (("key_le.bin", False), ("key_be.bin", True)):
    magic = b"KBUP" if big else b"PUBK"
    with open(os.path.join(folder, name), "wb") as f:
        f.write(magic + number(n, big) + number(e, big))

rng = random.Random(int.from_bytes(os.urandom(8), "little"))
with open(os.path.join(folder, "numbers.txt"), "w") as f:
    for value in [0, 1, 2, n - 1] + [rng.randrange(n) for _ in range(12)]:
        f.write("%s %s\n" % (value.to_bytes(256, "little").hex(), pow(value, e, n).to_bytes(256, "little").hex()))

# 300 bytes in blocks of 128 (the even modulus length); each block stays below
# the modulus by keeping its top byte below the modulus's.
data = bytearray(rng.randrange(256) for _ in range(300))
top = n.to_bytes(128, "little")[127]
for start in range(0, 300, 128):
    if start + 128 <= 300:
        data[start + 127] = rng.randrange(top)
out = struct.pack("<Q", len(data))
for start in range(0, len(data), 128):
    block = int.from_bytes(data[start:start + 128], "little")
    out += pow(block, e, n).to_bytes(130, "little")
with open(os.path.join(folder, "stream_in.bin"), "wb") as f:
    f.write(data)
with open(os.path.join(folder, "stream_out.bin"), "wb") as f:
    f.write(out)
