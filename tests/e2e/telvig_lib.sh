# Shared by the telvig e2e scripts: a private working directory with the
# demo configuration, helpers to change one line of it, to run the built
# program on a simulated machine and to watch it in a private tmux server.

bin=$(readlink -f "$1")
examples=$(readlink -f "$(dirname "${BASH_SOURCE[0]}")/../../examples")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
export XDG_STATE_HOME=$tmp/state
unset TELVIGIL_SIM TELVIGIL_COM1 TELVIGIL_COM2 TELVIGIL_COM3 TELVIGIL_COM4
status=0

# The shell in tmux may still write its history there as it ends.
remove_tmp() { rm -rf "$tmp" 2>/dev/null || { sleep 0.5; rm -rf "$tmp"; }; }

fail() {
  echo "FAIL: $*" >&2
  status=1
}

# A fresh LINEX.CFG from the demo configuration.
fresh_config() { cp "$examples/demo.cfg" LINEX.CFG; }

# No introduction: the first-run marker is there, so a line's times count
# from the start.
not_first_run() { mkdir -p "$tmp/state/telvigil" && touch "$tmp/state/telvigil/telvig.installed"; }

# hook.sh: an event command that keeps each event's TELVIGIL_ settings in
# seen.EVENT.PID.
event_hook() {
  printf '#!/bin/sh\nenv | grep "^TELVIGIL_" | sort >"%s/seen.$TELVIGIL_EVENT.$$"\n' "$tmp" >hook.sh
  chmod +x hook.sh
}

# set_line N TEXT: line N of LINEX.CFG becomes TEXT (CR LF kept).
set_line() {
  awk -v n="$1" -v text="$2" 'NR == n { print text "\r"; next } { print }' LINEX.CFG >cfg.tmp &&
    mv cfg.tmp LINEX.CFG
}

# run_sim SCENARIO_BODY ARGS...: runs telvig on the simulated machine
# (Thursday 4 July 1996, 14:00) with the body after the start line; sets rc.
# The transcript is run.log.
run_sim() {
  local body=$1
  shift
  printf 'start 1996-07-04 14:00:00\ntranscript run.log\n%b' "$body" >run.scn
  rm -f run.log
  TELVIGIL_SIM=run.scn timeout 60 "$bin" "$@" >out.txt 2>&1
  rc=$?
}

# The exit code the transcript ends with.
transcript_exit() { grep -o ' EXIT [0-9]*$' run.log | tail -n 1 | tr -dc '0-9'; }

# use_tmux NAME: a private tmux server for session "NAME-<pid>" in $session;
# it goes with the directory, also when ctest's timeout ends the script.
use_tmux() {
  session="$1-$$"
  export TMUX_TMPDIR=$tmp
  trap 'tmux kill-server 2>/dev/null; remove_tmp' EXIT
  trap 'exit 1' TERM INT
}
capture() { tmux capture-pane -p -t "$session"; }
# poll SECONDS COMMAND...: true once COMMAND is, tried every 0.1 s.
poll() {
  local tries=$(( $1 * 10 ))
  shift
  for _ in $(seq 1 "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
on_pane() { capture | grep -qF -- "$1"; }
# A line NAME=CODE on its own, as `echo NAME=$?` prints it once the program
# has ended; the typed command's own "NAME=$?" is not one.
exit_on_pane() { capture | grep -qxE -- "$1=[0-9]+"; }
# wait_for TEXT [SECONDS]: true once TEXT is on the pane (10 s at most).
wait_for() { poll "${2:-10}" on_pane "$1"; }
# wait_exit NAME [SECONDS]: true once the program's NAME=CODE is on the pane.
wait_exit() { poll "${2:-10}" exit_on_pane "$1"; }

finish() { exit $status; }
# step TEXT SECONDS MESSAGE: waits for TEXT on the pane; without it, fails
# with MESSAGE, shows the pane and ends the test. step_exit NAME SECONDS
# MESSAGE waits so for the program's NAME=CODE.
step() { wait_for "$1" "${2:-10}" || give_up "$3"; }
step_exit() { wait_exit "$1" "${2:-10}" || give_up "$3"; }
give_up() {
  fail "$1"
  capture >&2
  finish
}
# X10 mouse reports at row, column: a left press and release, or motion
# with no button held (any-motion reporting).
x10() { printf '%02x %02x' $(($2 + 32)) $(($1 + 32)); }
click() {
  # shellcheck disable=SC2046
  tmux send-keys -t "$session" -H 1b 5b 4d 20 $(x10 "$1" "$2")
  # shellcheck disable=SC2046
  tmux send-keys -t "$session" -H 1b 5b 4d 23 $(x10 "$1" "$2")
}
# shellcheck disable=SC2046
move() { tmux send-keys -t "$session" -H 1b 5b 4d 43 $(x10 "$1" "$2"); }
# A clean shell, 80 x 25, in the private tmux session.
start_shell() {
  tmux new-session -d -s "$session" -x 80 -y 25 "env -i HOME=$tmp PATH=$PATH TERM=xterm-256color bash --norc --noprofile"
}

# monitor_calls NAME CALLS: telvig /G:M in tmux session NAME, COM1 the
# simulated line line.scn, caller ID logged, hook.sh for each event, until
# DEMO.LOG has CALLS lines (60 s at most); standard error goes to err.txt.
monitor_calls() {
  use_tmux "$1"
  start_shell || exit 1
  tmux send-keys -t "$session" "cd $tmp && clear && XDG_STATE_HOME=$tmp/state TELVIGIL_COM1=sim:$tmp/line.scn TELVIGIL_CALLER_ID=log TELVIGIL_ON_EVENT=$tmp/hook.sh '$bin' /G:M 2>err.txt; echo rc=\$?" Enter
  step 'M O N I T O R I N G' 10 "monitoring screen not shown"
  for _ in $(seq 1 600); do
    [ -f DEMO.LOG ] && [ "$(wc -l <DEMO.LOG)" = "$2" ] && break
    sleep 0.1
  done
}

# Alt-Q, then D at the menu: telvig ends with 0.
quit_monitor() {
  tmux send-keys -t "$session" M-q
  step 'Return' 20 "menu not back after Alt-Q"
  tmux send-keys -t "$session" d
  step_exit rc 10 "telvig did not end after D"
  capture | grep -qx 'rc=0' || fail "exit code after D not 0"
}
