#include "telvig/monitor/journal_lines.h"

namespace tv::monitor {
namespace {

std::string PatternName(int pattern) {
  static const char* const kNames[] = {"??", "LL", "SS", "SL"};
  return pattern >= 1 && pattern <= 3 ? kNames[pattern] : kNames[0];
}

// What each sort of line in the log stands for.
std::string LoggedAs(CallLogKind kind) {
  switch (kind) {
    case CallLogKind::kNone: return "not logged";
    case CallLogKind::kAnswerBeepHangup: return "logged as answered, beeped and hung up";
    case CallLogKind::kIncoming: return "logged";
    case CallLogKind::kAnsweringMachine: return "logged as an answering-machine call";
  }
  return "";
}

std::string ForwardingCause(Panel panel) {
  switch (panel) {
    case Panel::kForwarding: return "schedule";
    case Panel::kPrivate: return "private forwarding";
    case Panel::kConfigurationAbort: return "configuration abort";
    default: return "end of monitoring";
  }
}

}  // namespace

void JournalStart(Machine& m, int port, const std::string& configuration_file) {
  m.journal.Report("monitoring COM" + std::to_string(port) + ", configuration " + configuration_file);
}

void JournalCall(Machine& m, int pattern, int ring_count, CallLogKind kind) {
  m.journal.Report("call " + PatternName(pattern) + " " + std::to_string(ring_count) +
                   (ring_count == 1 ? " ring, " : " rings, ") + LoggedAs(kind));
}

void JournalForwarding(Machine& m, Panel panel, bool on, const std::string& number) {
  m.journal.Report(std::string("forwarding ") + (on ? "on to " + number : "off") + " (" +
                   ForwardingCause(panel) + ")");
}

void JournalNotify(Machine& m, const std::string& number, int attempt, const std::string& reply,
                   bool still_pending, bool last_attempt) {
  const bool busy = reply.find("BUSY") != std::string::npos;
  const char* outcome = still_pending ? "again at the next pass" : (last_attempt && busy ? "given up" : "done");
  std::string answer;
  for (const char c : reply) {
    if (c == '\r' || c == '\n') {
      if (!answer.empty() && answer.back() != ' ') answer += ' ';
    } else {
      answer += c;
    }
  }
  while (!answer.empty() && answer.back() == ' ') answer.pop_back();
  m.journal.Report("notify " + number + " attempt " + std::to_string(attempt) + ": " +
                   (answer.empty() ? "no answer" : answer) + ", " + outcome);
}

std::string ExitCodeReason(int code) {
  if (code == 255) return "configuration abort at the day's abort time";
  if (code >= 251 && code <= 253) return "automatic abort on a call of pattern " + PatternName(code - 250);
  if (code >= 11 && code <= 39 && code % 10 != 0) return "ring switch";
  return "monitoring ended";
}

void JournalPortMissing(Machine& m, int port) {
  m.journal.Report("COM" + std::to_string(port) + " not found: unattended monitoring cannot start (exit code 1)");
}

void JournalExit(Machine& m, int code) {
  m.journal.Report("exit code " + std::to_string(code) + ": " + ExitCodeReason(code));
}

void JournalEnd(Machine& m, bool stop_requested) {
  m.journal.Report(stop_requested ? "monitoring ended: asked to stop (exit code 0)"
                                  : "monitoring ended: back to the main menu");
}

}  // namespace tv::monitor
