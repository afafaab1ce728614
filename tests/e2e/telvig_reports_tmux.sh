#!/usr/bin/env bash
# The real telvig on a terminal in tmux, COM1 a simulated USB modem without
# modem-status lines: the ring taken from the modem's cadence reports,
# caller ID in the call log, an event command per call, and the source
# named on standard error at the end. Every wait is bounded; without tmux
# the test is skipped (77).
#   telvig_reports_tmux.sh TELVIG
set -u
command -v tmux >/dev/null 2>&1 || exit 77
source "$(dirname "$0")/telvig_lib.sh"

fresh_config
set_line 2 'MODEM INIT STRING=+VCID=1'
not_first_run
printf 'statuslines no\nat +8 ring LL 2 from 5551212 "SMITH JOHN"\nat +22 ring SS 1 from P\n' >line.scn
event_hook

monitor_calls telvig-reports 2
grep -q '^Incoming Call LL 2 rings on .* from 5551212 "SMITH JOHN"'$'\r''$' DEMO.LOG ||
  fail "LL call with caller ID not logged: $(cat -A DEMO.LOG 2>&1)"
grep -q '^Incoming Call SS 2 rings on .* from private'$'\r''$' DEMO.LOG ||
  fail "SS call from a private number not logged: $(cat -A DEMO.LOG 2>&1)"

quit_monitor
grep -qx "Telvigil: COM1: ring source report (the device has no modem-status lines; the modem accepted AT+VDR=1,0)" err.txt ||
  fail "the ring source was not named: $(cat err.txt)"
grep -l 'TELVIGIL_EVENT=call' seen.call.* 2>/dev/null | xargs grep -l 'TELVIGIL_NAME=SMITH JOHN' | xargs grep -q 'TELVIGIL_RING_SOURCE=report' ||
  fail "no event with the caller ID: $(cat seen.* 2>&1)"
grep -q 'TELVIGIL_NUMBER=private' seen.call.* || fail "no event for the private caller"
finish
