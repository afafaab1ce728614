#!/usr/bin/env bash
# SCRIPTO on the real terminal: runs it in a private tmux server, goes to
# the scenario page by keys, checks the page, clicks a scenario button (an
# X10 mouse report) and reads the files and the exit code.
# Exit 77 (skipped) without tmux.
set -u
prog=$(readlink -f "${1:?usage: scripto_tmux.sh PATH-TO-scripto}")

command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }

work=$(mktemp -d)
sock="telvigil-scripto-$$"
t() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() {
  t kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
unset TELVIGIL_SIM

term=tmux-256color
infocmp "$term" >/dev/null 2>&1 || term=screen-256color
infocmp "$term" >/dev/null 2>&1 || term=xterm-256color

fail() {
  echo "FAIL: $*"
  echo "--- pane:"
  t capture-pane -p 2>/dev/null
  echo "--- program errors:"
  tail -n 20 "$work/stderr" 2>/dev/null
  exit 1
}

# Waits up to 10 s until the pane shows the text.
wait_for() {
  for _ in $(seq 100); do
    t capture-pane -p 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the pane never showed '$1'"
}

# A left press and release at row, column as X10 mouse reports.
click() {
  local x y
  x=$(printf '%02x' $(($2 + 32)))
  y=$(printf '%02x' $(($1 + 32)))
  t send-keys -H 1b 5b 4d 20 "$x" "$y"
  t send-keys -H 1b 5b 4d 23 "$x" "$y"
}

t new-session -d -x 80 -y 25 -c "$work" \
  "sleep 0.5; env TERM=$term '$prog' 2>'$work/stderr'; echo \$? > '$work/exit'; sleep 60" ||
  fail "tmux would not start"
wait_for "Easy Batch Setup"
wait_for "through the more difficult decisions."
for page in "Push And Release" "A word about switching" "What is distinctive ring service?" "INSTRUCT.TV"; do
  t send-keys c
  wait_for "$page"
done
t send-keys f
wait_for "Quit to DOS."

t capture-pane -p >"$work/page"
for text in "Choose" ">Best<" "I need separate schedules" "for morning and afternoon." \
  "morning, afternoon, and evening." "just the afternoon hours." "║ 2 M & ║" "║ Q DOS ║"; do
  grep -qF -- "$text" "$work/page" || fail "the scenario page has no '$text'"
done
# "2 M &" (a button ending left of column 24, rows 6-8): a click on its
# middle row chooses it.
sed -n 7p "$work/page" | grep -qF "║ 2 M & ║  I need separate schedules" || fail "button 2 is not on row 7"
click 7 18
wait_for "Do you promise to read"
[ -f "$work/TV.BAT" ] || fail "no TV.BAT after the click"
grep -q "^TELVIG /C:AM.CFG /G:M" "$work/TV.BAT" || fail "TV.BAT is not the morning/afternoon one"
t send-keys y
wait_for "Thank You!"
for _ in $(seq 100); do
  [ -s "$work/exit" ] && break
  sleep 0.1
done
[ "$(cat "$work/exit" 2>/dev/null)" = 0 ] || fail "exit code '$(cat "$work/exit" 2>/dev/null)', expected 0"
[ "$(grep -c $'\r$' "$work/INSTRUCT.TV")" = 27 ] || fail "INSTRUCT.TV has not 27 CR LF lines"
echo "ok: scenario page, a click on a scenario button, files and exit code on the terminal"
