// The terminal screen on a pseudo-terminal: what reaches the terminal when
// a program only prints on the DOS screen, when it draws and restores, and
// when the terminal is too small.

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/linux/devices.h"

namespace tv::host {
namespace {

constexpr const char* kEnterAlternate = "\x1b[?1049h";
constexpr const char* kLeaveAlternate = "\x1b[?1049l";

// Runs `body` in a child whose terminal is a fresh pty of the given size and
// returns every byte it wrote there.
std::string RunOnPty(const std::function<void()>& body, unsigned short rows = 25, unsigned short cols = 80) {
  struct winsize ws {};
  ws.ws_row = rows;
  ws.ws_col = cols;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return "forkpty failed";
  if (pid == 0) {
    ::setenv("TERM", "xterm-256color", 1);
    body();
    std::fflush(stdout);
    ::_exit(0);
  }
  std::string out;
  for (;;) {
    struct pollfd pfd {master, POLLIN, 0};
    if (::poll(&pfd, 1, 5000) <= 0) break;
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child is gone
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
}

TEST(TerminalScreen, DosPrintAloneNeverTakesTheScreen) {
  const std::string out = RunOnPty([] {
    TerminalScreen screen(nullptr);
    screen.DosClear(0x71);
    screen.DosPrint("Help \x10 \xC9\xCD\xBB\r\n", 0x71);
    screen.Present();  // nothing drawn: stays on the shell's screen
  });
  EXPECT_EQ(out.find(kEnterAlternate), std::string::npos);
  EXPECT_NE(out.find("\x1b[0;34;47mHelp ► ╔═╗"), std::string::npos) << out;
}

TEST(TerminalScreen, DrawnScreenLeavesForTextPrintedAfterRestore) {
  const std::string out = RunOnPty([] {
    TerminalScreen screen(nullptr);
    screen.Put(1, 1, Cell{0xC9, 0x1F});
    screen.Put(1, 2, Cell{0xCD, 0x1F});
    screen.Put(2, 1, Cell{0x10, 0x4E});
    screen.Present();
    screen.RestoreDosScreen();
    screen.DosPrint("Error # 5\r\n", 0x07);
    screen.Present();  // the program screen does not come back by itself
  });
  const std::size_t enter = out.find(kEnterAlternate);
  const std::size_t frame = out.find("╔═");
  const std::size_t leave = out.find(kLeaveAlternate);
  const std::size_t error = out.find("Error # 5");
  ASSERT_NE(enter, std::string::npos) << out;
  ASSERT_NE(frame, std::string::npos) << out;
  ASSERT_NE(leave, std::string::npos) << out;
  ASSERT_NE(error, std::string::npos) << out;
  EXPECT_LT(enter, frame);
  EXPECT_LT(frame, leave);
  EXPECT_LT(leave, error);
  EXPECT_NE(out.find("►"), std::string::npos);
  EXPECT_EQ(out.find(kEnterAlternate, error), std::string::npos);
}

TEST(TerminalScreen, SmallTerminalGetsTheSizeLine) {
  const std::string out = RunOnPty(
      [] {
        TerminalScreen screen(nullptr);
        screen.Put(1, 1, Cell{'X', 0x1F});
        screen.Present();
      },
      20, 70);
  EXPECT_NE(out.find("needs a terminal of 80 x 25"), std::string::npos) << out;
  EXPECT_EQ(out.find('X'), std::string::npos);
}

TEST(TerminalScreen, DosPrintColours) {
  struct Case {
    int attr;
    const char* sgr;
  };
  // DOS counts blue, green, cyan, red; ANSI red, green, yellow, blue. Bright
  // foregrounds are 90-97, bit 7 blinks.
  const Case cases[] = {
      {0x03, "\x1b[0;36;40m"}, {0x07, "\x1b[0;37;40m"}, {0x1E, "\x1b[0;93;44m"},
      {0x4C, "\x1b[0;91;41m"}, {0x8F, "\x1b[0;97;40;5m"}, {0x62, "\x1b[0;32;43m"},
  };
  for (const Case& c : cases) {
    const std::string out = RunOnPty([&c] {
      TerminalScreen screen(nullptr);
      screen.DosPrint("colour\r\n", c.attr);
    });
    EXPECT_NE(out.find(std::string(c.sgr) + "colour\x1b[0m"), std::string::npos) << c.attr << ": " << out;
  }
}

TEST(TerminalScreen, LargerTerminalShowsTheBorderColourAroundTheScreen) {
  const auto run = [](int border) {
    return RunOnPty(
        [border] {
          TerminalScreen screen(nullptr);
          screen.border = border;
          screen.Put(1, 1, Cell{'X', 0x07});
          screen.Present();
        },
        30, 100);
  };
  const std::string blue = "\x1b[44m";  // background blue on xterm
  const std::string with_blue = run(1), with_black = run(0);
  EXPECT_NE(with_blue.find(blue), std::string::npos) << with_blue;
  EXPECT_EQ(with_black.find(blue), std::string::npos) << with_black;
}

TEST(TerminalScreen, ResizedToFullSizeShowsTheScreenAgain) {
  const std::string out = RunOnPty(
      [] {
        TerminalScreen screen(nullptr);
        screen.Put(1, 1, Cell{'X', 0x1F});
        screen.Present();
        struct winsize ws {};
        ws.ws_row = 25;
        ws.ws_col = 80;
        ::ioctl(STDOUT_FILENO, TIOCSWINSZ, &ws);
        screen.Resized();
        screen.Present();
      },
      20, 70);
  const std::size_t small = out.find("needs a terminal of 80 x 25");
  ASSERT_NE(small, std::string::npos) << out;
  EXPECT_NE(out.find('X', small), std::string::npos) << out;
}

}  // namespace
}  // namespace tv::host
