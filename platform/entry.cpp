#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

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

}  // namespace

int RunProgram(int argc, char** argv, const ProgramMain& program_main) {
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
    return sim::RunOnSim(*sim, program_main, tail);
  }
  host::LinuxMachine linux_machine(argc > 0 ? argv[0] : "",
                                   [](const std::string& path, Clock& clock, int port) {
                                     return sim::LoadSimLine(path, clock, port);
                                   });
  return program_main(linux_machine.machine(), tail);
}

}  // namespace tv
