#!/usr/bin/env python3
"""Proves that pe_check notices faults: damages a good installer image in
memory, one fault at a time, and expects the matching complaint.

  pe_check_selftest.py <pe_check arguments for a good installer image>
"""
import struct
import sys

import pe_check


def patch(data, old, new):
    assert len(old) == len(new), "a patch must keep the size"
    at = data.find(old)
    if at < 0:
        raise SystemExit(f"selftest: {old!r} not found in the image")
    return data[:at] + new + data[at + len(old):]


def with_u16(data, offset, value):
    return data[:offset] + struct.pack("<H", value) + data[offset + 2:]


def resource_bytes(data, rtype, name):
    return next(v for k, v in pe_check.PeFile(data).resources().items() if k[:2] == (rtype, name))


def main():
    args = pe_check.parse_args(sys.argv[1:])
    with open(args.file, "rb") as f:
        good = f.read()
    pe_off = struct.unpack_from("<I", good, 0x3C)[0]
    other = "x86" if args.arch == "amd64" else "amd64"
    readme = resource_bytes(good, "DATA", "README")
    client = resource_bytes(good, "DATA", "QVR")
    faults = [
        ("other machine", with_u16(good, pe_off + 4, pe_check.MACHINES[other]), "machine"),
        ("console subsystem", with_u16(good, pe_off + 24 + 68, 3), "subsystem"),
        ("foreign DLL", patch(good, b"msvcrt.dll", b"msvcrx.dll"), "msvcrx.dll, which is not a known"),
        # Resource names are stored as a length and UTF-16 text.
        ("payload renamed", patch(good, b"\x03\x00" + "QVR".encode("utf-16-le"),
                                  b"\x03\x00" + "QVX".encode("utf-16-le")), "no DATA QVR"),
        ("readme changed", patch(good, readme, readme[:-3] + b"x\r\n"), "DATA README differs"),
        ("readme with LF ends", patch(good, readme, readme.replace(b"\r\n", b" \n")), "CR LF"),
        ("payload of other machine",
         patch(good, client, with_u16(client, struct.unpack_from("<I", client, 0x3C)[0] + 4,
                                      pe_check.MACHINES[other])), "[DATA QVR]: machine"),
        ("manifest architecture",
         patch(good, f'processorArchitecture="{args.arch}"'.encode(),
               f'processorArchitecture="{"z" * len(args.arch)}"'.encode()), "manifest identity"),
        ("product name", patch(good, "QVR v2.2.1.0".encode("utf-16-le"), "QVR v2.2.2.0".encode("utf-16-le")),
         "ProductName"),
        # The carried client's 256-pixel icon image as a PNG without alpha.
        ("client icon without alpha",
         patch(good, b"IHDR" + struct.pack(">II", 256, 256) + b"\x08\x06",
               b"IHDR" + struct.pack(">II", 256, 256) + b"\x08\x02"), "not 32-bit RGBA"),
    ]
    problems = []
    baseline = pe_check.check_bytes(good, "good", args.arch, args.profile, args.version, args.client, args.readme)
    if baseline:
        problems.append(f"the good image already fails: {baseline}")
    for label, data, complaint in faults:
        failures = pe_check.check_bytes(data, label, args.arch, args.profile, args.version,
                                        args.client, args.readme)
        if not any(complaint in line for line in failures):
            problems.append(f"{label}: expected a complaint with {complaint!r}, got {failures}")
    for line in problems:
        print(line)
    print("ok" if not problems else f"{len(problems)} fault(s) went unnoticed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
