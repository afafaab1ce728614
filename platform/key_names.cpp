// Key names as scenarios and transcripts write them.

#include <cctype>
#include <string>

#include "platform/input.h"
#include "platform/screen.h"

namespace tv {

namespace {

struct NamedKey {
  const char* name;
  int code;
};

const NamedKey kNamedKeys[] = {
    {"ENTER", kKeyEnter},        {"ESC", kKeyEsc},           {"TAB", kKeyTab},
    {"BKSP", kKeyBackspace},     {"SPACE", ' '},             {"UP", kKeyUp},
    {"DOWN", kKeyDown},          {"LEFT", kKeyLeft},         {"RIGHT", kKeyRight},
    {"HOME", kKeyHome},          {"END", kKeyEnd},           {"INS", kKeyIns},
    {"DEL", kKeyDel},            {"PGUP", kKeyPageUp},       {"PGDN", kKeyPageDown},
    {"SHIFT-TAB", kKeyShiftTab}, {"CTRL-LEFT", kKeyCtrlLeft}, {"CTRL-RIGHT", kKeyCtrlRight},
    {"CTRL-HOME", kKeyCtrlHome}, {"CTRL-END", kKeyCtrlEnd},
};

}  // namespace

int KeyCodeOfName(const std::string& name) {
  if (name.empty()) return -1;
  if (name.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(name[0]);
    // One character stands for itself with its case kept: "a" is 97 and "A" is 65. Control codes
    // and bytes from 127 up are refused.
    return c >= 32 && c < 127 ? c : -1;
  }
  const std::string upper = UpperCase(name);
  for (const NamedKey& k : kNamedKeys) {
    if (upper == k.name) return k.code;
  }
  if (upper.size() >= 2 && upper[0] == 'F') {
    int n = 0;
    for (std::size_t i = 1; i < upper.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(upper[i]))) return -1;
      n = n * 10 + (upper[i] - '0');
      // Checking inside the loop stops a long run of digits before n can overflow. "F10" gives 1,
      // then 10, and so 315 + 9 = 324; "F11" ends here, and "F0" fails the range check below.
      if (n > 10) return -1;
    }
    return n >= 1 && n <= 10 ? kKeyF1 + n - 1 : -1;
  }
  if (upper.size() == 5 && upper.rfind("ALT-", 0) == 0) {
    const int scan = AltScanCode(upper[4]);
    // "ALT-Q" has scan code 16 and gives 272; a scan code of 0 means the character has none.
    return scan > 0 ? 256 + scan : -1;
  }
  if (upper.size() == 6 && upper.rfind("CTRL-", 0) == 0 && upper[5] >= 'A' && upper[5] <= 'Z') {
    // Letters give 1 to 26, so "CTRL-M" is 13, the same code as "ENTER".
    return upper[5] - 'A' + 1;
  }
  // One glyph typed as UTF-8 (a code page 437 letter such as ä).
  const std::string cp437 = Utf8ToCp437(name);
  // A typed "?" was already returned above as a single byte, so a "?" here does not count as a
  // key.
  if (cp437.size() == 1 && cp437[0] != '?') return static_cast<unsigned char>(cp437[0]);
  return -1;
}

std::string KeyNameOfCode(int code) {
  // The named keys first: Enter, Tab and Backspace are control codes too.
  for (const NamedKey& k : kNamedKeys) {
    if (k.code == code) return k.name;
  }
  if (code >= 1 && code <= 26) return std::string("CTRL-") + static_cast<char>('A' + code - 1);
  if (code > 32 && code < 256) return Cp437Glyph(static_cast<std::uint8_t>(code));
  if (code >= kKeyF1 && code <= kKeyF10) {
    std::string name = "F";
    name += std::to_string(code - kKeyF1 + 1);
    return name;
  }
  if (code > 256) {
    // Inverts AltScanCode by trying each key: 272 - 256 = 16 is found at Q and gives "ALT-Q".
    for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
      if (AltScanCode(c) == code - 256) return std::string("ALT-") + c;
    }
  }
  // Codes without a name, such as 0 or 28, come out as a number.
  return "CODE " + std::to_string(code);
}

}  // namespace tv
