#!/usr/bin/env bash
# The real diskprep on a terminal in tmux, A: a floppy image that does not
# exist yet: without A: it says how to map one and ends with 1; with it the
# introduction is drawn, a click on Continue goes on, the keys make the disk,
# and mdir/mtype find the start-up files and COMMAND.COM on the image.
# Without tmux or mtools the test is skipped (77).
#   diskprep_tmux.sh DISKPREP
set -u
command -v tmux >/dev/null 2>&1 || exit 77
command -v mtype >/dev/null 2>&1 || exit 77
source "$(dirname "$0")/telvig_lib.sh"

printf 'PATH C:\\DOS\r\n' >AUTOEXEC.BAT
printf 'FILES=20\r\n' >CONFIG.SYS
printf 'stand-in interpreter' >COMMAND.COM

use_tmux diskprep-e2e

tmux new-session -d -s "$session" -x 80 -y 25 "env -i HOME=$tmp PATH=$PATH TERM=xterm-256color bash --norc --noprofile" || exit 1
tmux send-keys -t "$session" "cd $tmp && clear && '$bin'; echo rc=\$?" Enter
step 'rc=' 10 "diskprep without a floppy did not end"
capture | grep -qF 'DISKPREP: no floppy drive is mapped.' || fail "no message without a floppy drive"
capture | grep -qF 'TELVIGIL_DRIVE_A=boot.img diskprep' || fail "the message does not say how to map A:"
capture | grep -qx 'rc=1' || fail "exit code without a floppy drive not 1"

tmux send-keys -t "$session" "clear && echo SHELL-BEFORE-DISKPREP && TELVIGIL_DRIVE_A=$tmp/boot.img COMSPEC=$tmp/COMMAND.COM '$bin'; echo rc=\$?" Enter
step 'To Assist you with making a Boot Disk for' 10 "the introduction is not drawn"
step 'high-lighted key or click inside the button with your mouse.' 5 "the introduction's last line is missing"
capture | sed -n 1p | grep -qF 'Installation - Make Boot Disk' || fail "no title on row 1"
# Continue fills rows 16-20, columns 33-46: a click inside it.
click 18 40
step 'A few times during operation of this program.' 10 "a click on Continue did not go on"
tmux send-keys -t "$session" c
step '* Format NEW disk or disk to RECYCLE in Drive A' 10 "no format question"
tmux send-keys -t "$session" a
step 'Insert NEW disk or disk you wish to RECYCLE in Drive A' 10 "no request for the new disk"
tmux send-keys -t "$session" c
step 'rc=' 20 "diskprep did not end"
capture | grep -qx 'rc=0' || fail "exit code not 0"
capture | grep -qx 'SHELL-BEFORE-DISKPREP' || fail "the shell's screen did not come back"

[ "$(stat -c %s boot.img 2>/dev/null)" = 1474560 ] || fail "no 1.44 MB image"
[ "$(mdir -b -i boot.img ::/ | sort | tr '\n' ' ')" = '::/AUTOEXEC.BAT ::/COMMAND.COM ::/CONFIG.SYS ' ] ||
  fail "files on the image: $(mdir -b -i boot.img ::/ | tr '\n' ' ')"
[ "$(mtype -i boot.img ::/AUTOEXEC.BAT | od -An -c | tr -s ' ')" = "$(printf 'PATH C:\\DOS\r\nC:\r\nTV\r\n' | od -An -c | tr -s ' ')" ] ||
  fail "AUTOEXEC.BAT on the image: $(mtype -i boot.img ::/AUTOEXEC.BAT | od -c)"
[ "$(mtype -i boot.img ::/COMMAND.COM)" = 'stand-in interpreter' ] || fail "COMMAND.COM not copied from COMSPEC"
exit $status
