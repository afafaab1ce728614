#!/usr/bin/env bash
# The real telvig in tmux, monitoring a simulated line, is told to stop by
# job control: kill -TSTP, -TTIN and -TTOU leave it running (never in state
# T), calls are still logged, and Alt-Q still works. Started in the
# background with &, it monitors there without stopping, and after fg it
# takes keys again. Every wait is bounded; without tmux the test is skipped
# (77).
#   telvig_suspend.sh TELVIG
set -u
command -v tmux >/dev/null 2>&1 || exit 77
source "$(dirname "$0")/telvig_lib.sh"

fresh_config
not_first_run
{
  echo 'cadence LL 2.0 4.0'
  echo 'at +5 ring LL 2'
  for _ in $(seq 1 40); do echo 'at +10 ring LL 2'; done
} >line.scn

# telvig_pid: the process id telvig.pid names, once it is telvig's (never
# another process's, nor 0, which would signal this script's own group).
telvig_pid() {
  local pid
  for _ in $(seq 1 50); do
    pid=$(cat telvig.pid 2>/dev/null)
    [[ $pid =~ ^[1-9][0-9]*$ ]] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = telvig ] && {
      echo "$pid"
      return 0
    }
    sleep 0.1
  done
  return 1
}
# process_state: the state letter of the telvig process (T when stopped).
process_state() { awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null; }
calls_logged() {
  local n
  n=$(grep -c '^Incoming Call' DEMO.LOG 2>/dev/null)
  echo "${n:-0}"
}
# more_calls_than N [SECONDS]: true once the log holds more than N calls.
more_calls_than() {
  for _ in $(seq 1 $(( ${2:-25} * 10 ))); do
    (( $(calls_logged) > $1 )) && return 0
    sleep 0.1
  done
  return 1
}

use_tmux telvig-suspend
start_shell || exit 1
run="XDG_STATE_HOME=$tmp/state TELVIGIL_COM1=sim:$tmp/line.scn"

# In the foreground: told to stop three ways.
tmux send-keys -t "$session" "cd $tmp && $run sh -c 'echo \$\$ >telvig.pid; exec \"$bin\" /G:M'; echo rc=\$?" Enter
step 'M O N I T O R I N G' 15 "monitoring screen not shown"
pid=$(telvig_pid) || { fail "no telvig process"; finish; }
for sig in TSTP TTIN TTOU; do
  kill "-$sig" "$pid" || fail "no telvig process for SIG$sig"
  sleep 0.5
  state=$(process_state)
  [ "$state" = T ] && fail "SIG$sig stopped telvig"
  [ -n "$state" ] || fail "telvig is gone after SIG$sig"
done
seen=$(calls_logged)
more_calls_than "$seen" || fail "no call logged after the signals (still $seen)"
capture | grep -qF 'M O N I T O R I N G' || fail "the monitoring screen went away: $(capture)"
tmux send-keys -t "$session" M-q
step 'Return' 10 "Alt-Q did not lead back to the menu after the signals"
tmux send-keys -t "$session" d
step 'rc=0' 10 "telvig did not end with 0 after D"

# In the background: it monitors without stopping; fg gives it the keys.
tmux send-keys -t "$session" "clear; $run '$bin' /G:M & echo \$! >telvig.pid" Enter
step 'M O N I T O R I N G' 15 "no monitoring screen from the background"
pid=$(telvig_pid) || { fail "no telvig process in the background"; finish; }
sleep 1
[ "$(process_state)" = T ] && fail "telvig stopped in the background"
rm -f DEMO.LOG
more_calls_than 0 || fail "no call logged while in the background"
tmux send-keys -t "$session" "fg; echo rc=\$?" Enter
sleep 1
tmux send-keys -t "$session" M-q
step 'Return' 10 "keys did not reach telvig after fg"
tmux send-keys -t "$session" d
step 'rc=0' 10 "telvig did not end with 0 after D"
finish
