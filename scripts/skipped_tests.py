#!/usr/bin/env python3
"""Names every test that one ctest run skipped, and says which of them the
allow-list (scripts/allowed-skips.txt) excuses.

  skipped_tests.py ALLOW_LIST PRESET CTEST_OUTPUT LAST_TEST_LOG

Two kinds of skip: a ctest test that did not run (a skip return code, or a
GoogleTest case run as a test of its own that called GTEST_SKIP), listed in
ctest's own summary; and a GTEST_SKIP inside a program that ctest runs as
one test, which only the program's output shows (ctest keeps every test's
whole output in Testing/Temporary/LastTest.log).

Prints one line per skip; exits 1 when a skip is not on the allow-list,
else 0.
"""
import re
import sys

NOT_RUN = re.compile(r"^\s*\d+ - (\S+) \((Skipped|Disabled)\)\s*$")
TEST_BLOCK = re.compile(r"^\d+/\d+ Test: (\S+)\s*$")
GTEST_SKIPPED = re.compile(r"^\[  SKIPPED \] ([A-Za-z_][\w/]*\.[\w/]+)(?: \(\d+ ms\))?\s*$")


def read_lines(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()
    except OSError:
        return []


def allow_list(path):
    """{(preset, name): reason}; lines are PRESET NAME REASON..., # comments."""
    allowed = {}
    for line in read_lines(path):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        parts = line.split(None, 2)
        if len(parts) < 3:
            raise SystemExit(f"{path}: an entry needs a preset, a test and a reason: {line!r}")
        allowed[(parts[0], parts[1])] = parts[2]
    return allowed


def skipped(ctest_output, last_test_log):
    """[(name, where)] in the order found, each name once."""
    found = {}
    after_summary = False
    for line in read_lines(ctest_output):
        if line.startswith("The following tests did not run:"):
            after_summary = True
            continue
        m = NOT_RUN.match(line) if after_summary else None
        if m:
            found.setdefault(m.group(1), f"ctest: {m.group(2).lower()}")
    test = None
    for line in read_lines(last_test_log):
        m = TEST_BLOCK.match(line)
        if m:
            test = m.group(1)
            continue
        m = GTEST_SKIPPED.match(line)
        if m and m.group(1) != test:
            found.setdefault(m.group(1), f"GTEST_SKIP in {test}")
    return list(found.items())


def main(argv):
    if len(argv) != 5:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    allowed = allow_list(argv[1])
    preset = argv[2]
    unexcused = 0
    for name, where in skipped(argv[3], argv[4]):
        reason = allowed.get((preset, name))
        if reason:
            print(f"skipped ({preset}): {name} [{where}]; allowed: {reason}")
        else:
            unexcused += 1
            print(f"skipped ({preset}): {name} [{where}]; NOT on the allow-list")
    return 1 if unexcused else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
