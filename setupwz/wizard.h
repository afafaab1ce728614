#pragma once
// SETUPWZ: the answers of the guided first configuration and the state a
// run carries from page to page.

#include <array>
#include <string>

#include "platform/machine.h"
#include "setupwz/text_store.h"
#include "ui/toolkit.h"

namespace tv::setupwz {

// One feature's schedule as the schedule page sets it: minutes since
// midnight and, for the features that dial, a number for each day set.
struct WizardSchedule {
  int weekend_start = 0;  // Sat & Sun
  int weekend_end = 0;
  int weekday_start = 0;  // Mon - Fri
  int weekday_end = 0;
  std::string weekend_number;
  std::string weekday_number;
  bool operator==(const WizardSchedule&) const = default;
};

// Ring 1, pause 1, ring 2, pause 2 for patterns 1-3 (normal, short-short,
// short-long-short); all 0 until timed.
using WizardTimings = std::array<std::array<double, 4>, 3>;

// Flags are -1 for yes and 0 for no, as in the configuration file.
struct WizardAnswers {
  int port = 0;                           // found by the modem search
  std::string modem_init = "L1M2";
  int answering_machine = 0;
  int ring_count = 0;                     // 3-7; 0 without an answering machine
  int log_answering_machine_calls = 0;
  int log_all_calls = 0;
  int foreground = 1;
  int background = 7;
  int dial_type = 0;                      // 1 tone, 2 pulse
  int maximum_notify_attempts = 0;
  int minimum_notify_attempts = 0;
  int cadence = 0;                        // 1 United States, 2 abroad
  int second_line = 0;
  int wake_up = 0;
  int abort = 0;
  int answer_beep_hangup = 0;
  int forwarding_service = 0;
  int forwarding = 0;
  int private_forwarding = 0;
  int notify = 0;
  std::string notify_message;
  WizardSchedule wake_up_schedule;
  WizardSchedule abort_schedule;
  WizardSchedule answer_beep_hangup_schedule;
  WizardSchedule forward_schedule;
  WizardSchedule notify_schedule;
  WizardTimings timings{};
  bool notes_to_printer = false;
};

inline constexpr int kPageColour = 1 + 7 * 16;   // ColorAttr(1, 7): blue on light grey
inline constexpr int kFieldColour = 7 + 1 * 16;  // ColorAttr(7, 1)

struct WizardState {
  WizardState(Machine& machine, std::vector<std::string> text_items)
      : m(machine), tk(machine), store(MakeTextStore(std::move(text_items))) {}
  Machine& m;
  ui::Toolkit tk;
  TextStore store;
  RecordPlacement placement;
  int window = 0;  // the main window
  WizardAnswers answers;
  ui::CellBuffer dos_screen;  // the screen found at start
  int dos_cursor_row = 1;
  int dos_cursor_column = 1;
};

// Thrown by a quit button (and by the end of a failed modem search, which
// leaves the screen as it is).
struct WizardQuit {
  bool restore_screen = true;
};

// Shows the next text record (show 1) or passes over it, and keeps its
// placement.
void ShowRecord(WizardState& s, int show = 1);

// The pages from the welcome to the written configuration file.
void RunPages(WizardState& s);

// The whole program on a machine: start-up, pages, and the way out; returns
// the exit code (0, or 255 after the fatal error screen).
int RunSetupwz(Machine& m, std::vector<std::string> text_items);

// RestoreBox of the saved screen, the cursor back where it was.
void RestoreDosScreen(WizardState& s);

}  // namespace tv::setupwz
