#include "telvig/monitor/call_log.h"

#include <cstdio>
#include <cstdlib>

#include "line/measure.h"

namespace tv::monitor {
namespace {

// Stable place numbers for a fatal report.
constexpr int kPlaceLogName = 2801;
constexpr int kBadFileName = 64;

void CheckLogName(const std::string& name) {
  // The name is handed to DOS unchanged; one with wildcards would make the
  // reset delete every matching file, so it is refused instead.
  if (name.empty() || name.find_first_of("*?") != std::string::npos) {
    throw DosError(kBadFileName, kPlaceLogName, "bad log file name: " + name);
  }
}

}  // namespace

std::string FileDateText(Machine& m, const std::string& file_name) {
  const FileStamp stamp = m.files.LastWritten(file_name);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%2d/%02d/%04d", stamp.month, stamp.day, stamp.year);
  return buffer;
}

std::string ArchiveName(const std::string& log_name, const std::string& file_date_text) {
  static const std::string kMonths = "123456789OND";
  // " 7/04/1996": month in 1-2, day in 4-5, year in 7-10.
  const int month = std::atoi(file_date_text.substr(0, 2).c_str());
  const char month_char = (month >= 1 && month <= 12) ? kMonths[month - 1] : '0';
  return log_name.substr(0, 3) + file_date_text.substr(8, 2) + month_char +
         file_date_text.substr(3, 2) + ".LOG";
}

void PrepareCallLog(Machine& m, const CallLogSettings& settings) {
  const std::string& log = settings.file_name;
  CheckLogName(log);
  if (settings.reset_log_file == 1) {
    if (m.files.Exists(log)) m.files.Delete(log);
  } else if (settings.reset_log_file == 2) {
    if (m.files.Exists(log)) {
      const std::string archive = ArchiveName(log, FileDateText(m, log));
      if (m.files.Resolve(archive) == m.files.Resolve(log)) {
        // A log named like its own archive (LIN96704.LOG written on 4 July
        // 1996) is already archived: appending it to itself and deleting it
        // would lose every line.
      } else if (m.files.Exists(archive)) {
        // Line by line, each written again with its CR LF.
        const std::string bytes = m.files.Read(log);
        std::string lines;
        std::size_t at = 0;
        while (at < bytes.size()) {
          std::size_t end = bytes.find_first_of("\r\n", at);
          if (end == std::string::npos) end = bytes.size();
          lines += bytes.substr(at, end - at) + "\r\n";
          at = end;
          if (at < bytes.size() && bytes[at] == '\r') ++at;
          if (at < bytes.size() && bytes[at] == '\n') ++at;
        }
        m.files.Append(archive, lines);
        m.files.Delete(log);
      } else {
        m.files.Rename(log, archive);
      }
    }
  }
  m.files.Append(log, "");
}

bool LogsCalls(const CallLogSettings& settings) {
  return settings.log_all_calls || settings.log_answering_machine_calls;
}

CallLogKind CallLogKindOf(const CallLogSettings& settings, bool answer_beep_hangup_active,
                          int ring_count) {
  if (answer_beep_hangup_active && ring_count == 1 && LogsCalls(settings)) return CallLogKind::kAnswerBeepHangup;
  if (settings.log_all_calls) return CallLogKind::kIncoming;
  if (settings.answering_machine_rings >= 1 && ring_count == settings.answering_machine_rings &&
      settings.log_answering_machine_calls) {
    return CallLogKind::kAnsweringMachine;
  }
  return CallLogKind::kNone;
}

std::string CallLogText(CallLogKind kind, int pattern, int ring_count, const std::string& date_text,
                        const std::string& time_text) {
  const std::string name = line::PatternName(pattern);
  const std::string when = " on " + date_text + " at " + time_text.substr(0, 5);
  const std::string rings = " " + std::to_string(ring_count) + " rings";
  switch (kind) {
    case CallLogKind::kAnswerBeepHangup:
      return "A-B-H Call " + name + when;
    case CallLogKind::kIncoming:
      return "Incoming Call " + name + rings + when;
    case CallLogKind::kAnsweringMachine:
      return "Answering Machine Call " + name + rings + when;
    case CallLogKind::kNone:
      break;
  }
  return "";
}

std::string CallerIdLogText(const line::CallerId& caller) {
  if (!caller.known()) return "";
  std::string text = " from " + line::CallerIdText(caller.number);
  if (!caller.name.empty() && caller.name != "P" && caller.name != "O") text += " \"" + caller.name + "\"";
  return text;
}

void WriteCallLogLine(Machine& m, const CallLogSettings& settings, CallLogKind kind, int pattern,
                      int ring_count, const line::CallerId& caller) {
  if (kind == CallLogKind::kNone) return;
  std::string line = CallLogText(kind, pattern, ring_count, DateText(m.clock.Today()),
                                 TimeText(m.clock.TimeOfDay()));
  // After the usual text, so that a reader of the old lines still reads them.
  if (settings.caller_id) line += CallerIdLogText(caller);
  m.files.Append(settings.file_name, line + "\r\n");
}

}  // namespace tv::monitor
