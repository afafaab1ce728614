/*
 * Reads the wizard's page texts from one flat run of strings and sends them to a window or to a
 * text buffer. A record is a header of four two-character numbers, followed by as many lines as
 * its third number says. The store hands out its items one by one through a position that moves
 * forward, and header reading, showing and printing share that position. Records are not looked up
 * by number, so callers must take them in the order SetupwzTextItems lists them and pass over the
 * ones they do not want. Reading past the last item throws a DosError, which RunSetupwz turns into
 * the fatal error screen.
 */
#include "setupwz/text_store.h"

#include "platform/failure.h"
#include "ui/windows.h"

namespace tv::setupwz {
namespace {

// Reads one header number from the two characters at `at`. Text that is no number, or a header too
// short to hold the field, counts as 0 instead of failing. For "02-10102" the offsets 0, 2, 4 and
// 6 give 2, -1, 1 and 2. Two characters can hold -9 to 99, so a record has at most 99 lines.
int Field(const std::string& header, std::size_t at) {
  // substr throws when its start lies beyond the end of the string, and this line stands outside
  // the try block. Clamping the start to the size gives an empty string instead, which then falls
  // through to the 0 below.
  const std::string text = header.substr(std::min(at, header.size()), 2);
  try {
    // stoi reads in base ten, so the leading zero of "08" does not make it octal: the result is 8.
    // It accepts a sign, which is how "-1" gets through, and it stops at the first character that
    // is no digit.
    return std::stoi(text);
  } catch (const std::exception&) {
    // Reached when stoi finds no digits at all, for example with an empty string or with "We" from
    // a line of prose.
    return 0;
  }
}

}  // namespace

// Hands out the item at the position and moves on by one, headers and text lines alike; the store
// does not know which of the two it returns. The result refers to the string inside the store, so
// it stays valid across further calls but must not outlive the store.
const std::string& TextStore::Next() {
  // Tested before the position moves: with 3 items the calls at positions 0, 1 and 2 succeed and
  // the fourth throws. The position then stays at 3, so a later call throws again and does not
  // wrap round to the first item. An empty store fails on its first read.
  if (next_ >= items_.size()) {
    throw DosError(kInputPastEnd, kPlaceTextStore, "page texts read past their end");
  }
  return items_[next_++];
}

// Takes one item and splits it into a placement. The position must stand on a header. If it stood
// on a line such as "Welcome to Setupwz", the four fields would read as 0, the count would be 0,
// and the following line would be taken for the next header. To keep in step, a caller must read
// exactly `count` lines before it calls this again.
RecordPlacement TextStore::NextHeader() {
  const std::string& header = Next();
  // The pairs are top row, column, line count and row spacing, in that order. "02031002" means
  // from row 2, at column 3, 10 lines, 2 rows apart.
  return RecordPlacement{Field(header, 0), Field(header, 2), Field(header, 4), Field(header, 6)};
}

// Consumes one whole record whether or not it is shown, so the store stands on the next header
// afterwards. The returned placement tells the caller where the text was put, or would have been
// put, so that other things can be placed relative to it.
RecordPlacement ShowTextRecord(ui::Toolkit& tk, int window, TextStore& store, int show) {
  // Done before `show` is looked at: passing over a record also wipes what the window held. A page
  // that must stay visible cannot be followed by a skipped record.
  ui::ClearWindow(tk, window);
  RecordPlacement p = store.NextHeader();
  // A count of 0 or less reads no lines, and the next item is then taken as a header.
  for (int i = 0; i < p.count; ++i) {
    // The read has to come before the test of `show`. Skipping it for a hidden record would leave
    // the position on the first text line, and the next header read would go wrong.
    const std::string& line = store.Next();
    if (show != 1) continue;
    // Rows follow from the index, so blank lines in a record take up their row as well. The
    // welcome record "02031002" has top 2, spacing 2 and 10 lines, and fills rows 2, 4, 6 and so
    // on up to 2 + 9 * 2 = 20.
    const int row = p.top + i * p.spacing;
    // -1 is a marker for centred text and not a position, so it must not reach WindowPrint.
    if (p.column == -1) {
      ui::WindowCentre(tk, window, row, line);
    } else {
      ui::WindowPrint(tk, window, row, p.column, line);
    }
  }
  // Callers get a usable column in place of the marker, also when the record was passed over. This
  // has to wait until after the loop, which still tests for -1; set earlier, it would print each
  // centred line from column 40.
  if (p.column == -1) p.column = 40;
  return p;
}

// Walks a record the same way as ShowTextRecord, but collects its lines as plain text. Top, column
// and spacing play no part in the output, so "03010403" adds its 4 lines directly below one
// another despite the spacing of 3. The text is appended to `out`, which lets several records be
// gathered into one document; the caller has to start with an empty string if nothing else should
// be in it.
RecordPlacement PrintTextRecord(ui::Toolkit& tk, int window, TextStore& store, int print,
                                std::string& out) {
  // The window is cleared although the text does not go there, and this happens for a record that
  // is passed over too.
  ui::ClearWindow(tk, window);
  const RecordPlacement p = store.NextHeader();
  for (int k = 0; k < p.count; ++k) {
    // Read even when nothing is printed, to leave the store on the next header.
    const std::string& line = store.Next();
    // An empty item still adds its CR LF, which is what makes the blank lines that separate the
    // notes.
    if (print == 1) out += line + "\r\n";
  }
  // The placement goes back exactly as the header gives it: a column of -1 stays -1 here, unlike
  // in ShowTextRecord.
  return p;
}

// Builds a new list on each call, to be moved into a store. The third pair of a header must equal
// the number of strings up to the next header, with empty ones counted. If a third line were added
// under "02030202" without changing the header to "02030302", that line would be read as the next
// header and the records after it would slip out of step. Adding, removing or moving a record also
// shifts what each later read returns, so the code that reads them must change with it, and so
// must kTextRecords when their number changes.
std::vector<std::string> SetupwzTextItems() {
  // The last record, "00003100", differs from the pages: row, column and spacing are 0, so just
  // its count of 31 carries meaning. Its three items of a single blank are counted among the 31
  // and hold their places in the list, so later key texts would move up if they were dropped.
  return {
      // 1: welcome
      "02031002",
      "Welcome to Setupwz, the easy way to a first configuration of Telvigil.",
      "Setupwz asks you a few everyday questions about your telephone line,",
      "your modem, your answering machine and the features you would like.",
      "From your answers it writes a first configuration file for Telvigil.",
      "Advanced users may prefer to read the manual and to set everything up",
      "with the Configuration Menu of Telvigil itself.",
      "Please have the manuals of your modem and of your answering machine",
      "at hand: a few questions are answered most easily with their help.",
      "Nothing is written before the last page, and every question page",
      "offers a way back to DOS.",
      // 2: button demonstration
      "02010901",
      " Each page is finished by pressing the HiLighted key of a button or by",
      " clicking the button with the mouse.  Some buttons are push-and-release",
      " buttons: they go down and come up again, like the one marked Push And",
      " Release below.  Others come in opposing pairs of push-and-hold buttons,",
      " like Press and & Hold: the one that is held down looks recessed until",
      " its partner is chosen.  A button whose name is framed by stars, like",
      " *Suggestion*, is the choice we suggest when you are not sure.",
      " Try them as often as you like, then choose Continue.",
      " Consider these examples.. ",
      // 3: feature notes
      "02030802",
      "A few features of Telvigil depend on services of your telephone company.",
      "Call forwarding and private forwarding need the call-forwarding service",
      "of the telephone company.  It usually costs a small monthly charge.",
      "If you do not have that service, Telvigil works fine without it:",
      "call logging, notify, wake-up calls and the other features remain.",
      "Setupwz will ask whether you have call forwarding when it matters.",
      "You can order the service later and switch forwarding on from the",
      "Configuration Menu of Telvigil.",
      // 4: feature notes, second page
      "02031002",
      "The automatic abort feature ends Telvigil on calls of a chosen ring",
      "pattern, so that a batch file can hand the line to other software.",
      "It needs the distinctive-ring service of the telephone company, which",
      "gives one line up to three telephone numbers, each ringing differently.",
      "A distinctive-ring number usually costs far less than an extra line,",
      "and it needs no extra wiring.",
      "Ask your telephone company what it offers and what it costs.",
      "The manual explains how Telvigil tells the ring patterns apart and",
      "which features use them.",
      "Press Continue when you have read this page.",
      // 5: modem search
      "02-10102",
      "Search for your modem on COM ports...",
      // 6: ring timing
      "03011301",
      " Telvigil must know how your modem sees the ringing of your line.  It",
      " times the ringing pattern of a test call and keeps the result.",
      " Choose the pattern you want to time below, then call your own modem's",
      " line from another telephone (a neighbour's, a mobile or a pay phone).",
      " Let it ring: Telvigil hangs up by itself when it has timed the call.",
      "",
      " If your line has distinctive-ring numbers, time each pattern in turn:",
      " the normal ring, the Short Short ring and the Short Long Short ring,",
      " each by calling the number that rings that way.",
      "",
      " A pattern you do not time keeps values that match no call; you can",
      " time it later from the Configuration Menu of Telvigil.",
      " Choose Quit Timing Step when you are done.",
      // 7: modem initialisation
      "02-10302",
      "We have configured your modem for low volume and",
      "for its speaker to remain on during dialing.",
      "Do you wish to add or change this?",
      // 8: answering machine
      "02030202",
      "Is an answering machine or a stand-alone fax machine attached to the",
      "same telephone line as your modem?",
      // 9: answering machine, yes
      "01022301",
      "Telvigil counts the rings of every call to see whether your answering",
      "machine took it.  For that the machine must always answer on the same",
      "number of rings.",
      "",
      "Many answering machines have a toll-saver feature: they answer after",
      "two rings when new messages are waiting and after four rings when",
      "there are none, so that a caller checking messages from far away can",
      "hang up early and save the cost of the call.",
      "",
      "Please switch any toll-saver feature of your machine off now.",
      "Telvigil cannot tell a toll-saver answer from a call that was answered",
      "on purpose, and it would report the wrong calls.",
      "",
      "Then set your machine to answer on its highest number of rings,",
      "usually four or six.  This gives Telvigil the time it needs to time",
      "the ringing pattern of each call before the machine answers.",
      "",
      "Your machine's manual tells you how to change these settings; some",
      "machines have a switch, others a menu or a button.",
      "",
      "When your machine is set up this way,",
      "choose Continue.",
      "",
      // 10: ring count
      "02030202",
      "   What is the maximum number of rings that you just set on your answering",
      "machine or stand-alone fax machine to answer on?",
      // 11: call log
      "02030602",
      "Telvigil can keep a log file of your incoming calls.  Each call gets",
      "one line with its date, its time and its ring cadence, so that you",
      "can see who tried to reach you while you were away.",
      "The log can hold every call, or only the calls that your answering",
      "machine took.",
      "Maintain a log file...",
      // 12: colours
      "02-10602",
      "Telvigil's screens can be shown in the colours you like best.",
      "",
      "What color would you prefer the background to be? ",
      "",
      "",
      "What color would you prefer the characters to be?",
      // 13: dialling
      "02030302",
      "Does your telephone line allow TONE dialling (you hear tones when you",
      "press the keys of your telephone), or does it click (PULSE dialling)?",
      "When you are not sure, choose Tone.",
      // 14: busy signal
      "02030302",
      "Does your modem detect a BUSY signal and report it?  See the result",
      "messages in your modem's manual: most modems report BUSY at the result",
      "code levels X3 and X4.  When you are not sure, choose Yes.",
      // 15: ring cadence
      "02020402",
      "In the United Kingdom and many other countries a normal call rings",
      "ring-ring-pause, ring-ring-pause.  In the United States a normal call",
      "rings ring-pause, ring-pause.",
      "In which area do you reside...",
      // 16: second line
      "02-10203",
      "    Is there more than one telephone line",
      "available where Telvigil<tm> will be installed?",
      // 17: wake-up calls
      "03-10502",
      "Telvigil can place a wake-up call to another line of yours",
      "on the days of the week you choose.",
      "Would you like a wake-up call during the week?",
      "Each day can be set separately later from the Configuration",
      "Menu of Telvigil, key [N].",
      // 18: abort
      "03-10702",
      "Telvigil can end itself and return to DOS at set times,",
      "for instance to let a batch file start other programs",
      "that need the telephone line or the computer.",
      "",
      "Do you want Telvigil to end itself at set times?",
      "",
      "Each day can be set later from the Configuration Menu, key [P].",
      // 19: answer-beep-hangup
      "03030802",
      "Telvigil can answer calls automatically, play a tone and hang up again.",
      "It is a way to have some privacy, at dinner-time for example: callers",
      "hear a short tone instead of endless ringing, and your telephone stops",
      "ringing after the first ring.",
      "",
      "Would you like Telvigil to answer, beep and hang up at set times?",
      "",
      "Each day can be set later from the Configuration Menu, key [E].",
      // 20: call forwarding explained
      "02010703",
      " Call forwarding is a service of your telephone company: calls to",
      " your number ring at another number that you choose, for instance",
      " your office or a friend's home while you are away.",
      " It is switched on and off by dialling codes of the exchange, which",
      " Telvigil can dial for you at the times you set.",
      " The service usually costs a few dollars a month.",
      " Read on:",
      // 21: forwarding
      "02011002",
      " With call forwarding Telvigil can forward your calls automatically:",
      " it switches the forwarding of the exchange on and off at the times",
      " you set, with a number for weekends and one for weekdays.",
      " Your calls then follow you to the office, to a holiday home or to a",
      " friend, and come home again when you do.",
      "",
      " Does your telephone line have call forwarding right now?",
      " Please do not answer Yes when you only intend to order it: Telvigil",
      " would dial codes that your exchange does not know.",
      " You can switch forwarding on later from the Configuration Menu.",
      // 22: private forwarding
      "02011001",
      " Private forwarding forwards only the callers you choose.  A private",
      " caller rings once, hangs up and calls back a minute later: Telvigil",
      " recognises the routine and forwards that call, while other callers",
      " reach your answering machine as usual.",
      "",
      " Private forwarding uses the same schedule and numbers as automatic",
      " forwarding, so one would not use both at once.",
      "",
      " Back Up to Set Schedule sets the schedule here; Have Set Schedule",
      " keeps the forwarding schedule you have just set.",
      // 23: nearly done
      "03010603",
      " We are nearly done.",
      " A few more questions follow about notification.",
      " The notes shown so far, together with a few very important ones,",
      " can be written to the printer or to a file at the end,",
      " so that you can read them again whenever you need them.",
      " Choose Continue.",
      // 24: notify
      "03010702",
      " Telvigil can notify you when your answering machine has taken a call.",
      " It can call your pocket pager, or it can call you at another number",
      " and play alternating high-low tones when you answer, so that you know",
      " a message is waiting without paying for a call.",
      "",
      " The notification is repeated a few times until it gets through.",
      " Would you like Telvigil to notify you?",
      // 25: notify method
      "03010503",
      " Should Telvigil call you by telephone and play its tones, or call",
      " your pocket pager?  A pager is normally given the number to call",
      " back.  Enter your own telephone number there, or a code of digits",
      " that you will recognise as a message from Telvigil.",
      " Choose how you would like to be notified:",
      // 26: manual hint
      "03020403",
      "It takes a while to know all the features of Telvigil.",
      "The manual describes every item of the Configuration Menu.",
      "Take the time to read it: it pays, as the well-known,",
      "often used and altered phrase)...",
      // 27: notes offer
      "03010303",
      " There are a few very important notes you should keep.",
      " Choose where they should go: a file or the printer.",
      " [Key] or Click and we will..",
      // 28: notes document, always
      "03011003",
      "      T E L V I G I L   N O T E S",
      "",
      "Your answering machine must always answer on its highest number of",
      "rings, with any toll-saver feature switched off, so that Telvigil can",
      "tell which calls the machine took.",
      "",
      "Time your ring patterns again whenever you change your modem, your",
      "computer, your home or your telephone company: the timing of the",
      "ringing depends on all of them.",
      "",
      // 29: notes, forwarding or private forwarding
      "03010403",
      "Call forwarding: ask your telephone company what it charges for each",
      "forwarded call and for switching the forwarding on and off, so that",
      "there are no surprises on your telephone bill.",
      "",
      // 30: notes, notify
      "03010703",
      "Notify: when you have checked your messages from another telephone,",
      "Telvigil sees your own call as one more call that the answering",
      "machine took, and it notifies you about it.",
      "Simply ignore the next notification after you have checked your",
      "messages: it reports your own call.",
      "The notification after that one is about a new call again.",
      "",
      // 31: notes, private forwarding
      "03010503",
      "Private forwarding: your private callers must call your number, let",
      "it ring once, hang up, wait one minute and call back.  The second",
      "call is then forwarded to your forwarding number.",
      "Tell the people you want to reach you this way how it works.",
      "",
      // 32: notes, always
      "03011603",
      "The ring timing values in the configuration file are estimates.",
      "If Telvigil reports the wrong ring patterns, or the call log shows",
      "calls with the wrong cadence, time the real patterns of your line:",
      "from Telvigil's Main Menu choose Configure, key [1], then (G) for the",
      "normal pattern, or (H) when you live abroad and your line rings",
      "ring-ring-pause.",
      "",
      "Many items of the configuration are preset by Setupwz to values that",
      "suit most users: the log file name, the delay adjustment and the",
      "number of notify attempts, among others.  All of them can be changed",
      "from the Configuration Menu of Telvigil.",
      "",
      "Start Telvigil with this configuration by typing",
      "    TELVIG /C:PRIVATE.CFG",
      "or rename PRIVATE.CFG to LINEX.CFG.  Please read the manual.",
      "",
      // 33: the key texts of the configuration file
      "00003100",
      "COMPORT=",
      "MODEM INIT STRING=",
      "ANSWERING MACHINE ANSWERS ON RING COUNT=",
      "LOG ANSWERING MACHINE CALLS=",
      "LOG ALL CALLS=",
      "LOG FILE NAME$=LINEX.LOG",
      "RESET LOG FILE= 3 ",
      "FORWARDING=",
      "NOTIFY=",
      "ANSWER, BEEP, HANGUP=",
      "FORWARD SCHEDULE/NUMBERS",
      "NOTIFY SCHEDULE/NUMBERS",
      "ANSWER, BEEP, HANGUP SCHEDULE",
      "WAKE-UP SCHEDULE",
      "ABORT SCHEDULE",
      "WAKE UP=",
      "ABORT=",
      "FOREGROUND COLOR=",
      "BACKGROUND COLOR=",
      "DELAY ADJUST= .1 ",
      "PRIVATE FORWARDING=",
      "NOTIFY MESSAGE=",
      "RING CADENCE=",
      "LL/SS/LS RING1, PAUSE1, RING2, PAUSE2",
      " ",
      " ",
      " ",
      "MAXIMUM NOTIFY ATTEMPTS=",
      "MINIMUM NOTIFY ATTEMPTS=",
      "TYPE OF DIAL=",
      "FALLBACK=",
  };
}

}  // namespace tv::setupwz
