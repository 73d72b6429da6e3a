#!/usr/bin/env python3
"""Writes the small icon, cursor and bitmap files the resource script uses."""
import struct
import sys


def dib(width, height, bpp, palette, pixels):
    """BITMAPINFOHEADER, palette, bottom-up rows; icons append an AND mask."""
    row = ((width * bpp + 31) // 32) * 4
    body = b"".join(pixels(y) .ljust(row, b"\0") for y in range(height))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, bpp, 1, 0, len(body), 0, 0, len(palette), 0)
    return header + b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette) + body


def icon_image(size, bpp):
    palette = [(0, 0, 0), (255, 255, 255)] if bpp == 1 else [(i * 17, 255 - i * 17, 128) for i in range(16)]
    if bpp == 1:
        pixels = lambda y: bytes([0xAA if y % 2 else 0x55] * (size // 8))
    else:
        pixels = lambda y: bytes(((x + y) % 16) << 4 | ((x + y + 1) % 16) for x in range(size // 2))
    image = dib(size, size, bpp, palette, pixels)
    # Height counts XOR and AND masks together.
    image = image[:8] + struct.pack("<i", size * 2) + image[12:]
    mask_row = ((size + 31) // 32) * 4
    return image + bytes(mask_row * size)


def group(kind, images, hotspots=None):
    out = struct.pack("<HHH", 0, kind, len(images))
    offset = 6 + 16 * len(images)
    for i, (size, bpp, data) in enumerate(images):
        if hotspots:
            planes, bits = hotspots[i]
        else:
            planes, bits = 1, bpp
        out += struct.pack("<BBBBHHII", size, size, 16 if bpp == 4 else 2, 0, planes, bits, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, data in images)


def main(folder):
    with open(f"{folder}/app.ico", "wb") as f:
        f.write(group(1, [(16, 4, icon_image(16, 4)), (32, 1, icon_image(32, 1))]))
    with open(f"{folder}/arrow.cur", "wb") as f:
        f.write(group(2, [(32, 1, icon_image(32, 1))], hotspots=[(3, 5)]))
    bmp = dib(8, 4, 4, [(i * 17, i * 17, 255 - i * 17) for i in range(16)], lambda y: bytes([0x01, 0x23, 0x45, 0x67]))
    with open(f"{folder}/tile.bmp", "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(bmp), 0, 0, 14 + 40 + 64) + bmp)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
