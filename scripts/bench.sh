#!/usr/bin/env bash
# Measures the installer against its performance goals and prints one table:
# sizes of the shipped x86 programs (the installer beside an NSIS Modern UI
# installer of the same client and readme), first paint against a bare window,
# extraction against a file copy, the peak working set, the time from Next
# to Finish, and the client's update loop over 200 cycles (memory and
# handles after the 10th and the 200th). Every timing is the median of
# QVR_BENCH_RUNS (default 9, at least 9) runs, each taken alternately with
# its floor in the same run, and shown as a ratio to that floor. Figures are
# figures: a slow or busy machine gives worse numbers, never a failure.
# Exits non-zero only when something cannot be built or measured at all.
#
#   bash scripts/bench.sh               # everything
#   bash scripts/bench.sh first-paint   # only the first-paint rows
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${QVR_BENCH_RUNS:-9}
((runs >= 9)) || runs=9
out=build/bench
mkdir -p "$out"
only=${1:-all}
case $only in
  all | first-paint) ;;
  *) echo "usage: bash scripts/bench.sh [first-paint]" >&2; exit 2 ;;
esac

# nsis: makensis, for the size comparison.
bash scripts/setup.sh nsis >"$out/setup.log" 2>&1 || { cat "$out/setup.log"; exit 1; }

# The emulated x86 pair needs the x86 stage (minutes, once per machine): it is
# set up beside the builds, as the test command does.
(
  bash scripts/x86-setup.sh </dev/null >"$out/x86-setup.log" 2>&1
  echo $? >"$out/x86-setup.status"
) &
x86_pid=$!

# The first-paint rows need only the installer and the paint programs.
paint_targets=(--target OrvexSetup bare_window bare_themed_window paint_timer)
build() {
  local preset=$1
  local targets=()
  [[ $only == first-paint ]] && targets=("${paint_targets[@]}")
  echo "bench: building $preset" >&2
  if ! { cmake --preset "$preset" && cmake --build --preset "$preset" "${targets[@]}"; } >"$out/$preset.log" 2>&1; then
    tail -n 40 "$out/$preset.log"
    echo "bench: the $preset build failed (log: $out/$preset.log)" >&2
    exit 1
  fi
}
build win32
build win64

# Windows paths of the build tree: Wine's drive Z: is the root, and the x86
# harness shows the source tree at its own path.
winpath() { local p; p=$(readlink -f "$1"); echo "Z:${p//\//\\}"; }

# "RESULT name value" lines of a timer's output, as name=value.
result() { awk -v n="$2" '$1 == "RESULT" && $2 == n { print $3 }' "$1"; }

caption="Installing Orvex QVR v2.2.1"
failed=()

# Sizes of the shipped x86 build.
if [[ $only == all ]]; then
  python3 tests/static/pe_sizes.py build/win32/bin/OrvexSetup.exe build/win32/client/QVR20.exe \
    >"$out/sizes.txt" || failed+=("sizes")
fi
size_of() { awk -v n="$1" '$1 == n { print $2 }' "$out/sizes.txt"; }
# The same client and readme in an NSIS Modern UI installer (x86).
nsis_exe=$out/nsis/OrvexSetup-nsis.exe
if [[ $only == all ]]; then
  rm -rf "$out/nsis" && mkdir -p "$out/nsis"
  if makensis -V2 -DCLIENT="$root/build/win32/client/QVR20.exe" -DREADME="$root/resources/Readme.txt" \
    -DICON="$root/build/win32/resources/icons/installer.ico" -DOUTFILE="$root/$nsis_exe" bench/nsis/comparison.nsi \
    >"$out/nsis.log" 2>&1; then
    echo "nsis $(stat -c %s "$nsis_exe")" >>"$out/sizes.txt"
  else
    failed+=("NSIS installer (log: $out/nsis.log)")
  fi
fi

# Under wine64, in a prefix of the benchmark's own.
w64=build/win64
h64=$out/wine64
scripts/wine-harness.sh "$h64" start >"$out/wine64-start.log" 2>&1 || failed+=("wine64 harness")
run64() { scripts/wine-harness.sh "$h64" run "$@" </dev/null; }
echo "bench: first paint under wine64" >&2
run64 "$w64/bench/paint_timer.exe" "$runs" "$(winpath $w64/bench/bare_window.exe)" "Bare window" \
  "$(winpath $w64/bin/OrvexSetup.exe)" "$caption" >"$out/paint-wine64.txt" 2>&1 || failed+=("first paint (wine64)")
# Against the themed floor: the visual-styles libraries count on both sides.
run64 "$w64/bench/paint_timer.exe" "$runs" "$(winpath $w64/bench/bare_themed_window.exe)" \
  "Bare themed window" "$(winpath $w64/bin/OrvexSetup.exe)" "$caption" \
  >"$out/paint-themed-wine64.txt" 2>&1 || failed+=("first paint, themed floor (wine64)")
if [[ $only == all ]]; then
  echo "bench: extraction under wine64" >&2
  run64 "$w64/bench/extract_timer.exe" "$runs" 'C:\qvr-bench' >"$out/extract.txt" 2>&1 || failed+=("extraction")
  echo "bench: walks to Finish under wine64" >&2
  run64 "$w64/bench/walk_timer.exe" "$runs" "$(winpath $w64/bin/OrvexSetup.exe)" \
    "$(winpath $w64/client-v2.1.6/QVR20.exe)" >"$out/walk.txt" 2>&1 || failed+=("walk to Finish")
  # The service's update loop: 200 cycles back to back against the dyndns2
  # test server on the host, each with a new address (check, update, state).
  echo "bench: the service's update loop under wine64" >&2
  loop_dir=$out/loop-server
  rm -rf "$loop_dir" && mkdir -p "$loop_dir"
  python3 tests/win32/dyndns2_server.py "$loop_dir" 1000 300 </dev/null >"$out/loop-server.log" 2>&1 &
  loop_server=$!
  for _ in $(seq 100); do [[ -s $loop_dir/port ]] && break; sleep 0.1; done
  if [[ -s $loop_dir/port ]]; then
    run64 "$w64/bench/loop_bench.exe" 200 "$(cat "$loop_dir/port")" "$(winpath "$loop_dir")\\address" \
      >"$out/loop.txt" 2>&1 || failed+=("update loop")
  else
    failed+=("update loop (the test server did not start)")
  fi
  touch "$loop_dir/quit"
  wait "$loop_server" 2>/dev/null
fi
scripts/wine-harness.sh "$h64" stop >/dev/null 2>&1

# The shipped x86 build under the emulated 32-bit Wine.
echo "bench: waiting for the x86 set-up" >&2
wait "$x86_pid"
x86_status=$(cat "$out/x86-setup.status" 2>/dev/null || echo 1)
w32=build/win32
h32=$out/wine-x86
if [[ $x86_status == 0 ]]; then
  echo "bench: first paint under the emulated x86 Wine" >&2
  scripts/wine-x86-harness.sh "$h32" run "$w32/bench/paint_timer.exe" "$runs" \
    "$(winpath $w32/bench/bare_window.exe)" "Bare window" "$(winpath $w32/bin/OrvexSetup.exe)" \
    "$caption" </dev/null >"$out/paint-x86.txt" 2>&1 || failed+=("first paint (emulated x86)")
  scripts/wine-x86-harness.sh "$h32" run "$w32/bench/paint_timer.exe" "$runs" \
    "$(winpath $w32/bench/bare_themed_window.exe)" "Bare themed window" \
    "$(winpath $w32/bin/OrvexSetup.exe)" "$caption" </dev/null >"$out/paint-themed-x86.txt" 2>&1 ||
    failed+=("first paint, themed floor (emulated x86)")
  scripts/wine-x86-harness.sh "$h32" stop >/dev/null 2>&1
else
  echo "the x86 stage cannot be used here (log: $out/x86-setup.log)" >"$out/paint-x86.txt"
  cp "$out/paint-x86.txt" "$out/paint-themed-x86.txt"
fi

# The table.
kib() { [[ -n $1 ]] && awk -v b="$1" 'BEGIN { printf "%d B (%.1f KiB)", b, b / 1024 }' || echo "n/a"; }
num() { [[ -n $1 ]] && awk -v v="$1" -v f="$2" 'BEGIN { printf f, v }' || echo "n/a"; }
row() { printf '| %-46s | %-24s | %-22s | %-8s | %-16s |\n' "$@"; }

p64=$out/paint-wine64.txt
pt64=$out/paint-themed-wine64.txt
px86=$out/paint-x86.txt
ptx86=$out/paint-themed-x86.txt
ex=$out/extract.txt
wk=$out/walk.txt
echo
echo "Orvex QVR installer benchmark: $runs interleaved runs per timing, medians ($(date -u '+%Y-%m-%d %H:%M UTC'), load $(cut -d' ' -f1-3 /proc/loadavg))"
echo
row "figure" "measured" "floor" "ratio" "goal"
row "----------------------------------------------" "------------------------" "----------------------" "--------" "----------------"
if [[ $only == all ]]; then
  nsis_ratio=$( [[ -n $(size_of installer) && -n $(size_of nsis) ]] &&
    awk -v a="$(size_of installer)" -v b="$(size_of nsis)" 'BEGIN { printf "%.2f", a / b }' || echo n/a)
  row "x86 installer" "$(kib "$(size_of installer)")" "NSIS $(kib "$(size_of nsis)")" "$nsis_ratio" "<= 1.9"
  row "x86 installer stub (without its payload)" "$(kib "$(size_of stub)")" "" "" "<= 128 KiB"
  row "  its payload, packed" "$(kib "$(size_of payload)")" "decoded $(kib "$(size_of payload_decoded)")" "" ""
  row "x86 client" "$(kib "$(size_of client)")" "" "" "<= 64 KiB"
fi
row "first paint, wine64 (64-bit build)" "$(num "$(result $p64 program_ms)" '%.0f ms')" \
  "bare window $(num "$(result $p64 floor_ms)" '%.0f ms')" "$(num "$(result $p64 ratio)" '%.2f')" "<= 1.2"
row "  the same, against a bare themed window" "$(num "$(result $pt64 program_ms)" '%.0f ms')" \
  "themed $(num "$(result $pt64 floor_ms)" '%.0f ms')" "$(num "$(result $pt64 ratio)" '%.2f')" "<= 1.2"
row "first paint, emulated x86 Wine (shipped)" "$(num "$(result $px86 program_ms)" '%.0f ms')" \
  "bare window $(num "$(result $px86 floor_ms)" '%.0f ms')" "$(num "$(result $px86 ratio)" '%.2f')" "<= 1.2"
row "  the same, against a bare themed window" "$(num "$(result $ptx86 program_ms)" '%.0f ms')" \
  "themed $(num "$(result $ptx86 floor_ms)" '%.0f ms')" "$(num "$(result $ptx86 ratio)" '%.2f')" "<= 1.2"
if [[ $only == first-paint ]]; then
  echo
  echo "Per-run figures: $out/paint-*.txt."
  ((${#failed[@]})) && { echo "NOT MEASURED: ${failed[*]} (see $out/)"; exit 1; }
  exit 0
fi
row "extraction, shipped payload, wine64" "$(num "$(result $ex shipped.extract_ms)" '%.2f ms')" \
  "CopyFile $(num "$(result $ex shipped.copy_ms)" '%.2f ms')" "$(num "$(result $ex shipped.ratio)" '%.2f')" "<= 1.3"
row "extraction, 16 MiB payload, wine64" "$(num "$(result $ex 16MiB.extract_ms)" '%.1f ms')" \
  "CopyFile $(num "$(result $ex 16MiB.copy_ms)" '%.1f ms')" "$(num "$(result $ex 16MiB.ratio)" '%.2f')" "<= 1.3"
row "  of which decoding, shipped payload" "$(num "$(result $ex shipped.decode_ms)" '%.2f ms')" "" "" ""
row "  of which decoding, 16 MiB payload" "$(num "$(result $ex 16MiB.decode_ms)" '%.1f ms')" "" "" ""
row "  the same bytes written in place, 16 MiB" "" "CopyFile" "$(num "$(result $ex 16MiB.plain_write_ratio)" '%.2f')" "(for reference)"
peak=$(result $wk peak_working_set_mb)
floor_peak=$(result $p64 floor_peak_working_set_mb)
row "peak working set to the finished page, wine64" "$(num "$peak" '%.1f MB')" \
  "bare window $(num "$floor_peak" '%.1f MB')" \
  "$( [[ -n $peak && -n $floor_peak ]] && num "$(awk -v a="$peak" -v b="$floor_peak" 'BEGIN { print a - b }')" '+%.1f MB' || echo n/a)" \
  "<= 8 MB"
row "Next to Finish, fresh install, wine64" "$(num "$(result $wk fresh_ms)" '%.0f ms')" "" "" "< 1000 ms"
row "Next to Finish, upgrade, beyond the 5 s pause" "$(num "$(result $wk upgrade_beyond_pause_ms)" '%.0f ms')" "" "" ""
lp=$out/loop.txt
grow() { [[ -n $1 && -n $2 ]] && awk -v a="$1" -v b="$2" -v f="$3" 'BEGIN { printf f, b - a }' || echo n/a; }
ws10=$(result $lp loop.ws10_kb)
ws200=$(result $lp loop.ws_last_kb)
pv10=$(result $lp loop.private10_kb)
pv200=$(result $lp loop.private_last_kb)
# Wine's GetProcessHandleCount says 0; the benchmark then counts the open
# handle values itself.
h10=$(result $lp loop.handles10)
h200=$(result $lp loop.handles_last)
if [[ ${h10%.*} == 0 ]]; then h10=$(result $lp loop.handles_probed10); h200=$(result $lp loop.handles_probed_last); fi
row "service loop, one cycle (check + update)" "$(num "$(result $lp loop.cycle_ms)" '%.1f ms')" "" "" ""
row "service loop, working set after 200 cycles" "$(num "$ws200" '%.0f KiB')" \
  "after 10: $(num "$ws10" '%.0f KiB')" "$(grow "$ws10" "$ws200" '%+.0f KiB')" "flat"
row "service loop, private bytes after 200 cycles" "$(num "$pv200" '%.0f KiB')" \
  "after 10: $(num "$pv10" '%.0f KiB')" "$(grow "$pv10" "$pv200" '%+.0f KiB')" "flat"
row "service loop, handles after 200 cycles" "$(num "$h200" '%.0f')" \
  "after 10: $(num "$h10" '%.0f')" "$(grow "$h10" "$h200" '%+.0f')" "flat"
echo
echo "The service loop runs the client's loop, cycle and transport in a host program that asks for each next cycle at once (the service itself waits for its interval, an edit or a new address)."
echo "Per-run figures: $out/*.txt. The x86 first paint runs under qemu's user-mode emulator: emulated, for comparison only."
if ((${#failed[@]})); then
  echo "NOT MEASURED: ${failed[*]} (see $out/)"
  exit 1
fi
