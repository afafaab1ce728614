#pragma once
// The JSON of the API (/api/calls, /api/now, the events of /api/events).
// Text from the store goes out as JSON strings; bytes that are not UTF-8
// become U+FFFD rather than a failure.

#include <optional>
#include <string>
#include <vector>

#include "web/history.h"

namespace tv::web {

std::string CallJson(const Call& call);
std::string CallsJson(const CallPage& page);
std::string NowJson(const std::vector<LineNow>& lines, const std::string& history);
std::string ErrorJson(const std::string& message);

}  // namespace tv::web
