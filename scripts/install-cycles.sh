#!/usr/bin/env bash
# The printed run of the install cycles under Wine: install, upgrade over a
# running v2.1.6 (window and service), reinstall, uninstall, N times (20
# unless given), each checked for leftovers. The ordinary test run does 2.
#
#   bash scripts/install-cycles.sh [N]
#
# Builds the win64 tree first when needed. Output goes to a file and is
# shown at the end: programs the installs start keep inherited pipes open.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cycles=${1:-20}
cd "$root"
[[ -f build/win64/CMakeCache.txt ]] || cmake --preset win64 >/dev/null
cmake --build --preset win64 -j2 --target wizard_e2e_tests >/dev/null
log=build/win64/install-cycles.log
rc=0
QVR_CYCLES=$cycles build/win64/wine-run build/win64/bin/wizard_e2e_tests.exe \
  --gtest_filter=LifeCycleE2e.InstallCyclesLeaveNothingBehind </dev/null >"$log" 2>&1 || rc=$?
scripts/wine-harness.sh build/win64/wine stop >/dev/null 2>&1 || true
grep -a -E '^install cycle|left behind|^\[  (PASSED|FAILED) ' "$log" || true
exit "$rc"
