#pragma once
// Terminal input bytes to BIOS key codes and mouse reports.
//
// A pure parser: bytes go in with the time they arrived, events come out.
// An ESC that may start a sequence is held back; when nothing completes it
// within kEscTimeout it is the Esc key (27). Understood: the xterm, VT220
// and Linux console forms of the cursor and editing keys, F1-F10 in their
// SS3 and CSI forms, Shift-Tab, Ctrl-arrows and Ctrl-Home/End, Alt + letter
// or digit (ESC prefix), UTF-8 text in the code page's letters, and the
// SGR and X10 mouse reports.

#include <string>
#include <string_view>
#include <vector>

namespace tv::host {

struct InputEvent {
  enum class Kind { kKey, kMouse };
  enum class Mouse { kPress, kRelease, kMotion };

  Kind kind = Kind::kKey;
  int key = 0;  // kKey: BIOS key code

  // kMouse: button 0 left, 1 right, 2 middle (-1: a release that names
  // no button, as X10 sends it); row and column from 1.
  Mouse mouse = Mouse::kPress;
  int button = 0;
  int row = 1;
  int column = 1;

  static InputEvent Key(int code) { return InputEvent{Kind::kKey, code}; }
  bool operator==(const InputEvent&) const = default;
};

class InputDecoder {
 public:
  static constexpr double kEscTimeout = 0.1;

  // Takes bytes read at time `now` (seconds) and returns the events they
  // complete; an unfinished sequence waits for more bytes.
  std::vector<InputEvent> Feed(std::string_view bytes, double now);
  // Events of a held-back sequence whose time ran out by `now`.
  std::vector<InputEvent> Expire(double now);
  // The time at which Expire has something to give; negative when nothing
  // is held back.
  double ExpiresAt() const;

 private:
  // Decodes from the front of pending_; false when the front is an
  // unfinished sequence (and `force` is not set).
  bool DecodeOne(bool force, std::vector<InputEvent>& out);
  void Drain(bool force, std::vector<InputEvent>& out);

  std::string pending_;
  double last_byte_ = 0;
};

}  // namespace tv::host
