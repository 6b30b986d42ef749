#!/usr/bin/env bash
# Builds every preset and runs every test: natively on the simulated Windows,
# under wine64 on the real API (the 64-bit build of the same sources), the
# static checks of the shipped x86 build, and the x86 stage: the same
# Windows-side tests built for x86 and run under the emulated 32-bit Wine of
# scripts/x86-setup.sh. Exits non-zero if anything failed. Every skipped
# test is listed by name at the end; under CI (set by .ci/run) a skip that is
# not on scripts/allowed-skips.txt fails the run, as does a stage that runs
# no test at all (the test presets' no-tests action).
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
mkdir -p build

# The x86 set-up mostly downloads and unpacks (minutes, once per machine):
# it runs beside the first stages, output to a file.
x86_log=build/x86-setup.log
x86_time=build/x86-setup.seconds
rm -f "$x86_time"
(
  started=$SECONDS
  bash scripts/x86-setup.sh </dev/null >"$x86_log" 2>&1
  status=$?
  echo $((SECONDS - started)) >"$x86_time"
  exit $status
) &
x86_pid=$!

failed=()
run_preset() {
  local preset=$1 test_preset=${2:-$1}
  echo "==== $preset: configure, build, test"
  if ! cmake --preset "$preset" >"build/$preset.log" 2>&1; then
    cat "build/$preset.log"; failed+=("$preset (configure)"); return
  fi
  if ! cmake --build --preset "$preset" >>"build/$preset.log" 2>&1; then
    tail -n 80 "build/$preset.log"; failed+=("$preset (build)"); return
  fi
  ctest --preset "$test_preset" | tee "build/$preset.ctest.log"
  [[ ${PIPESTATUS[0]} -eq 0 ]] || failed+=("$preset (tests)")
  list_skips "$preset" "build/$preset.ctest.log" "build/$preset/Testing/Temporary/LastTest.log"
  # "N% tests passed, F tests failed out of T"; ctest counts a skipped test
  # as passed.
  local line not_run
  line=$(grep -E "tests failed out of [0-9]+" "build/$preset.ctest.log" | tail -n 1)
  not_run=$(grep -cE '^\s*[0-9]+ - \S+ \((Skipped|Disabled)\)' "build/$preset.ctest.log")
  if [[ $line =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    total_failed=$((total_failed + BASH_REMATCH[1]))
    total_passed=$((total_passed + BASH_REMATCH[2] - BASH_REMATCH[1] - not_run))
  fi
}

# Names the preset's skipped tests; under CI one not on the allow-list fails.
skips=()
list_skips() {
  local preset=$1 lines status
  lines=$(python3 scripts/skipped_tests.py scripts/allowed-skips.txt "$preset" "$2" "$3")
  status=$?
  [[ -n $lines ]] && mapfile -t -O "${#skips[@]}" skips <<<"$lines"
  if ((status != 0)) && [[ -n "${CI:-}" ]]; then
    failed+=("$preset (a skipped test not on scripts/allowed-skips.txt)")
  fi
}

total_passed=0
total_failed=0

for preset in native win64 win32; do
  run_preset "$preset"
done

echo "==== x86 stage: waiting for the x86 set-up"
wait "$x86_pid"
x86_status=$?
x86_setup_time=$(cat "$x86_time" 2>/dev/null || echo "?")
cat "$x86_log"
case $x86_status in
  0)
    stage_started=$SECONDS
    run_preset win32-test
    x86_summary="x86 stage: set-up ${x86_setup_time} s (beside the first stages), stage $((SECONDS - stage_started)) s"
    ;;
  2)
    # No binfmt_misc (or no root) here: the x86 build keeps its static
    # checks only. CI must run the stage, so there it is a failure.
    x86_summary="x86 stage: SKIPPED, the emulated 32-bit Wine cannot be used on this machine"
    skips+=("skipped: the whole x86 stage (win32-test), the emulated 32-bit Wine cannot be used here")
    if [[ -n "${CI:-}" ]]; then failed+=("x86 stage (cannot run on this machine)"); fi
    ;;
  *)
    x86_summary="x86 stage: set-up FAILED (log: $x86_log)"
    failed+=("x86 stage (set-up)")
    ;;
esac

echo "$x86_summary"
echo "total: $total_passed passed, $total_failed failed; skipped tests and cases: ${#skips[@]}"
for line in "${skips[@]}"; do echo "  $line"; done
if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
