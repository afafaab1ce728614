#include "platform/linux/input_decoder.h"

#include <optional>
#include <string>

#include "platform/input.h"
#include "platform/screen.h"

namespace tv::host {
namespace {

constexpr char kEsc = '\x1b';

int Ext(int scan) { return 256 + scan; }

// The DOS button of an xterm button number (0 left, 1 middle, 2 right).
int DosButton(int xterm_button) {
  switch (xterm_button & 3) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 1;
    default: return -1;
  }
}

// A mouse report's button byte (already without its offset) to an event;
// false for the wheel and other reports the driver never gave.
bool MouseEvent(int b, bool released, int column, int row, InputEvent& event) {
  if ((b & 64) != 0) return false;  // wheel
  event = InputEvent{};
  event.kind = InputEvent::Kind::kMouse;
  event.row = row;
  event.column = column;
  if ((b & 32) != 0) {
    event.mouse = InputEvent::Mouse::kMotion;
    event.button = DosButton(b);
  } else if (released || (b & 3) == 3) {
    event.mouse = InputEvent::Mouse::kRelease;
    event.button = released && (b & 3) != 3 ? DosButton(b) : -1;
  } else {
    event.mouse = InputEvent::Mouse::kPress;
    event.button = DosButton(b);
  }
  return true;
}

// Parameters "1;5" -> {1, 5}; empty fields read as 0. A field stops
// growing at kParamCap: a line noise of digits must not overflow an int.
constexpr int kParamCap = 100000;

std::vector<int> Params(const std::string& text) {
  std::vector<int> values;
  int value = 0;
  bool any = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      if (value < kParamCap) value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      values.push_back(value);
      value = 0;
      any = false;
    }
  }
  if (any || !values.empty()) values.push_back(value);
  return values;
}

bool CtrlModifier(const std::vector<int>& p) {
  return p.size() >= 2 && ((p[1] - 1) & 4) != 0;
}

// The key of a cursor-key final byte (CSI or SS3), 0 when none.
int CursorKey(char final, bool ctrl) {
  switch (final) {
    case 'A': return kKeyUp;
    case 'B': return kKeyDown;
    case 'C': return ctrl ? kKeyCtrlRight : kKeyRight;
    case 'D': return ctrl ? kKeyCtrlLeft : kKeyLeft;
    case 'H': return ctrl ? kKeyCtrlHome : kKeyHome;
    case 'F': return ctrl ? kKeyCtrlEnd : kKeyEnd;
    case 'P': return kKeyF1;
    case 'Q': return kKeyF1 + 1;
    case 'R': return kKeyF1 + 2;
    case 'S': return kKeyF1 + 3;
    default: return 0;
  }
}

// CSI n ~ (VT220 editing and function keys).
int TildeKey(int n, bool ctrl) {
  switch (n) {
    case 1: case 7: return ctrl ? kKeyCtrlHome : kKeyHome;
    case 4: case 8: return ctrl ? kKeyCtrlEnd : kKeyEnd;
    case 2: return kKeyIns;
    case 3: return kKeyDel;
    case 5: return kKeyPageUp;
    case 6: return kKeyPageDown;
    case 11: case 12: case 13: case 14: case 15: return kKeyF1 + (n - 11);
    case 17: case 18: case 19: case 20: case 21: return kKeyF1 + 5 + (n - 17);
    default: return 0;
  }
}

// Length of the UTF-8 sequence a lead byte starts (1 for a stray byte).
std::size_t Utf8Length(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// What the front of the pending bytes decodes to.
struct Step {
  std::size_t length = 0;  // bytes taken; 0: unfinished, wait for more
  std::optional<InputEvent> event;
};

// A key (none for code 0) of n bytes.
Step KeyStep(int code, std::size_t n) {
  Step step{n, std::nullopt};
  if (code != 0) step.event = InputEvent::Key(code);
  return step;
}

// A sequence that is not complete yet: wait, or once its time ran out the
// Esc key, the rest decoded as typed.
Step Unfinished(bool force) { return force ? KeyStep(kKeyEsc, 1) : Step{}; }

// A byte that is not ESC: a control key, ASCII or a UTF-8 character.
Step DecodeText(const std::string& p, bool force) {
  const unsigned char c = static_cast<unsigned char>(p[0]);
  if (c == 0x7F || c == 0x08) return KeyStep(kKeyBackspace, 1);
  if (c == '\r' || c == '\n') return KeyStep(kKeyEnter, 1);
  if (c < 0x80) return KeyStep(c, 1);
  const std::size_t n = Utf8Length(c);
  if (p.size() < n) {
    if (!force) return Step{};
    return KeyStep(0, p.size());  // a broken character is dropped
  }
  const std::string code = Utf8ToCp437(p.substr(0, n));
  // Characters the code page lacks are not keys.
  const bool known = code.size() == 1 && code[0] != '?';
  return KeyStep(known ? static_cast<unsigned char>(code[0]) : 0, n);
}

// Linux console F1-F5: ESC [ [ A ... E.
Step DecodeLinuxConsoleF(const std::string& p, bool force) {
  if (p.size() < 4) return Unfinished(force);
  const char f = p[3];
  return KeyStep(f >= 'A' && f <= 'E' ? kKeyF1 + (f - 'A') : 0, 4);
}

// X10 mouse: ESC [ M b x y, each byte offset by 32.
Step DecodeX10Mouse(const std::string& p, bool force) {
  if (p.size() < 6) return Unfinished(force);
  Step step{6, std::nullopt};
  InputEvent event;
  const int b = static_cast<unsigned char>(p[3]) - 32;
  const int x = static_cast<unsigned char>(p[4]) - 32;
  const int y = static_cast<unsigned char>(p[5]) - 32;
  if (MouseEvent(b, false, x, y, event)) step.event = event;
  return step;
}

// SS3 final byte: keypad Enter, F1-F4 and the cursor keys.
Step DecodeSs3(char final, const std::string& params, std::size_t length) {
  if (final == 'M') return KeyStep(kKeyEnter, length);  // keypad Enter
  // rxvt sends Ctrl + arrow as SS3 with a lower-case final.
  if (final >= 'a' && final <= 'd') {
    return KeyStep(CursorKey(static_cast<char>(final - 32), true), length);
  }
  return KeyStep(CursorKey(final, CtrlModifier(Params(params))), length);
}

// SGR mouse: CSI < b ; x ; y M (press, motion) or m (release).
Step DecodeSgrMouse(char final, const std::string& params, std::size_t length) {
  Step step{length, std::nullopt};
  const std::vector<int> v = Params(params.substr(1));
  InputEvent event;
  if ((final == 'M' || final == 'm') && v.size() == 3 &&
      MouseEvent(v[0], final == 'm', v[1], v[2], event)) {
    step.event = event;
  }
  return step;
}

// CSI keys: VT220 editing and function keys, Shift-Tab, cursor keys.
Step DecodeCsi(char final, const std::string& params, std::size_t length) {
  const std::vector<int> v = Params(params);
  if (final == '~') return KeyStep(v.empty() ? 0 : TildeKey(v[0], CtrlModifier(v)), length);
  // rxvt: Ctrl + editing key.
  if (final == '^') return KeyStep(v.empty() ? 0 : TildeKey(v[0], true), length);
  if (final == 'Z') return KeyStep(kKeyShiftTab, length);
  return KeyStep(CursorKey(final, CtrlModifier(v)), length);
}

// ESC [ or ESC O, then parameter and intermediate bytes and the final byte.
Step DecodeSequence(const std::string& p, bool force) {
  const char second = p[1];
  if (second == '[' && p.size() > 2 && p[2] == '[') return DecodeLinuxConsoleF(p, force);
  if (second == '[' && p.size() > 2 && p[2] == 'M') return DecodeX10Mouse(p, force);
  std::size_t i = 2;
  while (i < p.size() && static_cast<unsigned char>(p[i]) >= 0x20 &&
         static_cast<unsigned char>(p[i]) <= 0x3F) {
    ++i;
  }
  if (i >= p.size()) return Unfinished(force);  // never finished: Esc, the rest as typed
  const char final = p[i];
  if (static_cast<unsigned char>(final) < 0x40 || static_cast<unsigned char>(final) > 0x7E) {
    return KeyStep(kKeyEsc, 1);  // not a sequence after all
  }
  const std::string params = p.substr(2, i - 2);
  const std::size_t length = i + 1;
  if (second == 'O') return DecodeSs3(final, params, length);
  if (!params.empty() && params[0] == '<') return DecodeSgrMouse(final, params, length);
  return DecodeCsi(final, params, length);
}

// ESC: a lone Esc, an Alt key, or the start of a sequence.
Step DecodeEscape(const std::string& p, bool force) {
  if (p.size() == 1) return Unfinished(force);
  const char second = p[1];
  if (second == '[' || second == 'O') return DecodeSequence(p, force);
  // Alt + key, sent as ESC before the key.
  const int scan = AltScanCode(second);
  if (scan != 0) return KeyStep(Ext(scan), 2);
  return KeyStep(kKeyEsc, 1);  // ESC before anything else: Esc, then that key
}

}  // namespace

std::vector<InputEvent> InputDecoder::Feed(std::string_view bytes, double now) {
  std::vector<InputEvent> out;
  // What waited longer than the timeout was complete as it stood.
  if (!pending_.empty() && !bytes.empty() && now >= ExpiresAt() - 1e-9) Drain(true, out);
  if (!bytes.empty()) {
    pending_.append(bytes);
    last_byte_ = now;
  }
  Drain(false, out);
  return out;
}

std::vector<InputEvent> InputDecoder::Expire(double now) {
  std::vector<InputEvent> out;
  if (!pending_.empty() && now >= ExpiresAt() - 1e-9) Drain(true, out);
  return out;
}

double InputDecoder::ExpiresAt() const { return pending_.empty() ? -1.0 : last_byte_ + kEscTimeout; }

void InputDecoder::Drain(bool force, std::vector<InputEvent>& out) {
  while (!pending_.empty()) {
    if (!DecodeOne(force, out)) break;
  }
}

bool InputDecoder::DecodeOne(bool force, std::vector<InputEvent>& out) {
  const Step step = pending_[0] == kEsc ? DecodeEscape(pending_, force)
                                        : DecodeText(pending_, force);
  if (step.length == 0) return false;
  if (step.event) out.push_back(*step.event);
  pending_.erase(0, step.length);
  return true;
}

}  // namespace tv::host
