#!/usr/bin/env python3
"""Fails when the package manager's manifests do not make one submission for
the installer built beside them. The folder must hold the three files of a
package version, named after its identifier: <id>.yaml (version),
<id>.locale.<locale>.yaml (default locale) and <id>.installer.yaml. Faults:
a field the package manager requires that is missing or too long, a schema
line or schema version that differs from the others, files that name
different packages or versions, a hash that is not the SHA-256 of the
installer (a manifest left over from an earlier link), a download that names
another file, an address that is not https.

  package_manifest.py MANIFEST_FOLDER INSTALLER
  package_manifest.py --selftest MANIFEST_FOLDER INSTALLER

The second form damages the good set in memory, one fault at a time, and
fails unless every fault is reported. Exits 0 when all is well, 1 with a
line per fault.
"""
import hashlib
import os
import re
import sys

SCHEMA_LINE = "# yaml-language-server: $schema=https://aka.ms/winget-manifest.{}.{}.schema.json"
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


# Required fields of each manifest type, and the longest text the schema
# allows for those it bounds.
REQUIRED = {
    "version": ("PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType",
                "ManifestVersion"),
    # The schema requires the first eight; a submission of ours also says
    # what changed, what the program is and what to search it by.
    "defaultLocale": ("PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher",
                      "PackageName", "License", "ShortDescription", "ManifestType",
                      "ManifestVersion", "Description", "ReleaseNotesUrl", "Tags"),
    "installer": ("PackageIdentifier", "PackageVersion", "ManifestType", "ManifestVersion"),
}
MAX_LENGTH = {"Publisher": 256, "PackageName": 256, "License": 512, "ShortDescription": 256,
              "Description": 10000, "Copyright": 512}
URL_FIELDS = ("PublisherUrl", "PublisherSupportUrl", "PackageUrl", "LicenseUrl",
              "ReleaseNotesUrl", "CopyrightUrl")
MAX_TAGS, MAX_TAG_LENGTH = 16, 40


def file_names(identifier, locale):
    return {"version": f"{identifier}.yaml",
            "defaultLocale": f"{identifier}.locale.{locale}.yaml",
            "installer": f"{identifier}.installer.yaml"}


def manifest_problems(kind, text):
    """The faults of one manifest TEXT that should be of type KIND, and what
    was read of it (None when it cannot be read)."""
    try:
        m = parse(text)
    except ValueError as e:
        return [f"not a manifest: {e}"], None
    found = [f"no {key}" for key in REQUIRED[kind] if not m.get(key)]
    if m.get("ManifestType") and m["ManifestType"] != kind:
        found.append(f"ManifestType is {m['ManifestType']!r}, not {kind!r}")
    first = text.splitlines()[0] if text else ""
    if m.get("ManifestVersion") and first != SCHEMA_LINE.format(kind, m["ManifestVersion"]):
        found.append(f"the first line is not the {kind} schema line of ManifestVersion "
                     f"{m['ManifestVersion']}")
    for key, longest in MAX_LENGTH.items():
        if isinstance(m.get(key), str) and len(m[key]) > longest:
            found.append(f"{key} is longer than {longest} characters")
    for key in URL_FIELDS:
        if m.get(key) and not (isinstance(m[key], str) and re.fullmatch(r"https://[^\s]+", m[key])):
            found.append(f"{key} {m[key]!r} is not an https address")
    if "Tags" in m:
        tags = m["Tags"]
        if not isinstance(tags, list) or not all(isinstance(t, str) for t in tags):
            found.append("Tags is not a list of words")
        else:
            if len(tags) > MAX_TAGS:
                found.append(f"more than {MAX_TAGS} Tags")
            for tag in tags:
                if not tag or len(tag) > MAX_TAG_LENGTH or re.search(r"\s", tag) or tag != tag.lower():
                    found.append(f"tag {tag!r} is not one lower-case word of at most "
                                 f"{MAX_TAG_LENGTH} characters")
    return found, m


def installer_problems(m, installer, installer_name):
    """The installer manifest's entries against the installer bytes."""
    entries = m.get("Installers")
    if not isinstance(entries, list) or not entries:
        return ["no Installers"]
    found = []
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


def problems(files, installer, installer_name):
    """The faults of the manifest set FILES (file name -> text) for the
    installer bytes INSTALLER, each line naming its file."""
    by_type = {}
    found = []
    for name, text in sorted(files.items()):
        kind = next((k for k in REQUIRED if re.search(rf"^ManifestType:\s*{k}\s*$", text, re.M)), None)
        if kind is None:
            found.append(f"{name}: no ManifestType of version, defaultLocale or installer")
            continue
        if kind in by_type:
            found.append(f"{name}: a second {kind} manifest beside {by_type[kind][0]}")
            continue
        faults, m = manifest_problems(kind, text)
        found += [f"{name}: {fault}" for fault in faults]
        by_type[kind] = (name, m if m is not None else {})
    for kind in REQUIRED:
        if kind not in by_type:
            found.append(f"no {kind} manifest")
    if len(by_type) != len(REQUIRED):
        return found
    version, locale, installer_manifest = (by_type[k][1] for k in REQUIRED)
    for key in ("PackageIdentifier", "PackageVersion", "ManifestVersion"):
        values = {by_type[k][0]: by_type[k][1].get(key) for k in REQUIRED}
        if len(set(values.values())) != 1:
            found.append(f"{key} differs between the files: {values}")
    if version.get("DefaultLocale") != locale.get("PackageLocale"):
        found.append(f"the version's DefaultLocale {version.get('DefaultLocale')!r} is not the "
                     f"default-locale manifest's PackageLocale {locale.get('PackageLocale')!r}")
    expected = file_names(version.get("PackageIdentifier"), version.get("DefaultLocale"))
    for kind, (name, _) in by_type.items():
        if name != expected[kind]:
            found.append(f"{name}: the {kind} manifest must be named {expected[kind]}")
    found += [f"{by_type['installer'][0]}: {fault}"
              for fault in installer_problems(installer_manifest, installer, installer_name)]
    return found


def selftest(files, installer, name):
    """Each damaged copy of the set must be refused; the good one must not be."""
    by_type = {}
    for file_name, text in files.items():
        for kind in REQUIRED:
            if re.search(rf"^ManifestType:\s*{kind}\s*$", text, re.M):
                by_type[kind] = file_name
    if len(by_type) != len(REQUIRED):
        return ["the good set does not hold the three manifests"]
    version, locale, inst = (by_type[k] for k in REQUIRED)
    sha256 = hashlib.sha256(installer).hexdigest().upper()
    wrong_digit = "0" if sha256[-1] != "0" else "1"

    def edit(file_name, change):
        changed = dict(files)
        changed[file_name] = change(files[file_name])
        return changed

    def drop(file_name, key):
        return edit(file_name, lambda t: re.sub(rf"(?m)^{key}:.*\n(- .*\n)*", "", t))

    def replace(file_name, pattern, by):
        return edit(file_name, lambda t: re.sub(pattern, by, t, flags=re.M))

    renamed = dict(files)
    renamed[locale.replace(".locale.", ".locale-")] = renamed.pop(locale)
    without_version = {k: v for k, v in files.items() if k != version}
    faults = [
        ("hash with one digit changed", edit(inst, lambda t: t.replace(sha256, sha256[:-1] + wrong_digit)),
         installer),
        ("hash in lower case", edit(inst, lambda t: t.replace(sha256, sha256.lower())), installer),
        ("installer relinked since", files, installer + b"\0"),
        ("installer's ManifestType missing", drop(inst, "ManifestType"), installer),
        ("InstallerUrl missing", replace(inst, r"^  InstallerUrl:.*\n", ""), installer),
        ("installer without its schema line", edit(inst, lambda t: t.split("\n", 1)[1]), installer),
        ("no version manifest", without_version, installer),
        ("version's DefaultLocale missing", drop(version, "DefaultLocale"), installer),
        ("a version manifest of another package version",
         replace(version, r"^PackageVersion:.*$", "PackageVersion: 0.0.1"), installer),
        ("a locale manifest of another schema version, its schema line and all",
         edit(locale, lambda t: re.sub(r"\d+\.\d+\.\d+(?=\.schema\.json)|(?<=ManifestVersion: ).*",
                                       "0.9.0", t)),
         installer),
        ("locale manifest with the installer's schema line",
         edit(locale, lambda t: t.replace("winget-manifest.defaultLocale.", "winget-manifest.installer.")),
         installer),
        ("Publisher missing", drop(locale, "Publisher"), installer),
        ("License missing", drop(locale, "License"), installer),
        ("ReleaseNotesUrl missing", drop(locale, "ReleaseNotesUrl"), installer),
        ("ReleaseNotesUrl over plain http",
         replace(locale, r"^ReleaseNotesUrl: https://", "ReleaseNotesUrl: http://"), installer),
        ("Tags missing", drop(locale, "Tags"), installer),
        ("a tag with a blank", replace(locale, r"^- (\S+)$", r"- \1 x"), installer),
        ("ShortDescription too long", replace(locale, r"^ShortDescription: .*$",
                                              "ShortDescription: " + "x" * 257), installer),
        ("locale manifest named after another locale", renamed, installer),
    ]
    failed = [f"the good set is refused: {p}" for p in problems(files, installer, name)]
    for label, bad_files, bad_installer in faults:
        if bad_files == files and bad_installer == installer:
            failed.append(f"{label}: the damage changed nothing")
        elif not problems(bad_files, bad_installer, name):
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
    folder, installer_path = args
    try:
        files = {}
        for name in sorted(os.listdir(folder)):
            if name.endswith(".yaml"):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    files[name] = f.read()
        with open(installer_path, "rb") as f:
            installer = f.read()
    except OSError as e:
        print(f"{e.filename}: cannot be read: {e.strerror}")
        return 1
    name = os.path.basename(installer_path)
    found = (selftest if test_the_check else problems)(files, installer, name)
    for line in found:
        print(f"{folder}: {line}")
    if not found:
        print("ok")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
