#!/usr/bin/env python3
"""Static checks of a built Windows program: header, imports, resources.

Parses the PE file only; nothing is ever run, so it works for the x86 build
on a machine that cannot execute 32-bit code. The installer's payload and
pictures are stored LZMA-compressed: they are decoded (with liblzma, not the
installer's decoder) and checked as what they decode to.

  pe_check.py --arch x86|amd64 --profile client [--version v2.2.1] FILE
  pe_check.py --arch x86|amd64 --profile installer [--client EXE] [--readme TXT] FILE

Exits 0 when every check holds, 1 with one line per failed check otherwise.
"""
import argparse
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET

# How the build packs the payload and the pictures, and reads them back.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
from lzma_pack import unpack  # noqa: E402

MACHINES = {"x86": 0x014C, "amd64": 0x8664}
MAGIC = {"x86": 0x10B, "amd64": 0x20B}  # PE32, PE32+
SUBSYSTEM_GUI = 2
RT_BITMAP, RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 2, 3, 14, 16, 24
PACKED_BITMAP = "LZMABITMAP"
LANG_EN_US = 1033
VFT_APP = 1
# DLLs the system always loads from its own folder (the KnownDLLs list of
# Windows): the only ones a program may import, since every other import is
# looked for in the program's folder first, before WinMain can restrict the
# search, and a download folder is where anyone can drop a DLL.
KNOWN_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll",
    "ole32.dll", "oleaut32.dll", "comdlg32.dll", "msvcrt.dll", "shlwapi.dll",
    "imm32.dll", "rpcrt4.dll", "setupapi.dll", "ws2_32.dll", "psapi.dll",
}
ASM_NS = "{urn:schemas-microsoft-com:asm.v1}"


class PeError(Exception):
    pass


class PeFile:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise PeError("no MZ header")
        pe = self._u32(0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise PeError("no PE signature")
        self.machine, nsections = struct.unpack_from("<HH", data, pe + 4)
        opt_size = struct.unpack_from("<H", data, pe + 20)[0]
        opt = pe + 24
        self.magic = struct.unpack_from("<H", data, opt)[0]
        if self.magic not in (0x10B, 0x20B):
            raise PeError(f"unknown optional header magic {self.magic:#x}")
        self.subsystem = struct.unpack_from("<H", data, opt + 68)[0]
        dirs = opt + (96 if self.magic == 0x10B else 112)
        ndirs = self._u32(dirs - 4)
        self.directories = [struct.unpack_from("<II", data, dirs + 8 * i) for i in range(ndirs)]
        self.sections = []
        sec = opt + opt_size
        for i in range(nsections):
            vsize, va, rawsize, rawptr = struct.unpack_from("<IIII", data, sec + 40 * i + 8)
            self.sections.append((va, max(vsize, rawsize), rawptr, rawsize))

    def _u32(self, off):
        return struct.unpack_from("<I", self.data, off)[0]

    def offset(self, rva):
        for va, size, rawptr, rawsize in self.sections:
            if va <= rva < va + size:
                if rva - va >= rawsize:
                    raise PeError(f"RVA {rva:#x} lies outside the file data")
                return rawptr + rva - va
        raise PeError(f"RVA {rva:#x} lies in no section")

    def cstring(self, rva):
        off = self.offset(rva)
        return self.data[off:self.data.index(b"\0", off)].decode("latin-1")

    def imports(self):
        names = []
        for index, size in ((1, 20), (13, 32)):  # import table, delay-load table
            if index >= len(self.directories) or not self.directories[index][0]:
                continue
            off = self.offset(self.directories[index][0])
            while True:
                entry = self.data[off:off + size]
                if entry == b"\0" * size:
                    break
                name_rva = struct.unpack_from("<I", entry, 12 if index == 1 else 4)[0]
                names.append(self.cstring(name_rva))
                off += size
        return names

    def resources(self):
        """{(type, name, lang): bytes}; type and name are ints or upper-case strings."""
        if len(self.directories) <= 2 or not self.directories[2][0]:
            return {}
        base_rva = self.directories[2][0]
        base = self.offset(base_rva)
        found = {}

        def key(entry_name):
            if entry_name & 0x80000000:
                off = base + (entry_name & 0x7FFFFFFF)
                length = struct.unpack_from("<H", self.data, off)[0]
                return self.data[off + 2:off + 2 + 2 * length].decode("utf-16-le").upper()
            return entry_name

        def walk(dir_off, path):
            named, ids = struct.unpack_from("<HH", self.data, dir_off + 12)
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", self.data, dir_off + 16 + 8 * i)
                here = path + (key(name),)
                if target & 0x80000000:
                    walk(base + (target & 0x7FFFFFFF), here)
                elif len(here) == 3:
                    rva, size = struct.unpack_from("<II", self.data, base + target)
                    off = self.offset(rva)
                    found[here] = self.data[off:off + size]

        walk(base, ())
        return found


class Checker:
    def __init__(self, label):
        self.label = label
        self.failures = []

    def expect(self, ok, message):
        if not ok:
            self.failures.append(f"{self.label}: {message}")
        return ok


def find(resources, rtype, name=None, lang=None):
    return {k: v for k, v in resources.items()
            if k[0] == rtype and (name is None or k[1] == name) and (lang is None or k[2] == lang)}


def parse_version(block):
    """VS_VERSIONINFO -> (fixed info tuple, {table: {key: value}}, [translations])."""
    def node(off):
        length, value_len, vtype = struct.unpack_from("<HHH", block, off)
        end_key = off + 6
        while block[end_key:end_key + 2] != b"\0\0":
            end_key += 2
        key = block[off + 6:end_key].decode("utf-16-le")
        value = (end_key + 2 + 3) & ~3
        return length, value_len, vtype, key, value

    length, value_len, _, key, value = node(0)
    if key != "VS_VERSION_INFO":
        raise PeError("version resource lacks VS_VERSION_INFO")
    fixed = struct.unpack_from("<13I", block, value)
    if fixed[0] != 0xFEEF04BD:
        raise PeError("version resource lacks its fixed file info")
    tables, translations = {}, []
    child = (value + value_len + 3) & ~3
    while child < length:
        clen, _, _, ckey, cval = node(child)
        if clen == 0:
            break
        if ckey == "StringFileInfo":
            t = cval
            while t < child + clen:
                tlen, _, _, tkey, tval = node(t)
                strings = {}
                s = tval
                while s < t + tlen:
                    slen, svlen, _, skey, sval = node(s)
                    if slen == 0:
                        break
                    raw = block[sval:sval + 2 * svlen].decode("utf-16-le")
                    strings[skey] = raw.split("\0", 1)[0]
                    s = (s + slen + 3) & ~3
                tables[tkey.upper()] = strings
                t = (t + tlen + 3) & ~3
        elif ckey == "VarFileInfo":
            vlen, vvlen, _, vkey, vval = node(cval)
            if vkey == "Translation":
                for i in range(0, vvlen, 4):
                    translations.append(struct.unpack_from("<HH", block, vval + i))
        child = (child + clen + 3) & ~3
    return fixed, tables, translations


def version_words(text):
    m = re.fullmatch(r"v?(\d+)\.(\d+)\.(\d+)(?:\.(\d+))?", text)
    if not m:
        raise PeError(f"bad version text {text!r}")
    a, b, c, d = (int(x or 0) for x in m.groups())
    return (a << 16) | b, (c << 16) | d


def check_common(pe, arch, c):
    c.expect(pe.machine == MACHINES[arch], f"machine {pe.machine:#x}, expected {arch}")
    c.expect(pe.magic == MAGIC[arch], f"optional header {pe.magic:#x}, expected {MAGIC[arch]:#x}")
    c.expect(pe.subsystem == SUBSYSTEM_GUI, f"subsystem {pe.subsystem}, expected GUI")
    for dll in pe.imports():
        low = dll.lower()
        c.expect(low in KNOWN_DLLS or low.startswith("api-ms-win-"),
                 f"imports {dll}, which is not a known system DLL")


def check_manifest(res, arch, c, allow_execution_level):
    manifests = find(res, RT_MANIFEST, 1)
    if not c.expect(len(manifests) == 1, "no single RT_MANIFEST resource 1"):
        return
    try:
        root = ET.fromstring(next(iter(manifests.values())))
    except ET.ParseError as e:
        c.expect(False, f"manifest is not XML: {e}")
        return
    ident = root.find(ASM_NS + "assemblyIdentity")
    c.expect(ident is not None and ident.get("processorArchitecture") == arch
             and ident.get("type") == "win32" and ident.get("version") == "1.0.0.0",
             f"manifest identity is not version 1.0.0.0, {arch}, win32")
    deps = [d for d in root.iter(ASM_NS + "assemblyIdentity")
            if d.get("name") == "Microsoft.Windows.Common-Controls"]
    c.expect(len(deps) == 1 and deps[0].get("version") == "6.0.0.0"
             and deps[0].get("processorArchitecture") == arch,
             f"manifest lacks the common controls 6.0.0.0 dependency for {arch}")
    if not allow_execution_level:
        c.expect(b"requestedExecutionLevel" not in next(iter(manifests.values())),
                 "manifest asks for an execution level")


def check_version(res, c, file_version, strings):
    blocks = find(res, RT_VERSION, 1)
    if not c.expect(len(blocks) == 1, "no single RT_VERSION resource 1"):
        return
    try:
        fixed, tables, translations = parse_version(next(iter(blocks.values())))
    except (PeError, struct.error) as e:
        c.expect(False, f"version block unreadable: {e}")
        return
    want = version_words(file_version)
    c.expect(fixed[2:4] == want, "FILEVERSION is not " + file_version)
    c.expect(fixed[4:6] == want, "PRODUCTVERSION is not " + file_version)
    c.expect(fixed[9] == VFT_APP, f"file type {fixed[9]}, expected an application")
    c.expect((0x0409, 1252) in translations, "Translation lacks 0x0409, 1252")
    table = tables.get("040904E4")
    if not c.expect(table is not None, "no StringFileInfo block 040904E4"):
        return
    for k, v in strings.items():
        c.expect(table.get(k) == v, f"version string {k} is {table.get(k)!r}, expected {v!r}")


# A program icon: the small and large sizes of 100, 125, 150 and 200 % and
# the shell's largest view. The client's notification-area icons (resources
# 200-203) come at the small sizes.
PROGRAM_ICON_SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
INSTALLER_ICON_SIZES = {"MAINICON": PROGRAM_ICON_SIZES}
CLIENT_ICON_SIZES = {"MAINICON": PROGRAM_ICON_SIZES}
CLIENT_ICON_SIZES.update({i: (16, 20, 24, 32) for i in (200, 201, 202, 203)})


def bitmap_form_size(side):
    """Bytes of an icon image of `side` pixels as a 32-bit bitmap with its mask."""
    return 40 + 4 * side * side + side * ((side + 31) // 32 * 4)


def icon_image_problem(image, side):
    """What is wrong with one icon image of `side` pixels, or None: 32 bits
    with alpha, and PNG-compressed only where that is smaller (always at 256)."""
    if image[:8] == b"\x89PNG\r\n\x1a\n":
        width, height, depth, colour = struct.unpack_from(">IIBB", image, 16)
        if (width, height) != (side, side):
            return f"a PNG of {width}x{height}"
        if (depth, colour) != (8, 6):
            return f"a PNG of depth {depth} and colour type {colour}, not 32-bit RGBA"
        if len(image) >= bitmap_form_size(side):
            return f"a PNG of {len(image)} bytes, no smaller than its bitmap form"
        return None
    size, width, height, _, bpp = struct.unpack_from("<IiiHH", image, 0)
    if size != 40:
        return "neither PNG nor a bitmap"
    if (width, height, bpp) != (side, 2 * side, 32):
        return f"a bitmap of {width}x{height // 2} and {bpp} bits"
    if side >= 256:
        return "an uncompressed bitmap"
    return None


def check_icons(res, c, sizes_by_name):
    """Every icon of `sizes_by_name` holds exactly those sizes, each image
    in the form icon_image_problem asks for."""
    for name, sizes in sizes_by_name.items():
        groups = find(res, RT_GROUP_ICON, name)
        if not c.expect(len(groups) == 1, f"no RT_GROUP_ICON {name}"):
            continue
        data = next(iter(groups.values()))
        count = struct.unpack_from("<H", data, 4)[0]
        have = []
        for i in range(count):
            width, _, _, _, _, _, _, image_id = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)
            side = width or 256
            have.append(side)
            images = find(res, RT_ICON, image_id)
            if not c.expect(len(images) == 1, f"icon {name}: no image {image_id} of {side} pixels"):
                continue
            problem = icon_image_problem(next(iter(images.values())), side)
            c.expect(problem is None, f"icon {name}: the {side}-pixel image is {problem}")
        c.expect(sorted(have) == sorted(sizes), f"icon {name} sizes {sorted(have)}, expected {list(sizes)}")


def packed(res, rtype, name, c, lang=None):
    """The decoded bytes of the one packed resource of that type and name,
    or None (with a failure) when there is none or it does not decode."""
    items = find(res, rtype, name, lang)
    where = f"{rtype} {name}" + (f" resource in language {lang}" if lang is not None else "")
    if not c.expect(len(items) == 1, f"no {where}"):
        return None
    try:
        return unpack(next(iter(items.values())))
    except ValueError as e:
        c.expect(False, f"{rtype} {name} does not decode: {e}")
        return None


def check_bitmap(res, name, width, height, c):
    c.expect(not find(res, RT_BITMAP, name), f"RT_BITMAP {name} is stored unpacked")
    dib = packed(res, PACKED_BITMAP, name, c)
    if dib is None:
        return
    w, h, _, bpp = struct.unpack_from("<iiHH", dib, 4)
    c.expect((w, abs(h), bpp) == (width, height, 24), f"bitmap {name} is {w}x{abs(h)}x{bpp}, expected {width}x{height}x24")
    row = (w * bpp // 8 + 3) & ~3
    c.expect(len(dib) >= 40 + row * abs(h), f"bitmap {name} lacks pixel rows")


def check_client(pe, arch, version, c):
    check_common(pe, arch, c)
    res = pe.resources()
    check_manifest(res, arch, c, allow_execution_level=True)
    check_icons(res, c, CLIENT_ICON_SIZES)
    if version:
        dots = ".".join(str(x) for x in (*[int(p) for p in version.lstrip("v").split(".")], 0))
        check_version(res, c, version, {"FileVersion": dots, "ProductVersion": version,
                                        "ProductName": "Orvex QVR", "OriginalFilename": "QVR20.exe"})
    c.expect(b"TQVR\0" in pe.data, "does not carry the window class TQVR")
    c.expect(b"Orvex QVR \0" in pe.data, "does not carry its caption prefix")
    # Built without exceptions and the C++ library's threads: a thread-safe
    # function-local static or a std::mutex would link the threading library
    # (and the unwinder with it), most of the program's size again.
    c.expect(b"winpthreads" not in pe.data, "links the threading library (winpthreads)")


def check_installer(pe, arch, client_file, readme_file, c):
    check_common(pe, arch, c)
    res = pe.resources()
    check_manifest(res, arch, c, allow_execution_level=False)
    check_icons(res, c, INSTALLER_ICON_SIZES)
    check_version(res, c, "2.2.1.0", {
        "FileDescription": "Orvex QVR Installer", "ProductName": "QVR v2.2.1.0",
        "CompanyName": "Brastow & OrvexNet", "FileVersion": "2.2.1.0", "ProductVersion": "2.2.1.0",
        "InternalName": "", "OriginalFilename": "", "LegalTrademarks": "", "Comments": ""})
    check_bitmap(res, "LOGO", 112, 110, c)
    check_bitmap(res, "FOLDERGLYPH", 32, 16, c)
    payload = {}
    for name in ("QVR", "README"):
        data = packed(res, "DATA", name, c, LANG_EN_US)
        if data is not None:
            payload[name] = data
    check_payload(payload, arch, client_file, readme_file, c)


def check_payload(payload, arch, client_file, readme_file, c):
    """Checks of the decoded payload: {"QVR": bytes, "README": bytes}."""
    if "QVR" in payload:
        try:
            inner = Checker(c.label + " [DATA QVR]")
            check_client(PeFile(payload["QVR"]), arch, None, inner)
            c.failures += inner.failures
        except (PeError, struct.error) as e:
            c.expect(False, f"DATA QVR is not a Windows program: {e}")
        if client_file:
            with open(client_file, "rb") as f:
                c.expect(payload["QVR"] == f.read(), f"DATA QVR differs from {client_file}")
    if "README" in payload:
        text = payload["README"]
        c.expect(b"\r\n" in text and b"\n" not in text.replace(b"\r\n", b""),
                 "DATA README does not have CR LF line ends throughout")
        if readme_file:
            with open(readme_file, "rb") as f:
                c.expect(text == f.read(), f"DATA README differs from {readme_file}")


def check_bytes(data, label, arch, profile, version=None, client=None, readme=None):
    """The failed checks of one program's bytes, as lines; empty when all hold."""
    c = Checker(label)
    try:
        pe = PeFile(data)
        if profile == "client":
            check_client(pe, arch, version, c)
        else:
            check_installer(pe, arch, client, readme, c)
    except (PeError, struct.error, ValueError) as e:
        c.expect(False, f"unreadable: {e}")
    return c.failures


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("file")
    p.add_argument("--arch", required=True, choices=sorted(MACHINES))
    p.add_argument("--profile", required=True, choices=("client", "installer"))
    p.add_argument("--version", help="client version text, e.g. v2.2.1")
    p.add_argument("--client", help="the client program the installer must carry")
    p.add_argument("--readme", help="the readme the installer must carry")
    return p.parse_args(argv)


def run(argv):
    args = parse_args(argv)
    try:
        with open(args.file, "rb") as f:
            data = f.read()
    except OSError as e:
        return [f"{args.file}: cannot be read: {e.strerror} (not built yet?)"]
    return check_bytes(data, args.file, args.arch, args.profile, args.version, args.client,
                       args.readme)


def main():
    failures = run(sys.argv[1:])
    for line in failures:
        print(line)
    if not failures:
        print("ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
