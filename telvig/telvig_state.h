#pragma once
// The program-wide state of TELVIG: what the DOS program kept in globals,
// set up once at start-up and passed down to every screen and to the
// monitoring engine.
//
// Ways out of the program:
//   - EndWithCode(machine, state, code) closes the ports, restores the DOS
//     screen and throws TelvigExit; RunTelvig catches it and returns the
//     code. Nothing catches TelvigExit on the way up.
//   - A run-time failure is a DosError exception. Device I/O errors (57) are
//     retried where they happen (RetryDeviceIo). A missing COM port (68)
//     propagates to the catch block of the running screen's resume point
//     (end of monitoring, end of ring timing, next port of the modem
//     search): the resume points are those catch blocks, and one the
//     failure leaves reaches RunTelvig. Everything else reaches RunTelvig,
//     which prints the fatal report and ends with exit code 1.

#include <functional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "line/config.h"
#include "line/modem.h"

namespace tv {

inline constexpr const char* kTelvigVersionText = "1.13";
inline constexpr const char* kWakeUpDialTail = ",,,,9191,9191";

// A ring-switch entry: a call of `rings` x `pattern` bursts classified as
// `pattern` (1 LL, 2 SS, 3 SL) ends the program. Entries from "/S:" end with
// 10 + rings, entries from the pattern option with 10 * pattern + rings.
struct RingSwitchEntry {
  int rings = 0;
  int pattern = 0;
  bool from_s_switch = false;
  bool operator==(const RingSwitchEntry&) const = default;
};

inline constexpr int kMaxRingSwitchEntries = 5;

struct AutoAbortFlags {
  bool ll = false;
  bool ss = false;
  bool sl = false;
  bool any = false;  // one of the three is set
  bool operator==(const AutoAbortFlags&) const = default;
  // The flag of pattern 1-3; false for any other number.
  bool ForPattern(int pattern) const {
    return pattern == 1 ? ll : pattern == 2 ? ss : pattern == 3 ? sl : false;
  }
};

// Settings beyond the DOS program, from the environment: where the ring
// edges come from, caller ID, the command run for each event. Unset, they
// change nothing.
struct LineSettings {
  line::RingSourceSetting ring_source = line::RingSourceSetting::kAuto;  // TELVIGIL_RING_SOURCE
  line::DistinctivePatterns distinctive = line::kDefaultDistinctive;      // TELVIGIL_DISTINCTIVE
  // TELVIGIL_CALLER_ID=on or log: result codes stay on while monitoring, so
  // that the modem's caller-ID lines come through; log: the call log gets
  // the caller ID after the line's usual text.
  bool caller_id = false;
  bool caller_id_in_log = false;
  std::vector<std::string> on_event;  // TELVIGIL_ON_EVENT, split at blanks
  std::string callers;                // TELVIGIL_CALLERS: the screening file, "" none
  std::string history_file;           // TELVIGIL_HISTORY; empty: no history store
  std::string line_name;              // TELVIGIL_LINE; empty: the host name
};

// Reads the settings through `lookup` (getenv, or a test's table); each
// value it cannot use is named in `problems` and leaves the default.
LineSettings ReadLineSettings(const std::function<const char*(const char*)>& lookup,
                              std::vector<std::string>& problems);

struct TelvigState {
  Configuration config;
  LineSettings line_settings;
  std::string configuration_file_name = kDefaultConfigurationFileName;
  // The wake-up call's dial tail (not part of the file).
  std::string wake_up_dial_tail = kWakeUpDialTail;

  std::string command_line;                 // the command tail, upper-cased
  std::vector<std::string> command_words;   // SplitCommandWords(command_line)
  std::string version_text = kTelvigVersionText;

  bool monitoring_start_up_request = false;  // "/G:M"; used up when monitoring starts
  AutoAbortFlags auto_abort;                 // "/AA:"
  std::vector<RingSwitchEntry> ring_switch_entries;  // at most 5; Alt-A empties it
  bool three_way_mode = false;
  int three_way_minute_limit = 1;            // 1-9
  bool local_alarm = false;

  int weekday = 1;                // 1 = Sunday ... 7 = Saturday
  bool mouse_present = false;
  int exit_code = 0;              // the code last chosen
  // The ring pattern the classifier returned last (0 before the first
  // call); it answers ties between the two non-fallback patterns.
  int last_ring_pattern = 0;
};

// Thrown by EndWithCode; RunTelvig turns it into the program's exit code.
struct TelvigExit {
  int exit_code = 0;
};

// Closes every open COM port (the files of this machine hold no handles
// between calls).
void CloseAllFiles(Machine& machine);

// Closes every open COM port, restores the DOS screen, records the code in
// state.exit_code and ends the program with it (throws TelvigExit).
[[noreturn]] void EndWithCode(Machine& machine, TelvigState& state, int code);

// Runs an operation again for as long as it fails with a device I/O error
// (57); other failures pass. The retry has no limit, as on DOS; it pauses a
// tenth of a second between tries instead of spinning, and a stop request
// from outside (SIGTERM, ...) lets the error pass so the program can end.
template <typename Operation>
auto RetryDeviceIo(Machine& machine, Operation&& operation) -> decltype(operation()) {
  for (;;) {
    try {
      return operation();
    } catch (const DosError& e) {
      if (e.number() != kDeviceIo || machine.events.StopRequested()) throw;
    }
    machine.clock.Sleep(0.1);
  }
}

}  // namespace tv
