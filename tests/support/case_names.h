#pragma once
// Readable names for the cases of a parameterised test, so that ctest lists
// "Table/KeyNames.Give.../ENTER_3" rather than a dump of the case's bytes.

#include <cstddef>
#include <string>

namespace tv::testing_names {

// The letters and digits of a case's text (every other run of characters
// becomes one '_'), at most 40 of them; "empty" for none. What ctest shows
// of the case after its name (PrintTo).
inline std::string CaseText(const std::string& text) {
  std::string name;
  for (const char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
    if (name.size() >= 40) break;
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? std::string("empty") : name;
}

// The case's text and its place in the table, which keeps two cases of the
// same text apart: the name generator of a parameterised test.
inline std::string CaseName(const std::string& text, std::size_t index) {
  return CaseText(text) + "_" + std::to_string(index);
}

}  // namespace tv::testing_names
