#!/usr/bin/env bash
# Whole TELVIG runs on the simulated machine: "/G:M" with calls, the call
# log and the exit codes of the ways out.
#   telvig_sim.sh TELVIG
set -u
source "$(dirname "$0")/telvig_lib.sh"

calls='at +15 ring LL 2\nat +30 ring SS 1\nat +25 ring SL 1\nat +25 ring LL 4\n'

# Calls classified and logged, Alt-Q back to the menu, D to DOS.
fresh_config
run_sim "${calls}at +60 key ALT-Q\nat +5 screen\nat +1 key d\n" /G:M
[ "$rc" -eq 0 ] || fail "/G:M then Alt-Q and D: exit code $rc"
[ "$(transcript_exit)" = 0 ] || fail "transcript does not end with EXIT 0"
expected=$'Incoming Call LL 2 rings on 07-04-1996 at 14:00\r
Incoming Call SS 2 rings on 07-04-1996 at 14:00\r
Incoming Call SL 3 rings on 07-04-1996 at 14:01\r
Incoming Call LL 4 rings on 07-04-1996 at 14:01\r'
[ "$(cat DEMO.LOG 2>/dev/null)" = "$expected" ] || fail "call log: $(cat -A DEMO.LOG 2>&1)"
grep -q 'COM1 > ATQDT555-0100' run.log || fail "no notification after the answering-machine call"
grep -qF '|│                                ║ Configure ║' run.log || fail "menu not back after Alt-Q"
# The last screen is the DOS screen again: all blank.
last=$(grep -n ' SCREEN$' run.log | tail -n 1 | cut -d: -f1)
[ -z "$(sed -n "$((last + 1)),$((last + 25))p" run.log | tr -d '| ')" ] || fail "DOS screen not restored"

# Exits with a code during monitoring: nothing is logged for the call.
cases=(
  "/G:M /AA:SS|at +10 ring SS 2\n|252"
  "/G:M /AA:LLSL|at +10 ring SL 1\n|253"
  "/G:M /S:1|at +10 ring LL 2\nat +30 ring LL 1\n|11"
  "/G:M /S:45|at +10 ring SS 2\n|12"
  "/G:M /P:3SL|at +10 ring SL 3\n|33"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r args body code <<<"$entry"
  fresh_config
  # shellcheck disable=SC2086
  run_sim "$body" $args
  [ "$rc" -eq "$code" ] || fail "$args: exit code $rc, expected $code"
  [ "$(transcript_exit)" = "$code" ] || fail "$args: transcript exit $(transcript_exit)"
done
# The two-ring call before the one-ring call is logged; the one-ring call is not.
fresh_config
run_sim 'at +10 ring LL 2\nat +30 ring LL 1\n' /G:M /S:1
[ "$(wc -l <DEMO.LOG)" -eq 1 ] && grep -q 'LL 2 rings' DEMO.LOG || fail "/S:1 log: $(cat DEMO.LOG)"

# Past the abort time (08:00 on Thursdays) with "/G:M": the message, 255.
fresh_config
set_line 48 ' 0  480 '
set_line 52 'ABORT=-1 '
run_sim 'at +1 screen\nat +10 key x\n' /G:M
[ "$rc" -eq 255 ] || fail "past abort time with /G:M: exit code $rc"
grep -qF 'Past Abort Time [KEY] (' run.log || fail "no Past Abort Time message"

# A missing COM port with "/G:M": the line, a key, the menu, D.
fresh_config
set_line 1 'COMPORT= 4 '
run_sim 'ports 1 2\nat +2 screen\nat +1 key x\nat +2 screen\nat +1 key D\n' /G:M
[ "$rc" -eq 0 ] || fail "missing port: exit code $rc"
grep -qF '************* COM 4 not found - [KEY] (Hint:Run Configuration #1) **************' run.log ||
  fail "no port-not-found line"
grep -qF '║ Configure ║' run.log || fail "menu not back after the missing port"

# The introduction with "/INTRO", then the menu.
fresh_config
run_sim 'at +2 screen\nat +18 screen\nat +10 key x\nat +3 screen\nat +1 key d\n' /intro
[ "$rc" -eq 0 ] || fail "/INTRO: exit code $rc"
grep -qF 'P R E S E N T I N G' run.log || fail "introduction not shown"
[ "$(grep -c 'TONE 800 ' run.log)" -eq 24 ] || fail "two rings of 12 tones each expected"
grep -qF 'Press any key to Continue' run.log || fail "no key panel"
grep -qF '║ Configure ║' run.log || fail "menu not shown after the introduction"

# Call screening and the ring event from the environment: the blocked
# caller is cut off and logged as blocked, the bad line named, the other
# caller's ring event sent while it rings.
fresh_config
set_line 2 'MODEM INIT STRING=+VCID=1'
printf '# screening\n555-1212 block\nnot a rule\n' >callers.txt
export TELVIGIL_CALLER_ID=on TELVIGIL_CALLERS=callers.txt TELVIGIL_ON_EVENT=hook
run_sim 'at +10 ring LL 4 from 5551212\nat +30 ring LL 2 from 5550000\nat +30 key ALT-Q\nat +1 key d\n' /G:M
unset TELVIGIL_CALLER_ID TELVIGIL_CALLERS TELVIGIL_ON_EVENT
[ "$rc" -eq 0 ] || fail "screening: exit code $rc"
expected=$'Blocked Call LL on 07-04-1996 at 14:00 from 5551212\r
Incoming Call LL 2 rings on 07-04-1996 at 14:00\r'
[ "$(cat DEMO.LOG 2>/dev/null)" = "$expected" ] || fail "screening log: $(cat -A DEMO.LOG 2>&1)"
grep -q ' LINE ANSWER$' run.log && grep -q ' LINE HANGUP$' run.log || fail "the blocked call was not answered and hung up"
grep -qF 'callers.txt:3: expected NUMBER-PATTERN name|block|allow [NAME]; line passed over' run.log ||
  fail "the bad screening line was not named"
grep -q 'EVENT hook TELVIGIL_EVENT="ring" TELVIGIL_BURSTS="1" TELVIGIL_NUMBER="5550000"' run.log ||
  fail "no ring event for the caller let through"
grep -q 'EVENT hook TELVIGIL_EVENT="call" .*TELVIGIL_TAKEN="blocked" TELVIGIL_NUMBER="5551212"' run.log ||
  fail "no call event for the blocked caller"

exit $status
