#pragma once
// TELVIGIL_TRACE=FILE: what the real machine's devices did, in the lines of
// the simulated machine's transcript, so that a run on a real modem can be
// read, sent, and replayed as a scenario:
//
//   2026-12-21
//   09:14:02.113 TRACE telvig 1.13.0
//   09:14:02.120 COM1 OPEN /dev/ttyUSB0
//   09:14:04.122 COM1 > ATZ
//   09:14:04.790 COM1 < ATZ             (the modem's echo is text it sent)
//   09:14:04.791 COM1 < OK
//   09:15:10.402 COM1 RI ON             (ring-line and carrier edges, as polled)
//   09:15:12.398 COM1 RI OFF
//   09:15:30.000 COM1 RI COUNTED        (the driver counted a ring the polls missed)
//   09:16:00.000 KEY ALT-Q
//   09:16:01.000 COM1 CLOSE /dev/ttyUSB0
//   09:16:02.000 EXIT 0
//
// Each line is flushed as it is written; a run adds to the end of the file.

#include <array>
#include <string>

#include "platform/clock.h"
#include "platform/ports.h"
#include "platform/transcript.h"

namespace tv::host {

class DeviceTrace {
 public:
  explicit DeviceTrace(Clock& clock);
  // Opens FILE to add to; false (and `problem` says why) when it cannot.
  bool Open(const std::string& path, std::string& problem);

  void Started(const std::string& program);
  void Opened(int port, const std::string& device);
  // `why` names the device and the reason ("/dev/ttyS0: Permission denied").
  void NotOpened(int port, const std::string& why);
  void Closed(int port, const std::string& device);
  void Lost(int port, const std::string& device, const std::string& why);
  void Sent(int port, const std::string& bytes);
  void Received(int port, const std::string& bytes);
  // A look at the status lines: the edges since the last look.
  void Lines(int port, const ModemLines& lines, bool no_status_lines);
  void RingCounted(int port);
  void Key(int code);
  void Notice(const std::string& text);
  // A line the program gave the journal, as the simulated machine's
  // transcript has it ("JOURNAL telvig: ...").
  void Journal(const std::string& program, const std::string& line);
  void Exited(int exit_code);

 private:
  struct PortState {
    SentLines sent;
    ReceivedLines received;
    bool ring = false;
    bool carrier = false;
    bool told_no_lines = false;
  };
  PortState* At(int port);
  void Event(const std::string& text);

  Clock& clock_;
  Transcript transcript_;
  std::array<PortState, 5> ports_{};
};

}  // namespace tv::host
