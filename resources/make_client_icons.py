#!/usr/bin/env python3
"""Makes the client's icons at build time: the program icon (client.ico) and
the four notification-area icons (tray-<state>.ico).

  make_client_icons.py OUTDIR

Each icon holds an image for every size Windows asks for (below), each of
32 bits with alpha. An image is stored PNG-compressed, which Windows decodes
in icons since Vista, wherever that is smaller than its bitmap form; the
256-pixel one always is. The files hold no dates or names, so the same
sources give the same bytes.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from globe_art import CONVERT, TRAY_BADGES, globe, tray  # noqa: E402

# The program icon: the small icon (title bar, task bar) at 100, 125, 150
# and 200 % (16, 20, 24, 32), the large one at the same (32, 40, 48, 64),
# and the shell's largest view (256).
PROGRAM_SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
# The notification area shows the small icon: 100, 125, 150 and 200 %.
TRAY_SIZES = (16, 20, 24, 32)


def rgba_pixels(picture, size):
    """Top-down rows of 8-bit R, G, B, A; fully transparent pixels black
    (their colour is never seen, and zeros compress best)."""
    raw = subprocess.run([CONVERT, picture, "-depth", "8", "RGBA:-"], check=True,
                         capture_output=True).stdout
    if len(raw) != size * size * 4:
        raise SystemExit(f"{picture}: {len(raw)} bytes of pixels, expected {size * size * 4}")
    pixels = bytearray(raw)
    for i in range(0, len(pixels), 4):
        if pixels[i + 3] == 0:
            pixels[i:i + 4] = b"\0\0\0\0"
    return bytes(pixels)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filtered_row(kind, row, prior):
    """One PNG scan line under filter `kind` (0 none .. 4 Paeth), 4 bytes a pixel."""
    out = bytearray(len(row))
    for i, x in enumerate(row):
        a = row[i - 4] if i >= 4 else 0
        b = prior[i]
        c = prior[i - 4] if i >= 4 else 0
        predictor = (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]
        out[i] = (x - predictor) & 0xFF
    return bytes([kind]) + bytes(out)


def png_image(size, pixels):
    """An 8-bit RGBA PNG with nothing but its pixels: the smallest of one
    filter for every line and of the usual per-line choice."""
    stride = size * 4
    rows = [pixels[y * stride:(y + 1) * stride] for y in range(size)]
    priors = [bytes(stride)] + rows[:-1]
    per_kind = [[filtered_row(k, r, p) for r, p in zip(rows, priors)] for k in range(5)]
    candidates = [b"".join(lines) for lines in per_kind]
    # The usual heuristic: per line, the filter whose output, read as signed
    # bytes, sums smallest.
    def cost(line):
        return sum(v if v < 128 else 256 - v for v in line[1:])
    candidates.append(b"".join(min((per_kind[k][y] for k in range(5)), key=cost) for y in range(size)))
    data = min((zlib.compress(c, 9) for c in candidates), key=len)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", data) +
            png_chunk(b"IEND", b""))


def bitmap_image(size, pixels):
    """The classic icon image: a 32-bit bottom-up BGRA bitmap of twice the
    height, then the 1-bit mask (set where the pixel is transparent)."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    stride = size * 4
    colour = bytearray()
    mask = bytearray()
    mask_stride = (size + 31) // 32 * 4
    for y in reversed(range(size)):
        row = pixels[y * stride:(y + 1) * stride]
        bits = bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = row[x * 4:x * 4 + 4]
            colour += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(colour) + bytes(mask)


def icon_image(size, pixels):
    png = png_image(size, pixels)
    if size >= 256:
        return png
    bitmap = bitmap_image(size, pixels)
    return png if len(png) < len(bitmap) else bitmap


def icon_file(images):
    """An .ico of (size, image bytes), in the order given."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = len(out) + 16 * len(images)
    data = b""
    for size, image in images:
        side = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return out + data


def make_icon(path, sizes, draw, tmp):
    images = []
    for size in sizes:
        picture = os.path.join(tmp, f"{os.path.basename(path)}-{size}.png")
        draw(size, picture)
        images.append((size, icon_image(size, rgba_pixels(picture, size))))
    # Written whole under another name first, so that a stopped build leaves
    # no half icon that looks finished.
    with open(path + ".part", "wb") as f:
        f.write(icon_file(images))
    os.replace(path + ".part", path)


def main(argv):
    if len(argv) != 2:
        print("usage: make_client_icons.py OUTDIR", file=sys.stderr)
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        make_icon(os.path.join(out, "client.ico"), PROGRAM_SIZES,
                  lambda size, picture: globe(size, picture, "none"), tmp)
        for state in TRAY_BADGES:
            scratch = os.path.join(tmp, "tray-globe.png")
            make_icon(os.path.join(out, f"tray-{state}.ico"), TRAY_SIZES,
                      lambda size, picture, state=state: tray(state, size, picture, scratch), tmp)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
