#pragma once
// A fake modem on a pseudo-terminal, for the real serial code: the
// simulated modem and line of a scenario (its line statements, as for
// TELVIGIL_COMn=sim:FILE) answer what a program writes to the pty, on the
// wall clock, and its ring indicator and carrier go to the shared lines
// state that the preloaded library answers TIOCMGET and TIOCGICOUNT from.
//
// The scenario's "+N" times count from the first byte the modem receives
// (ATZ, two seconds after a monitor opens the port). The fake does nothing
// by itself: the test pumps it (Run), single-threaded.

#include <functional>
#include <memory>
#include <string>

#include "platform/linux/devices.h"
#include "platform/ports.h"
#include "tests/fakemodem/fake_lines.h"

namespace tv::fake {

class FakeModem {
 public:
  // The device link and the lines file go into `folder`. Without
  // `status_lines` the pty answers for itself: it has none (many USB modems).
  FakeModem(const std::string& folder, const std::string& scenario_text, bool status_lines = true);
  ~FakeModem();
  FakeModem(const FakeModem&) = delete;
  FakeModem& operator=(const FakeModem&) = delete;

  // The name the program opens (a link to the pty, as /dev/serial/by-id/...).
  const std::string& device() const { return link_; }
  // For TELVIGIL_FAKE_LINES.
  const std::string& lines_file() const { return lines_path_; }

  // Serves the modem until `done` is true (checked every few milliseconds)
  // or `seconds` pass; true when `done` came.
  bool Run(const std::function<bool()>& done, double seconds);
  // The adapter unplugged: the name goes, the pty closes under the program.
  void Unplug();
  // Another modem plugged in under the same name, with this line.
  void Plug(const std::string& scenario_text);
  // Everything the program wrote to the modem since it was last plugged.
  const std::string& received() const { return received_; }
  const LinesState& lines() const { return *state_; }

 private:
  void Serve(double until);
  void Publish();

  std::string folder_;
  std::string link_;
  std::string lines_path_;
  int plugs_ = 0;
  int master_ = -1;
  int slave_ = -1;  // held, so the pty keeps its settings while the program reopens
  std::unique_ptr<SimLine> line_;
  bool started_ = false;
  std::string received_;
  host::LinuxClock clock_;
  LinesState* state_ = nullptr;
  int bits_ = 0;
  bool status_lines_ = true;
};

}  // namespace tv::fake
