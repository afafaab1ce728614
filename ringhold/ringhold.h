#pragma once
// RINGHOLD: the resident carrier watchdog. A batch file runs it just before
// it hands the line to other communications software; it goes resident at
// once and restarts the computer when no call came within the given minutes,
// or when a call that came has ended.

#include <string>

#include "platform/machine.h"

namespace tv::ringhold {

inline constexpr const char* kTaskName = "RINGHOLD";
inline constexpr double kWakeTicks = 546;         // 30 s at 18.2 ticks per second
inline constexpr double kMidnightWindow = 5000;   // seconds after midnight
inline constexpr double kNeverDeadline = 86401;   // a time of day the clock never passes
inline constexpr double kRestartRetrySeconds = 60;  // after a restart command failed
inline constexpr int kUsageColour = 3;            // cyan on black
inline constexpr int kCurrentColour = 7;
inline constexpr int kExitUsage = 255;
inline constexpr int kExitNotResident = 1;

enum class ArgumentError { kNone, kEmpty, kMinutes, kPort };

struct CommandLine {
  ArgumentError error = ArgumentError::kNone;
  int minutes = 0;  // 1-59 when error is kNone
  int port = 0;     // 1-4 when error is kNone
};

// The number at the start of text (leading blanks skipped): reading ends at
// the first character that cannot belong to a number; no number reads as 0.
double LeadingNumber(const std::string& text);

// "minutes port", minutes first as the usage text says.
CommandLine ParseCommandLine(const std::string& command_tail);

// What the resident task keeps from one wake-up to the next.
struct WatchState {
  int port = 0;
  double deadline = 0;  // seconds since midnight; may exceed 86 400
  bool carrierSeen = false;
};

WatchState StartWatch(int minutes, int port, double time_of_day);

enum class WakeVerdict { kSleep, kRestart };

// One wake-up: the carrier line as read now and the seconds since midnight.
WakeVerdict WakeUp(WatchState& state, bool carrier, double time_of_day);

// The resident task: wakes every 546 ticks until it restarts the computer
// (or the machine asks it to stop). A restart that fails is said and tried
// again every minute.
void RunWatch(Machine& machine, WatchState& state);

// The usage text, preceded by the message of the error (none for kEmpty).
void ShowArgumentError(Screen& screen, ArgumentError error);

// The line shown at install: "Ringhold: restarts with `COMMAND` if no
// carrier on COMn by HH:MM".
std::string InstallLine(const std::string& restart, int port, double deadline);

// "Ringhold cannot watch COM2 (/dev/ttyS1): ..." for a port whose status
// lines cannot be read (the device left out when there is none to name);
// "" when they can.
std::string UnwatchableText(int port, const std::string& device, const ModemLines& lines);

// The program's main.
int RunRinghold(Machine& machine, const std::string& command_tail);

}  // namespace tv::ringhold
