#pragma once
// SCRIPTO: asks which way the telephone line is shared and writes TV.BAT (and
// tv.sh, its Linux form) with the instructions that complete the set-up.

#include <functional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "scripto/text_store.h"
#include "ui/toolkit.h"

namespace tv::scripto {

enum class RingService { kYes, kNo, kEuro };
enum class DistinctiveNumbers { kNone, kOne, kTwo };

// How many times a device input/output error is retried before it is fatal.
inline constexpr int kDeviceRetries = 5;
inline constexpr double kDeviceRetryPause = 1.0;  // seconds between tries

// Exit codes of the program.
inline constexpr int kExitDone = 0;         // files written, or a quit that wrote nothing
inline constexpr int kExitNotPrinted = 1;   // stopped while the printer was not ready
inline constexpr int kExitFatal = 255;      // the fatal-error screen was shown

struct ScriptoState {
  explicit ScriptoState(Machine& machine) : m(machine), tk(machine), store(ScriptoTextStore()) {}
  Machine& m;
  ui::Toolkit tk;
  int window = 0;  // the main window
  TextStore store;
  RecordPlacement placement;
  std::string output_name;  // OutputName: the last output record's file, or "PRN"
  bool printer_target = false;
  int scenario = 0;  // 1-4
  RingService ring_service = RingService::kNo;
  DistinctiveNumbers distinctive = DistinctiveNumbers::kNone;
  std::vector<NewFile> new_files;  // made, not yet written
};

// The whole run; returns the exit code (kExitDone, kExitNotPrinted or
// kExitFatal).
int RunScripto(Machine& m, const std::string& command_tail);
// The same from start-up on with a given state (tests give their own store).
int RunScripto(ScriptoState& st);

// mode -1 passes over the next record, 0 adds an output record to the files
// of the run (a display record is read unseen), 1 shows a display record or
// prints an output record; `trailer` goes to the printer after the lines, in the same
// job. Returns the record's lines.
std::vector<std::string> EmitTextRecord(ScriptoState& st, int mode, const std::string& trailer = "");

// Runs one statement under the program's error handler: a device
// input/output error is tried again (kDeviceRetries times), a printer that
// is not ready while the output is "PRN" gets "Printer Not Ready - [Key]"
// and a key before the next try (a stop request there is PrintingStopped);
// anything else goes on up as DosError.
void RunStatement(ScriptoState& st, const std::function<void()>& statement);

struct PrintingStopped {};

// TV.BAT, tv.sh and INSTRUCT.TV belong together: each is kept until the
// run has made them all, then WriteOutputFiles replaces the old ones as one
// set, so a failure half way leaves the old set whole.
void AddOutputFile(ScriptoState& st, const std::string& name, const std::string& bytes, bool executable = false);
void WriteOutputFiles(ScriptoState& st);

// The fatal-error screen; waits for a key (left waiting). The caller
// restores the DOS screen and ends with 255.
void ShowFatalError(ScriptoState& st, int number, int place);

// TV.BAT of scenario 1, 21 lines.
std::vector<std::string> FaxModemBatch(RingService service, DistinctiveNumbers numbers);
// tv.sh: the same logic as the batch file's lines, as a POSIX sh script.
std::string ShellScriptOf(const std::vector<std::string>& batch_lines);
// Lines ended by CR LF.
std::string DosText(const std::vector<std::string>& lines);

// The pages, in the order of a run; a question returns false when the user
// chose Quit to DOS.
void ShowIntroductionPage(ScriptoState& st);
void ShowDemonstrationPage(ScriptoState& st);
void ShowAdvicePages(ScriptoState& st);
void ShowOutputChoicePage(ScriptoState& st);
bool AskScenario(ScriptoState& st);
bool AskRingService(ScriptoState& st);
bool AskDistinctiveNumbers(ScriptoState& st);
void WriteOutputs(ScriptoState& st);
void WriteInstructions(ScriptoState& st);
void ShowClosingPage(ScriptoState& st);

}  // namespace tv::scripto
