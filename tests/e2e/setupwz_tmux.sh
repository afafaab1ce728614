#!/usr/bin/env bash
# The real setupwz on a terminal in tmux: the welcome page, a click on its
# Continue button, the button page and the feature pages up to the modem
# search, then SIGTERM ends it with nothing written and the shell's screen
# back. Every wait is bounded; without tmux the test is skipped (77).
#   setupwz_tmux.sh SETUPWZ
set -u
command -v tmux >/dev/null 2>&1 || exit 77
source "$(dirname "$0")/telvig_lib.sh"

use_tmux setupwz-e2e

tmux new-session -d -s "$session" -x 80 -y 25 "env -i HOME=$tmp PATH=$PATH TERM=xterm-256color bash --norc --noprofile" || exit 1
tmux send-keys -t "$session" "cd $tmp && clear && echo SHELL-BEFORE-SETUPWZ && sh -c 'echo \$\$ >pid; exec \"$bin\"'; echo rc=\$?" Enter

step "Press the HiLighted Key" 10 "no welcome page"
step "] Telvigil<tm> [" 10 "no title on the bottom border"
capture | sed -n 1p | grep -qF "> Easy Configuration <" || fail "no title on the top border"
capture | sed -n 23p | grep -qF "║ Continue ║" || fail "Continue not in the hint's gap"
sleep 0.3
# Continue spans columns 34-45 of rows 22-24: a click on its middle row.
click 23 38
step "Consider these examples.." 10 "the click on Continue did not lead on"
capture | grep -qF "║ Push And Release ║" || fail "no push-and-release button"
capture | grep -qF "│ Press │" || fail "Press is not drawn held down"
# & Hold takes the hold from Press; then Continue by its hotkey.
tmux send-keys -t "$session" h
sleep 0.5
capture | grep -qF "║ Press ║" || fail "Press not released by & Hold"
tmux send-keys -t "$session" c
step "call-forwarding service" 10 "no first feature page"
tmux send-keys -t "$session" c
step "distinctive-ring service" 10 "no second feature page"
tmux send-keys -t "$session" c
step "Search for your modem on COM ports..." 10 "no modem search page"
[ -e PRIVATE.CFG ] && fail "PRIVATE.CFG written before the last page"

kill -TERM "$(cat pid)"
step_exit rc 10 "setupwz did not end on SIGTERM"
capture | grep -qx 'rc=0' || fail "exit code after SIGTERM not 0"
capture | grep -qx 'SHELL-BEFORE-SETUPWZ' || fail "the shell's screen did not come back"
capture | grep -qF "Easy Configuration" && fail "the wizard is still on the terminal"
[ -e PRIVATE.CFG ] && fail "PRIVATE.CFG written"
exit $status
