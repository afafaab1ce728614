// The terminal input decoder, fed from literal bytes with time as an input.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/linux/input_decoder.h"

namespace tv::host {
namespace {

// Feeds InputDecoder literal bytes along with made-up times and compares the events that come
// back, so no test has to sleep. Feed returns what is already certain and holds an unfinished
// sequence inside the decoder, where later bytes complete it or its deadline passes. ExpiresAt
// tells that deadline, negative when nothing is held, and Expire gives up the held bytes as plain
// keys once it is reached. Key events are flattened to numbers so that a whole sequence is
// compared in one step.
std::vector<int> Keys(const std::vector<InputEvent>& events) {
  std::vector<int> keys;
  // A mouse event becomes -1000 instead of being left out, so a stray one lengthens the list and
  // fails the comparison.
  for (const InputEvent& e : events) keys.push_back(e.kind == InputEvent::Kind::kKey ? e.key : -1000);
  return keys;
}

struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<int> keys;
};

TEST(InputDecoder, KeySequences) {
  // Extended keys are 256 plus the PC scan code: F1 is 256 + 59 = 315, Alt-Q 256 + 16 = 272.
  // Accented letters come out as code page 437 numbers, which has no euro sign. The Alt-digit
  // literal is split because a hex escape swallows every hex digit that follows it.
  const KeyCase cases[] = {
      {"plain text", "aZ5 ", {'a', 'Z', '5', ' '}},
      {"xterm arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
      {"SS3 arrows", "\x1bOA\x1bOD", {kKeyUp, kKeyLeft}},
      {"Home/End CSI", "\x1b[H\x1b[F", {kKeyHome, kKeyEnd}},
      {"Home/End SS3", "\x1bOH\x1bOF", {kKeyHome, kKeyEnd}},
      {"Home/End VT220", "\x1b[1~\x1b[4~", {kKeyHome, kKeyEnd}},
      {"Home/End rxvt", "\x1b[7~\x1b[8~", {kKeyHome, kKeyEnd}},
      {"Ins Del", "\x1b[2~\x1b[3~", {kKeyIns, kKeyDel}},
      {"PgUp PgDn", "\x1b[5~\x1b[6~", {kKeyPageUp, kKeyPageDown}},
      {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {315, 316, 317, 318}},
      {"F1-F5 CSI ~", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {315, 316, 317, 318, 319}},
      {"F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {320, 321, 322, 323, kKeyF10}},
      {"Linux console F1 F5", "\x1b[[A\x1b[[E", {315, 319}},
      {"Shift-Tab", "\x1b[Z", {kKeyShiftTab}},
      {"Ctrl-arrows", "\x1b[1;5C\x1b[1;5D", {kKeyCtrlRight, kKeyCtrlLeft}},
      {"Ctrl-Home/End", "\x1b[1;5H\x1b[1;5F", {kKeyCtrlHome, kKeyCtrlEnd}},
      {"Ctrl keys rxvt", "\x1bOc\x1bOd\x1b[7^\x1b[8^", {kKeyCtrlRight, kKeyCtrlLeft, kKeyCtrlHome, kKeyCtrlEnd}},
      {"Shift-arrow is the arrow", "\x1b[1;2C", {kKeyRight}},
      {"Alt-Q", "\x1bq", {272}},
      {"Alt-Q upper", "\x1bQ", {272}},
      {"Alt-digit", "\x1b" "1\x1b" "0", {256 + 120, 256 + 129}},
      {"Backspace forms", std::string("\x7f\x08", 2), {kKeyBackspace, kKeyBackspace}},
      {"Enter forms", "\r\n", {kKeyEnter, kKeyEnter}},
      {"Tab and Ctrl-A", "\t\x01", {kKeyTab, kKeyCtrlA}},
      {"UTF-8 letters", "äöüéñåç", {132, 148, 129, 130, 164, 134, 135}},
      {"UTF-8 capitals", "ÄÖÜÉÑÅÇ", {142, 153, 154, 144, 165, 143, 128}},
      {"unknown character dropped", "a€b", {'a', 'b'}},
      {"ESC ESC [A", "\x1b\x1b[A", {kKeyEsc, kKeyUp}},
      {"unknown sequence dropped", "\x1b[99~x", {'x'}},
      {"endless parameter dropped", "\x1b[99999999999999999999~x", {'x'}},
      {"focus report dropped", "\x1b[Ix", {'x'}},
  };
  for (const KeyCase& c : cases) {
    InputDecoder decoder;
    std::vector<InputEvent> events = decoder.Feed(c.bytes, 10.0);
    EXPECT_EQ(Keys(events), c.keys) << c.name;
    // The keys alone could match while leftover bytes still wait to spoil the next input; a
    // negative deadline rules that out.
    EXPECT_LT(decoder.ExpiresAt(), 0) << c.name << ": something held back";
  }
}

TEST(InputDecoder, SequenceSplitAcrossReads) {
  InputDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x1b", 1.0).empty());
  EXPECT_TRUE(decoder.Feed("[1;", 1.01).empty());
  // The three reads join to ESC [1;5C.
  EXPECT_EQ(Keys(decoder.Feed("5C", 1.02)), std::vector<int>{kKeyCtrlRight});
  // A UTF-8 letter cut in two.
  EXPECT_TRUE(decoder.Feed("\xc3", 2.0).empty());
  // C3 A4 is the UTF-8 form of ä, 132 in code page 437.
  EXPECT_EQ(Keys(decoder.Feed("\xa4", 2.01)), std::vector<int>{132});
}

TEST(InputDecoder, LoneEscAfterTimeout) {
  InputDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x1b", 5.0).empty());
  EXPECT_DOUBLE_EQ(decoder.ExpiresAt(), 5.0 + InputDecoder::kEscTimeout);
  EXPECT_TRUE(decoder.Expire(5.0 + InputDecoder::kEscTimeout * 0.5).empty());
  // The deadline itself already counts as expired; half way to it, nothing was given up.
  EXPECT_EQ(Keys(decoder.Expire(5.0 + InputDecoder::kEscTimeout)), std::vector<int>{kKeyEsc});
  EXPECT_LT(decoder.ExpiresAt(), 0);

  // Esc, then a letter typed well after the timeout: Esc and the letter,
  // not Alt + letter, even when nobody called Expire in between.
  InputDecoder late;
  // The second Feed must settle the held ESC by its own time before it takes the q; joined, the
  // two would be Alt-Q, 272.
  late.Feed("\x1b", 1.0);
  EXPECT_EQ(Keys(late.Feed("q", 1.5)), (std::vector<int>{kKeyEsc, 'q'}));

  // An unfinished CSI that never completes: Esc, then the rest as typed.
  InputDecoder broken;
  broken.Feed("\x1b[", 3.0);
  EXPECT_EQ(Keys(broken.Expire(4.0)), (std::vector<int>{kKeyEsc, '['}));
}

TEST(InputDecoder, MouseReports) {
  struct MouseCase {
    const char* name;
    std::string bytes;
    InputEvent::Mouse kind;
    // Buttons are 0 left, 1 right, 2 middle, so the reports' 1 (middle) and 2 (right) change
    // places. Rows and columns count from 1.
    int button, row, column;
  };
  // SGR sends the column first: 30;7 is row 7, column 30. X10 adds 32 to each value, so 35 means
  // 3, a release that names no button, hence -1. In SGR, 32 added to the button marks motion.
  const MouseCase cases[] = {
      {"SGR left press", "\x1b[<0;30;7M", InputEvent::Mouse::kPress, 0, 7, 30},
      {"SGR left release", "\x1b[<0;30;7m", InputEvent::Mouse::kRelease, 0, 7, 30},
      {"SGR right press", "\x1b[<2;1;1M", InputEvent::Mouse::kPress, 1, 1, 1},
      {"SGR middle press", "\x1b[<1;80;25M", InputEvent::Mouse::kPress, 2, 25, 80},
      {"SGR drag", "\x1b[<32;12;3M", InputEvent::Mouse::kMotion, 0, 3, 12},
      {"X10 left press", std::string("\x1b[M") + char(32) + char(30 + 32) + char(7 + 32),
       InputEvent::Mouse::kPress, 0, 7, 30},
      {"X10 release", std::string("\x1b[M") + char(35) + char(30 + 32) + char(7 + 32),
       InputEvent::Mouse::kRelease, -1, 7, 30},
      {"X10 right press", std::string("\x1b[M") + char(34) + char(33) + char(33),
       InputEvent::Mouse::kPress, 1, 1, 1},
  };
  for (const MouseCase& c : cases) {
    InputDecoder decoder;
    const std::vector<InputEvent> events = decoder.Feed(c.bytes, 0.0);
    ASSERT_EQ(events.size(), 1u) << c.name;
    EXPECT_EQ(events[0].kind, InputEvent::Kind::kMouse) << c.name;
    EXPECT_EQ(events[0].mouse, c.kind) << c.name;
    EXPECT_EQ(events[0].button, c.button) << c.name;
    EXPECT_EQ(events[0].row, c.row) << c.name;
    EXPECT_EQ(events[0].column, c.column) << c.name;
  }
  // The wheel is no button; keys around a report still come through.
  InputDecoder decoder;
  // A wheel report yields no event at all, not even one that Keys would show as -1000.
  EXPECT_EQ(Keys(decoder.Feed("a\x1b[<64;5;5Mb", 0.0)), (std::vector<int>{'a', 'b'}));
  // A report split across reads waits for its end.
  EXPECT_TRUE(decoder.Feed(std::string("\x1b[M") + char(32), 1.0).empty());
  EXPECT_EQ(decoder.Feed(std::string(1, char(33)) + char(33), 1.01).size(), 1u);
}

}  // namespace
}  // namespace tv::host
