#!/usr/bin/env bash
# Builds the installer and starts it under Wine in the project's own prefix
# (build/win64/wine). With a display (DISPLAY set) it opens in a window there.
# Without one it runs under a private Xvfb and walks the wizard by itself to
# the last page, saving a screenshot of every page in build/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# The shipped build is x86, which cannot run on this machine; it is built
# (and checked by the tests), and the 64-bit build of the same sources is the
# one started here.
echo "building the installer (win32 and win64)..."
cmake --preset win32 >/dev/null && cmake --build --preset win32 --target OrvexSetup >/dev/null
cmake --preset win64 >/dev/null && cmake --build --preset win64 --target OrvexSetup wizard_walk >/dev/null

harness=scripts/wine-harness.sh
home=build/win64/wine
bin=$(pwd)/build/win64/bin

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
"$harness" "$home" run "$bin/wizard_walk.exe" "Z:${shots//\//\\}" || status=$?
"$harness" "$home" stop
for bmp in "$shots"/*.bmp; do
  [[ -e "$bmp" ]] || continue
  convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
done
ls -1 "$shots"
exit $status
