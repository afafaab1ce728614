// Any bytes the reader accepts as a configuration file give a record that
// reads back the same once written: read, save, read is the record read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/failure.h"
#include "line/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  tv::Configuration first;
  try {
    tv::ParseConfiguration(bytes, first);
  } catch (const tv::DosError&) {
    return 0;  // not a file the reader accepts
  }
  const std::string saved = tv::FormatConfiguration(first);
  tv::Configuration again;
  tv::ParseConfiguration(saved, again);
  if (!(again == first)) std::abort();
  // And the saved form is stable: saving again gives the same bytes.
  if (tv::FormatConfiguration(again) != saved) std::abort();
  return 0;
}
