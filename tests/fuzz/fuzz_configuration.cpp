// Any bytes as a configuration file: reading either fills the record or
// reports a DOS error, and the record always writes back as 66 lines.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/failure.h"
#include "line/config.h"
#include "tests/line/memory_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tv::test::MemoryFiles files;
  files.files["LINEX.CFG"] = std::string(reinterpret_cast<const char*>(data), size);
  tv::Configuration config;
  try {
    tv::ReadConfiguration(files, "LINEX.CFG", config);
  } catch (const tv::DosError& e) {
    if (e.number() != tv::kInputPastEnd) std::abort();
    return 0;
  }
  const std::string bytes = tv::FormatConfiguration(config);
  int lines = 0;
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++lines;
  if (lines != tv::kConfigurationLines) std::abort();
  tv::Configuration again;
  tv::ParseConfiguration(bytes, again);  // must not run past the end
  return 0;
}
