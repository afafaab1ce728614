#!/usr/bin/env bash
# The real setupwz on a terminal in tmux: the welcome page, a click on its
# Continue button, the button page and the first feature page, then SIGTERM
# ends it with nothing written and the shell's screen back.
# Exit 77 (skipped) without tmux.
#   setupwz_tmux.sh SETUPWZ
set -u
prog=$(readlink -f "${1:?usage: setupwz_tmux.sh PATH-TO-setupwz}")
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }

work=$(mktemp -d)
sock="telvigil-setupwz-$$"
t() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() {
  t kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

term=tmux-256color
infocmp "$term" >/dev/null 2>&1 || term=screen-256color
infocmp "$term" >/dev/null 2>&1 || term=xterm-256color

fail() {
  echo "FAIL: $*"
  echo "--- pane:"
  t capture-pane -p 2>/dev/null
  exit 1
}
wait_for() {
  for _ in $(seq 100); do
    t capture-pane -p 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the pane never showed '$1'"
}
# An X10 mouse report of a left press and release at row, column.
click() {
  local x y
  x=$(printf '%02x' $(($2 + 32)))
  y=$(printf '%02x' $(($1 + 32)))
  t send-keys -H 1b 5b 4d 20 "$x" "$y"
  t send-keys -H 1b 5b 4d 23 "$x" "$y"
}

cd "$work" || exit 1
t new-session -d -x 80 -y 25 \
  "cd '$work'; echo SHELL-BEFORE-SETUPWZ; sleep 0.5; env TERM=$term sh -c 'echo \$\$ > \"$work/pid\"; exec \"$prog\"' 2>'$work/stderr'; echo \$? > '$work/exit'; sleep 60" ||
  fail "tmux would not start"

wait_for "Press the HiLighted Key"
wait_for "] Telvigil<tm> ["
t capture-pane -p | sed -n 1p | grep -qF "> Easy Configuration <" || fail "no title on the top border"
t capture-pane -p | sed -n 23p | grep -qF "║ Continue ║" || fail "Continue not in the hint's gap"
sleep 0.3
# Continue spans columns 34-45 of rows 22-24: a click on its middle row.
click 23 38
wait_for "Consider these examples.."
t capture-pane -p | grep -qF "║ Push And Release ║" || fail "no push-and-release button"
t capture-pane -p | grep -qF "│ Press │" || fail "Press is not drawn held down"
# & Hold takes the hold from Press; then Continue by its hotkey.
t send-keys h
sleep 0.5
t capture-pane -p | grep -qF "║ Press ║" || fail "Press not released by & Hold"
t send-keys c
wait_for "call-forwarding service"

t send-keys c
wait_for "distinctive-ring service"
t send-keys c
wait_for "Search for your modem on COM ports..."
[ -e "$work/PRIVATE.CFG" ] && fail "PRIVATE.CFG written before the last page"
kill -TERM "$(cat "$work/pid")"
for _ in $(seq 100); do
  [ -s "$work/exit" ] && break
  sleep 0.1
done
[ -s "$work/exit" ] || fail "setupwz did not end on SIGTERM"
[ "$(cat "$work/exit")" = 0 ] || fail "exit code $(cat "$work/exit"), expected 0"
wait_for "SHELL-BEFORE-SETUPWZ"
t capture-pane -p | grep -qF "Easy Configuration" && fail "the wizard is still on the terminal"
[ -e "$work/PRIVATE.CFG" ] && fail "PRIVATE.CFG written"
echo "ok: pages, a click, hotkeys and the way out on the terminal"
