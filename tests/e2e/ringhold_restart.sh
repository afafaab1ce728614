#!/usr/bin/env bash
# The restart after a call, the built program on the simulated machine: the
# carrier from 5 s to 40 s after start. The wake-up at 30 s sees the call,
# the one at 60 s finds it ended and restarts the computer, and the resident
# task ends with it. On the real clock the same two wake-ups take a minute;
# e2e_ringhold_background runs the real background copy, and the platform
# tests run the restart command from one.
set -u
. "$(dirname "$0")/ringhold_lib.sh"

cd "$tmp"
printf 'start 1996-07-04 14:00:00\ntranscript run.log\nmodem 2\n' >run.scn
printf 'at 14:00:05 carrier on\nat 14:00:40 carrier off\n' >>run.scn
TELVIGIL_SIM=run.scn timeout 10 "$bin" 5 2 </dev/null >"$tmp/out" 2>&1
rc=$?
[[ $rc == 0 ]] || fail "exit $rc: $(cat "$tmp/out")"
grep -qx '14:00:00.000 RESIDENT RINGHOLD' run.log || fail "not resident: $(cat run.log)"
restarts=$(grep -c ' RESTART$' run.log)
[[ $restarts == 1 ]] || fail "$restarts restarts, expected 1: $(cat run.log)"
grep -qx '14:01:00.000 RESTART' run.log || fail "restart not at the wake-up after the call: $(cat run.log)"
grep -qx '14:01:00.000 EXIT 0' run.log || fail "the task went on after the restart: $(cat run.log)"
[[ ! -e $tmp/restarted ]] || fail "the real restart command ran on the simulated machine"
[[ -z $(copies) ]] || fail "a background copy on the simulated machine"
[[ $status == 0 ]] && echo "ok"
exit $status
