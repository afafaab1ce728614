#!/usr/bin/env bash
# The real telvig on a terminal in tmux, COM1 a simulated modem with its
# ring line: caller ID switched on by TELVIG itself (no init string), a
# packet before the first ring (as in the UK) with a Latin-1 name, and a
# raw packet after it, each in the call log and the call's event. Every
# wait is bounded; without tmux the test is skipped (77).
#   telvig_caller_id_tmux.sh TELVIG
set -u
command -v tmux >/dev/null 2>&1 || exit 77
source "$(dirname "$0")/telvig_lib.sh"

fresh_config
set_line 2 'MODEM INIT STRING='
not_first_run
printf 'at +8 ring LL 2 from 4185551234 "GAGNON H\xc3\x89L\xc3\x88NE" before\nat +22 ring SS 1 from P raw\n' >line.scn
event_hook

monitor_calls telvig-caller-id 2
# The log is code page 437: É is 90h, È is not in it.
grep -aq '^Incoming Call LL 2 rings on .* from 4185551234 "GAGNON H'$'\x90''L?NE"'$'\r''$' DEMO.LOG ||
  fail "the call with caller ID before its first ring not logged: $(cat -A DEMO.LOG 2>&1)"
grep -q '^Incoming Call SS 2 rings on .* from private'$'\r''$' DEMO.LOG ||
  fail "the call with a raw packet not logged: $(cat -A DEMO.LOG 2>&1)"

quit_monitor
grep -q "^Telvigil: COM1.*: ring source line " err.txt || fail "not the ring line: $(cat err.txt)"
grep -q "^Telvigil: COM1.*: caller ID on (the modem accepted AT+VCID=1)$" err.txt ||
  fail "caller ID not switched on: $(cat err.txt)"
grep -l 'TELVIGIL_EVENT=call' seen.call.* 2>/dev/null | xargs grep -q "TELVIGIL_NAME=GAGNON HÉLÈNE" ||
  fail "no event with the name in UTF-8: $(cat seen.* 2>&1)"
grep -q 'TELVIGIL_NUMBER=private' seen.call.* || fail "no event for the private caller"
finish
