#!/usr/bin/env python3
"""Proves that pe_check notices faults: damages a good installer image in
memory, one fault at a time, and expects the matching complaint. Faults in
what the packed payload decodes to are put into the decoded payload, since a
changed packed resource would change the image's layout.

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


def flip_middle(packed):
    """The packed bytes with one bit changed in the middle of the stream."""
    at = 13 + (len(packed) - 17) // 2
    return packed[:at] + bytes([packed[at] ^ 0x08]) + packed[at + 1:]


def main():
    args = pe_check.parse_args(sys.argv[1:])
    with open(args.file, "rb") as f:
        good = f.read()
    pe_off = struct.unpack_from("<I", good, 0x3C)[0]
    other = "x86" if args.arch == "amd64" else "amd64"
    packed_readme = resource_bytes(good, "DATA", "README")
    packed_client = resource_bytes(good, "DATA", "QVR")
    packed_logo = resource_bytes(good, pe_check.PACKED_BITMAP, "LOGO")
    faults = [
        ("other machine", with_u16(good, pe_off + 4, pe_check.MACHINES[other]), "machine"),
        ("console subsystem", with_u16(good, pe_off + 24 + 68, 3), "subsystem"),
        ("foreign DLL", patch(good, b"msvcrt.dll", b"msvcrx.dll"), "msvcrx.dll, which is not a known"),
        # Resource names are stored as a length and UTF-16 text.
        ("payload renamed", patch(good, b"\x03\x00" + "QVR".encode("utf-16-le"),
                                  b"\x03\x00" + "QVX".encode("utf-16-le")), "no DATA QVR"),
        ("payload damaged", patch(good, packed_client, flip_middle(packed_client)),
         "DATA QVR does not decode"),
        ("readme damaged", patch(good, packed_readme, flip_middle(packed_readme)),
         "DATA README does not decode"),
        ("logo damaged", patch(good, packed_logo, flip_middle(packed_logo)),
         "LZMABITMAP LOGO does not decode"),
        ("logo renamed", patch(good, b"\x04\x00" + "LOGO".encode("utf-16-le"),
                               b"\x04\x00" + "LOGX".encode("utf-16-le")), "no LZMABITMAP LOGO"),
        ("manifest architecture",
         patch(good, f'processorArchitecture="{args.arch}"'.encode(),
               f'processorArchitecture="{"z" * len(args.arch)}"'.encode()), "manifest identity"),
        ("product name", patch(good, "QVR v2.2.1.0".encode("utf-16-le"), "QVR v2.2.2.0".encode("utf-16-le")),
         "ProductName"),
        # The installer's own 256-pixel icon image as a PNG without alpha.
        ("icon without alpha",
         patch(good, b"IHDR" + struct.pack(">II", 256, 256) + b"\x08\x06",
               b"IHDR" + struct.pack(">II", 256, 256) + b"\x08\x02"), "not 32-bit RGBA"),
        # Its group entry for 20 pixels (width, height, colours, reserved,
        # planes, bits) naming another size: 20 is missing.
        ("icon size missing",
         patch(good, struct.pack("<BBBBHH", 20, 20, 0, 0, 1, 32), struct.pack("<BBBBHH", 21, 21, 0, 0, 1, 32)),
         "expected [16, 20, 24"),
    ]
    readme = pe_check.unpack(packed_readme)
    client = pe_check.unpack(packed_client)
    payload_faults = [
        ("readme changed", {"QVR": client, "README": readme[:-3] + b"x\r\n"}, "DATA README differs"),
        ("readme with LF ends", {"QVR": client, "README": readme.replace(b"\r\n", b"\n")}, "CR LF"),
        ("payload of other machine",
         {"QVR": with_u16(client, struct.unpack_from("<I", client, 0x3C)[0] + 4, pe_check.MACHINES[other]),
          "README": readme}, "[DATA QVR]: machine"),
        ("client changed", {"QVR": client[:-1] + bytes([client[-1] ^ 1]), "README": readme},
         "DATA QVR differs"),
        # The carried client's 256-pixel icon image as a PNG without alpha.
        ("client icon without alpha",
         {"QVR": patch(client, b"IHDR" + struct.pack(">II", 256, 256) + b"\x08\x06",
                       b"IHDR" + struct.pack(">II", 256, 256) + b"\x08\x02"), "README": readme},
         "not 32-bit RGBA"),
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
    for label, payload, complaint in payload_faults:
        c = pe_check.Checker(label)
        pe_check.check_payload(payload, args.arch, args.client, args.readme, c)
        if not any(complaint in line for line in c.failures):
            problems.append(f"{label}: expected a complaint with {complaint!r}, got {c.failures}")
    for line in problems:
        print(line)
    print("ok" if not problems else f"{len(problems)} fault(s) went unnoticed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
