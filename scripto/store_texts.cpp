// The records of the text store, in the order the program reads them.
// A grave accent opens and an apostrophe closes a quoted word; "\xC0" is the
// arrow corner of code page 437.

#include <initializer_list>

#include "scripto/text_store.h"

namespace tv::scripto {
namespace {

// First line of the instruction sheets in records 7, 9, 11 and 13, so it is counted in the line
// total of each of their headers. A change of wording here reaches all four; splitting it in two
// would also mean raising all four totals by one.
const char* const kHeading = "        T E L V I G I L   SCRIPTO Instructions   TV.BAT";

// Appends the items in the order given. One item is one stored line: a header, a line of text, or
// an empty string for a blank line, which counts like the others. If the comma between two
// literals is left out they join into one item without a compile error, and the record is then one
// line shorter than its header says.
void Add(std::vector<std::string>& store, std::initializer_list<const char*> items) {
  // Each pointer becomes a std::string of its own here, so the caller's text need not outlive the
  // call. An item must not be null, because a std::string cannot be built from a null pointer.
  for (const char* item : items) store.emplace_back(item);
}

// Steps (1)-(3) of every schedule document.
void AddFirstSteps(std::vector<std::string>& store) {
  // Three steps but four items, as step (2) takes two lines; records 9, 11 and 13 count all four.
  // The schedules depend on the automatic abort of step (2): a batch file goes on to its next line
  // only when TELVIG has ended, so a configuration that never aborted would hold the first
  // schedule for good.
  Add(store, {"     (1) Run SETUPWZ, the Telvigil<tm> set-up program.",
              "     (2) You MUST set the Telvigil<tm> to automatically abort. ",
              "         So when SETUPWZ asks about this answer `Y' or click the `Yes' box.",
              "     (3) Select `Mon - Fri' (if it is not already selected)."});
}

// Steps (4)-(13): the morning schedule, then the afternoon one, which ends
// when the schedule after it begins.
void AddMorningAfternoonSteps(std::vector<std::string>& store, const char* afternoon_end) {
  // Ten steps in thirteen items. afternoon_end is an item by itself, the second line of step (10),
  // so it must be exactly one line. The order of the renames matters: SETUPWZ writes PRIVATE.CFG
  // on each run, so the first one must have become AM.CFG before step (8). AM.CFG and PM.CFG are
  // also the names the batch lines pass with /C:, so change both places together. Step (11) refers
  // back to step 5 by number.
  Add(store, {"     (4) Set the `End Time' to the time the afternoon schedule should begin.",
              "     (5) If needed select `Sat & Sun' and set its `End Time' as well.",
              "     (6) Finish SETUPWZ, setting notify, forwarding and so on as you want.",
              "     (7) Rename the file PRIVATE.CFG that SETUPWZ wrote to",
              "`AM.CFG' (yes that's AM). The DOS command would be `REN PRIVATE.CFG AM.CFG'",
              "     (8) Run SETUPWZ again, again answering `Y' to the automatic abort.",
              "     (9) Select `Mon - Fri'.",
              "    (10) Set the `End Time' to the time the AFTERNOON schedule should END,",
              afternoon_end,
              "    (11) Set `Sat & Sun' as in step 5.",
              "    (12) Finish SETUPWZ.",
              "    (13) Rename the file PRIVATE.CFG to",
              "`PM.CFG' (yes that's PM). The DOS command would be `REN PRIVATE.CFG PM.CFG'"});
}

// The first eight lines of both schedule batch files.
void AddMorningAfternoonBatch(std::vector<std::string>& store) {
  // These lines stop right after the afternoon run: the caller must add the test of its exit code
  // and the :quit label that GOTO quit jumps to. IF ERRORLEVEL is true for the given code or a
  // higher one, and 255 is the highest, so the test means exactly 255. A morning run that ends
  // with 255 goes on to :pm; one that ends with 0 reaches GOTO quit.
  Add(store, {"@ECHO OFF", "ECHO OFF", ":am", "TELVIG /C:AM.CFG /G:M", "IF ERRORLEVEL=255 GOTO pm", "GOTO quit", ":pm",
              "TELVIG /C:PM.CFG /G:M"});
}

}  // namespace

// Builds the whole store afresh on each call as one flat list. Only the count in a header marks
// where its record ends, and records are read or passed over in sequence, so adding, removing or
// moving one shifts what the later pages get. Records 8 to 13 form pairs, a batch file first and
// its instruction sheet second; record 7 has no batch record before it, as the lines of that
// TV.BAT come from FaxModemBatch.
TextStore ScriptoTextStore() {
  // Headers and lines lie here side by side. Record 1 shows the layout: 03030503 means row 3,
  // column 3, 5 lines, spacing 3, so the record fills items 1 to 6 and the header of record 2 is
  // item 7. A line added to a text needs the count in its header raised by one, or that text's
  // last line would stand where the next header is expected.
  std::vector<std::string> store;
  // 1: introduction.
  Add(store, {"03030503",
              "    This program will assist you in producing an effective BATch file by",
              "asking which of the most common ways of sharing a telephone line fits you.",
              "It writes TV.BAT, which starts Telvigil<tm> and hands the line to your",
              "other programs, and the instructions that go with it.  The pages guide you",
              "through the more difficult decisions."});
  // 2: how buttons work.
  Add(store, {"02031001",
              "    Telvigil<tm> programs are run with buttons.  To choose a button press",
              "its hilighted key or click on it with the mouse.",
              "    A push-and-release button springs back up as soon as it is chosen.",
              "    Push-and-hold buttons come in opposing pairs that act like a light",
              "switch: choosing one holds it down and lets the other one up.  The button",
              "that stays recessed is the one in effect.",
              "    When you are not sure which button to choose, look for the one marked",
              "with a star or stars (like *N* on a later page).  That button is the one",
              "that suits most set-ups: it is the",
              "suggested option.  Consider these examples... "});
  // 3: leave the computer switched on.
  Add(store, {"01012101",
              "    A word about switching your computer off.",
              "",
              "    Telvigil<tm> can only look after your telephone line while the computer",
              "is running, so the computer that runs it stays on day and night.  Many",
              "people worry about that; there is no need to.",
              "",
              "    Switching a computer on and off is what stresses its parts most: every",
              "start heats them up and every stop lets them cool down again, and the",
              "parts expand and shrink each time.  A computer that simply keeps running",
              "at an even temperature usually lasts longer than one switched on and off",
              "every day.",
              "",
              "    Switching the computer off does not protect it from lightning either.",
              "It stays connected to the mains and to the telephone line, and a surge",
              "reaches it through either one whether it is on or off.  A surge protector",
              "on both lines is the protection that works.",
              "",
              "    What you may turn off is the monitor.  It is the part that wears out",
              "and uses the most power, and Telvigil<tm> does not need it to watch your",
              "line.  Just switch the monitor back on when you want to look.",
              ""});
  // 4: distinctive ring service.
  Add(store, {"01012201",
              "    What is distinctive ring service?",
              "",
              "    Many telephone companies offer distinctive ring service under one name",
              "or another.  It gives you up to two extra telephone numbers on the line",
              "you already have.",
              "",
              "    Each number rings in its own pattern.  Your main number still rings",
              "the normal way, ring-pause-ring-pause.  The second number rings",
              "short-short, and the third number rings short-long-short.",
              "",
              "    So you can have up to three incoming numbers, but there is still only",
              "one line: while one of the numbers is in use, the line is busy for all of",
              "them.",
              "",
              "    Telvigil<tm> tells the ring patterns apart.  With distinctive ring",
              "service the monitor can give you an automatic fax line and an automatic",
              "modem/BBS line beside your normal voice number, without a second line",
              "and without your callers having to do anything special.",
              "",
              "    Ask your telephone company whether they offer it",
              "and what it costs; in most places it costs only a",
              "few dollars a month."});
  // 5: where the instructions go.
  Add(store, {"03020503",
              "     After you select a choice on the next page, Scripto will need to output",
              "a set of instructions that finish your set-up.",
              "",
              "     The instructions can go to the file INSTRUCT.TV in this directory, or",
              "straight to your printer.  Please choose one of the two buttons below."});
  // 6: never shown.
  Add(store, {"01010101", "fax, modem, & answering machine TV.BAT written by SCRIPTO"});
  // 7: instructions for the fax board, modem and answering machine.
  Add(store, {"99..59..INSTRUCT.TV",
              kHeading,
              "",
              "     To finalize your fax, modem, answering machine BATch file perform the",
              "following steps:",
              "",
              "     (1) Run SETUPWZ, the Telvigil<tm> set-up program.",
              "",
              "     (2) When SETUPWZ searches for your modem and reports the COM port number",
              "it found, write that number down.",
              "",
              "     (3) Set the other options of SETUPWZ as you need them.",
              "",
              "     (4) Load TV.BAT into your word processor.",
              "",
              "     (5) Change the first `#' to the COM port number your wrote down in step 2.",
              "         There are two places to change. Both are well marked.",
              "",
              "     (6) Replace the `: * host program replacement line *' with the command ",
              "line that starts your host program monitoring and answering on the first",
              "ring.  For the ProComm Plus communications program with the host script",
              "supplied in its product package the line would be:",
              "     PCPLUS /FHOST-PCP",
              "Your host program's manual has this information.",
              "",
              "     (7) Change the second `#' to a number OTHER THAN the number your wrote ",
              "down in step 2.",
              "",
              "     (8) Replace the `: * fax board replacement line *' with the command line",
              "that starts your fax software monitoring and answering on the first ring,",
              "for example:",
              "     FAXIT /MONITOR /ANSWER:1",
              "Your fax board's manual has this information.",
              "",
              "     (9) Save the file and leave the word processor.",
              "",
              "     The batch file SCRIPTO wrote for you is TV.BAT.  It manages your",
              "incoming calls automatically.  To start it type TV at the DOS prompt and",
              "press Enter.",
              "",
              "                   Instructions for You and/or Your Callers",
              "",
              "     If you have TWO DISTINCTIVE RING LINES then:",
              "Give out the first distinctive ring number as your fax number.  Callers of",
              "the second distinctive ring number reach your host/BBS program.  Both work",
              "automatically.",
              "",
              "     If you have ONE DISTINCTIVE RING LINE then :",
              "Give out the distinctive ring number as your fax number.  Host/BBS callers",
              "call your normal number, let it ring once, hang up, wait fifteen seconds*",
              "and call back.",
              "",
              "     If you do NOT HAVE DISTINCTIVE RING service or are a `EURO' style ring ",
              "cadence:",
              "Fax callers let it ring once, hang up, wait a minute* and call back.",
              "Host/BBS callers let it ring twice, hang up, wait a minute* and call back.",
              "",
              "     *All waiting times depend on the speed at which your system can get the ",
              "program loaded and monitoring again after a call.  Time it with a watch",
              "and give out that time plus five or six seconds."});
  // 8: TV.BAT for the morning and afternoon schedules.
  Add(store, {"99..10..TV.BAT"});
  // Supplies eight of the ten lines that the header 99..10.. announces.
  AddMorningAfternoonBatch(store);
  // Closes the loop: 255 from the afternoon run goes back to :am, so the two schedules alternate
  // until one ends with another code. A lower code falls through to :quit, which needs no GOTO
  // because the label is the very next line.
  Add(store, {"IF ERRORLEVEL=255 GOTO am", ":quit"});
  // 9: its instructions.
  Add(store, {"99..27..INSTRUCT.TV", kHeading, "",
              "     To finalize your morning and afternoon schedules perform the following ", "steps:", ""});
  // The 27 in the header is the sum of 5 lines above, 4 from here, 13 from the shared steps and 5
  // closing lines. A line added to a shared helper must be added to the header of every record
  // that calls it.
  AddFirstSteps(store);
  // With two schedules the afternoon ends where the morning begins, which matches the jump to :am
  // after the PM.CFG run in record 8.
  AddMorningAfternoonSteps(store, "that is when the MORNING schedule begins.");
  // The empty first item sets the closing paragraph apart from step (13) and is one of the 5
  // closing lines.
  Add(store, {"",
              "     Both schedules can have completely different settings.  TV.BAT runs",
              "the morning and the afternoon schedule automatically, one after the",
              "other, every day.  All you have to do is type TV at the DOS prompt and",
              "press Enter."});
  // 10: TV.BAT for the morning, afternoon and evening schedules.
  Add(store, {"99..14..TV.BAT"});
  // The same eight lines as in record 8; the two batch files differ only in what follows the
  // afternoon run.
  AddMorningAfternoonBatch(store);
  // Here the afternoon test needs a GOTO quit after it, because :even comes next: without it an
  // exit code below 255 would run on into the evening schedule. After the evening test :quit is
  // the next line, so falling through is enough. With 255 each time the order is am, pm, even, am.
  // Eight shared lines and these six make the 14 of the header.
  Add(store, {"IF ERRORLEVEL=255 GOTO even", "GOTO quit", ":even", "TELVIG /C:EVENING.CFG /G:M",
              "IF ERRORLEVEL=255 GOTO am", ":quit"});
  // 11: its instructions.
  Add(store, {"99..35..INSTRUCT.TV", kHeading, "",
              "     To finalize your morning, afternoon, and evening schedules perform the ", "following steps: ",
              ""});
  // The 35 in the header is 5 lines above, 4 from here, 13 from the shared steps and 13 below.
  AddFirstSteps(store);
  // The afternoon now hands over to the evening, so this is the one line of the shared steps that
  // differs from record 9.
  AddMorningAfternoonSteps(store, "that is when the EVENING schedule begins.");
  // The numbers carry on from the shared steps, which end at (13), so a step added there means
  // renumbering these. The second rename has freed the name PRIVATE.CFG for this third run, and
  // EVENING.CFG must stay the name that record 10 passes with /C:.
  Add(store, {"    (14) Run SETUPWZ a third time, again answering `Y' to the automatic abort.",
              "    (15) Select `Mon - Fri'.",
              "    (16) Set the `End Time' to the time the EVENING schedule should END,",
              "that is when the MORNING schedule begins.",
              "    (17) Set `Sat & Sun' as in step 5.",
              "    (18) Finish SETUPWZ.",
              "    (19) Rename the file PRIVATE.CFG to",
              "`EVENING.CFG'.  The DOS command would be `REN PRIVATE.CFG EVENING.CFG'",
              "",
              "     All three schedules can have completely different settings.  TV.BAT",
              "runs the morning, the afternoon and the evening schedule automatically,",
              "one after the other, every day.  All you have to do is type TV at the",
              "DOS prompt and press Enter."});
  // 12: TV.BAT for forwarding and private forwarding.
  Add(store, {"99..10..TV.BAT", "@ECHO OFF", "ECHO OFF", ":fwd", "TELVIG /G:M /C:FWD.CFG", "IF ERRORLEVEL=255 GOTO pfwd",
              "GOTO quit", ":pfwd", "TELVIG /G:M /C:PFWD.CFG", "IF ERRORLEVEL=255 GOTO fwd", ":quit"});
  // 13: its instructions.
  Add(store, {"99..42..INSTRUCT.TV", kHeading, "",
              "     To finalize your forwarding and private forwarding schedules perform the ",
              "following steps: "});
  // No blank line follows the introduction in this sheet, so 4 lines stand before these 4, and the
  // 34 below bring the record to its 42.
  AddFirstSteps(store);
  // This sheet has its own steps from (4) on, as SETUPWZ runs only once. Its file is copied, not
  // renamed, because PRIVATE.CFG must still be there for the second COPY. FWD.CFG and PFWD.CFG are
  // the names used by the batch file in record 12. The two copies start out equal; the TELVIG
  // steps then make them differ, with [9] and the forwarding days in the first, [R] and the
  // private forwarding days in the second.
  Add(store, {"     (4) Set the `End Time' to 12:01 a.m. ",
              "     (5) If needed select `Sat & Sun' and set `End Time' to 12:01 a.m.",
              "     (6) Select Forwarding (`Yes') and set its times for each day.",
              "     (7) Answer `N'o to Private Forwarding (you'll see why later)",
              "     (8) Finish SETUPWZ, setting notify, answer-beep-hangup and so on.",
              "     After SETUPWZ writes file and exits...",
              "     (9) Copy the file PRIVATE.CFG to FWD.CFG,",
              "         the DOS command would be `COPY PRIVATE.CFG FWD.CFG'",
              "    (10) Copy the file PRIVATE.CFG to PFWD.CFG,",
              "         the DOS command would be `COPY PRIVATE.CFG PFWD.CFG'",
              "    (11) Run TELVIG with the forwarding configuration:",
              "         TELVIG /C:FWD.CFG",
              "    (12) At the main menu choose `C' Configure.",
              "    (13) Make sure that [9] is set to `Y'es (press `9' to switch on and off)",
              "    (14) Press (or click) `P' Abort Schedule ",
              "    (15) Select each day you want FORWARDING [A]-[G] then press [ESC]",
              "         This cancels aborting on those days chosen  ",
              "    (16) Press [0] to leave the Abort Schedule.",
              "    (17) Press [0] again to save and leave the Configuration Menu.",
              "    (18) At the main menu choose `D' Return To DOS to leave TELVIG.",
              "    (19) Run TELVIG with the private forwarding configuration:",
              "         TELVIG /C:PFWD.CFG ",
              "    (20) At the main menu choose `C' Configure.",
              "    (21) Make sure that [R] is set to `Y'es (press `R' to switch on and off)",
              "    (22) Press (or click) `P' Abort Schedule.",
              "    (23) Select each day you want PRIVATE FORWARDING [A]-[G] then press [ESC]",
              "         This cancels aborting on those days chosen ",
              "    (24) Press [0] to leave the Abort Schedule.",
              "    (25) Press [0] again to save and leave the Configuration Menu.",
              "    (26) At the main menu choose `D' Return To DOS to leave TELVIG.",
              "     Each day now runs either the forwarding or the private forwarding",
              "schedule, and TV.BAT switches between them automatically at 12:01 a.m.",
              "All you have to do is type TV at the DOS prompt and press Enter; the",
              "rest happens by itself."});
  // The list is moved into the TextStore, so store must not be used after this. kPlaceStoreRead is
  // the place number for a read past the last item.
  return TextStore(std::move(store), kPlaceStoreRead);
}

}  // namespace tv::scripto
