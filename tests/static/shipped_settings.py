#!/usr/bin/env python3
"""Proves that a built installer carries the build settings the shipped
program is made with: the client's default tray password and the vendor's
host, each given here as it ships (not as the build was configured), so a
changed default fails.

  shipped_settings.py FILE --tray-password TEXT --vendor-host HOST

Looks in the program's own sections only (not its resources, where the
payload client carries texts of its own). Exits 0 when both are there, 1
with a line per missing one.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pe_check import PeError, PeFile  # noqa: E402


def own_sections(pe):
    """The bytes of every section but the one holding the resources."""
    resources = pe.directories[2][0] if len(pe.directories) > 2 else 0
    for va, size, rawptr, rawsize in pe.sections:
        if resources and va <= resources < va + size:
            continue
        yield pe.data[rawptr:rawptr + rawsize]


def missing(data, texts):
    """The texts that the program does not hold as a whole string of its own."""
    pe = PeFile(data)
    sections = list(own_sections(pe))
    return [t for t in texts
            if not any(b"\0" + t.encode("ascii") + b"\0" in s for s in sections)]


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("file")
    p.add_argument("--tray-password", required=True)
    p.add_argument("--vendor-host", required=True)
    args = p.parse_args()
    try:
        with open(args.file, "rb") as f:
            data = f.read()
        lost = missing(data, [args.tray_password, "https://" + args.vendor_host])
    except OSError as e:
        print(f"{args.file}: cannot be read: {e.strerror}")
        return 1
    except PeError as e:
        print(f"{args.file}: not a Windows program: {e}")
        return 1
    for text in lost:
        print(f"{args.file}: does not carry {text!r}: the shipped default has changed")
    if not lost:
        print("ok")
    return 1 if lost else 0


if __name__ == "__main__":
    sys.exit(main())
