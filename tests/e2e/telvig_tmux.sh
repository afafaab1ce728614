#!/usr/bin/env bash
# The real telvig on a terminal in tmux, COM1 on a simulated line: the
# introduction of a first run, a configuration change saved, monitoring
# with calls logged, Alt-Q, D, and the shell's screen back. Every wait is
# bounded; without tmux the test is skipped (77).
#   telvig_tmux.sh TELVIG
set -u
command -v tmux >/dev/null 2>&1 || exit 77
source "$(dirname "$0")/telvig_lib.sh"

fresh_config
{
  echo 'cadence LL 2.0 4.0'
  # The first call soon after the 4 s modem reset, so that the test is short.
  echo 'at +5 ring LL 2'
  for _ in $(seq 1 30); do echo 'at +12 ring LL 2'; done
} >line.scn

use_tmux telvig-e2e
start_shell || exit 1
tmux send-keys -t "$session" "cd $tmp && clear && echo SHELL-BEFORE-TELVIG && XDG_STATE_HOME=$tmp/state TELVIGIL_COM1=sim:$tmp/line.scn '$bin'; echo rc=\$?" Enter

step 'Press any key to Continue' 40 "the first run shows no introduction"
tmux send-keys -t "$session" x
step 'M A I N   M E N U' 10 "no main menu after the introduction"
step 'Configure' 10 "no Configure button"

tmux send-keys -t "$session" c
step '(0) Save & Exit Configure' 10 "configuration menu not shown"
tmux send-keys -t "$session" 2
step 'Answ Mach Answers on 5 rings' 10 "ring count did not change"
tmux send-keys -t "$session" 0
step 'Begin' 10 "menu not back after saving"
sed -n 3p LINEX.CFG | grep -qx $'ANSWERING MACHINE ANSWERS ON RING COUNT= 5 \r' ||
  fail "configuration not saved: $(sed -n 3p LINEX.CFG | cat -A)"

tmux send-keys -t "$session" m
step 'M O N I T O R I N G' 10 "monitoring screen not shown"
step 'Notify  Status' 15 "notify panel missing"
for _ in $(seq 1 600); do
  [ -s DEMO.LOG ] && break
  sleep 0.1
done
grep -q '^Incoming Call LL 2 rings on ' DEMO.LOG 2>/dev/null || fail "no call logged: $(cat DEMO.LOG 2>&1)"
capture | sed -n 3p | grep -qE '│[ap][ 1][0-9]:[0-5][0-9]│' || fail "no clock in the clock box"

tmux send-keys -t "$session" M-q
step 'Return' 20 "menu not back after Alt-Q"
tmux send-keys -t "$session" d
step_exit rc 10 "telvig did not end after D"
capture | grep -qx 'rc=0' || fail "exit code after D not 0"
capture | grep -qx 'SHELL-BEFORE-TELVIG' || fail "the shell's screen did not come back"
capture | grep -qF 'M A I N' && fail "menu still on the terminal after D"
finish
