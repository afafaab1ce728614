// The text records on the screen, in files and on the printer, and the
// error handler every statement that can fail runs under.

#include <filesystem>
#include <system_error>

#include "platform/failure.h"
#include "scripto/scripto.h"
#include "ui/input.h"
#include "ui/windows.h"

namespace tv::scripto {
namespace {

enum Place : int {
  kPlacePermissions = 6201,
  kPlaceReplace = 6202,
};

const char* const kPrinter = "PRN";
const char* const kNotReady = "Printer Not Ready - [Key]";
constexpr int kMessageRow = 23;

// "TV.BAT" -> "TV.$$$", beside the file it stands in for.
std::string TemporaryName(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? name : name.substr(0, dot);
  return stem + ".$$$";
}

void PrintRecord(ScriptoState& st, const std::vector<std::string>& lines, const std::string& trailer) {
  Printer& printer = st.m.printer;
  RunStatement(st, [&] { printer.OpenJob(); });
  for (const std::string& line : lines) RunStatement(st, [&] { printer.Print(line + "\r\n"); });
  if (!trailer.empty()) RunStatement(st, [&] { printer.Print(trailer); });
  // A refused job is sent whole once more.
  RunStatement(st, [&] { printer.CloseJob(); });
}

}  // namespace

std::vector<std::string> EmitTextRecord(ScriptoState& st, int mode, const std::string& trailer) {
  ui::ClearWindow(st.tk, st.window);
  const std::string header = ReadTextItem(st.store);
  RecordPlacement& p = st.placement;
  p = ParseRecordHeader(header);
  std::vector<std::string> lines;
  if (mode < 0) {
    for (int i = 0; i < p.cc; ++i) lines.push_back(ReadTextItem(st.store));
    return lines;
  }
  if (p.aa < kOutputRecord) {
    const int spacing = p.dd < 1 ? 1 : p.dd;  // a spacing of 0 would stay on one row for ever
    for (int i = 0; i < p.cc; ++i) {
      lines.push_back(ReadTextItem(st.store));
      if (mode != 1) continue;
      const int row = p.aa + i * spacing;
      if (p.bb == -1) {
        ui::WindowCentre(st.tk, st.window, row, lines.back());
      } else {
        ui::WindowPrint(st.tk, st.window, row, p.bb, lines.back());
      }
    }
    if (p.bb == -1) p.bb = 40;
    return lines;
  }
  if (p.aa > kOutputRecord) return lines;
  st.output_name = mode == 1 ? kPrinter : OutputFileName(header);
  // Every line is read before anything is written: a store that ends early
  // leaves the old file alone.
  for (int i = 0; i < p.cc; ++i) lines.push_back(ReadTextItem(st.store));
  if (mode == 1) {
    PrintRecord(st, lines, trailer);
  } else {
    ReplaceFile(st, st.output_name, DosText(lines));
  }
  return lines;
}

void RunStatement(ScriptoState& st, const std::function<void()>& statement) {
  int device_failures = 0;
  for (;;) {
    try {
      statement();
      return;
    } catch (const DosError& e) {
      if (e.number() == kDeviceIo && device_failures < kDeviceRetries) {
        ++device_failures;
        st.m.clock.Sleep(kDeviceRetryPause);
      } else if (e.number() == kPrinterNotReady && st.output_name == kPrinter) {
        ui::WindowCentre(st.tk, st.window, kMessageRow, kNotReady);
        ui::ReadKeyCode(st.m);
        ui::WindowCentre(st.tk, st.window, kMessageRow, std::string(25, ' '));
      } else {
        throw;
      }
    }
  }
}

void ReplaceFile(ScriptoState& st, const std::string& name, const std::string& bytes, bool executable) {
  Files& files = st.m.files;
  const std::string temporary = TemporaryName(name);
  RunStatement(st, [&] {
    try {
      files.Write(temporary, bytes);
      namespace fs = std::filesystem;
      std::error_code error;
      const std::string host = files.Resolve(temporary);
      if (executable) {
        fs::permissions(host,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec,
                        fs::perm_options::replace, error);
        if (error) throw DosError(DosErrorFromErrno(error.value()), kPlacePermissions, temporary + ": " + error.message());
      }
      // rename() puts the new file in the old one's place in one step.
      fs::rename(host, files.Resolve(name), error);
      if (error) throw DosError(DosErrorFromErrno(error.value()), kPlaceReplace, name + ": " + error.message());
    } catch (const DosError&) {
      if (files.Exists(temporary)) {
        std::error_code ignored;
        std::filesystem::remove(files.Resolve(temporary), ignored);
      }
      throw;
    }
  });
}

void ShowFatalError(ScriptoState& st, int number, int place) {
  Machine& m = st.m;
  const double tick = 1 / 18.2;
  m.speaker.Tone(100, tick);
  ui::ClearWindow(st.tk, st.window);
  m.speaker.Tone(100, tick);
  ui::WindowCentre(st.tk, st.window, 6, "An unrecoverable error has been detected with SCRIPTO.");
  if (number > 100) {
    ui::WindowPrint(st.tk, st.window, 8, 3, "   This error seems to be a compatibility problem between some part of your");
    ui::WindowPrint(st.tk, st.window, 9, 3, "system and the compiler used make SCRIPTO executable.");
  } else {
    ui::WindowCentre(st.tk, st.window, 8, "This error appears to be a problem with SCRIPTO and not your system.");
  }
  // Numbers as BASIC's STR$ gives them: a blank for the sign.
  const auto str = [](int n) { return (n < 0 ? "" : " ") + std::to_string(n); };
  ui::WindowPrint(st.tk, st.window, 11, 3,
                  "   Please report that an error" + str(number) + " occurred in SCRIPTO at address" + str(place) + " to");
  ui::WindowPrint(st.tk, st.window, 13, 3, "   the people who gave you this copy of Telvigil<tm>, with the page you");
  ui::WindowPrint(st.tk, st.window, 15, 3, "   were on and the buttons you chose before it happened.");
  while (!m.keyboard.KeyWaiting()) ui::WaitForInput(m);
}

}  // namespace tv::scripto
