#!/usr/bin/env bash
# The real telvig in tmux, monitoring a simulated line, with an event
# command that hangs: the call starts it, Alt-Q goes back to the main menu,
# and the menu's key wait still ends the command 30 s after it started. At
# the end TELVIG names it on standard error. Takes about 40 s; every wait is
# bounded; without tmux the test is skipped (77).
#   telvig_event_timeout.sh TELVIG
set -u
command -v tmux >/dev/null 2>&1 || exit 77
source "$(dirname "$0")/telvig_lib.sh"

fresh_config
not_first_run
printf 'cadence LL 2.0 4.0\nat +5 ring LL 1\n' >line.scn  # one burst: the call event alone
printf '#!/bin/sh\necho $$ >"$1.new"\nmv "$1.new" "$1"\nexec sleep 600\n' >hang
chmod +x hang

use_tmux telvig-event
trap 'tmux kill-server 2>/dev/null; remove_tmp' EXIT
start_shell || exit 1
tmux send-keys -t "$session" "cd $tmp && clear && XDG_STATE_HOME=$tmp/state TELVIGIL_COM1=sim:$tmp/line.scn TELVIGIL_ON_EVENT='$tmp/hang $tmp/hang.pid' '$bin' /G:M; echo rc=\$?" Enter
step 'M O N I T O R I N G' 15 "monitoring screen not shown"
for _ in $(seq 1 300); do [ -s hang.pid ] && break; sleep 0.1; done
[ -s hang.pid ] || { fail "the call did not start the event command"; finish; }
started=$(date +%s)
pid=$(cat hang.pid)
[[ $pid =~ ^[1-9][0-9]*$ ]] || { fail "hang.pid holds no process id: $pid"; finish; }
tmux send-keys -t "$session" M-q
step 'M A I N   M E N U' 10 "the main menu did not come back after Alt-Q"

for _ in $(seq 1 400); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
took=$(( $(date +%s) - started ))
kill -0 "$pid" 2>/dev/null && fail "the hanging command still runs $took s after it started"
(( took >= 28 && took <= 34 )) || fail "the hanging command was ended after $took s, not 30"
capture | grep -qF 'M A I N   M E N U' || fail "the main menu is gone: $(capture)"

tmux send-keys -t "$session" d
step 'rc=0' 10 "telvig did not end with 0 after D"
tmux capture-pane -p -J -t "$session" |
  grep -qxF "Telvigil: event command $tmp/hang: took longer than 30 s and was ended" ||
  fail "the end of the run does not name the command: $(capture)"
finish
