#!/usr/bin/env bash
# A second run wakes the resident copy, which looks at the carrier at once:
# a call from 2 s to 5 s is seen by the run at about 3.5 s, its end by the
# run at about 6.5 s, which brings the restart then, not at the next 30 s
# wake-up. That third run's own COM2 is a device that is gone (as when the
# other software holds the port): it asks the copy first and ends with 0.
set -u
. "$(dirname "$0")/ringhold_lib.sh"

printf 'at +2 carrier on\nat +3 carrier off\n' >"$tmp/line.scn"

t0=$(now_ms)
install_copy
first=$(copies)

# The line's times count from the first run's start.
sleep 3.5
timeout 10 "$bin" 5 2 </dev/null >"$tmp/out2" 2>&1 || fail "second run: exit $?"
sleep 3
[[ ! -e $tmp/restarted ]] || fail "restarted while the call was on"
[[ "$(copies)" == "$first" ]] || fail "after the second run: copies '$(copies | tr '\n' ' ')', expected '$first'"
TELVIGIL_COM2=/dev/telvigil-no-such-device timeout 10 "$bin" 5 2 </dev/null >"$tmp/out3" 2>&1 ||
  fail "third run: exit $?: $(cat "$tmp/out3")"
while [[ ! -e $tmp/restarted ]] && (( $(now_ms) - t0 < 15000 )); do sleep 0.1; done
took=$(( $(now_ms) - t0 ))
if [[ -e $tmp/restarted ]]; then
  (( took < 12000 )) || fail "restart after $took ms, expected soon after the third run"
else
  fail "no restart within 15 s of the call's end being asked about"
fi
wait_copies 5 0 || fail "the copy went on after the restart"
[[ $status == 0 ]] && echo "ok"
exit $status
