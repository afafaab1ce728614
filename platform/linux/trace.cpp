/*
 * Turns what the devices do into transcript lines, each stamped with the clock's time at the
 * moment Event is called. Bytes pass through per-port collectors, so part of a line can wait there
 * over several calls; closing or losing a port first writes out received text still waiting. Modem
 * status is kept per port as well, so that a poll which finds no change adds nothing.
 */
#include "platform/linux/trace.h"

#include <cerrno>
#include <cstring>

#include "platform/input.h"
#include "platform/program_info.h"

namespace tv::host {

namespace {

std::string Port(int port) { return "COM" + std::to_string(port); }

}  // namespace

DeviceTrace::DeviceTrace(Clock& clock)
    : clock_(clock), transcript_(clock.Today(), Transcript::Options{.date_first = true}) {}

bool DeviceTrace::Open(const std::string& path, std::string& problem) {
  if (transcript_.OpenFile(path, {.append = true, .each_line = true})) return true;
  problem = "TELVIGIL_TRACE=" + path + ": cannot be written: " + std::strerror(errno);
  return false;
}

DeviceTrace::PortState* DeviceTrace::At(int port) {
  // Ports index the array directly and slot 0 stays unused: port 4 gives ports_[4], while 0 or 5
  // gives null, which callers must test.
  return port >= 1 && port <= 4 ? &ports_[static_cast<std::size_t>(port)] : nullptr;
}

void DeviceTrace::Event(const std::string& text) { transcript_.Event(clock_.Now(), text); }

void DeviceTrace::Started(const std::string& program) { Event("TRACE " + program + " " + SuiteVersion()); }

void DeviceTrace::Opened(int port, const std::string& device) { Event(Port(port) + " OPEN " + device); }

void DeviceTrace::NotOpened(int port, const std::string& why) { Event(Port(port) + " NOT OPENED " + why); }

void DeviceTrace::Closed(int port, const std::string& device) {
  if (PortState* p = At(port)) {
    // Flushed before the CLOSE line, so an unfinished reply stands ahead of it in the transcript.
    if (const std::string rest = p->received.Flush(port); !rest.empty()) Event(rest);
  }
  Event(Port(port) + " CLOSE " + device);
}

void DeviceTrace::Lost(int port, const std::string& device, const std::string& why) {
  if (PortState* p = At(port)) {
    if (const std::string rest = p->received.Flush(port); !rest.empty()) Event(rest);
  }
  Event(Port(port) + " LOST " + device + ": " + why);
}

void DeviceTrace::Sent(int port, const std::string& bytes) {
  PortState* p = At(port);
  if (p == nullptr) return;
  for (const char c : bytes) {
    if (const std::string line = p->sent.Add(c, port); !line.empty()) Event(line);
  }
}

void DeviceTrace::Received(int port, const std::string& bytes) {
  PortState* p = At(port);
  if (p == nullptr || bytes.empty()) return;
  // One chunk can complete several lines, or none yet.
  for (const std::string& line : p->received.Add(bytes, port)) Event(line);
}

void DeviceTrace::Lines(int port, const ModemLines& lines, bool no_status_lines) {
  PortState* p = At(port);
  if (p == nullptr || lines.cannot_open) return;
  if (no_status_lines) {
    if (!p->told_no_lines) Event(Port(port) + " NO STATUS LINES");
    // Not reset on close, so the notice comes once per port even if it is reopened.
    p->told_no_lines = true;
    return;
  }
  // Both states start false: a first look with carrier up and no ring writes CD ON alone.
  if (lines.ring != p->ring) Event(Port(port) + (lines.ring ? " RI ON" : " RI OFF"));
  if (lines.carrier != p->carrier) Event(Port(port) + (lines.carrier ? " CD ON" : " CD OFF"));
  p->ring = lines.ring;
  p->carrier = lines.carrier;
}

void DeviceTrace::RingCounted(int port) { Event(Port(port) + " RI COUNTED"); }

void DeviceTrace::Key(int code) { Event("KEY " + KeyNameOfCode(code)); }

void DeviceTrace::Notice(const std::string& text) { Event("NOTICE " + text); }

void DeviceTrace::Journal(const std::string& program, const std::string& line) {
  Event("JOURNAL " + (program.empty() ? line : program + ": " + line));
}

void DeviceTrace::Exited(int exit_code) {
  Event("EXIT " + std::to_string(exit_code));
  Event("END");
}

}  // namespace tv::host
