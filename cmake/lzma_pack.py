#!/usr/bin/env python3
"""Stores a file LZMA-compressed as the installer reads it back
(unpack/lzma_decode.h): the .lzma format with the decoded size stated,
then the CRC-32 of the decoded bytes.

  lzma_pack.py [--bitmap] [--fast] INPUT OUTPUT

--bitmap  INPUT is a .bmp file; what is stored is the bitmap as a BITMAP
          resource holds it (without the 14-byte file header).
--fast    a quick setting for large test data, not for what ships.

Compresses with liblzma (Python's lzma module, from xz-utils), and decodes
the result again before writing it. The output depends on the input and
liblzma's version only.
"""
import argparse
import lzma
import struct
import sys
import zlib

STATED_SIZE = slice(5, 13)


def dictionary_size(size):
    """The smallest power of two (at least 4 KiB) that holds the whole input:
    a larger one only states more than the decoder needs."""
    d = 1 << 12
    while d < size and d < 1 << 26:
        d <<= 1
    return d


def pack(data, fast=False):
    options = {"id": lzma.FILTER_LZMA1, "dict_size": dictionary_size(len(data)),
               "lc": 3, "lp": 0, "pb": 2}
    options["preset"] = 1 if fast else 9 | lzma.PRESET_EXTREME
    stream = lzma.compress(data, format=lzma.FORMAT_ALONE, filters=[options])
    # liblzma writes the size as unknown; the decoder wants it stated, to
    # bound what it allocates before it decodes.
    stream = stream[:STATED_SIZE.start] + struct.pack("<Q", len(data)) + stream[STATED_SIZE.stop:]
    return stream + struct.pack("<I", zlib.crc32(data))


def unpack(packed):
    """The decoded bytes of a packed resource; raises ValueError when it is not one."""
    if len(packed) < 13 + 4:
        raise ValueError("shorter than its header")
    size = struct.unpack_from("<Q", packed, 5)[0]
    decoder = lzma.LZMADecompressor(format=lzma.FORMAT_ALONE)
    try:
        data = decoder.decompress(packed[:-4])
    except lzma.LZMAError as e:
        raise ValueError(f"does not decode: {e}") from e
    if len(data) != size or not decoder.eof or decoder.unused_data:
        raise ValueError(f"decodes to {len(data)} bytes, not the stated {size}")
    if zlib.crc32(data) != struct.unpack("<I", packed[-4:])[0]:
        raise ValueError("CRC-32 differs")
    return data


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("input")
    p.add_argument("output")
    p.add_argument("--bitmap", action="store_true")
    p.add_argument("--fast", action="store_true")
    args = p.parse_args(argv)
    with open(args.input, "rb") as f:
        data = f.read()
    if args.bitmap:
        if data[:2] != b"BM" or len(data) < 14 + 40:
            print(f"lzma_pack: {args.input} is not a .bmp file", file=sys.stderr)
            return 1
        data = data[14:]
    packed = pack(data, args.fast)
    if unpack(packed) != data:
        print(f"lzma_pack: {args.input} does not decode to itself", file=sys.stderr)
        return 1
    with open(args.output, "wb") as f:
        f.write(packed)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
