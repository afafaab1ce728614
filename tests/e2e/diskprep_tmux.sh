#!/usr/bin/env bash
# The real diskprep on a terminal in tmux, A: a floppy image that does not
# exist yet: without A: it says how to map one and ends with 1; with it the
# introduction is drawn, a click on Continue goes on, the keys make the disk,
# and mdir/mtype find the start-up files and COMMAND.COM on the image. Then
# A: a folder with a device, formatted by TELVIGIL_FORMAT: the command's
# dialogue appears from row 9 below the "DOS Format" panel, and the files
# land in the folder under upper-case names.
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
step_exit rc 10 "diskprep without a floppy did not end"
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
step_exit rc 20 "diskprep did not end"
capture | grep -qx 'rc=0' || fail "exit code not 0"
capture | grep -qx 'SHELL-BEFORE-DISKPREP' || fail "the shell's screen did not come back"

[ "$(stat -c %s boot.img 2>/dev/null)" = 1474560 ] || fail "no 1.44 MB image"
[ "$(mdir -b -i boot.img ::/ | sort | tr '\n' ' ')" = '::/AUTOEXEC.BAT ::/COMMAND.COM ::/CONFIG.SYS ' ] ||
  fail "files on the image: $(mdir -b -i boot.img ::/ | tr '\n' ' ')"
[ "$(mtype -i boot.img ::/AUTOEXEC.BAT | od -An -c | tr -s ' ')" = "$(printf 'PATH C:\\DOS\r\nC:\r\nTV\r\n' | od -An -c | tr -s ' ')" ] ||
  fail "AUTOEXEC.BAT on the image: $(mtype -i boot.img ::/AUTOEXEC.BAT | od -c)"
[ "$(mtype -i boot.img ::/COMMAND.COM)" = 'stand-in interpreter' ] || fail "COMMAND.COM not copied from COMSPEC"

# through_to_the_disk RUN: by keys from the introduction to the new disk
# put in; RUN names the run in the messages.
through_to_the_disk() {
  step 'To Assist you with making a Boot Disk for' 10 "the introduction is not drawn ($1)"
  tmux send-keys -t "$session" c
  step 'A few times during operation of this program.' 10 "Continue did not go on ($1)"
  tmux send-keys -t "$session" c
  step '* Format NEW disk or disk to RECYCLE in Drive A' 10 "no format question ($1)"
  tmux send-keys -t "$session" a
  step 'Insert NEW disk or disk you wish to RECYCLE in Drive A' 10 "no request for the new disk ($1)"
  tmux send-keys -t "$session" c
}

mkdir floppy
head -c 163840 /dev/zero >floppy.dev
cat >format.sh <<'SCRIPT'
#!/bin/sh
printf 'Insert new diskette for drive A:\nand press ENTER when ready...'
read -r answer
echo "Formatting $1"
echo 'Format complete.'
SCRIPT
chmod +x format.sh
tmux send-keys -t "$session" "clear && TELVIGIL_DRIVE_A=$tmp/floppy,$tmp/floppy.dev TELVIGIL_FORMAT=$tmp/format.sh COMSPEC=$tmp/COMMAND.COM '$bin'; echo rc=\$?" Enter
through_to_the_disk "folder drive"
step 'and press ENTER when ready...' 10 "the format command's dialogue is not shown"
capture | sed -n 1p | grep -qF 'Telvigil<tm>' || fail "no Telvigil<tm> on row 1 while the command runs"
capture | sed -n 3p | grep -qF 'Please respond to prompts and answer' || fail "the panel's text is not on row 3"
capture | sed -n 8p | grep -qF 'DOS Format' || fail "no DOS Format panel on row 8 while the command runs"
capture | sed -n 9p | grep -qF 'Insert new diskette for drive A:' || fail "the command's dialogue does not start at row 9"
tmux send-keys -t "$session" Enter
step_exit rc 20 "diskprep did not end after the folder's format"
capture | grep -qx 'rc=0' || fail "exit code not 0 after the folder's format"
[ "$(ls floppy | tr '\n' ' ')" = 'AUTOEXEC.BAT COMMAND.COM CONFIG.SYS ' ] || fail "files in the folder: $(ls floppy | tr '\n' ' ')"
[ "$(od -An -c floppy/AUTOEXEC.BAT | tr -s ' ')" = "$(printf 'PATH C:\\DOS\r\nC:\r\nTV\r\n' | od -An -c | tr -s ' ')" ] ||
  fail "AUTOEXEC.BAT in the folder: $(od -c floppy/AUTOEXEC.BAT)"

# A format command that fails: its report waits for a key (read in raw mode
# again after the command), and nothing is written to the folder.
mkdir floppy2
printf '#!/bin/sh\necho "mkfs: cannot open $1"\nexit 1\n' >fails.sh
chmod +x fails.sh
tmux send-keys -t "$session" "clear && TELVIGIL_DRIVE_A=$tmp/floppy2 TELVIGIL_FORMAT=$tmp/fails.sh COMSPEC=$tmp/COMMAND.COM '$bin'; echo rc=\$?" Enter
through_to_the_disk "failing format"
step 'Press any key to continue . . .' 10 "no report of the failed format"
# The report is longer than a row: broken at a blank, its rows read as one.
capture | tr '\n' ' ' | grep -qF 'fails.sh ended with exit status 1. Nothing was written to drive A:.' ||
  fail "the report does not give the command's exit status, unbroken words, and that nothing was written"
tmux send-keys -t "$session" x
step_exit rc 10 "a key did not end diskprep after the failed format"
capture | grep -qx 'rc=1' || fail "exit code not 1 after the failed format"
[ -z "$(ls -A floppy2)" ] || fail "files written after the failed format: $(ls -A floppy2 | tr '\n' ' ')"
exit $status
