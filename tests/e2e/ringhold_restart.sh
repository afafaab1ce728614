#!/usr/bin/env bash
# A real call on a simulated line: carrier from 5 s to 40 s after start.
# The wake-up at 30 s sees the call, the one at 60 s finds it ended and runs
# the restart command, here a harmless touch; the background copy ends.
set -u
. "$(dirname "$0")/ringhold_lib.sh"

printf 'at +5 carrier on\nat +40 carrier off\n' >"$tmp/line.scn"

t0=$(now_ms)
install_copy

while [[ ! -e $tmp/restarted ]] && (( $(now_ms) - t0 < 90000 )); do sleep 0.2; done
took=$(( $(now_ms) - t0 ))
if [[ -e $tmp/restarted ]]; then
  (( took >= 55000 && took <= 70000 )) || fail "restart after $took ms, expected about 60 s"
  wait_copies 5 0 || fail "the copy went on after the restart"
else
  fail "no restart within 90 s"
fi
[[ $status == 0 ]] && echo "ok"
exit $status
