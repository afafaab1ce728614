#!/usr/bin/env bash
# The built telvig program: "/?" shows the help screen and exits 0, and a
# truncated configuration file ends with the fatal report and exit code 1, on the simulated
# machine (sim) and on a real terminal in tmux (tmux).
#   startup_program_e2e.sh TELVIG sim|tmux
set -u
mode=$2
source "$(dirname "$0")/../../e2e/telvig_lib.sh"

help_first='TELVIG (Telvigil) v1.13'
help_last='   when aborted sets errorlevels of 251, 252, or 253 respectively'
report='Error # 62     at Compiler Address  1101'

if [ "$mode" = sim ]; then
  printf 'start 1996-07-04 14:00:00\ntranscript run.log\n' >run.scn
  TELVIGIL_SIM=run.scn "$bin" /? >out.txt 2>&1
  rc=$?
  [ $rc -eq 0 ] || fail "help exit code $rc"
  grep -qxF "|$help_first$(printf '%*s' $((80 - ${#help_first})) '')" run.log || fail "help first row missing"
  grep -qF "|$help_last" run.log || fail "help last row missing"
  tail -n 2 run.log | head -n 1 | grep -q ' EXIT 0$' || fail "no EXIT 0 after help"

  printf 'COMPORT= 1 \r\nMODEM INIT STRING=\r\n' >LINEX.CFG
  TELVIGIL_SIM=run.scn "$bin" >out.txt 2>&1
  rc=$?
  [ $rc -eq 1 ] || fail "fatal report exit code $rc, expected 1"
  grep -qF "|$report " run.log || fail "fatal report missing from the last screen"
  tail -n 2 run.log | head -n 1 | grep -q ' EXIT 1$' || fail "no EXIT 1 after the report"
  exit $status
fi

command -v tmux >/dev/null 2>&1 || exit 77
use_tmux telvig-startup
tmux new-session -d -s "$session" -x 90 -y 30 "bash --norc --noprofile" || exit 1
tmux send-keys -t "$session" "cd $tmp && clear && '$bin' /?; echo rc=\$?" Enter
wait_exit rc 5 || fail "telvig /? did not end"
capture | grep -qxF "$help_first" || fail "help first line not on the terminal"
capture | grep -qxF "$help_last" || fail "help last line not on the terminal"
capture | grep -qx "rc=0" || fail "help exit code not 0"
tmux capture-pane -p -e -t "$session" | grep -F "$help_first" | grep -q $'\e\[34m' || fail "help not in blue"

printf 'COMPORT= 1 \r\nMODEM INIT STRING=\r\n' >LINEX.CFG
tmux send-keys -t "$session" "clear && '$bin'; echo rc2=\$?" Enter
wait_exit rc2 5 || fail "telvig with a short file did not end"
capture | grep -qF "$report" || fail "fatal report not on the terminal"
capture | grep -qx "rc2=1" || fail "fatal report exit code not 1"
tmux kill-session -t "$session"
exit $status
