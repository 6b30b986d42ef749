#!/usr/bin/env python3
"""Proves that the x86 program the tests run is the program that ships: the
test tree builds its own OrvexSetup.exe from the same sources, compiler and
flags, so the two files must be equal but for what every link stamps anew,
the time stamp and the checksum of each PE header in them (the installer's
own and its payload client's).

  same_program.py SHIPPED TESTED

Exits 0 when equal, 1 when they differ, 77 (skipped) when SHIPPED is not
built.
"""
import os
import struct
import sys

SKIPPED = 77


def without_link_stamps(data):
    """The file with the time stamp and checksum of every PE header zeroed."""
    data = bytearray(data)
    at = data.find(b"MZ")
    while at >= 0:
        if at + 0x40 <= len(data):
            pe = at + struct.unpack_from("<I", data, at + 0x3C)[0]
            if pe + 24 + 68 <= len(data) and data[pe:pe + 4] == b"PE\0\0":
                data[pe + 8:pe + 12] = bytes(4)           # COFF TimeDateStamp
                data[pe + 24 + 64:pe + 24 + 68] = bytes(4)  # optional header CheckSum
        at = data.find(b"MZ", at + 2)
    return bytes(data)


def main():
    shipped, tested = sys.argv[1:3]
    if not os.path.isfile(shipped):
        print(f"{shipped} is not built (cmake --build --preset win32): nothing to compare")
        return SKIPPED
    with open(shipped, "rb") as f:
        a = without_link_stamps(f.read())
    with open(tested, "rb") as f:
        b = without_link_stamps(f.read())
    if a == b:
        print("ok: the tested program is the shipped one")
        return 0
    first = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    print(f"{tested} differs from {shipped} (sizes {len(b)} and {len(a)}, first at byte {first}):"
          " the test tree no longer builds the shipped program, or the shipped build is stale"
          " (cmake --build --preset win32)")
    return 1


if __name__ == "__main__":
    sys.exit(main())
