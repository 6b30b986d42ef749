#!/usr/bin/env bash
# Builds every preset and runs every test: natively on the simulated Windows,
# under wine64 on the real API (the 64-bit build of the same sources), the
# static checks of the shipped x86 build, and the x86 stage: the same
# Windows-side tests built for x86 and run under the emulated 32-bit Wine of
# scripts/x86-setup.sh. Exits non-zero if anything failed. Every failed and
# every skipped test is listed by name at the end (a case of a program that
# runs as one test by its case name); under CI (set by .ci/run) a skip that
# is not on scripts/allowed-skips.txt fails the run, as does a stage that
# runs no test at all (the test presets' no-tests action).
#
# The Wine stages spend most of their time waiting, so what shares nothing
# runs side by side: the x86 set-up from the start; each stage's tests as
# soon as its build is done, beside the builds that follow (the builds run
# one after another, each on both cores); the x86 stage's tests as soon as
# the set-up and the x86 build are ready, beside the win64 stage's tests
# (each Wine stage has a prefix, a wineserver and a display of its own).
# Each step writes a log of its own in build/; a stage's test log is shown
# when the stage has ended, and the steps' times come last.
set -uo pipefail
cd "$(dirname "$0")/.."
run_started=$(date +%s)
times_dir=build/step-times
rm -rf "$times_dir"
mkdir -p "$times_dir"

now() { echo $(($(date +%s) - run_started)); }

# Debian's interpreter (scripts/setup.sh installs it) rather than whatever
# comes first on the PATH: a version manager's shim costs seconds a call.
python=/usr/bin/python3
[[ -x $python ]] || python=python3

# The x86 test tree compiles the shipped program's sources again with the
# shipped tree's flags: through the compiler cache it takes the shipped
# tree's objects (and a second run takes everything unchanged). A caller's
# own cache settings win; they reach a tree at its first configure.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi

# timed STEP COMMAND...: runs COMMAND and writes "START END STATUS" (seconds
# into the run) to the step's file, which thus appears when the step ends.
steps=()
timed() {
  local step=$1 started status
  shift
  started=$(now)
  "$@"
  status=$?
  echo "$started $(now) $status" >"$times_dir/${step// /_}"
  return $status
}

# Background steps: STEP by process id, and a wait for the first to end.
declare -A pending=()
start_step() {
  local step=$1
  shift
  steps+=("$step")
  (timed "$step" "$@") </dev/null &
  pending[$!]=$step
}

# Background commands ignore an interrupt: stop them with the run.
stop_steps() {
  local pid
  for pid in "${!pending[@]}"; do
    pkill -TERM -P "$pid" 2>/dev/null
    kill -TERM "$pid" 2>/dev/null
  done
}
# A harness whose stage's tests did not end (their last test stops it).
stop_harnesses() {
  local home
  for home in build/win64/wine "$x86_wine_home"; do
    if [[ -f $home/server.pid || -f $home/xvfb.pid ]]; then
      if [[ $home == "$x86_wine_home" ]]; then
        bash scripts/wine-x86-harness.sh "$home" stop >/dev/null 2>&1
      else
        bash scripts/wine-harness.sh "$home" stop >/dev/null 2>&1
      fi
    fi
  done
}
trap 'stop_steps; stop_harnesses; exit 130' INT TERM HUP

# Waits (polling the steps' files: bash's `wait -n` loses children that end
# while it is not waiting) until a background step has ended; sets
# ended_step and ended_status.
wait_for_a_step() {
  local pid
  while true; do
    for pid in "${!pending[@]}"; do
      if [[ -f "$times_dir/${pending[$pid]// /_}" ]]; then
        wait "$pid"
        ended_status=$?
        ended_step=${pending[$pid]}
        unset "pending[$pid]"
        return
      fi
    done
    sleep 1
  done
}

steps+=("packages")
timed packages bash scripts/setup.sh || exit 1

failed=()

# Configures and builds a preset, output to build/PRESET.log.
build_preset() {
  local preset=$1 log=build/$1.log
  echo "==== $preset: configure and build (log: $log)"
  if ! cmake --preset "$preset" >"$log" 2>&1; then
    cat "$log"
    failed+=("$preset (configure)")
    return 1
  fi
  if ! cmake --build --preset "$preset" >>"$log" 2>&1; then
    tail -n 80 "$log"
    failed+=("$preset (build)")
    return 1
  fi
}

timed_build() {
  steps+=("$1 build")
  timed "$1 build" build_preset "$1"
}

# A stage's tests in the background, output to build/PRESET.ctest.log (a
# file, never a pipe: Wine's helper processes may outlive the run).
run_tests() { ctest --preset "$1" >"build/$1.ctest.log" 2>&1; }
start_tests() {
  echo "==== $1: tests started (log: build/$1.ctest.log)"
  start_step "$1 tests" run_tests "$1"
}

total_passed=0
total_failed=0
skips=()
failures=()

# Shows an ended stage's tests and counts them; lists its failed and skipped
# tests by name.
report_tests() {
  local preset=$1 status=$2 log=build/$1.ctest.log last=build/$1/Testing/Temporary/LastTest.log
  echo "==== $preset: tests ($(step_seconds "$preset tests") s)"
  cat "$log"
  ((status == 0)) || failed+=("$preset (tests)")
  list_skips "$preset" "$log" "$last"
  local lines
  lines=$("$python" scripts/failed_tests.py "$preset" "$log" "$last")
  [[ -n $lines ]] && mapfile -t -O "${#failures[@]}" failures <<<"$lines"
  # "N% tests passed, F tests failed out of T"; ctest counts a skipped test
  # as passed.
  local line not_run
  line=$(grep -E "tests failed out of [0-9]+" "$log" | tail -n 1)
  not_run=$(grep -cE '^\s*[0-9]+ - \S+ \((Skipped|Disabled)\)' "$log")
  if [[ $line =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    total_failed=$((total_failed + BASH_REMATCH[1]))
    total_passed=$((total_passed + BASH_REMATCH[2] - BASH_REMATCH[1] - not_run))
  fi
}

# Names the preset's skipped tests; under CI one not on the allow-list fails.
list_skips() {
  local preset=$1 lines status
  lines=$("$python" scripts/skipped_tests.py scripts/allowed-skips.txt "$preset" "$2" "$3")
  status=$?
  [[ -n $lines ]] && mapfile -t -O "${#skips[@]}" skips <<<"$lines"
  if ((status != 0)) && [[ -n "${CI:-}" ]]; then
    failed+=("$preset (a skipped test not on scripts/allowed-skips.txt)")
  fi
}

step_seconds() {
  local start end status
  read -r start end status 2>/dev/null <"$times_dir/${1// /_}" || { echo "?"; return; }
  echo $((end - start))
}

# The x86 set-up mostly downloads and unpacks (minutes, once per machine):
# it runs beside everything up to the x86 stage's tests, output to a file.
# Then it makes the x86 stage's Wine prefix (about a minute under the
# emulator), so the stage's first test finds it ready; where that fails, the
# first test starts it again and shows why.
x86_log=build/x86-setup.log
x86_wine_home=build/win32-test/wine
run_x86_setup() {
  bash scripts/x86-setup.sh >"$x86_log" 2>&1 || return
  timed "x86 prefix" bash scripts/wine-x86-harness.sh "$x86_wine_home" start >>"$x86_log" 2>&1
  return 0
}
echo "==== x86 set-up started (log: $x86_log)"
start_step "x86 set-up" run_x86_setup
steps+=("x86 prefix")

# The builds, in the order their tests are wanted: win64 first, whose tests
# take longest of those that can start at once.
timed_build win64 && start_tests win64
timed_build native && start_tests native
timed_build win32 && start_tests win32
# The x86 build is not needed where the set-up has already found that the
# stage cannot run.
x86_setup_status=
if [[ -f "$times_dir/x86_set-up" ]]; then
  read -r _ _ x86_setup_status <"$times_dir/x86_set-up"
fi
x86_built=false
if [[ -z $x86_setup_status || $x86_setup_status == 0 ]]; then
  timed_build win32-test && x86_built=true
fi

x86_summary=
while ((${#pending[@]})); do
  wait_for_a_step
  case $ended_step in
    "x86 set-up")
      echo "==== x86 set-up ended ($(step_seconds "x86 set-up") s)"
      cat "$x86_log"
      case $ended_status in
        0)
          if $x86_built; then start_tests win32-test; fi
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
      ;;
    *" tests")
      report_tests "${ended_step% tests}" "$ended_status"
      ;;
  esac
done

# The x86 prefix made for tests that then did not run.
stop_harnesses

# Each step's span in seconds from the start of the run: the spans that
# overlap ran side by side.
echo "==== times (seconds from the start of the run)"
for step in "${steps[@]}"; do
  if read -r start end status 2>/dev/null <"$times_dir/${step// /_}"; then
    result=ok
    ((status == 0)) || result="status $status"
    printf '  %-18s %5d s   from %4d to %4d   %s\n' "$step" $((end - start)) "$start" "$end" "$result"
  fi
done
total=$(now)
printf '  %-18s %5d s   (%d min %02d s)\n' "whole run" "$total" $((total / 60)) $((total % 60))
[[ -n $x86_summary ]] && echo "$x86_summary"
echo "total: $total_passed passed, $total_failed failed; skipped tests and cases: ${#skips[@]}"
for line in "${failures[@]}"; do echo "  $line"; done
for line in "${skips[@]}"; do echo "  $line"; done
if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
