#!/usr/bin/env bash
# No DLL planting. The installer sits in a download folder, where anyone can
# drop a DLL, and is walked through a whole install:
#   1. with Wine's loader trace, to list every DLL the installer loads;
#      those that a program with the same known imports (the control, run
#      without arguments from a clean folder) loads too before its own code
#      runs are Wine's: its builtin system DLLs load their private
#      dependencies at start, from the program's folder first, where
#      Windows takes the dependencies of its known DLLs from the system. They
#      are listed and not planted;
#   2. with a canary DLL beside it under the name of each of those that is
#      not a known system DLL (Windows takes those from the system folder
#      whatever the search order), and Wine told to prefer a DLL found beside
#      the program over its own: no canary may be loaded;
#   3. the control: a program without the restriction, in the same folder,
#      loads the same names and must take the canaries, so that step 2 can
#      fail.
#
#   dll_canary_test.sh HARNESS HOME INSTALLER WALK CANARY CONTROL WORKDIR
#
# Wine's output goes to files, never into a pipe: the programs the install
# starts keep inherited handles open.
set -euo pipefail

harness=$1 home=$2 installer=$3 walk=$4 canary=$5 control=$6 work=$7
unset QVR_USE_DISPLAY
"$harness" "$home" start >/dev/null
eval "$("$harness" "$home" env)"
WINE=/usr/lib/wine/wine64
base_overrides=$WINEDLLOVERRIDES

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
# The download folder, with a blank in its name as such folders often have.
downloads_win='C:\users\Public\Downloads\qvr canary'
downloads="$WINEPREFIX/drive_c/users/Public/Downloads/qvr canary"
walker="$WINEPREFIX/drive_c/qvr-canary-walk"
rm -rf "$downloads" "$walker"
mkdir -p "$downloads" "$walker"
cp "$installer" "$downloads/OrvexSetup.exe"
cp "$walk" "$walker/wizard_walk.exe"

# DLLs that Windows always loads from the system folder (its KnownDLLs list).
known=" kernel32 kernelbase ntdll user32 gdi32 advapi32 shell32 ole32 oleaut32 comdlg32
  msvcrt shlwapi imm32 rpcrt4 setupapi ws2_32 psapi sechost combase clbcatq coml2 difxapi
  gdiplus imagehlp msctf normaliz nsi shcore wldap32 win32u "

# One walk of the installer from the download folder; the install it makes
# is removed again by the client's own uninstaller.
walk_install() {  # trace-file
  WINEDEBUG=+pid,+loaddll "$WINE" 'C:\qvr-canary-walk\wizard_walk.exe' 'C:\qvr-canary-walk' \
    "$downloads_win\\OrvexSetup.exe" </dev/null >"$work/walk.log" 2>"$1" ||
    fail "the walk did not finish the install: $(cat "$work/walk.log")"
  "$WINE" 'C:\Program Files\Orvex\QVR20.exe' -uninstall -quiet </dev/null >"$work/uninstall.log" 2>&1 ||
    fail "the uninstall after the walk failed: $(cat "$work/uninstall.log")"
}

# 1. What the installer process loads.
walk_install "$work/trace.log"
pid=$(grep -a 'Loaded L".*OrvexSetup.exe"' "$work/trace.log" | head -1 | cut -d: -f1)
[[ -n "$pid" ]] || fail "the trace does not show the installer being loaded"
grep -a "^$pid:.*Loaded L\"" "$work/trace.log" |
  sed -E 's/.*Loaded L"([^"]*)".*/\1/' | sed -E 's/.*\\\\//' | tr 'A-Z' 'a-z' | sort -u \
  >"$work/loaded.txt"
# What a program with the installer's imports loads before its own code.
baseline="$WINEPREFIX/drive_c/qvr-canary-baseline"
rm -rf "$baseline" && mkdir -p "$baseline"
cp "$control" "$baseline/canary_control.exe"
WINEDEBUG=+loaddll "$WINE" 'C:\qvr-canary-baseline\canary_control.exe' </dev/null \
  >"$work/baseline.out" 2>"$work/baseline.log" || true
rm -rf "$baseline"
grep -a 'Loaded L"' "$work/baseline.log" | sed -E 's/.*Loaded L"([^"]*)".*/\1/' |
  sed -E 's/.*\\\\//' | tr 'A-Z' 'a-z' | sort -u >"$work/baseline.txt"
names=()
wine_own=()
while read -r dll; do
  [[ "$dll" == *.dll ]] || continue
  [[ "$known" == *[[:space:]]"${dll%.dll}"[[:space:]]* ]] && continue
  if grep -qx "$dll" "$work/baseline.txt"; then wine_own+=("$dll"); else names+=("$dll"); fi
done <"$work/loaded.txt"
echo "the installer loaded $(wc -l <"$work/loaded.txt") modules"
echo "  loaded at start by Wine's own system DLLs, for any program: ${wine_own[*]:-none}"
echo "  others outside the known list, planted: ${#names[@]}: ${names[*]}"
((${#names[@]} > 0)) || fail "no DLL outside the known list was loaded: nothing to plant"

# 2. The same install with a canary under each of those names.
for dll in "${names[@]}"; do cp "$canary" "$downloads/$dll"; done
list=$(IFS=,; echo "${names[*]%.dll}")
export WINEDLLOVERRIDES="$base_overrides;$list=n,b"
walk_install "$work/canary-trace.log"
shopt -s nullglob
marks=("$downloads"/*.loaded)
for mark in "${marks[@]}"; do
  echo "canary loaded: $(basename "$mark" .loaded) by $(tr -d '\r' <"$mark")" >&2
done
# The loader's own word: a DLL taken from the download folder.
planted=$(grep -a 'Loaded L"' "$work/canary-trace.log" | grep -a 'qvr canary' | grep -ac '\.dll"' || true)
installer_marks=${#marks[@]}
rm -f "$downloads"/*.loaded

# 3. The control, in the same folder with the same overrides.
cp "$control" "$downloads/canary_control.exe"
"$WINE" "$downloads_win\\canary_control.exe" "${names[@]}" </dev/null >"$work/control.log" 2>&1 || true
control_marks=("$downloads"/*.loaded)
export WINEDLLOVERRIDES="$base_overrides"
rm -rf "$downloads" "$walker"

echo "canaries planted: ${#names[@]}; loaded by the installer: $installer_marks" \
  "(loader trace: $planted); loaded by the control without the restriction: ${#control_marks[@]}"
((${#control_marks[@]} > 0)) || fail "the control loaded no canary: this test could not see one"
((installer_marks == 0 && planted == 0)) || fail "the installer loaded a planted DLL"
