#!/usr/bin/env python3
"""Fails when any test of a build tree would run a 32-bit (x86) Windows
program: this machine cannot execute one, so the x86 build is only parsed.
A test runs the program that its command starts with, or, when that is a
Wine launcher, the program handed to it; x86 programs passed to a checker
as arguments are fine.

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


# Launcher name -> how many words of the command precede the program run.
WINE_LAUNCHERS = {"wine-run": 1, "wine": 1, "wine64": 1, "wine-harness.sh": 3}  # HOME run EXE


def program_run(command):
    """The file a test command executes, looking through a Wine launcher."""
    if not command:
        return None
    skip = WINE_LAUNCHERS.get(os.path.basename(command[0]), 0)
    return command[skip] if len(command) > skip else None


def main():
    ctest, build = sys.argv[1:3]
    listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, check=True,
                             capture_output=True, text=True).stdout
    offenders = []
    for test in json.loads(listing)["tests"]:
        program = program_run(test.get("command", []))
        if program and os.path.isfile(program) and is_x86_program(program):
            offenders.append(f"{test['name']} runs {program}")
    for line in offenders:
        print(line)
    print("ok" if not offenders else "x86 programs would be run")
    return 1 if offenders else 0


if __name__ == "__main__":
    sys.exit(main())
