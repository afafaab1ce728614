#!/usr/bin/env bash
# The real setupwz on a terminal in tmux with COM1 a device this user may
# not open (mode 000) and the modem on COM2 (a simulated line): the search
# passes over COM1 and finds COM2, no fatal screen; SIGTERM ends the run and
# standard error names COM1's device and the group. As root the open would
# succeed, so the program runs without the capabilities that pass over file
# modes. Without tmux, or where they cannot be dropped, the test is skipped (77).
#   setupwz_denied_tmux.sh SETUPWZ
set -u
command -v tmux >/dev/null 2>&1 || exit 77
source "$(dirname "$0")/telvig_lib.sh"

: >denied-tty
chmod 000 denied-tty
: >line.scn
as_user=""
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null 2>&1 || exit 77
  as_user="setpriv --inh-caps=-dac_override,-dac_read_search --bounding-set=-dac_override,-dac_read_search"
  # shellcheck disable=SC2086
  $as_user cat denied-tty >/dev/null 2>&1 && exit 77
fi

use_tmux setupwz-denied-e2e
start_shell || exit 1
tmux send-keys -t "$session" "cd $tmp && clear && TELVIGIL_COM1=$tmp/denied-tty TELVIGIL_COM2=sim:$tmp/line.scn TELVIGIL_COM3=$tmp/none3 TELVIGIL_COM4=$tmp/none4 sh -c 'echo \$\$ >pid; exec $as_user \"$bin\"' 2>err.txt; echo rc=\$?" Enter

step "Press the HiLighted Key" 10 "no welcome page"
for key in c c c c; do
  tmux send-keys -t "$session" "$key"
  sleep 0.5
done
step "Search for your modem on COM ports..." 10 "no modem search page"
tmux send-keys -t "$session" s
step "I found your modem attached at this COM port." 30 "the modem on COM2 was not found"
capture | grep -qF "║ COM2 ║" || fail "COM2's button is not the one left"
capture | grep -qF "unrecoverable error" && fail "the fatal error screen"

kill -TERM "$(cat pid)"
step_exit rc 10 "setupwz did not end on SIGTERM"
capture | grep -qx 'rc=0' || fail "exit code after SIGTERM not 0"
grep -qxF "Telvigil: COM1 ($tmp/denied-tty) may not be opened by this user (the device's group, often dialout)." err.txt ||
  fail "standard error does not name COM1's device and group: $(cat err.txt)"
grep -q 'COM2' err.txt && fail "COM2 named on standard error: $(cat err.txt)"
[ -e PRIVATE.CFG ] && fail "PRIVATE.CFG written"
finish
