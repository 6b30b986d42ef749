#!/usr/bin/env python3
"""Names every test that one ctest run failed, and inside a GoogleTest
program that ctest runs as one test, every case that failed or did not end.

  failed_tests.py PRESET CTEST_OUTPUT LAST_TEST_LOG

ctest's own summary names the failed ctest tests. A program that runs all
its cases in one process (the Windows-side programs, and the x86 stage's
end-to-end tests) is one of those names; which of its cases failed only its
output says (ctest keeps every test's whole output in
Testing/Temporary/LastTest.log): GoogleTest's "[  FAILED  ]" lines, and a
"[ RUN      ]" with no outcome after it, the case that was running when the
program crashed or hit its time limit.

Prints one line per failure; exits 1 when there was one, else 0.
"""
import re
import sys

from skipped_tests import TEST_BLOCK, read_lines

FAILED_TEST = re.compile(r"^\s*\d+ - (\S+) \(([^)]+)\)\s*$")
CASE = r"([A-Za-z_][\w/]*\.[\w/]+)"
GTEST_RUN = re.compile(r"^\[ RUN      \] " + CASE)
GTEST_ENDED = re.compile(r"^\[ +(OK|FAILED|SKIPPED) +\] " + CASE)


def failed(ctest_output, last_test_log):
    """[(name, how)] in the order found, each name once."""
    found = {}
    after_summary = False
    for line in read_lines(ctest_output):
        if line.startswith("The following tests FAILED:"):
            after_summary = True
            continue
        m = FAILED_TEST.match(line) if after_summary else None
        if m:
            found.setdefault(m.group(1), f"ctest: {m.group(2).lower()}")
    test = None
    running = None

    def unfinished():
        if running and running != test:
            found.setdefault(running, f"did not end in {test}")

    for line in read_lines(last_test_log):
        m = TEST_BLOCK.match(line)
        if m:
            unfinished()
            test, running = m.group(1), None
            continue
        m = GTEST_RUN.match(line)
        if m:
            unfinished()
            running = m.group(1)
            continue
        m = GTEST_ENDED.match(line)
        if m:
            if m.group(2) == running:
                running = None
            if m.group(1) == "FAILED" and m.group(2) != test:
                found.setdefault(m.group(2), f"failed in {test}")
    unfinished()
    return list(found.items())


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[3].strip(), file=sys.stderr)
        return 2
    failures = failed(argv[2], argv[3])
    for name, how in failures:
        print(f"failed ({argv[1]}): {name} [{how}]")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
