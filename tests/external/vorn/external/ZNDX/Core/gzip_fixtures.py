#!/usr/bin/env python3
"""Writes gzip files for the inflate stream tests into the folder given.

Sound files come from gzip itself, Python's gzip module and zlib (fixed
codes, stored blocks), and a few are put together by hand where no tool
makes them (every optional header field, a reference 32768 bytes back,
several members). Damaged files are sound files with one fault each.
manifest.txt lists "good <file>" and "bad <file>" lines; the test takes
the expected bytes of the good ones from `gzip -dc`.
"""

import gzip
import os
import random
import struct
import subprocess
import sys
import zlib

folder = sys.argv[1]
rng = random.Random(1952)
manifest = []


def put(name, data, kind="good"):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
    manifest.append(f"{kind} {name}")


def text(size):
    words = [b"wheel", b"tyre", b"apex", b"drift", b"chicane", b"pit", b"lap", b"grid", b"\n"]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) + b" "
    return bytes(out[:size])


def member(raw, flags=0, extra=b"", name=b"", comment=b"", header_crc=False, mtime=0):
    """A gzip member around raw deflate data of `payload`."""
    payload, data = raw
    if extra:
        flags |= 4
    if name:
        flags |= 8
    if comment:
        flags |= 16
    if header_crc:
        flags |= 2
    head = b"\x1f\x8b\x08" + bytes([flags]) + struct.pack("<I", mtime) + b"\x00\x03"
    if extra:
        head += struct.pack("<H", len(extra)) + extra
    if name:
        head += name + b"\x00"
    if comment:
        head += comment + b"\x00"
    if header_crc:
        head += struct.pack("<H", zlib.crc32(head) & 0xFFFF)
    return head + data + struct.pack("<II", zlib.crc32(payload), len(payload) & 0xFFFFFFFF)


def deflate(payload, level=6, strategy=zlib.Z_DEFAULT_STRATEGY):
    c = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)
    return payload, c.compress(payload) + c.flush()


class Bits:
    """Deflate's bit order: fields least significant bit first, Huffman
    codes most significant bit first."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def bits(self, value, count):
        self.acc |= value << self.n
        self.n += count
        while self.n >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.n -= 8

    def code(self, code, length):
        self.bits(int(format(code, f"0{length}b")[::-1], 2), length)

    def fixed_symbol(self, s):
        if s < 144:
            self.code(0x30 + s, 8)
        elif s < 256:
            self.code(0x190 + s - 144, 9)
        elif s < 280:
            self.code(s - 256, 7)
        else:
            self.code(0xC0 + s - 280, 8)

    def align(self):
        if self.n:
            self.bits(0, 8 - self.n)

    def data(self):
        self.align()
        return bytes(self.out)


def stored(bits, payload, last, length=None, complement=None):
    bits.bits(1 if last else 0, 1)
    bits.bits(0, 2)
    bits.align()
    n = len(payload) if length is None else length
    bits.bits(n, 16)
    bits.bits((n ^ 0xFFFF) if complement is None else complement, 16)
    bits.out += payload


# ---- Sound files ---------------------------------------------------------------------------

plain = text(300000)
noise = bytes(rng.getrandbits(8) for _ in range(120000))
with open(os.path.join(folder, "plain.txt"), "wb") as f:
    f.write(plain)
with open(os.path.join(folder, "noise.bin"), "wb") as f:
    f.write(noise)
for source, flags, out in (("plain.txt", "", "gzip_named.gz"), ("plain.txt", "-n", "gzip_no_name.gz"),
                           ("noise.bin", "-9", "gzip_noise.gz"), ("plain.txt", "-1 -n", "gzip_fast.gz")):
    with open(os.path.join(folder, out), "wb") as f:
        subprocess.run(f"gzip -c {flags} {source}", shell=True, check=True, cwd=folder, stdout=f)
    manifest.append(f"good {out}")

put("python_compress.gz", gzip.compress(plain[:90000], mtime=0))
with open(os.path.join(folder, "python_named.gz"), "wb") as f:
    with gzip.GzipFile(filename="car.xml", mode="wb", fileobj=f, mtime=1394183103) as g:
        g.write(plain[:50000])
manifest.append("good python_named.gz")

put("zlib_fixed.gz", member(deflate(plain[:200000], 9, zlib.Z_FIXED)))
mixed = plain[:60000] + noise[:60000] + plain[:60000]
c = zlib.compressobj(0, zlib.DEFLATED, 31)
put("zlib_stored.gz", c.compress(mixed) + c.flush())  # stored blocks up to 65535 bytes
put("zlib_huffman_only.gz", member(deflate(plain[:100000], 6, zlib.Z_HUFFMAN_ONLY)))
put("zlib_rle.gz", member(deflate(b"\x00" * 70000 + plain[:1000] + b"\xff" * 70000, 6, zlib.Z_RLE)))

# Flushes leave empty stored blocks between the coded ones.
c = zlib.compressobj(6, zlib.DEFLATED, -15)
flushed = c.compress(plain[:20000]) + c.flush(zlib.Z_SYNC_FLUSH) + c.compress(plain[20000:45000]) + \
    c.flush(zlib.Z_FULL_FLUSH) + c.compress(plain[45000:50000]) + c.flush()
put("zlib_flushes.gz", member((plain[:50000], flushed)))

put("all_header_fields.gz", member(deflate(plain[:30000]), extra=b"AP\x04\x00abcd", name=b"track.xml",
                                   comment=b"made by hand", header_crc=True))
put("empty.gz", gzip.compress(b"", mtime=0))
put("one_byte.gz", gzip.compress(b"Z", mtime=0))
put("two_members.gz", gzip.compress(plain[:70000], mtime=0) + gzip.compress(noise[:5000], mtime=0))

# 32768 bytes of noise, then copies of it from exactly 32768 back: each
# burst's slide must keep the whole window.
b = Bits()
stored(b, noise[:32768], False)
b.bits(1, 1)
b.bits(1, 2)
for _ in range(600):
    b.fixed_symbol(285)  # length 258
    b.code(29, 5)        # distance 24577 + 8191 = 32768
    b.bits(8191, 13)
b.fixed_symbol(256)
window_payload = (noise[:32768] * 6)[:32768 + 600 * 258]
put("far_references.gz", member((window_payload, b.data())))

# A stored block longer than the output area, read while a reference
# follows it straight away.
b = Bits()
stored(b, noise[:65535], False)
b.bits(1, 1)
b.bits(1, 2)
b.fixed_symbol(285)
b.code(29, 5)
b.bits(8191, 13)
b.fixed_symbol(256)
long_payload = noise[:65535]
long_payload += long_payload[-32768:][:258]
put("long_stored_then_reference.gz", member((long_payload, b.data())))

# ---- Damaged files ---------------------------------------------------------------------------

sound = gzip.compress(plain[:100000], mtime=0)
for cut in sorted(set(list(range(0, 40)) + list(range(40, len(sound) - 20, 997)) +
                      list(range(len(sound) - 20, len(sound))))):
    put(f"cut_{cut}.gz", sound[:cut], "bad")

b = Bits()
b.bits(1, 1)
b.bits(3, 2)
put("block_type_3.gz", member((b"", b.data() + b"\x00" * 16)), "bad")

b = Bits()
b.bits(1, 1)
b.bits(1, 2)
b.fixed_symbol(ord("a"))
b.fixed_symbol(257)  # length 3
b.code(4, 5)         # distance 5: before the start
b.bits(0, 1)
b.fixed_symbol(256)
put("bad_distance.gz", member((b"aaaa", b.data())), "bad")

b = Bits()
stored(b, b"hello", True, complement=0x1234)
put("bad_stored_length.gz", member((b"hello", b.data())), "bad")

b = Bits()
b.bits(1, 1)
b.bits(1, 2)
b.fixed_symbol(286)  # not a symbol of the alphabet
put("bad_literal_symbol.gz", member((b"", b.data() + b"\x00" * 8)), "bad")

good = bytearray(gzip.compress(plain[:20000], mtime=0))
crc = bytearray(good)
crc[-8] ^= 0x01
put("crc_mismatch.gz", bytes(crc), "bad")
size = bytearray(good)
size[-4] ^= 0x01
put("length_mismatch.gz", bytes(size), "bad")
flip = bytearray(good)
flip[len(flip) // 2] ^= 0x10
put("flipped_middle.gz", bytes(flip), "bad")
method = bytearray(good)
method[2] = 7
put("bad_method.gz", bytes(method), "bad")
reserved = bytearray(good)
reserved[3] |= 0x20
put("reserved_flag.gz", bytes(reserved), "bad")
hcrc = bytearray(member(deflate(plain[:1000]), name=b"x", header_crc=True))
hcrc[3 + 1 + 4 + 2 + 2] ^= 0xFF  # the header CRC's low byte
put("header_crc_mismatch.gz", bytes(hcrc), "bad")
put("second_member_damaged.gz", gzip.compress(plain[:5000], mtime=0) + bytes(crc), "bad")

# Dynamic headers that describe impossible codes.
def dynamic_header(hlit, hdist, hclen, lengths3, body_bits):
    b = Bits()
    b.bits(1, 1)
    b.bits(2, 2)
    b.bits(hlit - 257, 5)
    b.bits(hdist - 1, 5)
    b.bits(hclen - 4, 4)
    for value in lengths3:
        b.bits(value, 3)
    body_bits(b)
    return b.data() + b"\x00" * 64


put("too_many_lengths.gz", member((b"", dynamic_header(287, 1, 4, [0, 0, 0, 0], lambda b: None))), "bad")
# Code-length code: only symbol 16 (order position 0) has length 1, so the
# first code read is a repeat with nothing before it.
put("repeat_first.gz", member((b"", dynamic_header(257, 1, 4, [1, 0, 0, 0], lambda b: b.bits(0, 8)))), "bad")
# Three code-length codes of length 1: over-subscribed.
put("oversubscribed.gz", member((b"", dynamic_header(257, 1, 4, [1, 1, 1, 0], lambda b: None))), "bad")

with open(os.path.join(folder, "manifest.txt"), "w") as f:
    f.write("\n".join(manifest) + "\n")
