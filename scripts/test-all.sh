#!/usr/bin/env bash
# Builds every preset and runs every test: natively on the simulated Windows,
# under wine64 on the real API (the 64-bit build of the same sources), and the
# static checks of the shipped x86 build. Exits non-zero if anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1

failed=()
run_preset() {
  local preset=$1
  echo "==== $preset: configure, build, test"
  if ! cmake --preset "$preset" >"build/$preset.log" 2>&1; then
    cat "build/$preset.log"; failed+=("$preset (configure)"); return
  fi
  if ! cmake --build --preset "$preset" >>"build/$preset.log" 2>&1; then
    tail -n 80 "build/$preset.log"; failed+=("$preset (build)"); return
  fi
  ctest --preset "$preset" | tee "build/$preset.ctest.log"
  [[ ${PIPESTATUS[0]} -eq 0 ]] || failed+=("$preset (tests)")
  # "N% tests passed, F tests failed out of T"
  local line
  line=$(grep -E "tests failed out of [0-9]+" "build/$preset.ctest.log" | tail -n 1)
  if [[ $line =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    total_failed=$((total_failed + BASH_REMATCH[1]))
    total_passed=$((total_passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
}

total_passed=0
total_failed=0

mkdir -p build
for preset in native win64 win32; do
  run_preset "$preset"
done

echo "total: $total_passed passed, $total_failed failed"
if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
