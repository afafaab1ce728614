"""Cells of a tmux pane captured with `capture-pane -p -e`.

Each cell is (glyph, foreground, background, bold), the colours as the SGR
numbers tmux writes (30-37 and 90-97 foreground, 40-47 and 100-107
background, 39 and 49 the defaults; 256-colour indexes below 16 folded in).
"""

import re
import sys


def read_cells(path):
    text = open(path, encoding="utf-8").read()
    fg, bg, bold = 39, 49, False
    cells = []
    for line in text.split("\n")[:25]:
        row = []
        for part in re.split(r"(\x1b\[[0-9;]*m)", line):
            if not part.startswith("\x1b["):
                row.extend((ch, fg, bg, bold) for ch in part)
                continue
            codes = [int(c) if c else 0 for c in part[2:-1].split(";")]
            i = 0
            while i < len(codes):
                c = codes[i]
                if c == 0:
                    fg, bg, bold = 39, 49, False
                elif c == 1:
                    bold = True
                elif c == 22:
                    bold = False
                elif 30 <= c <= 37 or 90 <= c <= 97 or c == 39:
                    fg = c
                elif 40 <= c <= 47 or 100 <= c <= 107 or c == 49:
                    bg = c
                elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
                    n = codes[i + 2]
                    if c == 38:
                        fg = 30 + n if n < 8 else 82 + n
                    else:
                        bg = 40 + n if n < 8 else 92 + n
                    i += 2
                i += 1
        cells.append(row)
    return cells


def cell(cells, row, column):
    """The cell at row, column (from 1), or None off the capture."""
    if row <= len(cells) and column <= len(cells[row - 1]):
        return cells[row - 1][column - 1]
    return None


def check(cells, expected):
    """expected: (row, column, glyph, fg, bg) or (..., bold); prints each
    difference and returns how many there were."""
    bad = 0
    for want in expected:
        r, c = want[0], want[1]
        got = cell(cells, r, c)
        shown = got[: len(want) - 2] if got else None
        if shown != tuple(want[2:]):
            print(f"row {r} column {c}: expected {tuple(want[2:])}, got {got}")
            bad += 1
    return bad


def looks(c):
    """What a cell looks like: a blank shows only its background."""
    return (" ", None, c[2], False) if c[0] == " " else c


def differences(before, after):
    """The cells (row, column) that look different in two captures."""
    rows = max(len(before), len(after))
    out = []
    for r in range(1, rows + 1):
        width = max(len(before[r - 1]) if r <= len(before) else 0, len(after[r - 1]) if r <= len(after) else 0)
        for c in range(1, width + 1):
            a, b = cell(before, r, c), cell(after, r, c)
            if (a and looks(a)) != (b and looks(b)):
                out.append((r, c, a, b))
    return out


if __name__ == "__main__":
    sys.exit("a module for the terminal tests")
