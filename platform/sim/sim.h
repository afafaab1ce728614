#pragma once
// The simulated machine: a scenario file drives a virtual clock, scripted
// keys and mouse, and a simulated Hayes modem on a telephone line with an
// exchange; everything the program does is written to a transcript.
//
// Virtual time moves only when the program waits (Clock::Sleep, a tone,
// Events::WaitInput, Ports::WaitRing, Keyboard::ReadKey with no key), and
// then jumps from one scheduled change to the next. A run ends with
// SimulationEnd{124} when
//   - the clock would pass the scenario's `limit` (without one: 7 days
//     after the start),
//   - ReadKey waits and no key or typed text is left in the scenario,
//   - WaitInput waits, the scenario has no `limit` and nothing is left in
//     it (no event ahead, no call ringing, the modem idle).
// A program that polls a device a million times without the clock moving
// is spinning instead of waiting: the poll throws std::logic_error, which
// RunOnSim reports as "FAILURE ..." with exit code 1.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace tv::sim {


// A scenario that cannot be read: "FILE:LINE: expected ...".
class ScenarioError : public std::runtime_error {
 public:
  ScenarioError(const std::string& file, int line, const std::string& message)
      : std::runtime_error(file + ":" + std::to_string(line) + ": " + message),
        file_(file), line_(line) {}
  const std::string& file() const { return file_; }
  int line() const { return line_; }

 private:
  std::string file_;
  int line_;
};

// Thrown out of a wait when the scenario has no more input to give or the
// virtual time passed its limit; RunOnSim turns it into exit code 124.
struct SimulationEnd {
  int exit_code = 124;
};

struct Scenario;  // parsed scenario (scenario.h)

class SimMachine {
 public:
  // Parses the scenario text; `file` names it in errors and is the base for
  // a relative transcript path. Throws ScenarioError.
  SimMachine(const std::string& scenario_text, const std::string& file = "scenario");
  static std::unique_ptr<SimMachine> FromFile(const std::string& path);
  ~SimMachine();
  SimMachine(const SimMachine&) = delete;
  SimMachine& operator=(const SimMachine&) = delete;

  Machine& machine();
  // The transcript so far (also written to the scenario's transcript file).
  const std::string& transcript() const;
  // A screen row as UTF-8 text (80 glyphs), rows from 1.
  std::string Row(int row) const;
  // Ends the run: last SCREEN, EXIT code, END.
  void Finish(int exit_code);
  // An event of the run into the transcript at the virtual time.
  void LogEvent(const std::string& text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Runs a program's main on the simulated machine, SimulationEnd included,
// and finishes the transcript. Returns the exit code.
int RunOnSim(SimMachine& sim, const ProgramMain& program_main, const std::string& command_tail);

// The line part of a scenario file (cadences, rings, dial tone, carrier,
// busy; "at +N" relative to the program start), on the given clock.
// Throws ScenarioError. The port number only names the port in the
// transcript of the line, which goes to the scenario's `transcript` file
// when it names one.
std::unique_ptr<SimLine> LoadSimLine(const std::string& path, Clock& clock);
std::unique_ptr<SimLine> LoadSimLine(const std::string& path, Clock& clock, int port);

}  // namespace tv::sim
