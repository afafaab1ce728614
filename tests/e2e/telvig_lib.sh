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
# wait_for TEXT [SECONDS]: true once TEXT is on the pane (10 s at most).
wait_for() {
  local tries=$(( ${2:-10} * 10 ))
  for _ in $(seq 1 "$tries"); do
    capture | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}

finish() { exit $status; }
# step TEXT SECONDS MESSAGE: waits for TEXT on the pane; without it, fails
# with MESSAGE, shows the pane and ends the test.
step() {
  if ! wait_for "$1" "${2:-10}"; then
    fail "$3"
    capture >&2
    finish
  fi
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
