// Any bytes from a modem, as ring reports and caller-ID packets: the
// caller ID does not depend on how the bytes were cut into reads, and a
// packet believed has only what a caller ID may hold (a number of digits,
// + * # - and blanks, at most 32; a name in UTF-8 without control
// characters, at most 64 characters).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "line/modem.h"

namespace {

using tv::line::CallerId;
using tv::line::ModemReports;

CallerId Read(std::string_view bytes, std::size_t piece) {
  ModemReports reports;
  reports.source = tv::line::RingSource::kDistinctive;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    tv::line::FeedModemText(reports, std::string(bytes.substr(at, piece)), 100.0);
  }
  tv::line::FeedModemText(reports, "\r\n", 100.0);
  return tv::line::TakeCallerId(reports, 0.0);
}

bool NumberOk(const std::string& number) {
  if (number == "P" || number == "O") return true;
  if (number.size() > tv::line::kCallerNumberMost) return false;
  for (char c : number) {
    if (!(c >= '0' && c <= '9') && c != '+' && c != '*' && c != '#' && c != '-' && c != ' ') return false;
  }
  return true;
}

bool NameOk(const std::string& name) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7f) return false;
    if (c >= 0x80) {
      // Two bytes of a Latin-1 letter, never a C1 control.
      if (c != 0xc2 && c != 0xc3) return false;
      if (i + 1 >= name.size() || (static_cast<unsigned char>(name[i + 1]) & 0xc0) != 0x80) return false;
      if (c == 0xc2 && static_cast<unsigned char>(name[i + 1]) < 0xa0) return false;
      ++i;
    }
    ++characters;
  }
  return characters <= tv::line::kCallerNameMost;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const CallerId whole = Read(bytes, bytes.size() + 1);
  if (!NumberOk(whole.number) || !NameOk(whole.name)) std::abort();
  for (std::size_t piece : {1u, 7u}) {
    const CallerId cut = Read(bytes, piece);
    if (cut.number != whole.number || cut.name != whole.name) std::abort();
  }
  return 0;
}
