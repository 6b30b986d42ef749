#!/usr/bin/env python3
"""Fails when a test of a build tree would start a Windows program with a Wine
that cannot run it: x64 programs need the host's wine64 (wine-harness.sh),
x86 programs the emulated 32-bit Wine of the x86 set-up (wine-x86-harness.sh),
and a Windows program never runs without one. A test runs the program that
its command starts with, or, when that is a Wine launcher, the program handed
to it; programs passed to a checker as arguments are not run.

  wine_arch.py CTEST BUILD_DIR
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

MACHINES = {0x014C: "x86", 0x8664: "x64"}
HARNESSES = {"wine-harness.sh": "x64", "wine-x86-harness.sh": "x86"}


def pe_machine(path):
    """'x86', 'x64', another machine number, or None for a file that is no PE."""
    try:
        with open(path, "rb") as f:
            head = f.read(4096)
    except OSError:
        return None
    if head[:2] != b"MZ" or len(head) < 0x40:
        return None
    pe = struct.unpack_from("<I", head, 0x3C)[0]
    if pe + 6 > len(head) or head[pe:pe + 4] != b"PE\0\0":
        return None
    machine = struct.unpack_from("<H", head, pe + 4)[0]
    return MACHINES.get(machine, hex(machine))


def wrapper_arch(path):
    """The Wine a build tree's wine-run wrapper hands programs to."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return None
    for name, arch in HARNESSES.items():
        if "/" + name in text:
            return arch
    return None


def launcher(command):
    """(architecture the launcher runs, words before the program) or None."""
    name = os.path.basename(command[0])
    if name == "wine-run":
        return wrapper_arch(command[0]), 1
    if name == "wine64":
        return "x64", 1
    if name in HARNESSES:
        return HARNESSES[name], 3  # harness HOME run EXE
    return None


def check(command):
    """A complaint about one test command, or None."""
    if not command:
        return None
    how = launcher(command)
    if how is None:
        machine = pe_machine(command[0])
        return f"runs the Windows program {command[0]} without Wine" if machine else None
    arch, skip = how
    if len(command) <= skip or not os.path.isfile(command[skip]):
        return None
    program = command[skip]
    machine = pe_machine(program)
    if machine is None:
        return None
    if arch is None:
        return f"runs {program} through {command[0]}, which names no known Wine"
    if machine != arch:
        return f"runs the {machine} program {program} with the {arch} Wine"
    return None


def list_tests(ctest, build):
    """ctest's list of the build's tests. Asked in a copy of the build's test
    files: even a listing run rewrites Testing/Temporary/LastTest.log, and
    this check runs inside the ctest run whose log the test command reads
    afterwards for the cases each program failed or skipped."""
    with tempfile.TemporaryDirectory() as copy:
        for folder, _, files in os.walk(build):
            if "CTestTestfile.cmake" in files:
                target = os.path.join(copy, os.path.relpath(folder, build))
                os.makedirs(target, exist_ok=True)
                shutil.copy(os.path.join(folder, "CTestTestfile.cmake"), target)
        return subprocess.run([ctest, "--show-only=json-v1"], cwd=copy, check=True,
                              capture_output=True, text=True).stdout


def main():
    ctest, build = sys.argv[1:3]
    listing = list_tests(ctest, build)
    offenders = []
    for test in json.loads(listing)["tests"]:
        complaint = check(test.get("command", []))
        if complaint:
            offenders.append(f"{test['name']} {complaint}")
    for line in offenders:
        print(line)
    print("ok" if not offenders else "programs would be run by a Wine that cannot run them")
    return 1 if offenders else 0


if __name__ == "__main__":
    sys.exit(main())
