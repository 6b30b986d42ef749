#!/usr/bin/env python3
"""Fails when the package manager's installer manifest does not describe the
installer built beside it: a hash that is not the SHA-256 of that file (a
manifest left over from an earlier link), a download that names another
file, or a field the package manager requires that is missing.

  package_manifest.py MANIFEST INSTALLER
  package_manifest.py --selftest MANIFEST INSTALLER

The second form damages the good pair in memory, one fault at a time, and
fails unless every fault is reported. Exits 0 when all is well, 1 with a
line per fault.
"""
import hashlib
import os
import re
import sys

SCHEMA_LINE = "# yaml-language-server: $schema=https://aka.ms/winget-manifest.installer.{}.schema.json"
HEX_SHA256 = re.compile(r"[0-9A-F]{64}")


def scalar(text):
    text = text.strip()
    if len(text) >= 2 and text[0] == text[-1] and text[0] in "'\"":
        return text[1:-1]
    return text


def parse(text):
    """The block mappings, block sequences and plain or quoted scalars that
    manifests are written in; anything else raises ValueError."""
    lines = [(len(l) - len(l.lstrip(" ")), l.strip()) for l in text.splitlines()
             if l.strip() and not l.lstrip().startswith("#")]

    def block(i, indent):
        if lines[i][1].startswith("- "):
            items = []
            while i < len(lines) and lines[i][0] == indent and lines[i][1].startswith("- "):
                rest = lines[i][1][2:]
                if ":" in rest:
                    # "- Key: value" opens a mapping two columns in.
                    lines[i] = (indent + 2, rest)
                    value, i = block(i, indent + 2)
                else:
                    value, i = scalar(rest), i + 1
                items.append(value)
            return items, i
        mapping = {}
        while i < len(lines) and lines[i][0] == indent and not lines[i][1].startswith("- "):
            key, sep, value = lines[i][1].partition(":")
            if not sep or key in mapping:
                raise ValueError(f"cannot read {lines[i][1]!r}")
            i += 1
            if value.strip():
                mapping[key] = scalar(value)
            elif i < len(lines) and (lines[i][0] > indent
                                     or (lines[i][0] == indent and lines[i][1].startswith("- "))):
                mapping[key], i = block(i, lines[i][0])
            else:
                mapping[key] = ""
        return mapping, i

    if not lines:
        return {}
    value, end = block(0, lines[0][0])
    if end != len(lines) or not isinstance(value, dict):
        raise ValueError(f"cannot read {lines[min(end, len(lines) - 1)][1]!r}")
    return value


def problems(text, installer, installer_name):
    """The faults of manifest TEXT for the installer bytes INSTALLER."""
    try:
        m = parse(text)
    except ValueError as e:
        return [f"not a manifest: {e}"]
    found = []
    for key in ("PackageIdentifier", "PackageVersion", "ManifestType", "ManifestVersion"):
        if not m.get(key):
            found.append(f"no {key}")
    if m.get("ManifestType") and m["ManifestType"] != "installer":
        found.append(f"ManifestType is {m['ManifestType']!r}, not 'installer'")
    first = text.splitlines()[0] if text else ""
    if m.get("ManifestVersion") and first != SCHEMA_LINE.format(m["ManifestVersion"]):
        found.append(f"the first line is not the schema line of ManifestVersion {m['ManifestVersion']}")
    entries = m.get("Installers")
    if not isinstance(entries, list) or not entries:
        return found + ["no Installers"]
    sha256 = hashlib.sha256(installer).hexdigest().upper()
    for n, entry in enumerate(entries, 1):
        if not isinstance(entry, dict):
            found.append(f"installer {n} is not a mapping")
            continue
        for key in ("Architecture", "InstallerUrl", "InstallerSha256"):
            if not entry.get(key):
                found.append(f"installer {n}: no {key}")
        if not (entry.get("InstallerType") or m.get("InstallerType")):
            found.append(f"installer {n}: no InstallerType")
        url = entry.get("InstallerUrl", "")
        if url and (not url.startswith("https://") or not url.endswith("/" + installer_name)):
            found.append(f"installer {n}: InstallerUrl {url} is not an https address of {installer_name}")
        given = entry.get("InstallerSha256", "")
        if given and not HEX_SHA256.fullmatch(given):
            found.append(f"installer {n}: InstallerSha256 {given} is not 64 upper-case hex digits")
        elif given and given != sha256:
            found.append(f"installer {n}: InstallerSha256 {given} is not the SHA-256 of "
                         f"{installer_name} ({sha256}): the manifest is stale")
    return found


def selftest(text, installer, name):
    """Each damaged copy must be refused; the good pair must not be."""
    sha256 = hashlib.sha256(installer).hexdigest().upper()
    wrong_digit = "0" if sha256[-1] != "0" else "1"
    faults = [
        ("hash with one digit changed", text.replace(sha256, sha256[:-1] + wrong_digit), installer),
        ("hash in lower case", text.replace(sha256, sha256.lower()), installer),
        ("installer relinked since", text, installer + b"\0"),
        ("ManifestType missing", re.sub(r"(?m)^ManifestType:.*\n", "", text), installer),
        ("InstallerUrl missing", re.sub(r"(?m)^  InstallerUrl:.*\n", "", text), installer),
        ("no schema line", text.split("\n", 1)[1], installer),
    ]
    failed = [f"the good manifest is refused: {p}" for p in problems(text, installer, name)]
    for label, bad_text, bad_installer in faults:
        if bad_text == text and bad_installer == installer:
            failed.append(f"{label}: the damage changed nothing")
        elif not problems(bad_text, bad_installer, name):
            failed.append(f"{label}: not noticed")
    return failed


def main():
    args = sys.argv[1:]
    test_the_check = args[:1] == ["--selftest"]
    if test_the_check:
        args = args[1:]
    if len(args) != 2:
        print(__doc__.strip())
        return 2
    manifest, installer_path = args
    try:
        with open(manifest, encoding="utf-8") as f:
            text = f.read()
        with open(installer_path, "rb") as f:
            installer = f.read()
    except OSError as e:
        print(f"{e.filename}: cannot be read: {e.strerror}")
        return 1
    name = os.path.basename(installer_path)
    found = (selftest if test_the_check else problems)(text, installer, name)
    for line in found:
        print(f"{manifest}: {line}")
    if not found:
        print("ok")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
