#pragma once
// The call log: one line per call, CR LF, appended in call order. Every
// line reaches the disk when it is written (Files::Append flushes), so a
// power cut or a killed program loses no call already logged, and a line
// goes to the file whole or not at all.
//
// A full disk does not end monitoring: the line is left out, the screen
// says that calls are not being logged, and the next call tries again (the
// notice goes once a line fits again). The line, the forwarding and the
// exit codes matter more than the log.

#include <string>

#include "line/modem.h"
#include "platform/machine.h"
#include "telvig/monitor/status_panels.h"

namespace tv::monitor {

// kBlocked: a call cut off by call screening (logged whenever a log is
// kept, with its caller ID).
enum class CallLogKind { kNone, kAnswerBeepHangup, kIncoming, kAnsweringMachine, kBlocked };

struct CallLogSettings {
  bool log_all_calls = false;
  bool log_answering_machine_calls = false;
  int answering_machine_rings = 4;  // ANSWERING MACHINE ANSWERS ON RING COUNT
  int reset_log_file = 1;           // 1 Reset, 2 Save, 3 Add
  std::string file_name = "LINEX.LOG";
  // TELVIGIL_CALLER_ID=log: a known caller ID follows the line's usual text.
  bool caller_id = false;
  // The configuration file in use: a log name that stands for it is refused.
  std::string configuration_file_name;
  bool disk_full = false;  // the last line found no room
};

// What follows the usual text for a known caller ID: " from 5551212
// \"SMITH JOHN\"", " from private", " from out of area", " from \"DOE J\""
// (a name alone); the name in code page 437, its quotes made ' ; "" when
// unknown.
std::string CallerIdLogText(const line::CallerId& caller);

// " 7/04/1996" from the file's last-write stamp.
std::string FileDateText(Machine& m, const std::string& file_name);
// "LIN96704.LOG" for LINEX.LOG last written on 4 July 1996.
std::string ArchiveName(const std::string& log_name, const std::string& file_date_text);

// Either kind of call is logged.
bool LogsCalls(const CallLogSettings& settings);

// Reset, Save or Add the existing log, then make sure it exists. A log name
// with wildcards, one that stands for the configuration file in use or for
// anything but a regular file is refused with DosError 64, and nothing is
// deleted. Reset empties exactly the one file the name stands for (the new
// log then keeps its spelling, and other spellings of the name in the
// folder are left alone).
void PrepareCallLog(Machine& m, const CallLogSettings& settings);

// Which line a call gets, the first that applies. An answer-beep-hangup
// call has answer_beep_hangup_rings bursts (2 when it waited for the caller
// ID).
CallLogKind CallLogKindOf(const CallLogSettings& settings, bool answer_beep_hangup_active,
                          int ring_count, int answer_beep_hangup_rings = 1);
// The line without its CR LF; "" for kNone. date_text "mm-dd-yyyy",
// time_text "hh:mm" (longer texts are cut to five characters).
std::string CallLogText(CallLogKind kind, int pattern, int ring_count, const std::string& date_text,
                        const std::string& time_text);
// Appends the line of the call with the clock's date and time. False when
// the disk had no room for it (nothing of it was written); every other
// failure throws.
bool WriteCallLogLine(Machine& m, const CallLogSettings& settings, CallLogKind kind, int pattern,
                      int ring_count, const line::CallerId& caller = {});
// WriteCallLogLine, and the disk-full notice on the screen shown or taken
// away when that changes.
void LogCall(Machine& m, CallLogSettings& settings, StatusPanels& panels, CallLogKind kind, int pattern,
             int ring_count, const line::CallerId& caller = {});

}  // namespace tv::monitor
