#!/usr/bin/env bash
# scripts/demo --program on a terminal in tmux, as a user runs it:
#  - setupwz: the search finds the simulated modem on COM1; a timing given
#    up before its call, then the three timings in the order of their
#    buttons, each hearing its own pattern from the start (the line's
#    sessions); the wizard's last pages; PRIVATE.CFG in the scratch folder
#    holds the three patterns as the line rang them;
#  - scripto and diskprep start in a scratch folder of their own, run to
#    their end and leave their files there.
# Without tmux the test is skipped (77); diskprep's part also needs mtools.
#   demo_programs_tmux.sh SETUPWZ SCRIPTO DISKPREP
set -u
command -v tmux >/dev/null 2>&1 || exit 77
scripto=$(readlink -f "$2")
diskprep=$(readlink -f "$3")
here=$(dirname "$(readlink -f "$0")")
source "$here/telvig_lib.sh"
demo=$(readlink -f "$here/../../scripts/demo")
setupwz=$bin

use_tmux demo-programs
base=$session
# run_demo NAME PROGRAM: the demo in a session of its own, 80 x 25, its
# folder $tmp/NAME.
run_demo() {
  session=$base-$1
  tmux new-session -d -s "$session" -x 80 -y 25 \
    "env TERM=xterm-256color bash '$demo' --program $1 --bin '$2' --seconds 240 --dir '$tmp/$1'; echo DEMO-RC=\$?; sleep 60" ||
    exit 1
}
key() {
  tmux send-keys -t "$session" "$1"
  sleep "${2:-0.6}"
}

# --- setupwz ---
run_demo setupwz "$setupwz"
step "Press the HiLighted Key" 15 "no welcome page"
for k in c c c c; do key "$k"; done
step "Search for your modem on COM ports..." 10 "no modem search page"
key s
step "I found your modem attached at this COM port." 20 "the search did not find the simulated modem"
key c
step "Prepare" 10 "no ring timing page"
# A timing given up with a key before its call: the next one hears the same.
key n 2
capture | grep -qF "Waiting for Normal Ring - Key to Escape" || fail "no waiting message"
key x 1
grep -q "LINE RING" setupwz/LINE.LOG && fail "the line rang during the timing given up"
timing() {
  key "$1" 1
  step "$2" 5 "no waiting message for $1"
  # The call comes 8 s after the timing opened the port; the timing ends
  # 2 s after the start of its third burst, when the message goes.
  for _ in $(seq 1 300); do
    capture | grep -qF "$2" || return 0
    sleep 0.1
  done
  fail "the $1 timing did not end"
}
timing n "Waiting for Normal Ring - Key to Escape"
timing s "Waiting for Short-Short Ring - Key to Escape"
timing l "Waiting for Short-Long-Short Ring - Key to Escape"
rings=$(grep -o 'LINE RING [A-Z]* [0-9]*' setupwz/LINE.LOG | tr '\n' ',')
[ "$rings" = "LINE RING LL 4,LINE RING SS 3,LINE RING SL 3," ] || fail "the line rang: $rings"
# The rest of the wizard: all "no", the notes to the file.
for k in q n n n 0 t y u n n n c n c n r k w w e; do key "$k" 0.8; done
step "DEMO-RC=0" 20 "the setupwz demo did not end"
capture | grep -qF "SETUPWZ ended with exit code 0." || fail "no exit code at the end"
capture | grep -qF "  PRIVATE.CFG" || fail "the folder's files are not listed"
# What the demo said before the start is back on the shell's screen.
capture | grep -qF "SETUPWZ demo: the folder $tmp/setupwz" || fail "the demo does not name its folder"
capture | grep -qF "then L (short-long-short)." || fail "the demo does not say the timings' order"
[ -s setupwz/NOTES.TV ] || fail "no NOTES.TV in the scratch folder"
# The timing rows (LL, SS, SL: ring 1, pause 1, ring 2, pause 2) as the
# line rang them, within the clock's tick and the settle waits.
awk -v want="2 4 2 4|.8 .4 .8 4|.4 .2 .8 .2" '
  /^LL\/SS\/LS RING1/ { row = NR }
  row && NR > row && NR <= row + 3 {
    split(want, rows, "|"); n = split(rows[NR - row], w, " "); split($0, got, " ")
    for (i = 1; i <= n; i++) {
      d = got[i] - w[i]
      if (d < -0.25 || d > 0.25) { print "row " NR - row ": " $0 " (expected " rows[NR - row] ")"; bad = 1; next }
    }
  }
  END { exit bad }' setupwz/PRIVATE.CFG || fail "the timings in PRIVATE.CFG are not the line's patterns"
[ "$(sed -n 1p setupwz/PRIVATE.CFG)" = $'COMPORT= 1 \r' ] || fail "COMPORT: $(sed -n 1p setupwz/PRIVATE.CFG | cat -A)"

# --- scripto ---
run_demo scripto "$scripto"
step "Easy Batch Setup" 15 "scripto did not start"
for k in c c c c f; do key "$k"; done
step "Quit to DOS." 10 "no scenario page"
key 2
step "Do you promise to read" 10 "no instructions page"
key y
step "DEMO-RC=0" 20 "the scripto demo did not end"
capture | grep -qF "SCRIPTO ended with exit code 0." || fail "scripto's exit code is not 0"
capture | grep -qF "SCRIPTO demo: the folder $tmp/scripto" || fail "the scripto demo does not name its folder"
grep -q "^TELVIG /C:AM.CFG /G:M" scripto/TV.BAT || fail "no TV.BAT in the scratch folder"
[ -s scripto/INSTRUCT.TV ] || fail "no INSTRUCT.TV in the scratch folder"

# --- diskprep ---
if command -v mtype >/dev/null 2>&1; then
  run_demo diskprep "$diskprep"
  step "To Assist you with making a Boot Disk for" 15 "diskprep did not start"
  key c
  step "A few times during operation of this program." 10 "no second page"
  key c
  step "* Format NEW disk or disk to RECYCLE in Drive A" 10 "no format question"
  key a
  step "Insert NEW disk or disk you wish to RECYCLE in Drive A" 10 "no request for the new disk"
  key c
  step "DEMO-RC=0" 30 "the diskprep demo did not end"
  capture | grep -qF "DISKPREP ended with exit code 0." || fail "diskprep's exit code is not 0"
  capture | grep -qF "Drive A: is the floppy image boot.img in the folder" || fail "no word on drive A:"
  [ "$(mdir -b -i diskprep/boot.img ::/ | sort | tr '\n' ' ')" = '::/AUTOEXEC.BAT ::/COMMAND.COM ::/CONFIG.SYS ' ] ||
    fail "files on the image: $(mdir -b -i diskprep/boot.img ::/ | tr '\n' ' ')"
fi
[ $status = 0 ] || capture >&2
exit $status
