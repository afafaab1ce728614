#pragma once
// The user's terminal outside curses: its modes as the shell left them, the
// raw mode the keyboard reads in, and the restore that every way out runs,
// a fatal signal included.

namespace tv::host::terminal {

// Remembers the modes of standard input (once, at start).
void SaveModes();
// Raw input (no echo, no line editing; Ctrl-C still interrupts), applied
// when it is not already in force.
void EnsureRaw();
// The shell's modes back.
void RestoreModes();
// Marks raw mode as lost (curses or a command changed the modes).
void RawLost();
// True when raw mode was in force and another process (the shell, after
// fg) has put line editing or echo back.
bool RawTakenAway();
// What must be written to leave the program's screen (mouse reporting
// off, cursor shape and visibility, alternate screen); empty when the
// screen is not in use. Kept for the signal handler.
void SetLeaveSequence(const char* text);
// Writes the leave sequence and restores the modes; async-signal-safe.
void EmergencyRestore();
// When false (the background task), nothing of the terminal is touched.
void SetOwned(bool owned);

}  // namespace tv::host::terminal
