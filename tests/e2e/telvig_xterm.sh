#!/usr/bin/env bash
# telvig on an 8-colour terminal (TERM=xterm) in tmux: the menus in colour,
# the drawn mouse pointer only where the terminal's pointer is, and clicks
# outside the mouse limits (rows 3-23, columns 2-69) ignored.
#   telvig_xterm.sh TELVIG
set -u
command -v tmux >/dev/null 2>&1 || exit 77
command -v python3 >/dev/null 2>&1 || exit 77
infocmp xterm >/dev/null 2>&1 || exit 77
here=$(dirname "$(readlink -f "$0")")
source "$here/telvig_lib.sh"

fresh_config
not_first_run

use_tmux telvig-xterm
shot() { tmux capture-pane -p -e -t "$session" >"$1"; }
# cells FILE EXPECTED...: python tuples (row, column, glyph, fg, bg[, bold]).
cells() {
  local file=$1
  shift
  python3 - "$file" "$here" "$@" <<'PY'
import ast, sys
sys.path.insert(0, sys.argv[2])
from pane_cells import check, read_cells
sys.exit(1 if check(read_cells(sys.argv[1]), [ast.literal_eval(a) for a in sys.argv[3:]]) else 0)
PY
}
# same_look BEFORE AFTER: the two captures look the same, cell by cell.
same_look() {
  python3 - "$1" "$2" "$here" <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
from pane_cells import differences, read_cells
diff = differences(read_cells(sys.argv[1]), read_cells(sys.argv[2]))
for d in diff:
    print("row %d column %d: %s, then %s" % d)
sys.exit(1 if diff else 0)
PY
}

tmux new-session -d -s "$session" -x 80 -y 25 \
  "env -i HOME=$tmp PATH=$PATH TERM=xterm XDG_STATE_HOME=$tmp/state '$bin'; sleep 30" || exit 1
step 'M A I N   M E N U' 10 "no main menu"
sleep 0.3

# Eight colours: blue on grey, and the hotkey's bright white as bold white.
shot menu.txt
cells menu.txt '(13, 38, "B", 34, 47)' '(14, 35, "M", 37, 47, True)' '(14, 36, "o", 34, 47, False)' \
  '(3, 34, "T", 34, 47)' '(1, 1, "┌", 30, 47, True)' ||
  fail "the main menu is not in colour on TERM=xterm"

# Nothing drawn where the pointer was never seen: the "i" of Begin stays.
cells menu.txt '(13, 41, "i", 34, 47)' || fail "a pointer cell drawn before the terminal reported one"
# Plain motion: the pointer cell follows (its colours inverted) ...
move 13 41
sleep 0.5
shot moved.txt
cells moved.txt '(13, 41, "i", 33, 40)' || fail "the pointer does not follow plain motion"
move 10 20
sleep 0.5
shot moved.txt
cells moved.txt '(13, 41, "i", 34, 47)' '(10, 20, " ", 33, 40)' || fail "the pointer did not move on"
# ... and outside the limits none is drawn: the screen is as before.
move 25 75
sleep 0.5
shot outside.txt
same_look menu.txt outside.txt || fail "a pointer cell left on the screen after the pointer went outside"

# A click outside the limits is one the pointer could never make.
tmux send-keys -t "$session" c
step '(0) Save & Exit Configure' 10 "configuration menu not shown"
tmux send-keys -t "$session" 2
step 'Answ Mach Answers on 5 rings' 10 "ring count did not change"
click 25 70
click 12 76
sleep 1
capture | grep -qF '(0) Save & Exit Configure' || fail "a click outside the mouse limits left the menu"
sed -n 3p LINEX.CFG | grep -q 'COUNT= 4 ' || fail "a click outside the mouse limits saved the configuration"
click 23 35
step 'Begin' 10 "a click on Save & Exit inside the limits did not act"
sed -n 3p LINEX.CFG | grep -q 'COUNT= 5 ' || fail "the click on Save & Exit did not save"
finish
