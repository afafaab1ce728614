#pragma once
// The scenario file of the simulated machine, parsed from text. The parser
// is a pure function so that tests feed it literal text.

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/input.h"

namespace tv::sim {

// One ring of a pattern: burst, gap, burst, gap ... in seconds.
struct Cadence {
  std::string name;
  std::vector<double> pattern;
  double Cycle() const;
};

// Drives of the simulated PC: "drive A folder PATH", "drive A image PATH",
// "drive C none", "notready A N", "comspec PATH"; "at TIME drive ..." puts
// another disk in a drive.
enum class DriveKind { kNone, kFolder, kImage };

struct ScenarioDrive {
  char letter = 'C';
  DriveKind kind = DriveKind::kNone;
  std::string path;   // relative to the current directory unless absolute
  int not_ready = 0;  // the next checks that find no disk
};

enum class EventKind {
  kRing, kKey, kType, kClick, kMove, kScreen, kDialTone, kCarrier, kBusy, kSignal, kDrive,
  // Faults: the modem's device gone for `seconds` (and its return, added
  // by the machine), the disk full or freed (`on`: full), the modem deaf
  // and dumb for `seconds` (and its recovery).
  kPortLost, kPortBack, kDisk, kModemSilent, kModemAnswers,
};

struct ScenarioEvent {
  double time = 0;   // continuing seconds since the midnight before start
  int line = 0;      // line of the file, for messages
  EventKind kind = EventKind::kScreen;
  std::string text;  // cadence name, key name, typed text (CP437), signal name
  int count = 0;     // rings, busy calls
  int key = 0;       // key code of "key"
  int row = 0, column = 0;
  int button = 0;    // 0 left, 1 right, 2 middle
  bool on = false;   // dialtone, carrier
  std::vector<double> pattern;  // the cadence of a ring, resolved
  // A ring's caller ID ("ring LL 4 from 5551212 \"SMITH JOHN\""): the
  // number (digits, or P private, O out of area; "" for none), the name
  // (UTF-8), whether the packet arrives damaged, before the first ring
  // (as in the UK) and in the raw form whatever the modem was told.
  std::string number;
  std::string name;
  bool broken = false;
  bool caller_id_before = false;
  double caller_id_lead = 2.0;  // before: seconds from the packet to the first ring
  bool caller_id_raw = false;
  ScenarioDrive drive;          // the disk a drive gets
  double seconds = 0;           // how long a fault lasts
  int session = 0;              // the line file's session (1, 2 ...), 0 without sessions
};

// What the simulated modem is like ("chipset NAME [usb]"): the chipset
// family decides which commands it accepts, how it reports rings and how
// soon it answers; usb puts it behind a cdc-acm driver, whose status lines
// never show the ring indicator.
enum class ModemFamily { kIdeal, kConexant, kUsRobotics, kLucent, kMultiTech };

struct Chipset {
  ModemFamily family = ModemFamily::kIdeal;
  bool usb = false;
};

struct Scenario {
  std::string file;
  Date start_date;
  double start_time = 0;  // seconds after midnight
  bool has_limit = false;
  double limit = 0;       // continuing seconds
  std::string transcript; // as written in the file ("" for none)
  int transcript_line = 0;
  bool mouse = true;
  bool firstrun = false;
  std::vector<int> ports{1, 2};
  int modem_port = 1;     // 0: none
  bool status_lines = true;  // "statuslines no": the modem port has none (many USB modems)
  Chipset chipset;
  int printer_refusals = 0;  // "printer notready N": the first N print jobs are refused
  bool memory_daily = false; // "memory daily": the process's memory into the transcript each midnight
  int sessions = 0;          // "session" statements of a line file
  std::vector<Cadence> cadences;
  std::vector<ScenarioEvent> events;  // in time order
  // Drives (C: is the current directory unless a statement says otherwise)
  // and the command interpreter COMSPEC names ("" for none).
  std::vector<ScenarioDrive> drives{{'C', DriveKind::kFolder, ".", 0}};
  std::string comspec;
  const ScenarioDrive* FindDrive(char letter) const;

  const Cadence* FindCadence(const std::string& name) const;
  bool IsLineEvent(const ScenarioEvent& event) const;
};

struct ParseOptions {
  // Line-only use (a simulated line on a real clock): "start" is not
  // required and, when present, is ignored in favour of the given start.
  bool line_only = false;
  Date start_date;
  double start_time = 0;
};

// Throws ScenarioError "FILE:LINE: expected ...".
Scenario ParseScenario(const std::string& text, const std::string& file, const ParseOptions& options = {});

// Key names of the scenario and the transcript (platform/input.h).
using tv::KeyCodeOfName;
using tv::KeyNameOfCode;

}  // namespace tv::sim
