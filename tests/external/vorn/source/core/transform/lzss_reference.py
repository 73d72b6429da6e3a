#!/usr/bin/env python3
"""An independent LZSS codec of the engine's stream format: a 4096-byte ring
of spaces written from 4078, eight items per flag byte (bit set: a literal;
clear: two bytes, the low 8 bits of an absolute ring position, then its high
4 bits over length - 3). The encoder finds matches by brute force over the
window, so its bytes may differ from the engine's encoder; both decoders must
give back the input.

    lzss_reference.py decode IN OUT
    lzss_reference.py encode IN OUT
"""
import sys

N, F, START = 4096, 18, 4096 - 18


def decode(data):
    ring = bytearray(b" " * N)
    r = START
    out = bytearray()
    i = 0
    while i < len(data):
        flags = data[i]
        i += 1
        for bit in range(8):
            if i >= len(data):
                break
            if flags >> bit & 1:
                c = data[i]
                i += 1
                out.append(c)
                ring[r] = c
                r = (r + 1) % N
                continue
            if i + 1 >= len(data):
                raise ValueError("stream ends inside a reference")
            lo, hi = data[i], data[i + 1]
            i += 2
            pos = lo | ((hi & 0xF0) << 4)
            for k in range((hi & 0x0F) + 3):
                c = ring[(pos + k) % N]
                out.append(c)
                ring[r] = c
                r = (r + 1) % N
    return bytes(out)


def encode(data):
    """Greedy: at each step the longest match (3..18) whose bytes, copied one
    at a time from the ring, reproduce the input."""
    ring = bytearray(b" " * N)
    r = START
    out = bytearray()
    group = bytearray([0])
    bit = 0
    i = 0
    while i < len(data):
        best_len, best_pos = 0, 0
        limit = min(F, len(data) - i)
        if limit >= 3:
            first = data[i]
            for pos in range(N):
                if ring[pos] != first:
                    continue
                # simulate the overlapping copy
                length = 0
                while length < limit:
                    src = (pos + length) % N
                    # bytes written during this copy land at r + k
                    if (src - r) % N < length:
                        c = data[i + (src - r) % N]
                    else:
                        c = ring[src]
                    if c != data[i + length]:
                        break
                    length += 1
                if length > best_len:
                    best_len, best_pos = length, pos
                    if length == limit:
                        break
        if best_len >= 3:
            group += bytes([best_pos & 0xFF, ((best_pos >> 4) & 0xF0) | (best_len - 3)])
            n = best_len
        else:
            group[0] |= 1 << bit
            group.append(data[i])
            n = 1
        for k in range(n):
            ring[r] = data[i + k]
            r = (r + 1) % N
        i += n
        bit += 1
        if bit == 8:
            out += group
            group = bytearray([0])
            bit = 0
    if bit or not data:
        out += group
    return bytes(out)


if __name__ == "__main__":
    mode, src, dst = sys.argv[1:4]
    data = open(src, "rb").read()
    open(dst, "wb").write(decode(data) if mode == "decode" else encode(data))
