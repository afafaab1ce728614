// DOS wildcards, the Alt-key scan codes and the base form of a set of
// replaced files: helpers both machines share.

#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/input.h"

namespace tv {
namespace {

// ASCII only: the locale must not fold code page 437 bytes.
char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// '*' matches any run, '?' one character. As in DOS, a '?' at the end of a
// field may also match nothing ("TV??.BAT" finds TV1.BAT).
bool MatchField(const char* p, const char* n) {
  while (*p != '\0') {
    if (*p == '*') {
      while (*p == '*') ++p;
      if (*p == '\0') return true;
      for (const char* s = n; *s != '\0'; ++s) {
        if (MatchField(p, s)) return true;
      }
      return MatchField(p, n + std::strlen(n));
    }
    if (*p == '?') {
      if (*n == '\0') {
        ++p;  // trailing '?' over an exhausted name
        continue;
      }
      ++p;
      ++n;
      continue;
    }
    if (*n == '\0' || Fold(*p) != Fold(*n)) return false;
    ++p;
    ++n;
  }
  return *n == '\0';
}

}  // namespace

bool DosWildcardMatch(const std::string& pattern, const std::string& name) {
  const std::size_t pdot = pattern.rfind('.');
  if (pdot == std::string::npos) return MatchField(pattern.c_str(), name.c_str());
  // Name and extension match apart, so "*.*" also finds a name without a dot.
  const std::size_t ndot = name.rfind('.');
  const std::string pbase = pattern.substr(0, pdot);
  const std::string pext = pattern.substr(pdot + 1);
  const std::string nbase = ndot == std::string::npos ? name : name.substr(0, ndot);
  const std::string next = ndot == std::string::npos ? "" : name.substr(ndot + 1);
  return MatchField(pbase.c_str(), nbase.c_str()) && MatchField(pext.c_str(), next.c_str());
}

bool TakeKey(Keyboard& keyboard) {
  if (!keyboard.KeyWaiting()) return false;
  keyboard.ReadKey();
  return true;
}

void Files::ReplaceFiles(const std::vector<NewFile>& files) {
  for (const NewFile& f : files) {
    ReplaceFile(f.name, f.bytes);
    if (f.executable) MakeExecutable(f.name);
  }
}

int AltScanCode(char key) {
  // The keyboard rows of the PC: Q-P from 16, A-L from 30, Z-M from 44;
  // the digit row 1-9, 0 from 120.
  static const char* const kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static const int kFirst[] = {16, 30, 44};
  const char upper = Fold(key);
  for (int r = 0; r < 3; ++r) {
    const char* at = std::strchr(kRows[r], upper);
    if (upper != '\0' && at != nullptr) return kFirst[r] + static_cast<int>(at - kRows[r]);
  }
  if (key >= '1' && key <= '9') return 120 + (key - '1');
  if (key == '0') return 129;
  return 0;
}

}  // namespace tv
