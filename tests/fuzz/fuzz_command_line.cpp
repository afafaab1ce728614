// Any bytes as TELVIG's command tail: the switches stay inside their limits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "telvig/telvig_state.h"
#include "telvig/shell/command_line.h"

// Once the tail is read, every input, the empty one included, must leave a state inside the
// limits, so the defaults are checked as well as the switch values.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tv::TelvigState state;
  // The size is passed because the input has no terminating zero and may hold zero bytes of its
  // own.
  state.command_line = tv::CommandLineOfTail(std::string(reinterpret_cast<const char*>(data), size));
  state.command_words = tv::SplitCommandWords(state.command_line);
  (void)tv::HelpRequested(state.command_line);
  (void)tv::IntroRequested(state.command_line);
  // The line and its words are stored first, as this call gets the state alone.
  tv::ReadSwitches(state);
  if (state.ring_switch_entries.size() > static_cast<std::size_t>(tv::kMaxRingSwitchEntries)) std::abort();
  for (const tv::RingSwitchEntry& entry : state.ring_switch_entries) {
    if (entry.rings < 1 || entry.rings > 9 || entry.pattern < 1 || entry.pattern > 3) std::abort();
  }
  if (state.three_way_minute_limit < 1 || state.three_way_minute_limit > 9) std::abort();
  if (state.configuration_file_name.empty()) std::abort();
  return 0;
}
