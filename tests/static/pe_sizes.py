#!/usr/bin/env python3
"""Size figures of the shipped programs: the installer, its stub (the
installer without the payload resources it carries, as stored: packed), the
payload decoded, and the client.

  pe_sizes.py INSTALLER CLIENT

Prints one line per figure ("<name> <bytes> bytes (<KiB> KiB)"); exits 1
only when a file cannot be read or parsed. The figures are for reading:
the goals are in the README and scripts/bench.sh prints them beside these.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pe_check import PeError, PeFile, find, unpack  # noqa: E402

PAYLOAD = ("QVR", "README")


def figures(installer_path, client_path):
    with open(installer_path, "rb") as f:
        installer = f.read()
    payload = decoded = 0
    resources = PeFile(installer).resources()
    for name in PAYLOAD:
        items = find(resources, "DATA", name)
        if not items:
            raise PeError(f"{installer_path} carries no DATA {name}")
        payload += sum(len(v) for v in items.values())
        try:
            decoded += sum(len(unpack(v)) for v in items.values())
        except ValueError as e:
            raise PeError(f"DATA {name} does not decode: {e}") from e
    return [("installer", len(installer)), ("payload", payload), ("stub", len(installer) - payload),
            ("payload_decoded", decoded), ("client", os.path.getsize(client_path))]


def main(argv):
    if len(argv) != 3:
        print("usage: pe_sizes.py INSTALLER CLIENT")
        return 2
    try:
        rows = figures(argv[1], argv[2])
    except (OSError, PeError, struct.error) as e:
        print(f"cannot measure: {e}")
        return 1
    for name, size in rows:
        print(f"{name} {size} bytes ({size / 1024:.1f} KiB)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
