#pragma once
// The PC a program thinks it runs on. Every program gets one Machine from
// RunProgram and passes it down; nothing above platform/ knows whether the
// devices are the real Linux ones or the simulated ones.

#include <functional>
#include <string>

#include "platform/background.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/journal.h"
#include "platform/ports.h"
#include "platform/program_info.h"
#include "platform/screen.h"
#include "platform/speaker.h"
#include "platform/system.h"

namespace tv {

// Blocking wait for whatever the idle loops of the programs look at.
class Events {
 public:
  virtual ~Events() = default;
  // Returns when a key is waiting, a mouse button was pressed or the mouse
  // moved, the ring indicator of ring_port (1-4; 0 for none) is active, or
  // the clock reaches `deadline`, whichever comes first. It may return early;
  // callers look again at what they wait for. The screen is presented first.
  virtual void WaitInput(double deadline, int ring_port) = 0;
  // The same wait for a port whose ringing or caller ID is read from the
  // modem's text: it also returns when text is waiting on text_port (it
  // reads none), and when the ring indicator of ring_port (0 none) is active.
  virtual void WaitInputOrText(double deadline, int text_port, int ring_port = 0) = 0;
  // True once the user asked the program to end from outside (SIGTERM,
  // SIGHUP, SIGINT on Linux; "signal" in a scenario). WaitInput returns at
  // once while it is set.
  virtual bool StopRequested() = 0;
  // From now on the program keeps running when job control would stop it
  // (SIGTSTP, SIGTTIN, SIGTTOU on Linux), as the suspend key already does
  // nothing: a monitor that stops leaves the line unwatched. Nothing to do
  // on a machine without such signals.
  virtual void IgnoreSuspend() {}
};

struct Machine {
  Clock& clock;
  Screen& screen;
  Keyboard& keyboard;
  Mouse& mouse;
  Speaker& speaker;
  Ports& ports;
  Files& files;
  Printer& printer;
  Commands& commands;
  Disks& disks;
  Resident& resident;
  Restart& restart;
  Events& events;
  Journal& journal;
  // Commands run beside the program (TELVIGIL_ON_EVENT); nullptr on a
  // machine that runs none.
  Background* background = nullptr;
};

// A program's main: the machine and the DOS command tail (the arguments
// joined by blanks, as typed). Returns the exit code.
using ProgramMain = std::function<int(Machine&, const std::string& command_tail)>;

// The one entry point of every program: answers --help and --version,
// builds the simulated machine when TELVIGIL_SIM names a scenario file, the
// Linux machine otherwise (a full-screen program without a terminal ends
// there with a message and code 2), runs the program and returns its exit
// code. On the simulated machine the transcript gets the last screen, EXIT
// and END.
inline constexpr int kExitNoTerminal = 2;
int RunProgram(int argc, char** argv, const ProgramInfo& info, const ProgramMain& program_main);

}  // namespace tv
