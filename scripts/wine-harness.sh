#!/usr/bin/env bash
# The one place that knows how Windows programs run here: a Wine prefix and an
# Xvfb display private to one build tree, never the user's own set-up.
#
#   wine-harness.sh HOME start        prepare the prefix, start Xvfb and a persistent wineserver
#   wine-harness.sh HOME run EXE ...  run a Windows program (starts the harness when needed)
#   wine-harness.sh HOME stop         stop the wineserver and Xvfb
#   wine-harness.sh HOME env          print the environment, for `eval`
#
# HOME is a folder in the build tree (created when missing). Start is
# idempotent and safe to call from concurrent processes. With QVR_USE_DISPLAY
# set to an X display, programs show there instead of on the private Xvfb.
set -euo pipefail

home=$(mkdir -p "$1" && cd "$1" && pwd)
cmd=$2
shift 2
self=$(readlink -f "${BASH_SOURCE[0]}")

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64

export WINEPREFIX="$home/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
export XDG_DATA_HOME="$home/xdg/data"
export XDG_CONFIG_HOME="$home/xdg/config"
export XDG_CACHE_HOME="$home/xdg/cache"
export WINEARCH=win64

display_file="$home/display"

# shellcheck source=xvfb-display.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-display.sh"

start_xvfb() {
  if [[ -n "${QVR_USE_DISPLAY:-}" ]]; then echo "$QVR_USE_DISPLAY" >"$display_file"; return; fi
  if xvfb_alive; then return; fi
  start_private_xvfb 91 140 && return
  echo "wine-harness: no free X display" >&2
  exit 1
}

server_alive() {
  [[ -f "$home/server.pid" ]] && kill -0 "$(cat "$home/server.pid")" 2>/dev/null
}

start() {
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
  start_xvfb
  export DISPLAY
  DISPLAY=$(cat "$display_file")
  if [[ ! -f "$home/prefix.ready" ]]; then
    # Output goes nowhere: helper processes started here (services.exe and
    # others) must not inherit a test runner's pipe, or it waits forever.
    "$WINE" wineboot -i </dev/null >/dev/null 2>&1
    "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
    "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d Y /f </dev/null >/dev/null 2>&1
    "$WINE" reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /t REG_SZ /d "" /f </dev/null >/dev/null 2>&1
    # Windows' own fonts (MS Sans Serif, Marlett, Tahoma) as Wine ships them
    # (Debian's fonts-wine); Wine here does not find them where they are
    # installed. Lucida Console has no Wine counterpart: a monospaced face
    # keeps the release history's columns.
    if compgen -G '/usr/share/wine/fonts/*' >/dev/null; then
      cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    fi
    "$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Lucida Console' /t REG_SZ /d 'DejaVu Sans Mono' /f </dev/null >/dev/null 2>&1
    # Let everything the first boot started finish before the prefix is
    # used: until then the service manager may time out or refuse starts.
    "$WINESERVER" -w </dev/null >/dev/null 2>&1 || true
    touch "$home/prefix.ready"
  fi
  if ! server_alive; then
    # In the foreground of a background job, so that the pid stays its own.
    "$WINESERVER" -f -p </dev/null >/dev/null 2>&1 &
    echo $! >"$home/server.pid"
    "$WINE" wineboot </dev/null >/dev/null 2>&1
  fi
}

# The provider tests' server points provider names at itself and trusts a
# throw-away CA for as long as it runs, and takes both out as it ends; a run
# killed half-way leaves them, so the end of every test run takes out what
# no live server holds.
undo_provider_names() {
  /usr/bin/python3 "$(dirname "$self")/../tests/win32/loopback_names.py" undo / </dev/null >/dev/null 2>&1 || true
}

stop() {
  undo_provider_names
  if [[ -d "$WINEPREFIX" ]]; then "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true; fi
  "$WINESERVER" -w </dev/null >/dev/null 2>&1 || true
  rm -f "$home/server.pid"
  if xvfb_alive; then kill "$(cat "$home/xvfb.pid")" 2>/dev/null || true; fi
  rm -f "$home/xvfb.pid" "$display_file"
}

# Start and stop run under a lock on HOME/lock that flock(1) holds itself: -o
# closes the lock's descriptor for the command, so nothing started there
# (Xvfb, the wineserver, Wine's helper processes) inherits it. A start that
# fails half-way thus frees the lock as it exits, and the next stop does not
# wait forever for a server that still holds it.
locked() {
  flock -o "$home/lock" "$BASH" "$self" "$home" "_$1"
}

case "$cmd" in
  start | stop) locked "$cmd" ;;
  # The bodies of start and stop, run by `locked` only.
  _start) start ;;
  _stop) stop ;;
  env)
    locked start
    echo "export WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all WINEDLLOVERRIDES='$WINEDLLOVERRIDES'"
    echo "export XDG_DATA_HOME='$XDG_DATA_HOME' XDG_CONFIG_HOME='$XDG_CONFIG_HOME' XDG_CACHE_HOME='$XDG_CACHE_HOME'"
    echo "export DISPLAY='$(cat "$display_file")'"
    ;;
  run)
    if ! server_alive || [[ ! -f "$home/prefix.ready" ]] ||
       { [[ -z "${QVR_USE_DISPLAY:-}" ]] && ! xvfb_alive; } ||
       [[ -n "${QVR_USE_DISPLAY:-}" && "$(cat "$display_file" 2>/dev/null)" != "$QVR_USE_DISPLAY" ]]; then
      locked start
    fi
    DISPLAY=$(cat "$display_file")
    export DISPLAY
    exec "$WINE" "$@"
    ;;
  *) echo "usage: wine-harness.sh HOME start|stop|run|env" >&2; exit 2 ;;
esac
