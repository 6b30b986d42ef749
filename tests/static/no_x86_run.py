#!/usr/bin/env python3
"""Fails when any test of a build tree would run a 32-bit (x86) Windows
program: this machine cannot execute one, so the x86 build is only parsed.

  no_x86_run.py CTEST BUILD_DIR
"""
import json
import os
import struct
import subprocess
import sys


def is_x86_program(path):
    try:
        with open(path, "rb") as f:
            head = f.read(4096)
    except OSError:
        return False
    if head[:2] != b"MZ" or len(head) < 0x40:
        return False
    pe = struct.unpack_from("<I", head, 0x3C)[0]
    if pe + 6 > len(head) or head[pe:pe + 4] != b"PE\0\0":
        return False
    return struct.unpack_from("<H", head, pe + 4)[0] == 0x014C


def main():
    ctest, build = sys.argv[1:3]
    listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, check=True,
                             capture_output=True, text=True).stdout
    offenders = []
    for test in json.loads(listing)["tests"]:
        for word in test.get("command", []):
            if os.path.isfile(word) and is_x86_program(word):
                offenders.append(f"{test['name']} runs {word}")
    for line in offenders:
        print(line)
    print("ok" if not offenders else "x86 programs would be run")
    return 1 if offenders else 0


if __name__ == "__main__":
    sys.exit(main())
