#!/usr/bin/env bash
# A start of the Wine harness that fails half-way is followed by a stop that
# returns, and leaves the lock free. The prefix here is a plain file, so
# start fails at its first Wine step, after it has started Xvfb: an Xvfb that
# inherited the lock would keep it, and stop would wait for it forever.
#
#   failed_start_test.sh HARNESS WORKDIR
#
# `timeout` only guards against that hang; each step takes well under a
# second when it works.
set -euo pipefail

harness=$1
home=$2
unset QVR_USE_DISPLAY

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$home"
mkdir -p "$home"
touch "$home/prefix"

rc=0
timeout 60 "$harness" "$home" start >"$home/start.log" 2>&1 || rc=$?
((rc != 124)) || fail "start hung"
((rc != 0)) || fail "start succeeded on a prefix that is a plain file"
[[ -f "$home/xvfb.pid" ]] || fail "start failed before it started Xvfb; nothing was shown"
xvfb=$(cat "$home/xvfb.pid")
kill -0 "$xvfb" 2>/dev/null || fail "Xvfb did not outlive the failed start; nothing was shown"

rc=0
timeout 60 "$harness" "$home" stop >"$home/stop.log" 2>&1 || rc=$?
((rc != 124)) || fail "stop waited for a lock that the failed start left held"
((rc == 0)) || fail "stop failed with $rc: $(cat "$home/stop.log")"
flock -n "$home/lock" true || fail "the lock is still held after stop"
timeout 30 tail --pid="$xvfb" -f /dev/null || fail "Xvfb still runs after stop"

rm -rf "$home"
echo "failed start, then stop: stop returned, the lock is free, Xvfb is gone"
