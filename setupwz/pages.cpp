// The question pages in their order. Each page takes the next text record,
// places its buttons below it and turns the choice into settings; a quit
// button ends the run before anything is written.

#include <string>
#include <vector>

#include "platform/speaker.h"
#include "setupwz/pieces.h"
#include "setupwz/wizard.h"
#include "ui/buttons.h"
#include "ui/frames.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace tv::setupwz {
namespace {

// Runs the wizard's question pages in the one order that RunPages fixes. A page typically shows
// the store's next text record, places its buttons by the placement that record leaves in the
// state, waits for a button and turns its number into a setting. Buttons count from 1 in the order
// they are added, so the layout calls and the comparisons after them must change together. Answers
// gather in s.answers, where later pages and the file writers read them. Choosing a quit button
// throws WizardQuit through all the pages, while a skipped question still has to read its record.
int Wait(WizardState& s) { return ui::WaitButton(s.tk); }
void Animate(WizardState& s, int b) { ui::PressAndRelease(s.tk, b, false); }
void Add(WizardState& s, int row, int column, const std::string& label, int alignment = 1) {
  ui::AddButton(s.tk, row, column, label, alignment, false);
}
struct Choice {
  int column;
  std::string label;
};
void AddRow(WizardState& s, int row, const std::vector<Choice>& choices) {
  for (const Choice& c : choices) Add(s, row, c.column, c.label);
}
// Removing a button does not shift the others, so counting upwards reaches each one. The next page
// can then count from 1 again, as its comparisons expect.
void RemoveUpTo(WizardState& s, int n) {
  for (int b = 1; b <= n; ++b) ui::RemoveButton(s.tk, b);
}
int WaitAndAnimate(WizardState& s) {
  const int b = Wait(s);
  Animate(s, b);
  return b;
}
// A quit button was chosen (and animated): leave without writing anything.
[[noreturn]] void Quit() { throw WizardQuit{}; }
void Centre(WizardState& s, int row, const std::string& text) {
  ui::WindowCentre(s.tk, s.window, row, text);
}
// Follows the latest placement, so call it after the page's own ShowRecord and before anything
// that replaces the placement, such as RunScheduleStep.
int EndRow(const WizardState& s) { return s.placement.EndRow(); }

// A page of one Continue button.
void ContinuePage(WizardState& s, int row, int column, const std::string& label, int alignment) {
  Add(s, row, column, label, alignment);
  WaitAndAnimate(s);
  RemoveUpTo(s, 1);
}

// A row of buttons whose last one quits. Returns the choice before it;
// the buttons are removed.
int ChooseOrQuit(WizardState& s, int row, const std::vector<Choice>& choices) {
  // A button's number is its place in `choices`, which holds only if the page has no other buttons
  // yet. With three entries, 3 throws and 1 or 2 comes back.
  AddRow(s, row, choices);
  const int b = WaitAndAnimate(s);
  const int n = static_cast<int>(choices.size());
  if (b == n) Quit();
  RemoveUpTo(s, n);
  return b;
}

// Two answers and a quit, the usual question page.
int TwoAnswersOrQuit(WizardState& s, int row, const std::string& first, int c1,
                     const std::string& second, int c2, const std::string& quit, int c3) {
  return ChooseOrQuit(s, row, {{c1, first}, {c2, second}, {c3, quit}});
}

// Yes is -1, not 1. Test these answers against 0, as the pages and the file writers do.
int Flag(bool yes) { return yes ? -1 : 0; }

void Welcome(WizardState& s) {
  ShowRecord(s);
  // The run of blanks leaves room for the Continue button, which stands on the same row at column
  // 34.
  Centre(s, EndRow(s), "Press the HiLighted Key                           or click mouse on button");
  ContinuePage(s, EndRow(s), 34, "C|Continue", 1);
}

// A place to try the buttons: no answer is stored, and only button 5, Continue, ends the loop.
void ButtonDemonstration(WizardState& s) {
  ShowRecord(s);
  AddRow(s, EndRow(s) + 2,
         {{10, "A|Push And Release"}, {31, "P|Press"}, {40, "H|& Hold"}, {51, "S|*Suggestion*"}});
  Add(s, EndRow(s) + 6, 0, "C| | Continue | ", 2);
  // Buttons 2 and 3 form a pair with one of them held down; 2 starts as the one that is down.
  ui::PressDown(s.tk, 2, false);
  int b = 0;
  do {
    b = Wait(s);
    if (b == 2 || b == 3) {
      ui::PressDown(s.tk, b, false);
      // 5 - b is the other button of the pair: 2 gives 3 and 3 gives 2.
      ui::ReleaseButton(s.tk, 5 - b, false);
    } else {
      Animate(s, b);
    }
  } while (b != 5);
  RemoveUpTo(s, 5);
}

void FeatureNotes(WizardState& s) {
  for (int page = 0; page < 2; ++page) {
    ShowRecord(s);
    ContinuePage(s, EndRow(s), 0, "C|Continue", 2);
  }
}

// The patterns can be timed in any order, again, or not at all. Button 4 is labelled Quit but only
// leaves this step; the run goes on.
void RingTimingPage(WizardState& s) {
  ShowRecord(s);
  AddRow(s, EndRow(s) + 2,
         {{10, "N|Prepare|To Time|* Normal *|Pattern"},
          {24, "S|Prepare|To Time|Short Short|Pattern"},
          {39, "L|Prepare|To Time|Short Long Short|Pattern"},
          {59, "Q|Quit|Timing|Step"}});
  static const char* const kWaiting[] = {
      "Waiting for Normal Ring - Key to Escape",
      "Waiting for Short-Short Ring - Key to Escape",
      "Waiting for Short-Long-Short Ring - Key to Escape",
  };
  int b = 0;
  do {
    b = Wait(s);
    if (b >= 1 && b <= 3) {
      const std::string message = kWaiting[b - 1];
      Centre(s, 23, message);
      TimeRingPattern(s, b);
      // Blanks of the same length are centred on the same columns, so they cover the message
      // exactly.
      Centre(s, 23, std::string(message.size(), ' '));
    }
  } while (b != 4);
  // A first value of 0 marks a row as not timed, and all four of its values are then replaced, so
  // no such row reaches the configuration with a leading 0.
  for (auto& row_of : s.answers.timings) {
    if (row_of[0] == 0) row_of = {86399, 86399, 86399, 86399};
  }
  RemoveUpTo(s, 4);
}

void ModemInitialisation(WizardState& s) {
  ShowRecord(s);
  YesNoButtons(s, EndRow(s) + 1);
  const int b = WaitAndAnimate(s);
  // Set before the answer is looked at, so that both No and an abandoned edit leave this text in
  // place.
  s.answers.modem_init = "L1M2";
  if (b == 1) {
    ui::Frame3D(s.m.screen, EndRow(s) + 4, 13, 3, 56, kPageColour, 3);
    const std::string esc(1, static_cast<char>(kKeyEsc));
    ui::LineField field = PageField(EndRow(s) + 5, 15, "Modem Init: ", 40, 41, 249);
    // PageField already ends the edit on Enter. With Esc as a return key, EditLine hands back the
    // Esc character itself instead of the text, which the comparison below relies on.
    field.return_keys = esc;
    const std::string typed =
        ui::EditLine(s.tk, "L1M2", 4, field);
    // Esc gives up the edit: the suggested text stands.
    if (typed != esc) s.answers.modem_init = typed;
  }
  RemoveUpTo(s, 2);
}

void AnsweringMachine(WizardState& s) {
  ShowRecord(s);
  YesNoButtons(s, EndRow(s) + 1);
  const int b = WaitAndAnimate(s);
  RemoveUpTo(s, 2);
  s.answers.answering_machine = Flag(b == 1);
  if (b != 1) {
    s.answers.ring_count = 0;
    // The yes path shows two more records. They are read here too, or the call log page would get
    // the wrong text.
    ShowRecord(s, 0);
    ShowRecord(s, 0);
    return;
  }
  ShowRecord(s);
  ContinuePage(s, 22, 61, "C|Continue", 1);
  ShowRecord(s);
  std::vector<Choice> counts;
  // Gives the digits 3 to 7 at columns 15 to 55 in steps of 10: for k = 3 the column is 10 * 3 -
  // 15 = 15.
  for (int k = 3; k <= 7; ++k) {
    const std::string digit(1, static_cast<char>('0' + k));
    counts.push_back({10 * k - 15, digit + "| " + digit + " "});
  }
  counts.push_back({65, "Q|Quit|To|DOS"});
  // Button 1 carries the digit 3, so adding 2 turns buttons 1-5 into 3-7 rings. Button 6 quits and
  // never gets this far.
  s.answers.ring_count = ChooseOrQuit(s, EndRow(s) + 1, counts) + 2;
}

void CallLog(WizardState& s) {
  ShowRecord(s);
  const int b = ChooseOrQuit(s, EndRow(s) + 1,
                             {{15, "A|For ALL|Incoming|Calls"},
                              {28, "M|For Answering|MACHINE|Calls Only"},
                              {46, "N|NO, Don't|Keep A Log|File"},
                              {61, "Q|Quit|To|DOS"}});
  // One choice sets both flags, so at most one of them is -1; button 3, no log, leaves both at 0.
  s.answers.log_all_calls = Flag(b == 1);
  s.answers.log_answering_machine_calls = Flag(b == 2);
}

void Colours(WizardState& s) {
  ShowRecord(s);
  // The order of these calls fixes the numbers the loop tests: the background set takes 1-7, the
  // foreground set 8-15 and the quit button 16.
  ColourChooser(s, 9, 2);
  ColourChooser(s, 15, 1);
  Add(s, 20, 0, "0|0>Quit Color|Selection", 2);
  WizardAnswers& a = s.answers;
  int b = 0;
  do {
    b = WaitAndAnimate(s);
    if (b <= 7) {
      // Background buttons 1-7 are the colour numbers themselves. If the new background equals the
      // foreground, the foreground moves up by 8 to keep text readable: 4 on 4 becomes 12 on 4. It
      // is not lowered again when the background changes later.
      a.background = b;
      if (a.foreground == a.background) a.foreground += 8;
    } else if (b <= 15) {
      // Buttons 8-15 give colours 0-7. Button 12 gives 4, or 12 when the background is already 4.
      const int c = b - 8;
      a.foreground = c == a.background ? c + 8 : c;
    }
    ui::PaintBox(s.m.screen, 21, 36, 2, 10, ui::ColorAttr(a.foreground, a.background));
  } while (b != 16);
  RemoveUpTo(s, 16);
}

void Dialling(WizardState& s) {
  ShowRecord(s);
  // The button number is the stored value: 1 for tone, 2 for pulse.
  s.answers.dial_type =
      TwoAnswersOrQuit(s, EndRow(s) + 1, "T|*Tone*", 25, "P|Pulse", 36, "Q|Quit|To DOS", 46);
}

void BusySignal(WizardState& s) {
  ShowRecord(s);
  const bool yes =
      TwoAnswersOrQuit(s, EndRow(s) + 1, "Y|*Yes*", 27, "N|No", 37, "Q|Quit|To DOS", 44) == 1;
  // One answer sets both limits, and the minimum stays below the maximum either way: 1 and 3, or 3
  // and 9.
  s.answers.maximum_notify_attempts = yes ? 3 : 9;
  s.answers.minimum_notify_attempts = yes ? 1 : 3;
}

void RingCadence(WizardState& s) {
  ShowRecord(s);
  // Stored as the button number, 1 or 2. ConfigurationOfAnswers also uses it for the fallback
  // setting.
  s.answers.cadence =
      TwoAnswersOrQuit(s, EndRow(s) + 1, "U|*U.S.*", 24, "F|Foreign", 34, "Q|Quit|To DOS", 45);
}

void SecondLine(WizardState& s) {
  ShowRecord(s);
  s.answers.second_line = Flag(
      TwoAnswersOrQuit(s, EndRow(s) + 1, "Y|Yes", 25, "N|*No*", 34, "Q|Quit|To DOS", 44) == 1);
}

// Sets the defaults of a schedule before its step runs.
WizardSchedule Defaults(int weekend_start, int weekend_end, int weekday_start, int weekday_end) {
  // Times are minutes after midnight. The telephone numbers are left alone here, as
  // RunScheduleStep fills them when a step uses them.
  WizardSchedule d;
  d.weekend_start = weekend_start;
  d.weekend_end = weekend_end;
  d.weekday_start = weekday_start;
  d.weekday_end = weekday_end;
  return d;
}

// Minutes after midnight: H(9, 5) is 60 * 9 + 5 = 545.
constexpr int H(int hour, int minute = 0) { return 60 * hour + minute; }

void WakeUp(WizardState& s) {
  // Without a second line the question is not asked, but its record is still read to keep the
  // store in step.
  if (s.answers.second_line == 0) {
    ShowRecord(s, 0);
    return;
  }
  ShowRecord(s);
  const bool yes =
      TwoAnswersOrQuit(s, EndRow(s) + 1, "Y|*Yes*", 25, "N|No", 36, "Q|Quit|To DOS", 44) == 1;
  s.answers.wake_up = Flag(yes);
  ui::ClearWindow(s.tk, s.window);
  if (!yes) return;
  // RunScheduleStep edits this structure in place: the times set here are the ones first shown,
  // and the user's times replace them.
  s.answers.wake_up_schedule = Defaults(H(9), H(9, 5), H(7), H(7, 15));
  RunScheduleStep(s, "[KEY] or click to set Wake-Up Schedules then", "", true,
                  s.answers.wake_up_schedule);
}

// Abort and answer-beep-hangup: a Yes / *No* / Quit page and, for yes, a
// schedule without numbers.
int YesNoScheduledFeature(WizardState& s, const std::string& first_line, WizardSchedule& schedule,
                          const WizardSchedule& defaults) {
  ShowRecord(s);
  const bool yes =
      TwoAnswersOrQuit(s, EndRow(s) + 1, "Y|Yes", 25, "N|*No*", 34, "Q|Quit|To DOS", 44) == 1;
  if (yes) {
    ui::ClearWindow(s.tk, s.window);
    // `schedule` is touched only on yes; on no, the returned 0 makes ConfigurationOfAnswers ignore
    // it.
    schedule = defaults;
    RunScheduleStep(s, first_line, "", false, schedule);
  }
  return Flag(yes);
}

constexpr const char* kNumbersReminder = "(Don't forget to enter the telephone number(s)!";

void Forwarding(WizardState& s) {
  ShowRecord(s);
  // Places the button on the row of the record's last line, not below the text.
  ContinuePage(s, s.placement.top + (s.placement.count - 1) * s.placement.spacing, 0,
               "C|Continue", 2);

  ShowRecord(s);
  AddRow(s, EndRow(s), {{25, "Y|Yes"}, {34, "N|No "}, {44, "Q|Quit|To DOS"}});
  const int b = Wait(s);
  RemoveUpTo(s, 3);
  Animate(s, b);
  if (b == 3) Quit();
  // PrivateForwarding reads this answer and skips its question when it is 0.
  s.answers.forwarding_service = Flag(b == 1);
  // The question that follows has no text record of its own, so leaving early has nothing to skip
  // in the store.
  if (b != 1) return;

  // The question stands on a page of its own, not over the explanation.
  ui::ClearWindow(s.tk, s.window);
  Centre(s, 4, "Do you wish to use Telvigil's automatic Forwarding?");
  const int use = TwoAnswersOrQuit(s, 10, "Y|Yes", 25, "N|No ", 34, "Q|Quit|To DOS", 44);
  s.answers.forwarding = Flag(use == 1);
  if (use != 1) return;
  ui::ClearWindow(s.tk, s.window);
  s.answers.forward_schedule = Defaults(H(14), H(17), H(9), H(17));
  RunScheduleStep(s, "[KEY] or click to set Forwarding Schedule(s) then", kNumbersReminder, true,
                  s.answers.forward_schedule);
}

void PrivateForwarding(WizardState& s) {
  if (s.answers.forwarding_service == 0) {
    ShowRecord(s, 0);
    return;
  }
  ShowRecord(s);
  const int b = ChooseOrQuit(s, EndRow(s) + 1,
                             {{8, "B\\Use Private|Forwarding|Back Up to Set/Schedule"},
                              {26, "P\\Use Private|Forwarding/Have Set Schedule"},
                              {47, "N\\Do NOT use|Private/Forwarding"},
                              {61, "Q|Quit|To DOS"}});
  // Buttons 1 and 2 both mean yes; 2 keeps the schedule as the Forwarding page left it.
  s.answers.private_forwarding = Flag(b != 3);
  if (b == 1) {
    // Both kinds of forwarding share forward_schedule. Button 1 switches the automatic kind off,
    // and the defaults below replace any times set for it.
    s.answers.forwarding = 0;
    ui::ClearWindow(s.tk, s.window);
    s.answers.forward_schedule = Defaults(H(14), H(17), H(9), H(17));
    RunScheduleStep(s, "[KEY] or click to set Private Forwarding Schedule(s) then",
                    kNumbersReminder, true, s.answers.forward_schedule);
  }
}

void NearlyDone(WizardState& s) {
  ShowRecord(s);
  ContinuePage(s, EndRow(s), 0, "C| Continue ", 2);
}

void Notify(WizardState& s) {
  ShowRecord(s);
  const int b = TwoAnswersOrQuit(s, EndRow(s) + 1, "Y|Yes!!|Notify Me", 25, "N|No, Don't|Notify Me",
                                 38, "Q|Quit|To DOS", 51);
  s.answers.notify = Flag(b == 1);
  if (b != 1) {
    // Reads the record of the telephone or pager question, which is not asked after a no.
    ShowRecord(s, 0);
    return;
  }
  ui::ClearWindow(s.tk, s.window);
  s.answers.notify_schedule = Defaults(H(14), H(17), H(9), H(17));
  RunScheduleStep(s, "[KEY] or click to set Notify Schedule(s) then",
                  "(Don't forget to enter Notify telephone number(s)!", true,
                  s.answers.notify_schedule);

  ShowRecord(s);
  AddRow(s, 18, {{20, "T\\Notify by/Telephone"}, {33, "P\\Notify by/Pocket Pager"}, {49, "Q\\Quit/to DOS"}});
  const int method = WaitAndAnimate(s);
  if (method == 3) Quit();
  if (method == 1) {
    s.answers.notify_message = ",,,,,9191,9191";
    RemoveUpTo(s, 3);
    return;
  }
  // Only the buttons not chosen go; the pager button stays on the page until the number is
  // entered.
  ui::RemoveButton(s.tk, 1);
  ui::RemoveButton(s.tk, 3);
  ui::LineField field = PageField(23, 18, "Telephone Number or Message: ", 14, 15, 250);
  field.allowed = " -0123456789";
  s.answers.notify_message = ui::EditLine(s.tk, "", 1, field);
  ui::RemoveButton(s.tk, 2);
}

// Which button is pressed does not matter. The second one appears after the first press, so the
// page takes two presses.
void ManualHint(WizardState& s) {
  ShowRecord(s);
  Add(s, EndRow(s) + 1, 28, "R\\Read My/Manual");
  Wait(s);
  Add(s, EndRow(s) + 1, 39, "K\\Know New/Features!!");
  Wait(s);
  RemoveUpTo(s, 2);
}

void Notes(WizardState& s) {
  ShowRecord(s);
  AddRow(s, EndRow(s) + 1, {{26, "W\\Write to File/NOTES.TV"}, {43, "P|Printer"}});
  const int b = WaitAndAnimate(s);
  s.answers.notes_to_printer = b == 2;
  // The notes records come from the same store, so this must run after this page's record and
  // before ConfigurationFile, which needs the key record next.
  WriteNotes(s, b == 2);
  RemoveUpTo(s, 2);
}

// Shows no text record on purpose: the next one in the store holds the key texts that
// WritePrivateConfiguration reads.
void ConfigurationFile(WizardState& s) {
  ui::ClearWindow(s.tk, s.window);
  Centre(s, 9, "It's time to write out the configuration file");
  Add(s, 11, 0, "W\\Write/File", 2);
  Wait(s);
  Animate(s, 1);
  WritePrivateConfiguration(s);
  RemoveUpTo(s, 1);
  Centre(s, 15, "and exit to DOS");
  Add(s, 17, 0, "E\\Exit/to DOS", 2);
  Wait(s);
  Animate(s, 1);
}

}  // namespace

// The placement is replaced even when `show` is 0, so positions from an earlier record are gone
// after a skipped one.
void ShowRecord(WizardState& s, int show) {
  s.placement = ShowTextRecord(s.tk, s.window, s.store, show);
}

// The order must match the order of the records in the store. Some pages also need earlier ones:
// RingTimingPage uses the port that ModemSearchPage finds, WakeUp the answer of SecondLine, and
// PrivateForwarding that of Forwarding. The output pages come last, when all the answers are in.
void RunPages(WizardState& s) {
  Welcome(s);
  ButtonDemonstration(s);
  FeatureNotes(s);
  ModemSearchPage(s);
  RingTimingPage(s);
  ModemInitialisation(s);
  AnsweringMachine(s);
  CallLog(s);
  Colours(s);
  Dialling(s);
  BusySignal(s);
  RingCadence(s);
  SecondLine(s);
  WakeUp(s);
  WizardAnswers& a = s.answers;
  // AbortDaysOf keeps only the end times, so these defaults give 1080 (18:00) for weekdays and 0
  // for the weekend; a start time set on the page is dropped.
  a.abort = YesNoScheduledFeature(s, "[KEY] or click to set Abort Schedules then", a.abort_schedule,
                                  Defaults(H(0), H(0), H(0), H(18)));
  a.answer_beep_hangup =
      YesNoScheduledFeature(s, "[KEY] or click to set Privacy Schedule(s) then",
                            a.answer_beep_hangup_schedule, Defaults(H(19), H(20), H(18), H(19)));
  Forwarding(s);
  PrivateForwarding(s);
  NearlyDone(s);
  Notify(s);
  ManualHint(s);
  Notes(s);
  ConfigurationFile(s);
}

}  // namespace tv::setupwz
