#!/usr/bin/env python3
"""Proves that the shipped programs are reproducible: the shipped targets are
built twice more, each from a copy of the sources in a folder of its own
(other paths, another time, another time zone), and every file the build
lists in SHA256SUMS must come out byte for byte the same in both and in the
tree itself (unless the tree signs its programs), with no build path and no
date of the build in it. The list itself must hold the files' hashes.

  reproducible.py SOURCE TREE WORK [TARGET...]

TARGETs are built in the copies (the shipped list, and what else the tree
hands out, e.g. the package manager's manifests); WORK keeps the copies for
signed_build.py. Exits 0 when reproducible, 1 with the differences.
"""
import hashlib
import os
import sys
import time

from shipped_rebuild import Rebuild, read_cache, shipped_files, source_files

# A build that wrote its clock into a file would write one of these (the
# compiler's __DATE__ and __TIME__ are refused at compile time).
DATE_FORMATS = ("%b %e %Y", "%Y-%m-%d", "%d %b %Y", "%Y%m%d", "%d.%m.%Y", "%m/%d/%Y")
TIME_FORMAT = "%H:%M:%S"
# Folders the outputs live in, but no file of theirs may name.
FIRST, SECOND = "first-rebuild", "second-rebuild-in-another-folder"


def first_difference(a, b):
    return next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def list_problems(label, build):
    """The build's list against its files."""
    found = []
    try:
        files = shipped_files(build)
    except (OSError, ValueError) as e:
        return [f"{label}: no readable SHA256SUMS in {build}: {e}"], {}
    if not files:
        found.append(f"{label}: SHA256SUMS lists nothing")
    for name, (digest, path) in files.items():
        actual = hashlib.sha256(read(path)).hexdigest()
        if actual != digest:
            found.append(f"{label}: SHA256SUMS gives {digest} for {name}, the file has {actual}")
    return found, files


def clock_texts(spans):
    """Every second of the builds' spans as a time of day, and their days as
    dates, in local and universal time."""
    texts = set()
    for started, ended in spans:
        for second in range(int(started), int(ended) + 2):
            for moment in (time.localtime(second), time.gmtime(second)):
                texts.add(time.strftime(TIME_FORMAT, moment))
                texts.update(time.strftime(f, moment) for f in DATE_FORMATS)
    return texts


def leaks(label, name, data, paths, clock, sources):
    """Build paths in DATA, and times of the builds that the sources do not
    hold themselves (the readme's sample log lines have times of their own)."""
    found = []
    for path in paths:
        for encoding in ("utf-8", "utf-16-le"):
            if path.encode(encoding) in data:
                found.append(f"{label}: {name} holds the build path {path} ({encoding})")
    for text in sorted(clock):
        for encoding in ("utf-8", "utf-16-le"):
            if text.encode(encoding) in data and text.encode("utf-8") not in sources:
                found.append(f"{label}: {name} holds {text!r}, a time of its build ({encoding})")
    return found


def main():
    if len(sys.argv) < 4:
        print(__doc__.strip())
        return 2
    source, tree, work = (os.path.realpath(p) for p in sys.argv[1:4])
    targets = ["shipped_sums"] + sys.argv[4:]
    builds = []
    spans = []
    for name, extra_env in ((FIRST, {}), (SECOND, {"TZ": "Pacific/Kiritimati"})):
        rebuild = Rebuild(source, tree, os.path.join(work, name), "sources")
        rebuild.copy_sources()
        log = os.path.join(work, name + ".log")
        started = time.time()
        if rebuild.configure_and_build(log, targets, env=extra_env):
            with open(log, encoding="utf-8", errors="replace") as f:
                print(f.read()[-6000:])
            print(f"FAIL: the build in {rebuild.copy} failed (log: {log})")
            return 1
        spans.append((started, time.time()))
        print(f"built in {rebuild.build} in {time.time() - started:.0f} s")
        builds.append((name, rebuild.build))
        # Another second on the clock for the second build, whatever the first took.
        time.sleep(1.1)

    cache = read_cache(tree)
    if any(cache.get(f"QVR_SIGN_{s}") for s in ("PKCS12", "CERTIFICATE", "KEY")):
        print(f"the tree signs its programs: the two unsigned rebuilds are compared, not {tree}")
    else:
        builds.append(("the tree", tree))

    problems = []
    lists = []
    for label, build in builds:
        found, files = list_problems(label, build)
        problems += found
        lists.append((label, build, files))
    reference_label, reference_build, reference = lists[0]
    for label, build, files in lists[1:]:
        if set(files) != set(reference):
            problems.append(f"{label} ships {sorted(files)}, {reference_label} {sorted(reference)}")
        for name in sorted(set(files) & set(reference)):
            a, b = read(reference[name][1]), read(files[name][1])
            if a != b:
                problems.append(f"{name} differs between {reference_label} and {label} (sizes {len(a)} "
                                f"and {len(b)}, first at byte {first_difference(a, b)})")
    # What else the build hands out (the manifests) must not differ either.
    manifests = [os.path.join(build, "manifest") for _, build in builds]
    if os.path.isdir(manifests[0]):
        for folder in manifests[1:]:
            for name in sorted(os.listdir(manifests[0])):
                other = os.path.join(folder, name)
                if not os.path.isfile(other) or read(other) != read(os.path.join(manifests[0], name)):
                    problems.append(f"manifest/{name} differs in {os.path.dirname(folder)}")

    paths = {source, tree, work} | {build for _, build in builds} | {FIRST, SECOND}
    paths |= {os.path.dirname(build) for _, build in builds}
    # The tree was built before; its own times are not known here, but a
    # file that held them would differ from the rebuilds'.
    clock = clock_texts(spans)
    sources = b"\0".join(read(os.path.join(source, name)) for name in source_files(source, tree))
    for label, build, files in lists:
        for name, (_, path) in sorted(files.items()):
            problems += leaks(label, name, read(path), sorted(paths), clock, sources)

    for line in problems:
        print(f"FAIL: {line}")
    if problems:
        return 1
    for name, (digest, _) in sorted(reference.items()):
        print(f"{digest}  {name}: the same in {len(lists)} builds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
