#pragma once
// BIOS keyboard and the int 33h mouse driver.

#include <cstdint>
#include <string>

namespace tv {

// Key codes: a character (1-255), or 256 + scan code for an extended key.
enum KeyCode : int {
  kKeyCtrlA = 1,
  kKeyCtrlF = 6,
  kKeyCtrlG = 7,
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyEnter = 13,
  kKeyCtrlV = 22,
  kKeyEsc = 27,
  kKeyShiftTab = 256 + 15,
  kKeyAltQ = 256 + 16,
  kKeyAltM = 256 + 50,
  kKeyF1 = 256 + 59,  // F1-F10 are 315-324
  kKeyF10 = 256 + 68,
  kKeyHome = 256 + 71,
  kKeyUp = 256 + 72,
  kKeyPageUp = 256 + 73,
  kKeyLeft = 256 + 75,
  kKeyRight = 256 + 77,
  kKeyEnd = 256 + 79,
  kKeyDown = 256 + 80,
  kKeyPageDown = 256 + 81,
  kKeyIns = 256 + 82,
  kKeyDel = 256 + 83,
  kKeyCtrlLeft = 256 + 115,
  kKeyCtrlRight = 256 + 116,
  kKeyCtrlEnd = 256 + 117,
  kKeyCtrlHome = 256 + 119,
};

// BIOS scan code of a letter or digit key, for Alt + key (Alt-Q = 256 + 16).
// Returns 0 for other characters.
int AltScanCode(char key);

// Key names of scenarios and transcripts: "A", "ENTER", "ALT-Q",
// "CTRL-LEFT" ... -> key code; -1 for a name that is not known.
int KeyCodeOfName(const std::string& name);
// The name a key code is written with in a transcript.
std::string KeyNameOfCode(int code);

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // True when a key is in the buffer (does not block).
  virtual bool KeyWaiting() = 0;
  // Takes one key, waiting for it when none is there.
  virtual int ReadKey() = 0;
  // Drops every key typed ahead.
  virtual void DiscardTypeAhead() = 0;
  // False when no one can answer a key wait (no terminal on the input).
  virtual bool Attended() { return true; }
};

// Takes a waiting key, if any: true when one was there (it is read and
// dropped). For the waits that any key ends.
bool TakeKey(Keyboard& keyboard);

struct MouseState {
  int x = 0;        // 0-639
  int y = 0;        // 0-199
  int buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
};

// The driver's functions; positions in the 640 x 200 grid (8 x 8 a cell).
class Mouse {
 public:
  virtual ~Mouse() = default;
  virtual bool Reset() = 0;                           // function 0: driver present?
  virtual void Show() = 0;                            // function 1
  virtual void Hide() = 0;                            // function 2
  virtual MouseState State() = 0;                     // function 3
  virtual void MoveTo(int x, int y) = 0;              // function 4
  virtual int TakePressCount(int button) = 0;         // function 5: count since last call
  virtual void SetHorizontalLimits(int min, int max) = 0;  // function 7
  virtual void SetVerticalLimits(int min, int max) = 0;    // function 8
  // Function 10: hardware = true uses the text cursor from scan line a to b;
  // false a software pointer with screen mask a and cursor mask b.
  virtual void SetTextPointer(bool hardware, int a, int b) = 0;
  virtual bool TakeMotion() = 0;                      // function 11: moved since last call?
  virtual bool PointerVisible() const = 0;
};

}  // namespace tv
