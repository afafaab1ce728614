// DOS wildcards and the Alt-key scan codes.

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/input.h"

namespace tv {
namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool match;
};

TEST(DosWildcard, Table) {
  const MatchCase cases[] = {
      {"*.LOG", "calls.log", true},    {"*.LOG", "calls.lo", false},
      {"*.LOG", "calls.log.1", false}, {"*.*", "README", true},
      {"*.*", "a.b", true},            {"*", "anything.txt", true},
      {"TV??.BAT", "tv12.bat", true},  {"TV??.BAT", "tv1.bat", true},
      {"TV??.BAT", "tv123.bat", false}, {"TV?.BAT", "TVX.BAT", true},
      {"LINE?.CFG", "linex.cfg", true}, {"LINEX.CFG", "LineX.Cfg", true},
      {"LINEX.CFG", "linex.cfgx", false}, {"A*Z.TXT", "abcz.txt", true},
      {"A*Z.TXT", "abc.txt", false},   {"*.", "noext", true},
      {"*.", "has.ext", false},        {"?", "", true},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(DosWildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

TEST(AltScanCode, LettersAndDigits) {
  EXPECT_EQ(256 + AltScanCode('Q'), 272);
  EXPECT_EQ(AltScanCode('q'), 16);
  EXPECT_EQ(AltScanCode('P'), 25);
  EXPECT_EQ(AltScanCode('A'), 30);
  EXPECT_EQ(AltScanCode('L'), 38);
  EXPECT_EQ(AltScanCode('Z'), 44);
  EXPECT_EQ(AltScanCode('m'), 50);
  // Digits follow the keyboard row, so 0 comes after 9 with 129, not before 1.
  EXPECT_EQ(AltScanCode('1'), 120);
  EXPECT_EQ(AltScanCode('9'), 128);
  EXPECT_EQ(AltScanCode('0'), 129);
  // Characters without an Alt code here give 0.
  EXPECT_EQ(AltScanCode('-'), 0);
  EXPECT_EQ(AltScanCode(' '), 0);
  EXPECT_EQ(AltScanCode('\0'), 0);
}

}  // namespace
}  // namespace tv
