#!/usr/bin/env bash
# Builds the installer and starts it. The shipped x86 OrvexSetup.exe runs
# under the emulated 32-bit Wine of the x86 set-up (scripts/x86-setup.sh,
# which builds it on first use), in the prefix build/win32-test/wine. Where
# that cannot be used (no binfmt_misc, no root), the 64-bit build of the same
# sources runs under wine64 instead (build/win64/wine), and says so.
# With a display (DISPLAY set) the installer opens in a window there. Without
# one it runs under a private Xvfb and walks the wizard by itself to the last
# page, saving a screenshot of every page in build/screenshots/, then installs
# once more over a running v2.1.6 client for the page that shuts it down.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

echo "building the shipped installer (win32)..."
cmake --preset win32 >/dev/null && cmake --build --preset win32 --target OrvexSetup >/dev/null

x86_status=0
bash scripts/x86-setup.sh || x86_status=$?
if ((x86_status == 0)); then
  echo "running the shipped x86 installer under the emulated 32-bit Wine"
  # The driver is built by the same x86 compiler; it starts the installer
  # from its own folder, so both go into one.
  # The walk then upgrades over a running v2.1.6 client from the tree.
  cmake --preset win32-test >/dev/null &&
    cmake --build --preset win32-test --target wizard_walk qvr_client_v216 >/dev/null
  harness=scripts/wine-x86-harness.sh
  home=build/win32-test/wine
  bin=$(pwd)/build/win32-test/walk
  mkdir -p "$bin"
  cp build/win32/bin/OrvexSetup.exe build/win32-test/bin/wizard_walk.exe "$bin/"
else
  echo "NOTE: the emulated 32-bit Wine cannot be used here (see above): running the 64-bit" >&2
  echo "      build of the same sources under wine64 instead of the shipped x86 installer" >&2
  cmake --preset win64 >/dev/null &&
    cmake --build --preset win64 --target OrvexSetup wizard_walk qvr_client_v216 >/dev/null
  harness=scripts/wine-harness.sh
  home=build/win64/wine
  bin=$(pwd)/build/win64/bin
fi

if [[ -n "${DISPLAY:-}" ]]; then
  export QVR_USE_DISPLAY=$DISPLAY
  echo "starting the installer on $DISPLAY"
  status=0
  "$harness" "$home" run "$bin/OrvexSetup.exe" || status=$?
  "$harness" "$home" stop
  exit $status
fi

shots=$(pwd)/build/screenshots
rm -rf "$shots" && mkdir -p "$shots"
echo "no display: walking the wizard under Xvfb"
status=0
"$harness" "$home" run "$bin/wizard_walk.exe" "Z:${shots//\//\\}" >build/wizard-walk.log 2>&1 || status=$?
"$harness" "$home" stop
cat build/wizard-walk.log
for bmp in "$shots"/*.bmp; do
  [[ -e "$bmp" ]] || continue
  convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
done
ls -1 "$shots"
exit $status
