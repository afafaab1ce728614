#!/usr/bin/env bash
# The toolkit on the real terminal: runs ui_demo in a private tmux server,
# checks glyphs and colours in the captured pane, clicks beside and on the
# buttons (X10 mouse reports), edits a line and reads the exit code.
# Exit 77 (skipped) without tmux or python3.
set -u
prog=${1:?usage: ui_tmux.sh PATH-TO-ui_demo}

command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }
command -v python3 >/dev/null 2>&1 || { echo "python3 is not installed: skipped"; exit 77; }

work=$(mktemp -d)
sock="telvigil-ui-$$"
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

# Waits until the exit code is written (the program ended).
wait_exit() {
  for _ in $(seq 100); do
    [ -s "$work/exit" ] && return 0
    sleep 0.1
  done
  fail "the program did not end"
}

# An X10 mouse report of a left press and release at row, column.
click() {
  local x y
  x=$(printf '%02x' $(($2 + 32)))
  y=$(printf '%02x' $(($1 + 32)))
  t send-keys -H 1b 5b 4d 20 "$x" "$y"
  t send-keys -H 1b 5b 4d 23 "$x" "$y"
}

cursor() { t display -p '#{cursor_y} #{cursor_x} #{cursor_flag}'; }

# The program starts after the pane's output is being recorded.
t new-session -d -x 80 -y 25 \
  "sleep 0.5; env TERM=$term '$prog' 2>'$work/stderr'; echo \$? > '$work/exit'; sleep 60" ||
  fail "tmux would not start"
t pipe-pane -o "cat >> '$work/output'"
wait_for "Press High-Lighted Key"
sleep 0.3
t capture-pane -p -e > "$work/screen"

# Cells: row column glyph foreground background, with foreground and
# background as the SGR numbers tmux writes (30-37, 90-97; 40-47).
python3 - "$work/screen" "$(dirname "$0")" <<'PY' || fail "glyphs or colours differ"
import sys
sys.path.insert(0, sys.argv[2])
from pane_cells import check, read_cells
cells = read_cells(sys.argv[1])

expected = [
    # row, column, glyph, fg, bg              what
    (1, 1, "┌", 90, 47),    # sunken frame: dark top-left on grey
    (1, 80, "┐", 97, 47),   # light top-right
    (24, 1, "└", 90, 47),
    (24, 80, "┘", 97, 47),
    (3, 30, "►", 34, 47),   # title: blue on grey
    (3, 50, "◄", 34, 47),
    (5, 4, "*", 93, 44),    # frame style 42: yellow on blue
    (8, 19, "*", 93, 44),
    (6, 6, "S", 93, 44),
    (5, 58, "╔", 97, 41),   # window: white on red
    (9, 75, "╝", 97, 41),
    (5, 63, " ", 97, 41),   # its title " Window " from column 63
    (5, 64, "W", 97, 41),
    (6, 76, " ", 90, 40),   # shadow to the right: dark grey on black
    (9, 77, " ", 90, 40),
    (10, 60, " ", 90, 40),
    (10, 59, " ", 34, 47),
    (12, 10, "╔", 97, 47),  # raised button: light top-left
    (12, 21, "╗", 90, 47),  # dark top-right
    (14, 11, "═", 90, 47),  # dark bottom
    (13, 12, "C", 97, 47),  # hotkey highlighted white
    (13, 13, "o", 34, 47),
    (14, 35, "M", 97, 47),  # the M of Monitoring
    (13, 38, "B", 34, 47),
    (14, 65, "D", 97, 47),  # the D of "To DOS"
    (13, 62, "R", 34, 47),
]
sys.exit(1 if check(cells, expected) else 0)
PY

# A click on the top border of Continue and one just left of Return To DOS
# choose nothing; a click on the left border of Return To DOS chooses it.
click 12 15
click 13 59
sleep 1
t capture-pane -p | grep -q "Chose" && fail "a click beside the buttons chose one"
click 13 60
wait_for "Chose 3"

# The line editor: field after "Name: " at row 20, column 16.
wait_for "Name: .........."
sleep 0.2
[ "$(cursor)" = "19 15 1" ] || fail "cursor at $(cursor), expected the field start"
t send-keys abc
wait_for "Name: abc......."
sleep 0.2
[ "$(cursor)" = "19 18 1" ] || fail "cursor at $(cursor) after abc"
t send-keys Home IC X
wait_for "Name: Xabc......"
t send-keys Enter
wait_for "Name=Xabc"

# Overwrite mode showed an underline cursor, Ins switched it to a block.
python3 - "$work/output" <<'PY' || fail "cursor shapes: underline then block expected"
import sys
out = open(sys.argv[1], "rb").read()
underline, block = out.find(b"\x1b[4 q"), out.find(b"\x1b[2 q")
sys.exit(0 if 0 <= underline < block else 1)
PY

t send-keys q
wait_exit
code=$(cat "$work/exit")
[ "$code" = "3" ] || fail "exit code $code, expected 3"
echo "ok: glyphs, colours, clicks, line editor and exit code on the terminal"
