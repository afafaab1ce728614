// The text records on the screen, in files and on the printer, and the
// error handler every statement that can fail runs under.

#include "platform/failure.h"
#include "scripto/scripto.h"
#include "ui/fatal_screen.h"
#include "ui/input.h"
#include "ui/windows.h"

namespace tv::scripto {
namespace {

// Also the mark in output_name by which RunStatement knows that the printer is in use and a wait
// for a key makes sense.
const char* const kPrinter = "PRN";
const char* const kNotReady = "Printer Not Ready - [Key]";
constexpr int kMessageRow = 23;

// Each print call is a statement of its own, so a retry repeats one line and not the lines before
// it. The trailer goes out before CloseJob to stay in the same job.
void PrintRecord(ScriptoState& st, const std::vector<std::string>& lines, const std::string& trailer) {
  Printer& printer = st.m.printer;
  RunStatement(st, [&] { printer.OpenJob(); });
  for (const std::string& line : lines) RunStatement(st, [&] { printer.Print(line + "\r\n"); });
  if (!trailer.empty()) RunStatement(st, [&] { printer.Print(trailer); });
  // A refused job is sent whole once more.
  RunStatement(st, [&] { printer.CloseJob(); });
}

}  // namespace

// Takes the next record from the store, so calls must follow the order of the records. Mode -1
// reads past a record and just returns its lines. Otherwise a header row below kOutputRecord means
// the screen, and one equal to it the printer (mode 1) or a file (mode 0). Above it, the lines are
// left unread.
std::vector<std::string> EmitTextRecord(ScriptoState& st, int mode, const std::string& trailer) {
  ui::ClearWindow(st.tk, st.window);
  const std::string header = st.store.Next();
  RecordPlacement& p = st.placement;
  p = ui::ParseRecordHeader(header);
  std::vector<std::string> lines;
  if (mode < 0) return st.store.NextLines(p.count);
  if (p.top < kOutputRecord) {
    lines = st.store.NextLines(p.count);
    p = ui::ShowRecordLines(st.tk, st.window, p, lines, mode == 1);
    return lines;
  }
  if (p.top > kOutputRecord) return lines;
  // Set before printing starts, because RunStatement looks at it when the printer is not ready.
  st.output_name = mode == 1 ? kPrinter : OutputFileName(header);
  lines = st.store.NextLines(p.count);
  if (mode == 1) {
    PrintRecord(st, lines, trailer);
  } else {
    // The file is only queued here; WriteOutputFiles puts the whole set on disk.
    AddOutputFile(st, st.output_name, DosText(lines));
  }
  return lines;
}

// The statement may run several times, so it must be fit to repeat. Device errors are retried
// kDeviceRetries times in all, and waits for the printer do not reset that count.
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
        try {
          ui::ReadKeyCode(st.m);
        } catch (const ui::StopRequest&) {
          // Turned into its own type so that RunScripto can return kExitNotPrinted; a plain
          // StopRequest would end as kExitDone.
          throw PrintingStopped{};
        }
        // 25 blanks cover the 25 characters of kNotReady.
        ui::WindowCentre(st.tk, st.window, kMessageRow, std::string(25, ' '));
      } else {
        throw;
      }
    }
  }
}

void AddOutputFile(ScriptoState& st, const std::string& name, const std::string& bytes, bool executable) {
  st.new_files.push_back({name, bytes, executable});
}

void WriteOutputFiles(ScriptoState& st) {
  RunStatement(st, [&] { st.m.files.ReplaceFiles(st.new_files); });
  // Reached only when the replacement succeeded, so a second call does not write the same files
  // again.
  st.new_files.clear();
}

void ShowFatalError(ScriptoState& st, int number, int place) {
  ui::ShowFatalErrorScreen(st.tk, st.window, "SCRIPTO", number, place, "");
}

}  // namespace tv::scripto
