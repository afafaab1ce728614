/*
 * Splits in one pass, pushing only non-empty words, so repeated or leading blanks make no empty
 * arguments.
 */
#include "platform/background.h"

namespace tv {

std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  // The last word may have no blank after it.
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace tv
