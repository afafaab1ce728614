#include "telvig/monitor/call_log.h"

#include <cstdio>
#include <cstdlib>

#include "line/measure.h"
#include "platform/screen.h"

namespace tv::monitor {
namespace {

// Stable place numbers for a fatal report.
constexpr int kPlaceLogName = 2801;
constexpr int kBadFileName = 64;

[[noreturn]] void RefuseLogName(const std::string& name, const std::string& why) {
  throw DosError(kBadFileName, kPlaceLogName, "log file name " + name + ": " + why);
}

// A name whose reset or archive would destroy something that is not a log:
// every file a pattern matches, the configuration, a device or a link.
void CheckLogName(Files& files, const std::string& name, const std::string& configuration) {
  if (name.empty() || name.find_first_of("*?") != std::string::npos) {
    RefuseLogName(name, "wildcards are not allowed");
  }
  if (!configuration.empty() && files.SameFile(name, configuration)) {
    RefuseLogName(name, "that is the configuration file in use");
  }
  if (files.KindOf(name) == FileKind::kOther) RefuseLogName(name, "not a regular file");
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
  CheckLogName(m.files, log, settings.configuration_file_name);
  // The old lines go by emptying the file rather than deleting it: a new
  // file would be found under another spelling of the name, if the folder
  // holds one (names match without regard to case).
  if (settings.reset_log_file == 1) {
    if (m.files.Exists(log)) m.files.Write(log, "");
  } else if (settings.reset_log_file == 2) {
    if (m.files.Exists(log)) {
      const std::string archive = ArchiveName(log, FileDateText(m, log));
      CheckLogName(m.files, archive, settings.configuration_file_name);
      if (m.files.SameFile(archive, log)) {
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
        m.files.Write(log, "");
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
                          int ring_count, int answer_beep_hangup_rings) {
  if (answer_beep_hangup_active && ring_count == answer_beep_hangup_rings && LogsCalls(settings)) {
    return CallLogKind::kAnswerBeepHangup;
  }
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
    case CallLogKind::kBlocked:
      return "Blocked Call " + name + when;
    case CallLogKind::kNone:
      break;
  }
  return "";
}

std::string CallerIdLogText(const line::CallerId& caller) {
  if (!caller.known()) return "";
  std::string text = " from";
  if (!caller.number.empty()) text += " " + line::CallerIdText(caller.number);
  if (!caller.name.empty() && caller.name != "P" && caller.name != "O") {
    // The log is code page 437; a quote in the name would end it early.
    std::string name = Utf8ToCp437(caller.name);
    for (char& c : name) {
      if (c == '"') c = '\'';
    }
    text += " \"" + name + "\"";
  } else if (caller.number.empty()) {
    text += " " + line::CallerIdText(caller.name);
  }
  return text;
}

bool WriteCallLogLine(Machine& m, const CallLogSettings& settings, CallLogKind kind, int pattern,
                      int ring_count, const line::CallerId& caller) {
  if (kind == CallLogKind::kNone) return true;
  std::string line = CallLogText(kind, pattern, ring_count, DateText(m.clock.Today()),
                                 TimeText(m.clock.TimeOfDay()));
  // After the usual text, so that a reader of the old lines still reads them.
  if (settings.caller_id || kind == CallLogKind::kBlocked) line += CallerIdLogText(caller);
  try {
    m.files.Append(settings.file_name, line + "\r\n");
  } catch (const DosError& e) {
    if (e.number() != kDiskFull) throw;
    return false;
  }
  return true;
}

void LogCall(Machine& m, CallLogSettings& settings, StatusPanels& panels, CallLogKind kind, int pattern,
             int ring_count, const line::CallerId& caller) {
  const bool full = !WriteCallLogLine(m, settings, kind, pattern, ring_count, caller);
  if (full != settings.disk_full) {
    panels.ShowNotice(full ? kLogDiskFullNotice : "");
    // Unattended, nobody sees the screen: the journal says it too.
    m.journal.Report(settings.file_name + (full ? ": disk full - calls are not being logged"
                                                : ": calls are being logged again"));
  }
  settings.disk_full = full;
}

}  // namespace tv::monitor
