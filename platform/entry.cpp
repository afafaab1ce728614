/*
 * Answers the standard options first, then runs the program on a simulated machine when a scenario
 * is set, or on the Linux one. Either way the same program main gets its machine and the command
 * line joined into one string, and its result becomes the exit code. A scenario that fails to load
 * gives 2, and a full-screen program without a terminal gives kExitNoTerminal.
 */
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/linux/linux.h"
#include "platform/machine.h"
#include "platform/sim/sim.h"

namespace tv {
namespace {

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

bool JournalOn() {
  const char* setting = std::getenv("TELVIGIL_JOURNAL");
  // Unset counts as on, and so does an empty value; exactly "0" turns it off.
  return setting == nullptr || std::strcmp(setting, "0") != 0;
}

}  // namespace

int RunProgram(int argc, char** argv, const ProgramInfo& info, const ProgramMain& program_main) {
  // With argc 0 there is no program name to skip, so the range stays empty instead of starting
  // past its end.
  if (const auto gnu = GnuOptions(info, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc))) {
    std::fputs(gnu->standard_error.c_str(), stderr);
    std::fputs(gnu->standard_output.c_str(), stdout);
    // Output is buffered, so a write error may first show at the flush; it turns success into 1
    // but keeps an earlier failure code.
    if (std::fflush(stdout) != 0 && gnu->exit_code == 0) return 1;
    return gnu->exit_code;
  }
  const std::string tail = CommandTail(argc, argv);
  // A file at the size limit is a full disk (error 61), not the end of the
  // program.
  std::signal(SIGXFSZ, SIG_IGN);
  const char* scenario = std::getenv("TELVIGIL_SIM");
  if (scenario != nullptr && *scenario != '\0') {
    std::unique_ptr<sim::SimMachine> sim;
    try {
      sim = sim::SimMachine::FromFile(scenario);
    } catch (const sim::ScenarioError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 2;
    }
    sim->SetJournal(info.name, JournalOn());
    return sim::RunOnSim(*sim, program_main, tail);
  }
  // A simulated run has already returned, so it is never refused for lack of a terminal.
  if (info.full_screen && !(info.runs_without_terminal && info.runs_without_terminal(tail))) {
    const std::string why = host::WhyNoTerminal();
    if (!why.empty()) {
      std::fputs(NoTerminalMessage(info, why).c_str(), stderr);
      return kExitNoTerminal;
    }
  }
  host::LinuxMachine linux_machine(argc > 0 ? argv[0] : "",
                                   [](const std::string& path, Clock& clock, int port) {
                                     return sim::LoadSimLine(path, clock, port);
                                   });
  linux_machine.OpenJournal(info.name, JournalOn());
  const int exit_code = program_main(linux_machine.machine(), tail);
  linux_machine.Finished(exit_code);
  return exit_code;
}

}  // namespace tv
