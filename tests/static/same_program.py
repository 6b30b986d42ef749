#!/usr/bin/env python3
"""Proves that the x86 program the tests run is the program that ships: the
test tree builds its own OrvexSetup.exe from the same sources, compiler and
flags, so the two files must be equal but for what every link stamps anew,
the time stamp and the checksum of each PE header in them (the installer's
own and its payload client's).

  same_program.py SHIPPED TESTED

Exits 0 when equal, 1 when they differ, 77 (skipped) when SHIPPED is not
built or is signed: a signature carries the time it was made, and so does
the signed client inside; static.reproducible compares the unsigned builds.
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


def signed(data):
    """Whether the PE file has a certificate table (an Authenticode signature)."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional = pe + 24
    directories = optional + (96 if struct.unpack_from("<H", data, optional)[0] == 0x10B else 112)
    security = directories + 8 * 4
    return security + 8 <= len(data) and struct.unpack_from("<II", data, security) != (0, 0)


def main():
    shipped, tested = sys.argv[1:3]
    if not os.path.isfile(shipped):
        print(f"{shipped} is not built (cmake --build --preset win32): nothing to compare")
        return SKIPPED
    with open(shipped, "rb") as f:
        if signed(f.read()):
            print(f"{shipped} is signed: its signatures differ from any other build's; "
                  "static.reproducible compares the programs unsigned")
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
