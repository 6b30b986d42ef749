# A private Xvfb for one harness HOME; sourced by the Wine harnesses.
# Needs $home and $display_file set by the caller. The display numbers of the
# two harnesses come from separate ranges so that their searches never race.
# The screen is large enough for the client's widest window at twice the
# usual scale, so that its picture is taken whole.

xvfb_alive() {
  [[ -f "$home/xvfb.pid" ]] && kill -0 "$(cat "$home/xvfb.pid")" 2>/dev/null
}

# start_private_xvfb FIRST LAST: starts Xvfb on the first free display in the
# range and writes ":N" to $display_file; returns 1 when none is free. The
# server gets no descriptor of ours beyond the standard ones, so it can never
# hold a harness lock (fd 9) after the harness is gone.
start_private_xvfb() {
  local n
  for n in $(seq "$1" "$2"); do
    if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then
      Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp </dev/null >/dev/null 2>&1 9>&- &
      echo $! >"$home/xvfb.pid"
      for _ in $(seq 1 50); do
        [[ -e /tmp/.X11-unix/X$n ]] && break
        sleep 0.1
      done
      if kill -0 "$(cat "$home/xvfb.pid")" 2>/dev/null; then
        echo ":$n" >"$display_file"
        return 0
      fi
    fi
  done
  return 1
}
