// Any bytes from the terminal, as keys and mouse reports: the events do not
// depend on how the bytes were cut into reads, a key event always names a
// key, and once the Esc timeout has passed nothing is held back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/input_decoder.h"

namespace {

using tv::host::InputDecoder;
using tv::host::InputEvent;

// All events of the bytes, read in pieces of the given sizes (cycled) at
// one instant, then the timeout.
std::vector<InputEvent> Decode(std::string_view bytes, const std::vector<std::size_t>& pieces) {
  InputDecoder decoder;
  std::vector<InputEvent> events;
  std::size_t at = 0;
  for (std::size_t i = 0; at < bytes.size(); ++i) {
    const std::size_t n = pieces.empty() ? bytes.size() : pieces[i % pieces.size()];
    const std::vector<InputEvent> out = decoder.Feed(bytes.substr(at, n), 1.0);
    events.insert(events.end(), out.begin(), out.end());
    at += n;
  }
  const std::vector<InputEvent> rest = decoder.Expire(1.0 + InputDecoder::kEscTimeout);
  events.insert(events.end(), rest.begin(), rest.end());
  if (decoder.ExpiresAt() >= 0) std::abort();  // something held back for ever
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<InputEvent> whole = Decode(bytes, {});
  for (const InputEvent& event : whole) {
    if (event.kind == InputEvent::Kind::kKey && (event.key <= 0 || event.key > 511)) std::abort();
    if (event.kind == InputEvent::Kind::kMouse && (event.button < -1 || event.button > 2)) {
      std::abort();
    }
  }
  // The same bytes one at a time and in uneven reads give the same events.
  if (Decode(bytes, {1}) != whole) std::abort();
  if (Decode(bytes, {3, 1, 2}) != whole) std::abort();
  return 0;
}
