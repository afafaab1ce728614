#!/usr/bin/env bash
# SCRIPTO on the real terminal in tmux: to the scenario page by keys, the
# page checked, a scenario button clicked (an X10 mouse report), then the
# files and the exit code. Without tmux the test is skipped (77).
#   scripto_tmux.sh SCRIPTO
set -u
command -v tmux >/dev/null 2>&1 || exit 77
source "$(dirname "$0")/telvig_lib.sh"

use_tmux scripto-e2e

tmux new-session -d -s "$session" -x 80 -y 25 -c "$tmp" \
  "sleep 0.5; env TERM=xterm-256color '$bin' 2>'$tmp/stderr'; echo \$? >'$tmp/exit'; sleep 60" || exit 1
step "Easy Batch Setup" 10 "the pane never showed Easy Batch Setup"
step "through the more difficult decisions." 10 "the pane never showed through the more difficult decisions."
for page in "Push And Release" "A word about switching" "What is distinctive ring service?" "INSTRUCT.TV"; do
  tmux send-keys -t "$session" c
  step "$page" 10 "the pane never showed $page"
done
tmux send-keys -t "$session" f
step "Quit to DOS." 10 "the pane never showed Quit to DOS."

capture >page
for text in "Choose" ">Best<" "for morning and afternoon." "morning, afternoon, and evening." \
  "just the afternoon hours." "║ Q DOS ║"; do
  grep -qF -- "$text" page || fail "the scenario page has no '$text'"
done
# "2 M &" ends left of column 24 on rows 6-8: a click on its middle row.
sed -n 7p page | grep -qF "║ 2 M & ║  I need separate schedules" || fail "button 2 is not on row 7"
click 7 18
step "Do you promise to read" 10 "the pane never showed Do you promise to read"
grep -q "^TELVIG /C:AM.CFG /G:M" TV.BAT || fail "TV.BAT is not the morning/afternoon one"
tmux send-keys -t "$session" y
step "Thank You!" 10 "the pane never showed Thank You!"
for _ in $(seq 1 100); do
  [ -s exit ] && break
  sleep 0.1
done
[ "$(cat exit 2>/dev/null)" = 0 ] || fail "exit code '$(cat exit 2>/dev/null)', expected 0: $(cat stderr)"
[ "$(grep -c $'\r$' INSTRUCT.TV)" = 27 ] || fail "INSTRUCT.TV has not 27 CR LF lines"
[ "$status" = 0 ] && echo "ok: the scenario page, a click on a scenario button, the files and the exit code"
exit "$status"
