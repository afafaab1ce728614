// The pages of a run, in order: introduction, buttons, advice, output
// choice, scenario and its questions, writing, closing page.

#include "platform/failure.h"
#include "scripto/scripto.h"
#include "ui/buttons.h"
#include "ui/input.h"
#include "ui/video.h"
#include "ui/windows.h"

namespace tv::scripto {
namespace {

constexpr int kLeft = 1, kCentred = 2, kRight = 3;

// Waits for a button, plays its press and removes the page's buttons.
int Choose(ScriptoState& st) {
  // Buttons are numbered from 1 in the order they were added, and callers rely on that to read the
  // answer. The count is taken before the first removal.
  const int k = ui::WaitButton(st.tk);
  ui::PressAndRelease(st.tk, k, false);
  for (int b = 1, n = st.tk.buttons.count; b <= n; ++b) ui::RemoveButton(st.tk, b);
  return k;
}

// Refers to the record emitted last, so it must be used before the next EmitTextRecord replaces
// the placement.
int PlacementRow(const RecordPlacement& p, int extra) { return p.EndRow() + extra; }

// Four choices at window column 15 beside buttons at rows 7, 10, 13, 16;
// the first three set the answer, the last one quits (false).
template <typename Answer>
bool AskQuestion(ScriptoState& st, const char* const (&texts)[4], const char* const (&labels)[4],
                 const Answer (&answers)[3], Answer& answer) {
  for (int i = 0; i < 4; ++i) {
    ui::WindowPrint(st.tk, st.window, 7 + 3 * i, 15, texts[i]);
    ui::AddButton(st.tk, 7 + 3 * i, 14, labels[i], kRight, false);
  }
  const int k = Choose(st);
  // On a quit the answer keeps its old value and the window is not cleared. Otherwise button 1
  // stands for answers[0], so texts, labels and answers must be listed in the same order.
  if (k == 4) return false;
  answer = answers[k - 1];
  ui::ClearWindow(st.tk, st.window);
  return true;
}

}  // namespace

void ShowIntroductionPage(ScriptoState& st) {
  EmitTextRecord(st, 1);
  ui::WindowCentre(st.tk, st.window, 21,
                   "Press the Hilighted key                         or click mouse on button");
  ui::AddButton(st.tk, PlacementRow(st.placement, 2), 0, "C| | Continue | ", kCentred, false);
  Choose(st);
}

void ShowDemonstrationPage(ScriptoState& st) {
  EmitTextRecord(st, 1);
  const int row = PlacementRow(st.placement, 2);
  ui::AddButton(st.tk, row, 10, "A|Push And Release", kLeft, false);
  ui::AddButton(st.tk, row, 30, "P|Press", kLeft, false);
  ui::AddButton(st.tk, row, 39, "H|& Hold", kLeft, false);
  ui::AddButton(st.tk, row, 49, "S|*Suggestion*", kLeft, false);
  ui::AddButton(st.tk, PlacementRow(st.placement, 6), 0, "C| | Continue | ", kCentred, false);
  // Press starts in the down position, so the pair already has one button down before the first
  // key.
  ui::PressDown(st.tk, 2, false);
  int k = 0;
  do {
    k = ui::WaitButton(st.tk);
    if (k == 2 || k == 3) {
      // The pair works like a light switch: one of them is always down.
      ui::PressDown(st.tk, k, false);
      // 5 - k is the partner: 2 releases 3, and 3 releases 2.
      ui::ReleaseButton(st.tk, 5 - k, false);
    } else {
      ui::PressAndRelease(st.tk, k, false);
    }
  } while (k != 5);
  // Choose cannot serve here, since it would remove the buttons after the first press; this page
  // keeps them until Continue, button 5.
  for (int b = 1; b <= 5; ++b) ui::RemoveButton(st.tk, b);
}

// Two records and two pages: the first button has to be gone before the second record is shown.
void ShowAdvicePages(ScriptoState& st) {
  EmitTextRecord(st, 1);
  ui::AddButton(st.tk, 22, 57, "C|Continue", kLeft, false);
  Choose(st);
  EmitTextRecord(st, 1);
  ui::AddButton(st.tk, 22, 60, "C|Continue", kLeft, false);
  Choose(st);
}

void ShowOutputChoicePage(ScriptoState& st) {
  EmitTextRecord(st, 1);
  const int row = PlacementRow(st.placement, 0);
  ui::AddButton(st.tk, row, 25, "P\\Output to/Printer", kLeft, false);
  ui::AddButton(st.tk, row, 38, "F\\Output to File/INSTRUCT.TV", kLeft, false);
  // The printer button is added first and so has number 1.
  st.printer_target = Choose(st) == 1;
}

bool AskScenario(ScriptoState& st) {
  ui::ClearWindow(st.tk, st.window);
  const char* const words[] = {"Choose", " The", ">Best<", "Answer"};
  for (int i = 0; i < 4; ++i) ui::WindowPrint(st.tk, st.window, 11 + i, 6, words[i]);
  const struct {
    int row;
    const char* text;
  } texts[] = {
      {2, "I want to use my fax board, modem, and   (modem and"},
      {3, "answering machine on one telephone line.  fax machine)"},
      {6, "I need separate schedules"},
      {7, "for morning and afternoon."},
      {10, "I need separate schedules for"},
      {11, "morning, afternoon, and evening."},
      {14, "I need to use Private Forwarding a couple"},
      {15, "of days a week and Forwarding the rest."},
      {18, "I need a separate schedule for"},
      {19, "just the afternoon hours."},
      {22, "Quit to DOS."},
  };
  for (const auto& t : texts) ui::WindowPrint(st.tk, st.window, t.row, 25, t.text);
  // One packed text of 13-character labels.
  const std::string labels = "1|1 F,M|  & A2|2 M &|   A 3|3 M,A|  & E4|4 P F|  & F5|5 AFT|  HRS";
  // Each label must be exactly 13 characters, blanks included, or the later ones shift: the second
  // starts at position 13, the fifth at 52. Rows 2, 6, 10, 14 and 18 match the first line of each
  // choice's text.
  for (int i = 0; i < 5; ++i) ui::AddButton(st.tk, 2 + 4 * i, 24, labels.substr(13 * i, 13), kRight, false);
  ui::AddButton(st.tk, 22, 24, "Q|Q DOS", kRight, false);
  // Six buttons lead to four scenarios: 6 quits, 5 is folded into 2, and the scenario ends up as 1
  // to 4.
  int k = Choose(st);
  if (k == 6) return false;
  if (k == 5) k = 2;  // the afternoon alone is the morning/afternoon set-up
  ui::ClearWindow(st.tk, st.window);
  st.scenario = k;
  return true;
}

// The answer decides whether AskDistinctiveNumbers follows, and later which tests go into TV.BAT.
bool AskRingService(ScriptoState& st) {
  return AskQuestion(st,
                     {"I have distinctive ring service.",
                      "I DON'T have distintive ring service, but may order it soon.",
                      "My normal ring cadence is Euro-Style `ring-ring-pause'", "Quit to DOS"},
                     {"Y| Y ", "N|*N*", "E| E ", "Q| Q "}, {RingService::kYes, RingService::kNo, RingService::kEuro},
                     st.ring_service);
}

bool AskDistinctiveNumbers(ScriptoState& st) {
  return AskQuestion(st,
                     {"I have one distinctive ring number besides my normal line.",
                      "I have two distinctive ring numbers besides my normal line.",
                      "I don't want to use my distinctive ring numbers for Tvgl.", "Quit to DOS"},
                     {"1|*1*", "2| 2 ", "N| N ", "Q| Q "},
                     {DistinctiveNumbers::kOne, DistinctiveNumbers::kTwo, DistinctiveNumbers::kNone}, st.distinctive);
}

// From here the store holds two records for each scenario, the batch file and then its
// instructions. This reads up to and including the batch record, so that WriteInstructions finds
// the right instructions next.
void WriteOutputs(ScriptoState& st) {
  std::vector<std::string> batch;
  if (st.scenario == 1) {
    // The stored batch record is passed over, as the batch file for this scenario is built from
    // the answers instead.
    EmitTextRecord(st, -1);
    batch = FaxModemBatch(st.ring_service, st.distinctive);
    st.output_name = "TV.BAT";
    AddOutputFile(st, "TV.BAT", DosText(batch));
  } else {
    // Skips the pairs of the earlier scenarios: 2 records for scenario 2, 4 for scenario 3, 6 for
    // scenario 4.
    for (int i = 0; i < 2 * (st.scenario - 1); ++i) EmitTextRecord(st, -1);
    ui::WindowCentre(st.tk, st.window, 11, "Writing TV.BAT...");
    batch = EmitTextRecord(st, 0);
  }
  st.output_name = "tv.sh";
  // Translated from the very lines that went into TV.BAT, and marked executable so that it can be
  // started as ./tv.sh.
  AddOutputFile(st, "tv.sh", ShellScriptOf(batch), true);
  if (st.scenario != 1) ui::ClearWindow(st.tk, st.window);
}

// Must follow WriteOutputs, which queues TV.BAT and tv.sh and leaves the store at the
// instructions. Both branches write the queue, but at different moments.
void WriteInstructions(ScriptoState& st) {
  if (st.scenario != 1) ui::ClearWindow(st.tk, st.window);
  if (st.printer_target) {
    // The files are whole before the printer is tried, which may wait.
    WriteOutputFiles(st);
    ui::WindowCentre(st.tk, st.window, 11, "Printing Instructions...");
    // The form feed ejects the page, as the last thing of the same job.
    EmitTextRecord(st, 1, "\f");
  } else {
    ui::WindowCentre(st.tk, st.window, 11, "Writing Instructions... ");
    // Queues the instructions behind the two scripts, so that one ReplaceFiles call covers the
    // whole set.
    EmitTextRecord(st, 0);
    WriteOutputFiles(st);
  }
}

void ShowClosingPage(ScriptoState& st) {
  ui::ClearWindow(st.tk, st.window);
  const char* const lines[] = {"   Your answering machine or stand alone fax machine is obviously not under",
                               "control of your computer.  Either one can prevent Telvigil<tm> from",
                               "operating properly.  It is strongly recommended that you read the section",
                               "on Answering Machines in the documentation."};
  for (int i = 0; i < 4; ++i) ui::WindowCentre(st.tk, st.window, 6 + 3 * i, lines[i]);
  const int b = ui::AddButton(st.tk, 18, 0, "Y\\Yes or No?|Do you promise to read/this section?", kCentred, false);
  // The result is not needed, as there is one button and no way to decline.
  ui::WaitButton(st.tk);  // its only button: Y or a click on it
  ui::PressDown(st.tk, b, false);
  // The face goes blank while the button stays down.
  const ui::Button& held = st.tk.buttons.entries[b];
  // One cell is left out on each side, so the button's border stays while the old label is wiped.
  ui::FillBox(st.m.screen, held.top + 1, held.left + 1, held.height - 2, held.width - 2, ' ', held.colour);
  ui::SetButtonLine(st.tk, b, 2, kCentred, "Thank You!");
  // Gives the user time to read the thanks before the screen is restored.
  st.m.clock.Sleep(3.0);
}

// Runs the pages in the order of their records in the store; leaving one out would give the next
// page the wrong text. Failures and stops arrive here as exceptions, and every way out restores
// the DOS screen before returning a code.
int RunScripto(ScriptoState& st) {
  Machine& m = st.m;
  try {
    st.tk.mouse_present = ui::MouseStart(m, 2, 2, 23, 78);
    st.window = ui::OpenWindow(st.tk, 1, 1, 25, 80, ui::ColorAttr(1, 7), 1, 0, true);
    ui::WindowTitle(st.tk, st.window, 2, "> Easy Batch Setup <");
    ui::WindowTitle(st.tk, st.window, 5, "] Telvigil<tm> [");
    ShowIntroductionPage(st);
    ShowDemonstrationPage(st);
    ShowAdvicePages(st);
    ShowOutputChoicePage(st);
    bool go_on = AskScenario(st);
    if (go_on && st.scenario == 1) {
      // The second question is asked only of users with distinctive ring. For the others
      // st.distinctive stays as it was, which does no harm because BranchesOf looks at it only for
      // kYes.
      go_on = AskRingService(st) && (st.ring_service != RingService::kYes || AskDistinctiveNumbers(st));
    }
    if (go_on) {
      WriteOutputs(st);
      WriteInstructions(st);
      ShowClosingPage(st);
    }
  } catch (const DosError& e) {
    try {
      // The error screen can itself be interrupted by a stop request. That is swallowed, so the
      // screen is still restored and the exit code still tells of the failure.
      ShowFatalError(st, e.number(), e.place());
    } catch (const ui::StopRequest&) {
    }
    m.screen.RestoreDosScreen();
    return kExitFatal;
  } catch (const PrintingStopped&) {
    // TV.BAT and tv.sh are written, the instructions are not printed.
    m.screen.RestoreDosScreen();
    return kExitNotPrinted;
  } catch (const ui::StopRequest&) {
    // Asked to end from outside: before the files, nothing was written,
    // as for a quit; after them, every file is whole.
  }
  // Shared by a finished run, a quit on a question page and a stop request, which all count as
  // done.
  m.screen.RestoreDosScreen();
  return kExitDone;
}

int RunScripto(Machine& m, const std::string& /*command_tail*/) {
  // The state is made afresh for each run and ends with it, so no answers or queued files carry
  // over.
  ScriptoState st(m);
  return RunScripto(st);
}

}  // namespace tv::scripto
