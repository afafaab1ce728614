/*
 * Removes from this process's environment the variables whose names begin with TELVIGIL_.
 */
#include "tests/support/environment.h"

#include <stdlib.h>

#include <string>
#include <vector>

extern char** environ;

namespace tv::test {

void ClearTelvigilSettings() {
  std::vector<std::string> names;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (text.rfind("TELVIGIL_", 0) == 0) names.push_back(text.substr(0, text.find('=')));
  }
  // Unsetting inside the walk above could shift the entries and skip some.
  for (const std::string& name : names) ::unsetenv(name.c_str());
}

}  // namespace tv::test
