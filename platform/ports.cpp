#include "platform/ports.h"

#include <cctype>

namespace tv {

int PortNumberOfOpenText(const std::string& open_text) {
  // "COMn" followed by ":" or the end; DOS device names ignore case.
  if (open_text.size() < 4) return 0;
  for (int i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(open_text[i])) != "COM"[i]) return 0;
  }
  const char digit = open_text[3];
  if (digit < '1' || digit > '4') return 0;
  if (open_text.size() > 4 && open_text[4] != ':') return 0;
  return digit - '0';
}

}  // namespace tv
