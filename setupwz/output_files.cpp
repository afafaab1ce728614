// The notes document and PRIVATE.CFG, written only on the last pages.
//
// PRIVATE.CFG has TELVIG's positional format and is written with the line
// forms of TELVIG's own writer; only two forms are this program's own: a
// schedule that is off reads " 0  0  " on every day, and each timing row
// follows its one-blank key text. The key texts come from the last text
// record, so the store and the file stay in step.
//
// Both files replace an old one only when the new one is whole: they are
// written to a temporary file beside it and renamed over it.

#include <string>

#include "line/config.h"
#include "platform/failure.h"
#include "setupwz/device_retry.h"
#include "setupwz/output_files.h"
#include "setupwz/pieces.h"

namespace tv::setupwz {
namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kOffDay = " 0  0  ";

DaySchedule DaysOf(const WizardSchedule& w) {
  DaySchedule days{};
  for (int weekday = 1; weekday <= 7; ++weekday) {
    const bool weekend = weekday == 1 || weekday == 7;
    ScheduleDay& day = days[static_cast<std::size_t>(weekday - 1)];
    day.on = weekend ? w.weekend_start : w.weekday_start;
    day.off = weekend ? w.weekend_end : w.weekday_end;
    day.number = weekend ? w.weekend_number : w.weekday_number;
  }
  return days;
}

// Abort days: no on time, the end time is the abort time.
DaySchedule AbortDaysOf(const WizardSchedule& w) {
  DaySchedule days = DaysOf(w);
  for (ScheduleDay& day : days) {
    day.on = 0;
    day.number.clear();
  }
  return days;
}

std::string ScheduleSection(const std::string& heading, bool on, const DaySchedule& days,
                            bool numbers) {
  std::string out = heading + kCrLf;
  for (const ScheduleDay& day : days) {
    out += on ? ScheduleDayLine(day, numbers) : std::string(kOffDay) + (numbers ? "\"\"" : "") + kCrLf;
  }
  return out;
}

}  // namespace

Configuration ConfigurationOfAnswers(const WizardAnswers& a) {
  Configuration c;
  c.comport = a.port;
  c.modem_init_string = a.modem_init;
  c.answering_machine_answers_on_ring_count = a.ring_count;
  c.log_answering_machine_calls = a.log_answering_machine_calls;
  c.log_all_calls = a.log_all_calls;
  c.log_file_name = "LINEX.LOG";
  c.reset_log_file = 3;
  c.forwarding = a.forwarding;
  c.notify = a.notify;
  c.answer_beep_hangup = a.answer_beep_hangup;
  if (a.forwarding != 0 || a.private_forwarding != 0) c.forward_schedule = DaysOf(a.forward_schedule);
  if (a.notify != 0) c.notify_schedule = DaysOf(a.notify_schedule);
  if (a.answer_beep_hangup != 0) c.answer_beep_hangup_schedule = DaysOf(a.answer_beep_hangup_schedule);
  if (a.wake_up != 0) c.wake_up_schedule = DaysOf(a.wake_up_schedule);
  if (a.abort != 0) c.abort_schedule = AbortDaysOf(a.abort_schedule);
  c.wake_up = a.wake_up;
  c.abort = a.abort;
  c.foreground_color = a.foreground;
  c.background_color = a.background;
  c.delay_adjust = 0.1f;
  c.private_forwarding = a.private_forwarding;
  c.notify_message = a.notify_message;
  c.ring_cadence = a.cadence;
  for (std::size_t p = 0; p < 3; ++p) {
    for (std::size_t i = 0; i < 4; ++i) c.ring_timing_table[p][i] = static_cast<float>(a.timings[p][i]);
  }
  c.maximum_notify_attempts = a.maximum_notify_attempts;
  c.minimum_notify_attempts = a.minimum_notify_attempts;
  c.type_of_dial = a.dial_type;
  c.fallback = a.cadence;
  return c;
}

std::string PrivateConfigurationText(TextStore& store, const WizardAnswers& a) {
  const Configuration c = ConfigurationOfAnswers(a);
  const int keys = store.NextHeader().count;
  std::string out;
  for (int k = 1; k <= keys; ++k) {
    const std::string& key = store.Next();
    switch (k) {
      case 1: out += ConfigurationLine(key, c.comport); break;
      case 2: out += ConfigurationLine(key, c.modem_init_string); break;
      case 3: out += ConfigurationLine(key, c.answering_machine_answers_on_ring_count); break;
      case 4: out += ConfigurationLine(key, c.log_answering_machine_calls); break;
      case 5: out += ConfigurationLine(key, c.log_all_calls); break;
      case 8: out += ConfigurationLine(key, c.forwarding); break;
      case 9: out += ConfigurationLine(key, c.notify); break;
      case 10: out += ConfigurationLine(key, c.answer_beep_hangup); break;
      case 11:
        out += ScheduleSection(key, a.forwarding != 0 || a.private_forwarding != 0,
                               c.forward_schedule, true);
        break;
      case 12: out += ScheduleSection(key, a.notify != 0, c.notify_schedule, true); break;
      case 13:
        out += ScheduleSection(key, a.answer_beep_hangup != 0, c.answer_beep_hangup_schedule, false);
        break;
      case 14: out += ScheduleSection(key, a.wake_up != 0, c.wake_up_schedule, true); break;
      case 15: out += ScheduleSection(key, a.abort != 0, c.abort_schedule, false); break;
      case 16: out += ConfigurationLine(key, c.wake_up); break;
      case 17: out += ConfigurationLine(key, c.abort); break;
      case 18: out += ConfigurationLine(key, c.foreground_color); break;
      case 19: out += ConfigurationLine(key, c.background_color); break;
      case 21: out += ConfigurationLine(key, c.private_forwarding); break;
      case 22: out += ConfigurationLine(key, c.notify_message); break;
      case 23: out += ConfigurationLine(key, c.ring_cadence); break;
      case 25:
      case 26:
      case 27: out += key + TimingLine(c.ring_timing_table[static_cast<std::size_t>(k - 25)]); break;
      case 28: out += ConfigurationLine(key, c.maximum_notify_attempts); break;
      case 29: out += ConfigurationLine(key, c.minimum_notify_attempts); break;
      case 30: out += ConfigurationLine(key, c.type_of_dial); break;
      case 31: out += ConfigurationLine(key, c.fallback); break;
      default: out += ConfigurationLine(key, std::string()); break;  // the key text is the line
    }
  }
  return out;
}

std::string NotesText(WizardState& s) {
  const WizardAnswers& a = s.answers;
  std::string out;
  const auto record = [&](bool print) {
    s.placement = PrintTextRecord(s.tk, s.window, s.store, print ? 1 : 0, out);
  };
  record(true);
  record(a.forwarding != 0 || a.private_forwarding != 0);
  record(a.notify != 0);
  record(a.private_forwarding != 0);
  record(true);
  return out;
}

void ReplaceFile(Machine& m, const std::string& name, const std::string& bytes, int place) {
  try {
    RetryDeviceIo(m, [&] { m.files.ReplaceFile(name, bytes); });
  } catch (const DosError& e) {
    throw DosError(e.number(), place, name + ": " + e.detail());
  }
}

void WriteNotes(WizardState& s, bool printer) {
  const std::string text = NotesText(s);
  if (!printer) {
    ReplaceFile(s.m, "NOTES.TV", text, kPlaceWriteNotes);
    return;
  }
  // One printout: the job is handed over whole, form feed last, no line
  // end after it. A refused hand-over keeps the job, so a retry prints it
  // once more, whole.
  Printer& prn = s.m.printer;
  try {
    RetryDeviceIo(s.m, [&] { prn.OpenJob(); });
    RetryDeviceIo(s.m, [&] { prn.Print(text + "\f"); });
    RetryDeviceIo(s.m, [&] { prn.CloseJob(); });
  } catch (const DosError& e) {
    throw DosError(e.number(), kPlacePrintNotes, e.what());
  }
}

void WritePrivateConfiguration(WizardState& s) {
  ReplaceFile(s.m, "PRIVATE.CFG", PrivateConfigurationText(s.store, s.answers),
              kPlaceWritePrivateConfiguration);
}

}  // namespace tv::setupwz
