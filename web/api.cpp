/*
 * Turns calls, the state of the lines and error messages into the JSON text that the page script
 * reads. Each public function builds one json value and passes it to Dump, so the treatment of bad
 * text is the same everywhere. A call has the same shape alone and in a list, because both go
 * through CallValue.
 */
#include "web/api.h"

#include <nlohmann/json.hpp>

namespace tv::web {
namespace {

using nlohmann::json;

// The library's default handler throws on bytes that are not UTF-8, so replace has to be passed
// here. An indent of -1 keeps the output on one line, and line breaks inside strings come out
// escaped.
std::string Dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// The script's callRow reads these keys by name (id, pattern, answering_machine and so on), so a
// key renamed here has to be renamed there too.
json CallValue(const Call& call) {
  return {{"id", call.id},
          {"time", call.time},
          {"pattern", call.pattern},
          {"bursts", call.bursts},
          {"rings", call.rings},
          {"answering_machine", call.answering_machine},
          {"taken", call.taken},
          {"number", call.number},
          {"name", call.name},
          {"source", call.source},
          {"line", call.line}};
}

// An absent value is sent as null, not as an empty string. The script tells the two apart for
// nothing but exit_code, where 0 is a real value.
json Optional(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

}  // namespace

std::string CallJson(const Call& call) { return Dump(CallValue(call)); }

std::string CallsJson(const CallPage& page) {
  // Begun as an array so that a page without calls gives [] and not null.
  json calls = json::array();
  for (const Call& call : page.calls) calls.push_back(CallValue(call));
  // next_before is null on the last page; otherwise it is the id to pass as CallFilter::before for
  // the next older page.
  return Dump({{"calls", calls}, {"next_before", page.next_before ? json(*page.next_before) : json(nullptr)}});
}

std::string NowJson(const std::vector<LineNow>& lines, const std::string& history) {
  // With no lines this stays [], on which renderNow shows its "No line" text; given null it would
  // return early and leave the section as it was.
  json list = json::array();
  for (const LineNow& line : lines) {
    // Stays null unless the line is ringing, and lineBlock draws its ringing box by that test.
    json ringing = nullptr;
    if (line.ringing) {
      ringing = {{"since", line.ringing->since},
                 {"number", line.ringing->number},
                 {"name", line.ringing->name},
                 {"source", line.ringing->source}};
    }
    list.push_back({{"line", line.line},
                    {"monitoring", line.monitoring},
                    {"state", line.state},
                    {"page_state", PageState(line)},
                    {"since", Optional(line.since)},
                    {"updated", Optional(line.updated)},
                    {"forwarding", Optional(line.forwarding)},
                    {"answer_beep_hangup", Optional(line.answer_beep_hangup)},
                    {"exit_code", line.exit_code ? json(*line.exit_code) : json(nullptr)},
                    {"ringing", ringing}});
  }
  return Dump({{"lines", list}, {"history", history}});
}

std::string ErrorJson(const std::string& message) { return Dump({{"error", message}}); }

}  // namespace tv::web
