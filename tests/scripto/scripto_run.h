#pragma once
// Whole SCRIPTO runs on the simulated machine in a private working
// directory, with the screen kept each time the program takes a key.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "scripto/scripto.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/screen_rows.h"

namespace tv::scripto::testing {

using Rows = std::vector<std::string>;  // 25 rows as UTF-8

inline Rows RowsOf(const Screen& screen) {
  Rows rows;
  for (int r = 1; r <= Screen::kRows; ++r) rows.push_back(test::RowText(screen, r));
  return rows;
}

// Passes keys on and keeps the screen as it was when each key was taken.
class WatchedKeyboard : public Keyboard {
 public:
  WatchedKeyboard(Keyboard& inner, const Screen& screen) : inner_(inner), screen_(screen) {}
  bool KeyWaiting() override { return inner_.KeyWaiting(); }
  int ReadKey() override {
    const int key = inner_.ReadKey();
    seen.push_back(RowsOf(screen_));
    return key;
  }
  void DiscardTypeAhead() override { inner_.DiscardTypeAhead(); }
  std::vector<Rows> seen;

 private:
  Keyboard& inner_;
  const Screen& screen_;
};

// "at +5 key X" for each blank-separated key name.
inline std::string Keys(const std::string& names) {
  std::istringstream in(names);
  std::string body;
  for (std::string name; in >> name;) body += "at +5 key " + name + "\n";
  return body;
}

// Key names of the pages before the scenario page: Continue four times and
// the output choice (F file, P printer).
inline std::string Opening(char output = 'F') { return std::string("C C C C ") + output + " "; }

inline std::vector<std::string> DosLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(text.substr(pos) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// A test in its own empty working directory, TELVIGIL_PRN unset.
class ScriptoRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("TELVIGIL_PRN");
    scratch_.emplace("telvigil-scripto");
    dir_ = scratch_->path().string();
  }
  void TearDown() override {
    scratch_.reset();
    ::unsetenv("TELVIGIL_PRN");
  }

  struct Result {
    int exit_code = -1;
    std::string transcript;
    std::vector<Rows> at_keys;  // the screen as each key was taken
  };

  // Runs the program with the scenario body after the start line; `files`
  // and `printer` stand in for the machine's own when given.
  Result Run(const std::string& body, Files* files = nullptr, Printer* printer = nullptr) {
    sim::SimMachine sim("start 1996-07-04 14:00:00\n" + body);
    Machine& m = sim.machine();
    WatchedKeyboard keyboard(m.keyboard, m.screen);
    Machine watched{m.clock,   m.screen,   keyboard, m.mouse,    m.speaker, m.ports,  files ? *files : m.files,
                    printer ? *printer : m.printer, m.commands, m.disks,  m.resident, m.restart, m.events, m.journal};
    Result r;
    r.exit_code = sim::RunOnSim(sim, [&](Machine&, const std::string& tail) { return RunScripto(watched, tail); }, "");
    r.transcript = sim.transcript();
    r.at_keys = keyboard.seen;
    return r;
  }

  bool Present(const std::string& name) const { return std::filesystem::exists(dir_ + "/" + name); }
  std::string Read(const std::string& name) const { return test::FileBytes(dir_ + "/" + name); }
  std::vector<std::string> Names() const { return test::FileNames(dir_); }

  std::optional<test::ScratchDirectory> scratch_;
  std::string dir_;
};

}  // namespace tv::scripto::testing
