#!/usr/bin/env bash
# The x86 twin of wine-harness.sh: runs 32-bit Windows programs with Debian's
# 32-bit Wine inside the i386 chroot that scripts/x86-setup.sh builds, through
# the user-mode emulator. Same rules as the 64-bit harness: a prefix and an
# Xvfb display private to one build tree, a persistent wineserver, output of
# helper processes sent nowhere.
#
#   wine-x86-harness.sh HOME start        prepare the prefix, start Xvfb and a persistent wineserver
#   wine-x86-harness.sh HOME run EXE ...  run a Windows program (starts the harness when needed)
#   wine-x86-harness.sh HOME stop         stop the wineserver and Xvfb
#
# HOME is a folder in the build tree. Inside the chroot the source tree and
# the build tree appear at their own paths (bind mounts), so paths that tests
# pass around mean the same inside and out; the host's /tmp/.X11-unix is
# shared for the display. Every Wine process runs in a mount namespace of its
# own that holds proc, /dev and those binds: the mounts exist only while a
# process of ours uses them, vanish with it (stop ends them all), and are
# never seen by the host, so deleting a tree or the chroot cannot reach
# through a bind. With QVR_USE_DISPLAY set to an X display, programs show
# there instead of on the private Xvfb.
set -euo pipefail

home=$(mkdir -p "$1" && cd "$1" && pwd)
cmd=$2
shift 2

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
x86_root=${QVR_X86_ROOT:-/var/cache/qvr-x86}
chroot_dir=$x86_root/chroot

WINE=/usr/lib/wine/wine
WINESERVER=/usr/lib/wine/wineserver32
prefix=$home/prefix
overrides="winemenubuilder.exe=d;mscoree=;mshtml="
display_file=$home/display

# The folders that must look the same inside the chroot: the sources and the
# build tree this HOME belongs to (when it lies outside the sources).
binds=("$source_dir")
build_dir=$(dirname "$home")
[[ $build_dir == "$source_dir"/* ]] || binds+=("$build_dir")

die() { echo "wine-x86-harness: $*" >&2; exit 1; }

# in_chroot PROGRAM ARGS...: runs PROGRAM inside the chroot with the Wine
# environment, in a fresh mount namespace (see above). The process keeps the
# caller's pid through every exec, so a pid written for it is the program's.
in_chroot() {
  local display
  display=$(cat "$display_file" 2>/dev/null || true)
  local cwd=/
  local dir
  for dir in "${binds[@]}"; do
    [[ $PWD == "$dir" || $PWD == "$dir"/* ]] && cwd=$PWD
  done
  local env=(
    PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8
    WINEPREFIX="$prefix" WINEARCH=win32 WINESERVER="$WINESERVER" WINEDEBUG=-all WINEDLLOVERRIDES="$overrides"
    XDG_DATA_HOME="$home/xdg/data" XDG_CONFIG_HOME="$home/xdg/config" XDG_CACHE_HOME="$home/xdg/cache"
    DISPLAY="$display"
  )
  [[ -f $home/xauthority ]] && env+=(XAUTHORITY="$home/xauthority")
  exec unshare -m --propagation private -- /bin/sh -c '
    set -e
    root=$1 binds=$2 cwd=$3; shift 3
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --make-rslave "$root/dev"
    if [ -d /tmp/.X11-unix ]; then mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"; fi
    IFS="
"
    for dir in $binds; do mount --rbind "$dir" "$root$dir"; done
    exec chroot "$root" /usr/bin/env -i -C "$cwd" "$@"' \
    sh "$chroot_dir" "$(printf '%s\n' "${binds[@]}")" "$cwd" "${env[@]}" "$@"
}

# Mount points inside the chroot; the chroot is shared by every tree on the
# machine, an empty folder per tree is all this leaves there.
prepare_mount_points() {
  local dir
  mkdir -p "$chroot_dir/tmp/.X11-unix"
  for dir in "${binds[@]}"; do mkdir -p "$chroot_dir$dir"; done
}

# shellcheck source=xvfb-display.sh
source "$here/xvfb-display.sh"

start_xvfb() {
  if [[ -n "${QVR_USE_DISPLAY:-}" ]]; then
    echo "$QVR_USE_DISPLAY" >"$display_file"
    rm -f "$home/xauthority"
    if [[ -n "${XAUTHORITY:-}" && -f $XAUTHORITY ]]; then cp "$XAUTHORITY" "$home/xauthority"; fi
    return
  fi
  if xvfb_alive; then return; fi
  start_private_xvfb 141 190 || die "no free X display"
}

server_alive() {
  [[ -f "$home/server.pid" ]] && kill -0 "$(cat "$home/server.pid")" 2>/dev/null
}

# wine_quiet PROGRAM ARGS...: one Wine run during start, its output sent nowhere (the
# helper processes it starts must not inherit a caller's pipe) and without the
# lock's descriptor (they would hold the lock after we are gone).
wine_quiet() {
  (in_chroot "$@") </dev/null >/dev/null 2>&1 9>&-
}

start() {
  bash "$here/x86-setup.sh" --check >/dev/null 2>&1 ||
    die "the x86 set-up is missing or incomplete; run scripts/x86-setup.sh (as root)"
  mkdir -p "$home/xdg/data" "$home/xdg/config" "$home/xdg/cache"
  prepare_mount_points
  start_xvfb
  if [[ ! -f "$home/prefix.ready" ]]; then
    wine_quiet "$WINE" wineboot -i || die "wineboot failed in $prefix"
    local key='HKCU\Software\Wine'
    wine_quiet "$WINE" reg add "$key\\X11 Driver" /v Managed /t REG_SZ /d N /f
    wine_quiet "$WINE" reg add "$key\\X11 Driver" /v Decorated /t REG_SZ /d Y /f
    wine_quiet "$WINE" reg add "$key\\DllOverrides" /v winemenubuilder.exe /t REG_SZ /d "" /f
    # Windows' own fonts as Wine ships them (fonts-wine in the chroot), and a
    # monospaced face for Lucida Console: as the 64-bit harness does.
    if compgen -G "$chroot_dir/usr/share/wine/fonts/*" >/dev/null; then
      cp -n "$chroot_dir"/usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
    fi
    wine_quiet "$WINE" reg add "$key\\Fonts\\Replacements" /v 'Lucida Console' /t REG_SZ /d 'DejaVu Sans Mono' /f
    # Let the first boot finish everything it started before the prefix is
    # used: until then the service manager may time out or refuse starts.
    wine_quiet "$WINESERVER" -w || true
    touch "$home/prefix.ready"
  fi
  if ! server_alive; then
    # In the foreground of a background job, so that the pid is the server's.
    (in_chroot "$WINESERVER" -f -p) </dev/null >/dev/null 2>&1 9>&- &
    echo $! >"$home/server.pid"
    wine_quiet "$WINE" wineboot || die "the prefix does not boot"
  fi
}

# The provider tests' server (inside the chroot) points provider names at
# itself in the chroot's hosts file and trusts a throw-away CA in the
# chroot's store while it runs; what a killed run left there, the host's
# interpreter takes out when the run ends.
undo_provider_names() {
  /usr/bin/python3 "$source_dir/tests/win32/loopback_names.py" undo "$chroot_dir" </dev/null >/dev/null 2>&1 || true
}

stop() {
  undo_provider_names
  if [[ -d $prefix ]] && [[ -f "$home/prefix.ready" || -f "$home/server.pid" ]]; then
    wine_quiet "$WINESERVER" -k || true
    wine_quiet "$WINESERVER" -w || true
  fi
  if server_alive; then kill "$(cat "$home/server.pid")" 2>/dev/null || true; fi
  rm -f "$home/server.pid"
  if xvfb_alive; then kill "$(cat "$home/xvfb.pid")" 2>/dev/null || true; fi
  rm -f "$home/xvfb.pid" "$display_file"
}

# Runs a step under the tree's lock. The lock is a descriptor of this shell
# only: nothing started here inherits it (9>&- above), so a step that fails,
# or a caller that is killed, never leaves it held.
locked() {
  exec 9>"$home/lock"
  flock 9
  "$@"
  flock -u 9
  exec 9>&-
}

case "$cmd" in
  start) locked start ;;
  stop) locked stop ;;
  run)
    if ! server_alive || [[ ! -f "$home/prefix.ready" ]] ||
       { [[ -z "${QVR_USE_DISPLAY:-}" ]] && ! xvfb_alive; } ||
       [[ -n "${QVR_USE_DISPLAY:-}" && "$(cat "$display_file" 2>/dev/null)" != "$QVR_USE_DISPLAY" ]]; then
      locked start
    fi
    in_chroot "$WINE" "$@"
    ;;
  *) echo "usage: wine-x86-harness.sh HOME start|stop|run" >&2; exit 2 ;;
esac
