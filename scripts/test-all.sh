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
  ctest --preset "$preset" || failed+=("$preset (tests)")
}

mkdir -p build
for preset in native win64 win32; do
  run_preset "$preset"
done

if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All presets passed."
