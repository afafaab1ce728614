/*
 * Builds the pages as HTML strings from data the caller has already read; no file or connection is
 * touched here. A page function joins its body from small helpers and hands it to Layout, which
 * adds the head and the navigation. Text from the data goes through Escape, directly or by way of
 * Attr, as it enters the markup, and Escape first makes it valid UTF-8. A value meant for a query
 * string passes UrlEncode before that. The plots are SVG text with positions worked out from
 * PlotData, and the screening forms carry hidden fields that tell the receiver what to change.
 */
#include "web/pages.h"

#include <algorithm>
#include <cstdio>

namespace tv::web {
namespace {

// This order is also the stacking order of the bars in PerDaySvg, from the axis up. PatternClass
// makes a "p-" class of each entry, and the legend in PlotsPage repeats those classes by hand.
const char* const kPatterns[] = {"LL", "SS", "SL"};

// Starts with a blank, so it can follow a tag name or another attribute directly. Only the value
// is escaped; the name goes in as it is and has to be a literal.
std::string Attr(const std::string& name, const std::string& value) { return " " + name + "=\"" + Escape(value) + "\""; }

// "2026-12-14T09:05:10" -> "2026-12-14 09:05:10"
std::string ShowTime(std::string time) {
  // The size test guards the index; a shorter text, "" included, comes back unchanged.
  if (time.size() > 10 && time[10] == 'T') time[10] = ' ';
  return time;
}

// `title` is escaped here but `body` is not, so callers must hand over finished markup. `page`
// marks the current link; "login" and "error" match no link, and then none is marked.
std::string Layout(const std::string& page, const std::string& title, const std::string& body) {
  struct Link {
    const char* page;
    const char* href;
    const char* text;
  };
  const Link links[] = {{"now", "/", "Now"}, {"calls", "/calls", "Calls"}, {"plots", "/plots", "Plots"},
                        {"screening", "/screening", "Screening"}};
  std::string nav = "<nav>";
  for (const Link& link : links) {
    nav += std::string("<a href=\"") + link.href + "\"" + (page == link.page ? " aria-current=\"page\"" : "") + ">" +
           link.text + "</a>";
  }
  nav += "</nav>";
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         Escape(title) + " - Telvigil</title>\n<link rel=\"stylesheet\" href=\"/app.css\">\n"
         "<script src=\"/app.js\" defer></script>\n</head>\n<body" + Attr("data-page", page) +
         ">\n<header><span class=\"brand\">Telvigil</span>" + nav + "</header>\n<main>\n<h1>" + Escape(title) +
         "</h1>\n" + body + "</main>\n</body>\n</html>\n";
}

// Gives "" for a history that was read, so the pages can put it in front without a test. A failed
// reading is reported ahead of a missing file.
std::string Notice(const PageFrame& frame, const HistoryReader::Outcome& outcome) {
  if (!outcome.ok) return "<p class=\"error\">The history cannot be read: " + Escape(outcome.error) + "</p>\n";
  if (outcome.missing) {
    return "<p class=\"notice\">TELVIG has not written the history " + Escape(frame.history) +
           " yet: it makes it when it monitors with TELVIGIL_HISTORY set.</p>\n";
  }
  return "";
}

// The cells must keep the order of the headings in CallTable. The data- attributes hold the stored
// values, while the time cell shows a changed form.
std::string CallRow(const Call& call) {
  std::string row = "<tr class=\"call\"" + Attr("data-id", std::to_string(call.id)) + Attr("data-pattern", call.pattern) +
                    Attr("data-number", call.number) + Attr("data-taken", call.taken) + ">";
  row += "<td class=\"time\">" + Escape(ShowTime(call.time)) + "</td>";
  row += "<td class=\"pattern\">" + Escape(call.pattern) + "</td>";
  row += "<td class=\"bursts\">" + std::to_string(call.bursts) + "</td>";
  row += "<td class=\"rings\">" + std::to_string(call.rings) + "</td>";
  row += std::string("<td class=\"machine\">") + (call.answering_machine ? "yes" : "") + "</td>";
  row += "<td class=\"taken\">" + Escape(call.taken) + "</td>";
  row += "<td class=\"number\">";
  // A call without a number keeps its cell, only without a link, so the columns still line up. In
  // the link the number is encoded for the URL first and for HTML second: "+1 555" becomes
  // "%2B1%20555".
  if (!call.number.empty()) {
    row += "<a class=\"number\" href=\"/calls?number=" + Escape(UrlEncode(call.number)) + "\">" + Escape(call.number) +
           "</a>";
  }
  row += "</td>";
  row += "<td class=\"name\">" + Escape(call.name) + "</td>";
  row += "<td class=\"line\">" + Escape(call.line) + "</td></tr>\n";
  return row;
}

std::string CallTable(const std::string& id, const std::vector<Call>& calls) {
  std::string table = "<table" + Attr("id", id) +
                      ">\n<thead><tr><th>Time</th><th>Pattern</th><th>Bursts</th><th>Rings</th><th>Answering "
                      "machine</th><th>Taken</th><th>Number</th><th>Name</th><th>Line</th></tr></thead>\n<tbody>\n";
  for (const Call& call : calls) table += CallRow(call);
  return table + "</tbody>\n</table>\n";
}

std::string LineBlock(const LineNow& line) {
  std::string block = "<div class=\"line\"" + Attr("data-line", line.line) + Attr("data-state", PageState(line)) + ">";
  block += "<h2>" + Escape(line.line) + "</h2>";
  std::string state;
  // The order decides: the `monitoring` flag comes first, then a recorded stop. A line that is
  // neither but has an update time is reported as silent since then, and without a time nothing is
  // claimed. The parentheses around each choice are needed because + binds tighter than ?:.
  if (line.monitoring) {
    state = "Monitoring" + (line.since ? " since " + ShowTime(*line.since) : "");
  } else if (line.state == "stopped") {
    state = "Stopped" + (line.exit_code ? " (exit code " + std::to_string(*line.exit_code) + ")" : "") +
            (line.updated ? " at " + ShowTime(*line.updated) : "");
  } else if (line.updated) {
    state = "No word from TELVIG since " + ShowTime(*line.updated);
  } else {
    state = "Not known whether TELVIG is monitoring (its history does not say)";
  }
  // `state` is plain text up to here and is escaped once, which is why its parts above are not.
  block += "<p class=\"state\">" + Escape(state) + "</p>";
  // The optional may be set and still hold "", so both are tested; otherwise an empty paragraph
  // would show.
  if (line.forwarding && !line.forwarding->empty()) {
    block += "<p class=\"forwarding\">Forwarding " + Escape(*line.forwarding) + "</p>";
  }
  if (line.answer_beep_hangup && !line.answer_beep_hangup->empty()) {
    block += "<p class=\"answer-beep-hangup\">Answer-beep-hangup today " + Escape(*line.answer_beep_hangup) + "</p>";
  }
  if (line.ringing) {
    std::string caller = line.ringing->number.empty() && line.ringing->name.empty()
                             ? "no caller ID yet"
                             : line.ringing->number + (line.ringing->name.empty() ? "" : " " + line.ringing->name);
    block += "<div class=\"ringing\">Ringing now: <span class=\"caller\">" + Escape(caller) +
             "</span> <span class=\"since\">since " + Escape(ShowTime(line.ringing->since)) + "</span></div>";
  }
  return block + "</div>\n";
}

// Made for shares from 0 to 1, which fit the buffer easily: 2 of 3 gives "0.67".
std::string FormatShare(double share) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", share);
  return text;
}

// Maps onto a fixed set of classes, so a stored pattern never becomes a class name itself. "" and
// an unlisted pattern both give "p-other".
std::string PatternClass(const std::string& pattern) {
  for (const char* p : kPatterns) {
    if (pattern == p) return std::string("p-") + p;
  }
  return "p-other";
}

std::string Hidden(const std::string& name, const std::string& value) {
  return "<input type=\"hidden\"" + Attr("name", name) + Attr("value", value) + ">";
}

// `chosen` has to equal one of the three words exactly. If it matches none, no option is marked
// and a browser shows the first, "name".
std::string ActionSelect(const std::string& chosen) {
  std::string select = "<select name=\"action\">";
  for (const char* action : {"name", "block", "allow"}) {
    select += std::string("<option") + Attr("value", action) + (chosen == action ? " selected" : "") + ">" + action +
              "</option>";
  }
  return select + "</select>";
}

// A bar plot's opening: the svg element, the axis and the top of its scale.
std::string BarPlotStart(const char* id, const char* label, int width, int height, int left, int top, int bottom,
                         long long most) {
  // The svg element is left open, and the caller adds the bars and "</svg>". The scale's number
  // ends 6 units left of the axis start; its baseline lies 10 below `top`, so the digits do not
  // stick out above the plot.
  return std::string("<svg") + Attr("id", id) + " xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" viewBox=\"0 0 " +
         std::to_string(width) + " " + std::to_string(height) + "\"" + Attr("aria-label", label) + ">" +
         "<line class=\"axis\" x1=\"" + std::to_string(left) + "\" y1=\"" + std::to_string(bottom) + "\" x2=\"" +
         std::to_string(width) + "\" y2=\"" + std::to_string(bottom) + "\"/>" + "<text class=\"scale\" x=\"" +
         std::to_string(left - 6) + "\" y=\"" + std::to_string(top + 10) + "\" text-anchor=\"end\">" +
         std::to_string(most) + "</text>";
}

}  // namespace

// Copies well-formed sequences and puts U+FFFD in place of each byte that starts none, then goes
// on one byte further, so good text after a bad byte survives: "a", 0xff, "b" keeps both letters.
// A three-byte sequence cut off after two bytes gives two marks.
std::string ValidUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Read as unsigned, since a plain char may be signed and bytes from 0x80 up would then compare
  // as negative.
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    std::size_t length = 0;
    // The smallest code point that needs the given length. A sequence that spells a smaller one is
    // overlong and refused: C0 80 decodes to 0, below 0x80.
    unsigned min = 0;
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      length = 2, min = 0x80;
    } else if ((c & 0xf0) == 0xe0) {
      length = 3, min = 0x800;
    } else if ((c & 0xf8) == 0xf0) {
      length = 4, min = 0x10000;
    }
    // Length 0 means a byte that cannot lead a sequence, such as a stray continuation byte. The
    // second test keeps the loop below from reading past the end.
    bool good = length > 0 && i + length <= n;
    // The mask leaves the lead byte's payload: 0x1f for length 2, 0x0f for 3, 0x07 for 4. Each
    // further byte adds six bits, so C3 A9 starts with 3 and becomes (3 << 6) | 0x29 = 0xE9.
    unsigned code = good ? c & (0x7f >> length) : 0;
    for (std::size_t k = 1; good && k < length; ++k) {
      good = (s[i + k] & 0xc0) == 0x80;
      code = (code << 6) | (s[i + k] & 0x3f);
    }
    // Besides overlong forms this refuses values above the Unicode range and the surrogates, which
    // UTF-8 may not hold: ED A0 80 decodes to 0xD800 and is replaced.
    good = good && code >= min && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
    if (good) {
      out.append(text, i, length);
      i += length;
    } else {
      out += "\xef\xbf\xbd";
      ++i;
    }
  }
  return out;
}

// Both kinds of quote are covered, so the result fits element text and quoted attributes alike.
// Apply it once only: a second pass would turn "&amp;" into "&amp;amp;". Going byte by byte is
// enough, as these five characters never occur inside a longer UTF-8 sequence.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : ValidUtf8(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Works on bytes: '&', '=' and '+' in a value cannot be taken for parts of the query, a blank
// becomes "%20", and a letter of two UTF-8 bytes becomes two escapes.
std::string UrlEncode(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // `c` is unsigned, so the shift gives 0 to 15 and stays inside kHex; '*' is 0x2A and becomes
      // "%2A".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// A missing or unreadable history still gives a whole page, with the notice above whatever lines
// and calls were passed.
std::string NowPage(const PageFrame& frame, const HistoryReader::Outcome& outcome, const std::vector<LineNow>& lines,
                    const std::vector<Call>& latest) {
  std::string body = Notice(frame, outcome);
  body += "<section id=\"now\">\n";
  for (const LineNow& line : lines) body += LineBlock(line);
  if (lines.empty()) body += "<p class=\"empty\">No line in the history yet.</p>\n";
  body += "</section>\n<h2>Latest calls</h2>\n" + CallTable("latest", latest) +
          "<p class=\"more\"><a href=\"/calls\">All calls</a></p>\n<p class=\"live\" id=\"live\"></p>\n";
  return Layout("now", "Now", body);
}

// The form and the Older link take the pattern and the kind from `pattern_text` and `kind_text`,
// not from the filter, so the reader finds again the words the view holds. The other fields come
// from the filter itself.
std::string CallsPage(const PageFrame& frame, const HistoryReader::Outcome& outcome, const CallsView& view) {
  const CallFilter& f = view.filter;
  std::string body = Notice(frame, outcome);
  body += "<form id=\"filter\" method=\"get\" action=\"/calls\">";
  body += "<label>Day <input type=\"date\" name=\"day\"" + Attr("value", f.day) + "></label> ";
  body += "<label>Pattern <input type=\"text\" name=\"pattern\" size=\"3\" list=\"patterns\"" +
          Attr("value", view.pattern_text) + "></label>";
  body += "<datalist id=\"patterns\"><option value=\"LL\"><option value=\"SS\"><option value=\"SL\"></datalist> ";
  body += "<label>Number <input type=\"text\" name=\"number\"" + Attr("value", f.number) + "></label> ";
  body += "<label>Name <input type=\"text\" name=\"name\"" + Attr("value", f.name) + "></label> ";
  body += "<label>Calls <select name=\"kind\">";
  const std::pair<const char*, const char*> kinds[] = {{"", "all"}, {"taken", "taken"}, {"blocked", "blocked"}};
  for (const auto& [value, text] : kinds) {
    body += std::string("<option") + Attr("value", value) + (view.kind_text == value ? " selected" : "") + ">" + text +
            "</option>";
  }
  body += "</select></label> <button type=\"submit\">Show</button> <a href=\"/calls\">All calls</a></form>\n";
  if (view.number_panel) {
    const line::ScreenRule* rule =
        view.screening != nullptr ? RuleForNumber(view.screening->rules, f.number) : nullptr;
    // The name offered in the form is the rule's own, else the first one found among the calls of
    // this page. Those are newest first, so of "", "ANN", "BOB" it offers "ANN", the latest name
    // known.
    std::string label = rule != nullptr ? rule->name : "";
    if (label.empty()) {
      for (const Call& call : view.page.calls) {
        if (!call.name.empty()) {
          label = call.name;
          break;
        }
      }
    }
    body += "<section id=\"number\" class=\"panel\"><h2>" + Escape(f.number) + "</h2>";
    if (rule != nullptr) {
      body += "<p class=\"rule\">Screening: the rule <code>" + Escape(PatternText(*rule)) + " " +
              Escape(ActionText(rule->action)) + (rule->name.empty() ? "" : " " + Escape(rule->name)) +
              "</code> (line " + std::to_string(rule->line) + ") meets this caller first.</p>";
    } else {
      body += "<p class=\"rule\">Screening: no rule meets this caller.</p>";
    }
    // The null test has to come first, as the path is read through the pointer. Either case means
    // there is no file to add a rule to, so the form is left out.
    if (view.screening == nullptr || view.screening->path.empty()) {
      body += "<p class=\"notice\">No screening file is named (--callers FILE or TELVIGIL_CALLERS): rules cannot be "
              "added here.</p>";
    } else {
      if (!view.screening->write_problem.empty()) {
        body += "<p class=\"error\">" + Escape(view.screening->write_problem) + "</p>";
      }
      // One form serves three actions, because the button pressed sends its own `action`. `back`
      // is a URL inside a form field: UrlEncode protects the number within the URL, and Hidden
      // then escapes the whole for HTML.
      body += "<form id=\"number-rule\" method=\"post\" action=\"/screening\">" + Hidden("csrf", view.csrf) +
              Hidden("op", "add") + Hidden("match", PatternForNumber(f.number)) +
              Hidden("back", "/calls?number=" + UrlEncode(f.number)) +
              "<label>Name <input type=\"text\" name=\"label\"" + Attr("value", label) +
              "></label> <button type=\"submit\" name=\"action\" value=\"name\">Name</button> "
              "<button type=\"submit\" name=\"action\" value=\"block\">Block</button> "
              "<button type=\"submit\" name=\"action\" value=\"allow\">Allow</button></form>";
    }
    body += "</section>\n";
  }
  body += CallTable("calls", view.page.calls);
  // Said only when the history was read and is there; in the other cases Notice has already told
  // why the table is empty.
  if (view.page.calls.empty() && outcome.ok && !outcome.missing) body += "<p class=\"empty\">No calls.</p>\n";
  if (view.page.next_before) {
    std::string query;
    // Each pair ends with "&" and empty values are left out, so before= can close the query
    // without a test: a day alone gives "day=2026-12-14&before=120". The filter must travel along,
    // or the older page would list other calls.
    auto add = [&](const char* name, const std::string& value) {
      if (!value.empty()) query += std::string(name) + "=" + UrlEncode(value) + "&";
    };
    add("day", f.day);
    add("pattern", view.pattern_text);
    add("number", f.number);
    add("name", f.name);
    add("kind", view.kind_text);
    query += "before=" + std::to_string(*view.page.next_before);
    body += "<p class=\"older\"><a class=\"older\" rel=\"next\"" + Attr("href", "/calls?" + query) + ">Older</a></p>\n";
  }
  return Layout("calls", "Calls", body);
}

// `days` and `per_day` must have the same length, as one index walks both. Thirty days fit the
// width: the last bar starts at 40 + 6 + 29 * 23 = 713 and ends at 731 of 750.
std::string PerDaySvg(const PlotData& data) {
  constexpr int kWidth = 750, kHeight = 230, kLeft = 40, kTop = 10, kBottom = 200, kBar = 18, kStep = 23;
  // Starts at 1 and not 0, so the scale below never divides by zero when there are no calls.
  long long most = 1;
  std::vector<long long> totals;
  for (const auto& day : data.per_day) {
    long long total = 0;
    for (const auto& [pattern, count] : day) total += count;
    totals.push_back(total);
    most = std::max(most, total);
  }
  std::string svg = BarPlotStart("per-day", "Calls per day by pattern, the last 30 days", kWidth, kHeight, kLeft,
                                 kTop, kBottom, most);
  svg += "<text class=\"scale\" x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + std::to_string(kBottom) +
         "\" text-anchor=\"end\">0</text>";
  // Units of height for one call: with 38 calls on the busiest day, 190 / 38 = 5, and that day's
  // bar just reaches the top.
  const double scale = static_cast<double>(kBottom - kTop) / static_cast<double>(most);
  for (std::size_t i = 0; i < data.days.size(); ++i) {
    const int x = kLeft + 6 + static_cast<int>(i) * kStep;
    const std::string& day = data.days[i];
    svg += "<g class=\"day\"" + Attr("data-day", day) + Attr("data-calls", std::to_string(totals[i])) + ">";
    std::string title = day + ": " + std::to_string(totals[i]) + " calls";
    // SVG counts y downwards, so the stack grows by subtracting. At 5 units a call, 3 LL and 2 SS
    // give a box at 185 of height 15, then one at 175 of height 10.
    double y = kBottom;
    // The known patterns come first in a fixed order, so a colour keeps its place from day to day.
    // Others, "" among them, follow in the order of the map and are still drawn, which keeps the
    // stack equal to the day's total.
    std::vector<std::string> order(std::begin(kPatterns), std::end(kPatterns));
    for (const auto& [pattern, count] : data.per_day[i]) {
      if (std::find(order.begin(), order.end(), pattern) == order.end()) order.push_back(pattern);
    }
    for (const std::string& pattern : order) {
      const auto found = data.per_day[i].find(pattern);
      if (found == data.per_day[i].end() || found->second == 0) continue;
      const double height = static_cast<double>(found->second) * scale;
      y -= height;
      // Only numbers go into the fixed buffer; the pattern has no set length and is joined as a
      // string below.
      char rect[160];
      std::snprintf(rect, sizeof rect, "<rect x=\"%d\" y=\"%.1f\" width=\"%d\" height=\"%.1f\"", x, y, kBar, height);
      svg += rect + Attr("class", PatternClass(pattern)) + Attr("data-pattern", pattern) + Attr("data-calls", std::to_string(found->second)) + "/>";
      title += ", " + (pattern.empty() ? std::string("no pattern") : pattern) + " " + std::to_string(found->second);
    }
    svg += "<title>" + Escape(title) + "</title>";
    // Shows the day of the month, "14" of "2026-12-14". substr throws when the text is shorter
    // than 8, so `days` must hold full dates.
    svg += "<text class=\"label\" x=\"" + std::to_string(x + kBar / 2) + "\" y=\"" + std::to_string(kBottom + 14) +
           "\" text-anchor=\"middle\">" + Escape(day.substr(8, 2)) + "</text>";
    svg += "</g>";
  }
  return svg + "</svg>";
}

// One bar an hour, without patterns. An hour without calls keeps a bar of height 0 and its label,
// so there are always 24 groups; the last bar ends at 40 + 6 + 23 * 29 + 22 = 735 of 750.
std::string ByHourSvg(const PlotData& data) {
  constexpr int kWidth = 750, kHeight = 200, kLeft = 40, kTop = 10, kBottom = 170, kBar = 22, kStep = 29;
  long long most = 1;
  for (long long count : data.by_hour) most = std::max(most, count);
  std::string svg =
      BarPlotStart("by-hour", "Calls by hour of the day", kWidth, kHeight, kLeft, kTop, kBottom, most);
  // With 20 calls in the busiest hour this is 160 / 20 = 8 units a call, so 5 calls give height 40
  // and a top edge at 130.
  const double scale = static_cast<double>(kBottom - kTop) / static_cast<double>(most);
  for (int hour = 0; hour < 24; ++hour) {
    const int x = kLeft + 6 + hour * kStep;
    const long long count = data.by_hour[hour];
    const double height = static_cast<double>(count) * scale;
    char rect[200];
    std::snprintf(rect, sizeof rect, "<rect class=\"bar\" x=\"%d\" y=\"%.1f\" width=\"%d\" height=\"%.1f\"/>", x,
                  kBottom - height, kBar, height);
    svg += "<g class=\"hour\"" + Attr("data-hour", std::to_string(hour)) + Attr("data-calls", std::to_string(count)) +
           ">" + rect + "<title>" + std::to_string(hour) + ":00-" + std::to_string(hour) + ":59: " +
           std::to_string(count) + " calls</title><text class=\"label\" x=\"" + std::to_string(x + kBar / 2) +
           "\" y=\"" + std::to_string(kBottom + 14) + "\" text-anchor=\"middle\">" + std::to_string(hour) +
           "</text></g>";
  }
  return svg + "</svg>";
}

// Without calls the share is set to 0 rather than divided, and the text says "no calls" instead of
// 0%.
std::string AnsweringMachineSvg(const PlotData& data) {
  constexpr int kWidth = 750, kHeight = 60, kBarWidth = 600;
  const double share =
      data.calls == 0 ? 0.0 : static_cast<double>(data.answering_machine) / static_cast<double>(data.calls);
  // Adding 0.5 before the cast rounds to the nearest whole number, where the cast alone would cut
  // off: 2 of 3 calls fill 400 of 600 units and read "67%", not 66%.
  const int filled = static_cast<int>(share * kBarWidth + 0.5);
  std::string text = data.calls == 0 ? std::string("no calls")
                                     : std::to_string(static_cast<int>(share * 100 + 0.5)) + "% of " +
                                           std::to_string(data.calls) + " calls";
  return "<svg id=\"answering-machine\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" viewBox=\"0 0 " +
         std::to_string(kWidth) + " " + std::to_string(kHeight) + "\"" + Attr("data-share", FormatShare(share)) +
         Attr("data-calls", std::to_string(data.calls)) +
         " aria-label=\"The answering machine's share of the calls\">"
         "<rect class=\"rest\" x=\"0\" y=\"10\" width=\"" + std::to_string(kBarWidth) + "\" height=\"30\"/>"
         "<rect class=\"machine\" x=\"0\" y=\"10\" width=\"" + std::to_string(filled) + "\" height=\"30\"/>"
         "<text class=\"label\" x=\"" + std::to_string(kBarWidth + 10) + "\" y=\"30\">" + Escape(text) +
         "</text></svg>";
}

std::string PlotsPage(const PageFrame& frame, const HistoryReader::Outcome& outcome, const PlotData& data) {
  std::string body = Notice(frame, outcome);
  // front() and back() are undefined on an empty vector, so without days the range stays "".
  const std::string range = data.days.empty() ? "" : data.days.front() + " to " + data.days.back();
  body += "<h2>Calls per day by pattern</h2>\n<p class=\"range\">" + Escape(range) + "</p>\n";
  body += "<ul class=\"legend\"><li><span class=\"swatch p-LL\"></span>LL</li><li><span class=\"swatch "
          "p-SS\"></span>SS</li><li><span class=\"swatch p-SL\"></span>SL</li><li><span class=\"swatch "
          "p-other\"></span>no pattern</li></ul>\n";
  body += PerDaySvg(data) + "\n<h2>Calls by hour of the day</h2>\n" + ByHourSvg(data) +
          "\n<h2>The answering machine's share</h2>\n" + AnsweringMachineSvg(data) + "\n";
  return Layout("plots", "Plots", body);
}

// `message` reports on a change just tried and is put first, so it shows even when no file is
// named and the page ends early. Each rule gets two forms of its own, one to remove and one to
// change it.
std::string ScreeningPage(const ScreeningView& view, const std::string& csrf,
                          const std::string& message, bool message_is_error) {
  std::string body;
  if (!message.empty()) body += std::string("<p class=\"") + (message_is_error ? "error" : "done") + "\">" + Escape(message) + "</p>\n";
  if (view.path.empty()) {
    body += "<p class=\"notice\">No screening file is named: start telvigil-web with --callers FILE or set "
            "TELVIGIL_CALLERS (as TELVIG has it).</p>\n";
    return Layout("screening", "Screening", body);
  }
  body += "<p class=\"file\">The rules in <code>" + Escape(view.path) +
          "</code>, as TELVIG reads them: the first rule that meets a caller wins. TELVIG reads the file again at "
          "its next call.</p>\n";
  // A file that is absent and also gave a read error shows only the error, since the promise that
  // adding a rule makes the file would not fit there.
  if (!view.exists && view.read_error.empty()) body += "<p class=\"notice\">The file is not there yet: the first rule added makes it.</p>\n";
  if (!view.read_error.empty()) body += "<p class=\"error\">" + Escape(view.read_error) + "</p>\n";
  if (!view.write_problem.empty()) body += "<p class=\"error\" id=\"unwritable\">The file cannot be changed here: " + Escape(view.write_problem) + "</p>\n";
  if (!view.rules.problems.empty()) {
    body += "<ul class=\"problems\">";
    for (const std::string& problem : view.rules.problems) body += "<li>" + Escape(problem) + "</li>";
    body += "</ul>\n";
  }
  body += "<table id=\"rules\">\n<thead><tr><th>Pattern</th><th>Action</th><th>Name</th><th></th></tr></thead>\n<tbody>\n";
  for (const line::ScreenRule& rule : view.rules.rules) {
    const int index = rule.line - 1;
    std::string was = index >= 0 && static_cast<std::size_t>(index) < view.lines.size() ? view.lines[static_cast<std::size_t>(index)] : "";
    // A file with CR LF endings can leave the CR on the line; it is taken off so that the hidden
    // field holds the text alone.
    if (!was.empty() && was.back() == '\r') was.pop_back();
    // `index` says which line is meant and `was` what it said when the page was made, so the
    // receiver can tell whether the file has changed in between.
    const std::string common = Hidden("csrf", csrf) + Hidden("index", std::to_string(index)) + Hidden("was", was);
    body += "<tr class=\"rule\"" + Attr("data-index", std::to_string(index)) + "><td class=\"match\">" +
            Escape(PatternText(rule)) + "</td><td class=\"action\">" + Escape(ActionText(rule.action)) +
            "</td><td class=\"label\">" + Escape(rule.name) + "</td><td class=\"edit\">";
    body += "<form class=\"remove\" method=\"post\" action=\"/screening\">" + common + Hidden("op", "remove") +
            "<button type=\"submit\" class=\"remove\">Remove</button></form>";
    // The fields start with the rule's present values, so sending the form untouched asks for the
    // same rule. The pattern is required, the name may be empty.
    body += "<details><summary>Change</summary><form class=\"change\" method=\"post\" action=\"/screening\">" + common +
            Hidden("op", "change") + "<input type=\"text\" name=\"match\" required" + Attr("value", PatternText(rule)) +
            "> " + ActionSelect(ActionText(rule.action)) + " <input type=\"text\" name=\"label\"" +
            Attr("value", rule.name) + "> <button type=\"submit\">Change</button></form></details>";
    body += "</td></tr>\n";
  }
  body += "</tbody>\n</table>\n";
  if (view.rules.rules.empty()) body += "<p class=\"empty\">No rules.</p>\n";
  // Uses the same field names as the form in the number panel of CallsPage (op, match, label,
  // action), so both can be handled alike; rename them together. No line is meant yet, so `index`
  // and `was` are not sent.
  body += "<h2>Add a rule</h2>\n<form id=\"add-rule\" method=\"post\" action=\"/screening\">" + Hidden("csrf", csrf) +
          Hidden("op", "add") +
          "<label>Pattern <input type=\"text\" name=\"match\" required placeholder=\"555-1212, 415*, private\"></label> "
          "<label>Action " + ActionSelect("block") +
          "</label> <label>Name <input type=\"text\" name=\"label\"></label> <button type=\"submit\">Add</button></form>\n";
  body += "<p class=\"help\">A pattern is a number (blanks and - do not count), a prefix ending in * (* alone: every "
          "caller with a number), private, out-of-area or unknown (no caller ID). <b>name</b> gives the caller a name, "
          "<b>block</b> cuts the call off, <b>allow</b> lets it ring through answer-beep-hangup. A rule added for a "
          "pattern that has one already takes its place; one that an earlier rule would hide goes before it.</p>\n";
  return Layout("screening", "Screening", body);
}

// The field is written without a value, so a token typed before does not come back in the page.
std::string LoginPage(const std::string& message) {
  std::string body;
  if (!message.empty()) body += "<p class=\"error\">" + Escape(message) + "</p>\n";
  body += "<form id=\"login\" method=\"post\" action=\"/login\"><label>Token <input type=\"password\" name=\"token\" "
          "autocomplete=\"current-password\" required autofocus></label> <button type=\"submit\">Log in</button></form>\n"
          "<p class=\"help\">The secret in the token file telvigil-web was started with (--token FILE).</p>\n";
  return Layout("login", "Log in", body);
}

// The status only picks the heading here, and sending it is left to the caller. One that is not
// listed, such as 500, reads "Cannot do that". Pass `message` as plain text, as it is escaped
// below.
std::string ErrorPage(int status, const std::string& message) {
  const char* title = status == 400   ? "Bad request"
                      : status == 403 ? "Refused"
                      : status == 404 ? "Not found"
                      : status == 409 ? "The file changed"
                      : status == 503 ? "Busy"
                                      : "Cannot do that";
  return Layout("error", title, "<p class=\"error\">" + Escape(message) + "</p>\n");
}

}  // namespace tv::web
