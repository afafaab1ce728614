#pragma once
// The HTML pages, written whole on the server. Every text from the store
// or the screening file is escaped where it is written out (Escape), and
// every attribute is quoted; the page carries no script of its own, only
// a link to /app.js, and no inline style (the Content-Security-Policy
// forbids both).

#include <string>
#include <vector>

#include "web/history.h"
#include "web/screening_file.h"

namespace tv::web {

// Text for HTML, in an element or a quoted attribute: & < > " ' as
// entities, bytes that are not UTF-8 as U+FFFD.
std::string Escape(const std::string& text);
// Bytes that are not UTF-8 as U+FFFD.
std::string ValidUtf8(const std::string& text);
// A query string value.
std::string UrlEncode(const std::string& text);

// What the pages over the history need besides their data.
struct PageFrame {
  std::string history;  // the history file, for the notice of a missing one
};

std::string NowPage(const PageFrame& frame, const HistoryReader::Outcome& outcome, const std::vector<LineNow>& lines,
                    const std::vector<Call>& latest);

struct CallsView {
  CallFilter filter;
  std::string pattern_text;  // as typed
  std::string kind_text;
  CallPage page;
  // The number panel, when the page shows one number's calls.
  bool number_panel = false;
  const ScreeningView* screening = nullptr;
  std::string csrf;
};
std::string CallsPage(const PageFrame& frame, const HistoryReader::Outcome& outcome, const CallsView& view);

std::string PlotsPage(const PageFrame& frame, const HistoryReader::Outcome& outcome, const PlotData& data);
// The three plots alone, as the page holds them.
std::string PerDaySvg(const PlotData& data);
std::string ByHourSvg(const PlotData& data);
std::string AnsweringMachineSvg(const PlotData& data);

std::string ScreeningPage(const ScreeningView& view, const std::string& csrf,
                          const std::string& message, bool message_is_error);

std::string LoginPage(const std::string& message);

// A page for a refused request: the status's heading and the reason.
std::string ErrorPage(int status, const std::string& message);

}  // namespace tv::web
