#!/usr/bin/env python3
"""Makes the installer's icon at build time, in the same form as the
client's program icon (make_client_icons.py): every size Windows asks for,
32 bits with alpha, PNG-compressed where that is smaller and always at 256
pixels.

  make_installer_icon.py OUT.ico
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from globe_art import setup  # noqa: E402
from make_client_icons import PROGRAM_SIZES, make_icon  # noqa: E402


def main(argv):
    if len(argv) != 2:
        print("usage: make_installer_icon.py OUT.ico", file=sys.stderr)
        return 2
    out = os.path.abspath(argv[1])
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        scratch = os.path.join(tmp, "setup-globe.png")
        make_icon(out, PROGRAM_SIZES, lambda size, picture: setup(size, picture, scratch), tmp)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
