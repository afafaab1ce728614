// The program around the watch: arguments, the usage text, going resident
// and the wake-ups of the resident task.

#include "ringhold/ringhold.h"

#include <cstdio>
#include <string>

namespace tv::ringhold {
namespace {

constexpr const char* kUsage[] = {
    "Ringhold (minutes to wait) (comport)",
    "         (minutes can be 1-59)",
    "                           (comport must be 1-4)",
    "example:",
    "Ringhold 5 2",
    "        (wait for 5 minutes on com2)",
};
constexpr const char* kMinutesMessage = "        (minutes can be 1-59)";
constexpr const char* kPortMessage = "                          (comport must be specified and 1-4)";

// "14:05": the deadline's time of day.
std::string ClockText(double seconds) {
  const long minutes = static_cast<long>(seconds / 60) % (24 * 60);
  char text[8];
  std::snprintf(text, sizeof text, "%02ld:%02ld", minutes / 60, minutes % 60);
  return text;
}

std::string PortName(int port) { return "COM" + std::to_string(port); }

// A restart command that fails (refused to the user, mistyped) must not end
// the watch unseen: each failure is said, and the restart is tried again
// every minute until it is under way or the task is stopped.
void RestartUntilUnderWay(Machine& machine) {
  for (int attempt = 1;; ++attempt) {
    const std::string failure = machine.restart.ColdRestart();
    if (failure.empty()) return;
    const std::string text = "restart failed (attempt " + std::to_string(attempt) + "): " + failure +
                             "; trying again in a minute";
    machine.journal.Report(text);
    machine.resident.Tell("Ringhold: " + text);
    // A query meanwhile wakes the task early; the copy answered it, and
    // the minute runs on.
    const double retry = machine.clock.Now() + kRestartRetrySeconds;
    for (double left = kRestartRetrySeconds; left > 0; left = retry - machine.clock.Now()) {
      if (machine.events.StopRequested()) return;
      machine.resident.SleepUnlessQueried(left);
    }
    if (machine.events.StopRequested()) return;
  }
}

// No place to stay resident, or one that is not the user's own: the batch
// file must not believe the line is watched.
int NotResident(Machine& machine, const DosError& failure) {
  machine.screen.DosPrint("Ringhold cannot stay resident (" + failure.detail() + ")\r\n", kCurrentColour);
  return kExitNotResident;
}

}  // namespace

std::string InstallLine(const std::string& restart, int port, double deadline) {
  return "Ringhold: restarts with `" + restart + "` if no carrier on " + PortName(port) + " by " +
         ClockText(deadline);
}

void RunWatch(Machine& machine, WatchState& state) {
  for (;;) {
    // Another run's identification query wakes the task early: it checks
    // the carrier at once, then sleeps its full interval again.
    machine.resident.SleepUnlessQueried(kWakeTicks / kTicksPerSecond);
    if (machine.events.StopRequested()) return;
    bool carrier = false;
    try {
      carrier = machine.ports.Status(state.port).carrier;
    } catch (const DosError&) {
      // A port that cannot be read shows no carrier, as an absent one does.
    }
    const bool seen_before = state.carrierSeen;
    if (WakeUp(state, carrier, machine.clock.TimeOfDay()) == WakeVerdict::kRestart) {
      machine.journal.Report(seen_before ? "restart: the carrier on " + PortName(state.port) + " ended"
                                         : "restart: no carrier on " + PortName(state.port) + " by " +
                                               ClockText(state.deadline));
      RestartUntilUnderWay(machine);
      return;
    }
    if (state.carrierSeen && !seen_before) machine.journal.Report("carrier seen on " + PortName(state.port));
  }
}

void ShowArgumentError(Screen& screen, ArgumentError error) {
  if (error == ArgumentError::kMinutes) screen.DosPrint(std::string(kMinutesMessage) + "\r\n", kCurrentColour);
  if (error == ArgumentError::kPort) screen.DosPrint(std::string(kPortMessage) + "\r\n", kCurrentColour);
  for (const char* line : kUsage) screen.DosPrint(std::string(line) + "\r\n", kUsageColour);
}

std::string UnwatchableText(int port, const std::string& device, const ModemLines& lines) {
  if (!lines.unavailable && !lines.cannot_open) return {};
  const std::string why = lines.unavailable
                              ? "the device has no modem-status lines, so no carrier can be seen"
                              : "the port cannot be opened";
  const std::string name = PortName(port) + (device.empty() ? "" : " (" + device + ")");
  return "Ringhold cannot watch " + name + ": " + why + "; nothing installed";
}

int RunRinghold(Machine& machine, const std::string& command_tail) {
  const CommandLine line = ParseCommandLine(command_tail);
  if (line.error != ArgumentError::kNone) {
    ShowArgumentError(machine.screen, line.error);
    return kExitUsage;
  }
  try {
    // A copy already watching the line answers the identification query
    // (and checks its carrier at once) before this run looks at the port,
    // which the other software may hold by now.
    if (machine.resident.CopyResident(kTaskName)) return 0;
  } catch (const DosError& failure) {
    return NotResident(machine, failure);
  }
  // A port whose carrier cannot be read would read as "no carrier" and
  // restart the machine in the middle of a call: refused like a bad port.
  const std::string unwatchable =
      UnwatchableText(line.port, machine.ports.DeviceOf(line.port), machine.ports.Status(line.port));
  if (!unwatchable.empty()) {
    machine.screen.DosPrint(unwatchable + "\r\n", kCurrentColour);
    return kExitUsage;
  }
  WatchState state = StartWatch(line.minutes, line.port, machine.clock.TimeOfDay());
  // What it will do and when, before it is out of sight, and only once its
  // place is taken: a refused place says so instead.
  const auto announce = [&machine, &state] {
    const std::string install = InstallLine(machine.restart.Describe(), state.port, state.deadline);
    machine.screen.DosPrint(install + "\r\n", kCurrentColour);
    machine.journal.Report(install.substr(install.find(' ') + 1));
  };
  try {
    // The task owns its copy of the state: on Linux it lives on in another process.
    machine.resident.StayResident(kTaskName, announce, [&machine, state]() mutable { RunWatch(machine, state); });
  } catch (const DosError& failure) {
    return NotResident(machine, failure);
  }
  return 0;
}

}  // namespace tv::ringhold
