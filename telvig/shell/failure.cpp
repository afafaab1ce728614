/*
 * Turns the exception that ends a run into an error number and a closing line on the DOS screen;
 * ending the program is left to the caller.
 */
#include "telvig/shell/failure.h"

#include <new>

#include "line/config.h"

namespace tv {

std::string FatalReportLine(int number, int place) {
  std::string line = "Error #" + BasicNumberText(number);
  constexpr std::size_t kZone = 14;
  // Pads to the next multiple of 14: a line of 11 characters gets 3 blanks, one of exactly 14 gets
  // 14 more.
  line.append(kZone - line.size() % kZone, ' ');
  line += " at Compiler Address " + BasicNumberText(place);
  return line;
}

void ReportFatalFailure(Machine& m, int number, int place, const std::string& detail) {
  try {
    CloseAllFiles(m);
  } catch (const DosError&) {
    // The report matters more than a port that will not close.
  }
  m.screen.RestoreDosScreen();
  m.screen.DosPrint(FatalReportLine(number, place) + "\r\n", 7);
  if (!detail.empty()) m.screen.DosPrint("Telvigil: " + detail + "\r\n", 7);
}

int ErrorNumberOf(const std::exception& failure) {
  if (const auto* dos = dynamic_cast<const DosError*>(&failure)) return dos->number();
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) return kErrorOutOfMemory;
  return kErrorInternal;
}

}  // namespace tv
