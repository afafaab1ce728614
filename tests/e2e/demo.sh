#!/usr/bin/env bash
# The demo script, run as a user would in a terminal of 130 x 30 (in tmux),
# for a few seconds on a short line: TELVIG monitors in its pane, the call
# log and the line's events show beside it, and at the end the script
# prints the calls of the run and where the log is; the log is added to.
#   demo.sh TELVIG
set -u
command -v tmux >/dev/null 2>&1 || exit 77
here=$(dirname "$(readlink -f "$0")")
source "$here/telvig_lib.sh"
demo=$(readlink -f "$here/../../scripts/demo")

mkdir -p out
not_first_run
printf 'at +5 ring LL 2\n' >line.scn
printf 'Incoming Call SL 1 rings on 07-04-1996 at 14:00\r\n' >out/DEMO.LOG  # an earlier run's

use_tmux telvig-demo
tmux new-session -d -s "$session" -x 130 -y 30 \
  "env XDG_STATE_HOME=$tmp/state bash '$demo' --seconds 26 --telvig '$bin' --dir '$tmp/out' --line '$tmp/line.scn'; echo DEMO-RC=\$?; sleep 60" ||
  exit 1

# The first round may wait up to 18 s for a start that fits the minute.
wait_for 'M O N I T O R I N G' 40 || fail "TELVIG is not monitoring in its pane"
wait_for 'burst 1, 2.0 s' 20 || fail "the line's events do not show the burst as it comes"
capture | grep -qF 'call LL, 2 ring(s)' || fail "the line's events do not name the call"
wait_for 'Incoming Call LL 2 rings on' 20 || fail "the call is not in the call log pane"
capture | grep -qF "Call log ($tmp/out/DEMO.LOG)" || fail "no call log pane"
capture | grep -q '07-04-1996' && fail "the log pane shows an earlier run's call"
wait_for 'DEMO-RC=' 40 || fail "the demo did not end"
out=$(capture)
grep -qx 'DEMO-RC=0' <<<"$out" || fail "the demo failed"
grep -qF 'TELVIG ended with exit code 0' <<<"$out" || fail "no exit code at the end"
grep -qF "The call log (added to at each run): $tmp/out/DEMO.LOG" <<<"$out" || fail "where the log is not said"
grep -q '^Incoming Call LL 2 rings on' <<<"$out" || fail "the run's calls are not listed at the end"
grep -q '07-04-1996' <<<"$out" && fail "an earlier run's call listed as this run's"
grep -q '07-04-1996' out/DEMO.LOG || fail "the log was reset instead of added to"
grep -q 'LINE BURST 1 2.0' out/LINE.LOG || fail "no line events in LINE.LOG"
[ $status = 0 ] || capture >&2
exit $status
