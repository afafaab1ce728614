// The text records on the screen, in files and on the printer, and the
// error handler every statement that can fail runs under.

#include <filesystem>
#include <system_error>

#include "platform/failure.h"
#include "scripto/scripto.h"
#include "ui/fatal_screen.h"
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
  const std::string header = st.store.Next();
  RecordPlacement& p = st.placement;
  p = ui::ParseRecordHeader(header);
  std::vector<std::string> lines;
  if (mode < 0) return st.store.NextLines(p.count);
  if (p.top < kOutputRecord) {
    lines = st.store.NextLines(p.count);
    if (mode == 1) {
      p = ui::ShowRecordLines(st.tk, st.window, p, lines);
    } else if (p.column == -1) {
      p.column = 40;
    }
    return lines;
  }
  if (p.top > kOutputRecord) return lines;
  st.output_name = mode == 1 ? kPrinter : OutputFileName(header);
  // Every line is read before anything is written: a store that ends early
  // leaves the old file alone.
  lines = st.store.NextLines(p.count);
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
  ui::ShowFatalErrorScreen(st.tk, st.window, "SCRIPTO", number, place, "");
}

}  // namespace tv::scripto
