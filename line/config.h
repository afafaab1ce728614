#pragma once
// The configuration record and its text file.
//
// Member names are the file keys, lower case, with every run of blanks and
// punctuation turned into one underscore and a trailing "$" dropped:
//   "COMPORT="                                 comport
//   "MODEM INIT STRING="                       modem_init_string
//   "ANSWERING MACHINE ANSWERS ON RING COUNT=" answering_machine_answers_on_ring_count
//   "LOG FILE NAME$="                          log_file_name
//   "ANSWER, BEEP, HANGUP="                    answer_beep_hangup
//   "FORWARD SCHEDULE/NUMBERS"                 forward_schedule
//   "LL/SS/LS RING1, PAUSE1, RING2, PAUSE2"    ring_timing_table (a RingTimingTable)
//   ... and so on for every key, in file order below.
//
// Integers are the DOS program's 16-bit values (flags -1 on, 0 off); they are
// kept in int, and the reader limits what it stores to -32768..32767.
// Out-of-range values are otherwise stored as read: the code that uses a
// value decides what to do with it. Single-precision values are float.
//
// The file is positional: 66 lines, each value on a fixed line, the key in
// front of "=" only a label for people. Numbers are written in BASIC's print
// form (" 1 ", "-1 ", " .1 ", " 1.5 ", " 86399 ").

#include <array>
#include <cstddef>
#include <string>

#include "line/schedules.h"
#include "platform/basic_numbers.h"

namespace tv {

class Files;

// Rows "LL", "SS", "SL" (pattern 1-3 at index 0-2); columns ring 1,
// pause 1, ring 2, pause 2, in seconds.
using RingTimingTable = std::array<std::array<float, 4>, 3>;

inline constexpr float kUntrainedTiming = 86399.0f;

struct Configuration {
  int comport = 1;                                  // 1-4 (5 after a failed modem search)
  std::string modem_init_string;                    // appended to "AT" at modem reset
  int answering_machine_answers_on_ring_count = 4;  // 0-9
  int log_answering_machine_calls = 0;              // flag
  int log_all_calls = 0;                            // flag
  std::string log_file_name = "LINEX.LOG";
  int reset_log_file = 1;                           // 1 Reset, 2 Save, 3 Add
  int forwarding = 0;                               // flag
  int notify = 0;                                   // flag
  int answer_beep_hangup = 0;                       // flag
  DaySchedule forward_schedule{};                   // on, off, number
  DaySchedule notify_schedule{};                    // on, off, number
  DaySchedule answer_beep_hangup_schedule{};        // on, off (no numbers)
  DaySchedule wake_up_schedule{};                   // on, off, number
  DaySchedule abort_schedule{};                     // off = abort time (no numbers)
  int wake_up = 0;                                  // flag
  int abort = 0;                                    // flag
  int foreground_color = 1;                         // 0-15
  int background_color = 7;                         // 1-7
  float delay_adjust = 0.0f;                        // seconds
  int private_forwarding = 0;                       // flag
  std::string notify_message;                       // dial-string tail after the notify number
  int ring_cadence = 1;                             // home pattern 1 LL, 2 SS, 3 SL
  RingTimingTable ring_timing_table{{{kUntrainedTiming, kUntrainedTiming, kUntrainedTiming, kUntrainedTiming},
                                     {kUntrainedTiming, kUntrainedTiming, kUntrainedTiming, kUntrainedTiming},
                                     {kUntrainedTiming, kUntrainedTiming, kUntrainedTiming, kUntrainedTiming}}};
  int maximum_notify_attempts = 3;                  // 1-9
  int minimum_notify_attempts = 3;                  // 1-9
  int type_of_dial = 1;                             // 1 tone, 2 pulse
  int fallback = 1;                                 // 1 LL, 2 SS

  bool operator==(const Configuration&) const = default;
};

// The five day schedules, numbered in file order.
enum ScheduleKind : int {
  kForwardingSchedule = 1,
  kNotifySchedule = 2,
  kAnswerBeepHangupSchedule = 3,
  kWakeUpSchedule = 4,
  kAbortSchedule = 5,
};

// The schedule of a kind; any number outside 1-4 gives the abort schedule.
DaySchedule& ScheduleOfKind(Configuration& config, int kind);
const DaySchedule& ScheduleOfKind(const Configuration& config, int kind);

// Forwarding, notify and wake-up keep a telephone number for every day.
bool ScheduleHasNumbers(int kind);

inline constexpr int kConfigurationLines = 66;
// No configuration file comes near this; a longer one is refused unread.
inline constexpr std::size_t kMaxConfigurationBytes = 256 * 1024;
inline constexpr const char* kDefaultConfigurationFileName = "LINEX.CFG";

// Stable place numbers of the configuration file operations (the "Compiler
// Address" of a fatal report).
inline constexpr int kPlaceReadConfiguration = 1101;
inline constexpr int kPlaceWriteConfiguration = 1102;

// Puts the defaults into the record.
void SetConfigurationDefaults(Configuration& config);

// The file's bytes for a record: 66 lines, CR LF.
std::string FormatConfiguration(const Configuration& config);

// Lines of the file, CR LF ended, as FormatConfiguration writes them: a key
// and a number in the print form, or a key and a text; a day of a schedule
// section (on and off time, then the quoted number for the sections with
// numbers); a row of the timing section.
std::string ConfigurationLine(const std::string& key, double value);
std::string ConfigurationLine(const std::string& key, const std::string& text);
std::string ScheduleDayLine(const ScheduleDay& day, bool with_number);
std::string TimingLine(const std::array<float, 4>& row);

// Reads file bytes positionally into the record. Text that ends before the
// last value throws DosError 62 (input past end of file); nothing else about
// the text is an error. A Ctrl-Z ends the text as DOS editors meant it.
void ParseConfiguration(const std::string& bytes, Configuration& config);

// Reads the named file into the record if it exists; a missing file leaves
// the record as it is. Failures throw DosError: 62 for a short file and for
// anything that cannot be one (not a regular file, longer than
// kMaxConfigurationBytes). A record read, written and read again is the
// record first read.
void ReadConfiguration(Files& files, const std::string& file_name, Configuration& config);

// Replaces the named file with the record (Files::ReplaceFile: a failed save
// leaves the old file whole). Failures throw DosError with the write's
// number (61 disk full, 70 ...) and kPlaceWriteConfiguration.
void WriteConfiguration(Files& files, const std::string& file_name, const Configuration& config);

}  // namespace tv
