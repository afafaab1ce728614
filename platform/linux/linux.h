#pragma once
// The real machine: ncursesw terminal, termios serial ports, wall clock,
// POSIX files, fork/exec.

#include <memory>

#include "platform/machine.h"

namespace tv::host {

// Why a full-screen program cannot draw on this process's terminal
// (standard input or output not a terminal, no usable TERM); empty when it
// can.
std::string WhyNoTerminal();

class LinuxMachine {
 public:
  // `load_sim_line` makes the lines of TELVIGIL_COMn=sim:FILE ports.
  LinuxMachine(const std::string& program_path, SimLineLoader load_sim_line);
  ~LinuxMachine();  // restores the terminal
  LinuxMachine(const LinuxMachine&) = delete;
  LinuxMachine& operator=(const LinuxMachine&) = delete;
  Machine& machine();
  // The system log under the program's name; `on` false reports nothing.
  void OpenJournal(const std::string& name, bool on);
  // The program ended with this code (the trace's last line).
  void Finished(int exit_code);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tv::host
