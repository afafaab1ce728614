/*
 * Checks how three measured ring timings are matched to a home pattern, and the small helpers
 * around it. Fixed timing tables feed a list of cases; each case seeds the classifier's memory,
 * classifies once and checks both the result and the memory left behind. The later tests cover the
 * wait that ends a call, the bursts in a cadence and the texts that depend on port and dial type.
 */
#include <gtest/gtest.h>

#include "line/measure.h"
#include "line/modem.h"

namespace tv::line {
namespace {

constexpr double kU = 86399;

// LL (2, 4, 2, 4), SS (0.8, 0.4, 0.8, 4), SL (0.4, 0.2, 0.8, 0.2).
const RingTimingRows kTrained{{{2, 4, 2, 4}, {0.8, 0.4, 0.8, 4}, {0.4, 0.2, 0.8, 0.2}}};
const RingTimingRows kUntrained{{{kU, kU, kU, kU}, {kU, kU, kU, kU}, {kU, kU, kU, kU}}};
// Rows chosen so that exact ties happen in binary arithmetic: SS and SL at
// the same distance from (1, 1, 1), LL further off.
const RingTimingRows kTieBelow{{{4, 4, 4, 4}, {0.5, 1, 1, 4}, {1, 0.5, 1, 4}}};
// LL and SS at the same distance from (1, 1, 1), SL further off.
const RingTimingRows kTieLlSs{{{0.5, 1, 1, 4}, {1, 0.5, 1, 4}, {4, 4, 4, 4}}};

// Patterns are numbered 1 for LL, 2 for SS and 3 for SL; a last_before of 0 means no earlier
// result.
struct ClassifyCase {
  const char* name;
  const RingTimingRows* table;
  int fallback;
  int last_before;  // the classifier's memory
  double ring1, pause1, ring2;
  int expected;
};

// In kTieBelow SS and SL each miss (1, 1, 1) by 0.5 in one timing and LL misses by 3 in all three.
// With fallback 1 the memory decides between SS and SL; with fallback 2 SS is itself the fallback
// and wins even when the memory says 3.
const ClassifyCase kCases[] = {
    {"normal ring is LL", &kTrained, 1, 0, 2.0, 4.1, 1.9, 1},
    {"double ring is SS", &kTrained, 1, 0, 0.8, 0.45, 0.8, 2},
    {"short-long-short is SL", &kTrained, 1, 0, 0.4, 0.2, 0.85, 3},
    {"negative ring 2 counts as 0", &kTrained, 1, 0, 0.4, 0.2, -5, 3},
    {"untrained, fallback LL", &kUntrained, 1, 3, 2, 4, 2, 1},
    {"untrained, fallback SS", &kUntrained, 2, 3, 2, 4, 2, 2},
    {"fallback value 7 acts as LL", &kUntrained, 7, 3, 2, 4, 2, 1},
    {"LL-SS tie goes to fallback LL", &kTieLlSs, 1, 3, 1, 1, 1, 1},
    {"LL-SS tie goes to fallback SS", &kTieLlSs, 2, 3, 1, 1, 1, 2},
    {"SS-SL tie below LL repeats the last result", &kTieBelow, 1, 2, 1, 1, 1, 2},
    {"same tie, other last result", &kTieBelow, 1, 3, 1, 1, 1, 3},
    {"same tie with FALLBACK 2: SS is the fallback and wins", &kTieBelow, 2, 3, 1, 1, 1, 2},
    {"tie below the fallback before any call: the fallback", &kTieBelow, 1, 0, 1, 1, 1, 1},
};

TEST(ClassifyRing, Table) {
  for (const ClassifyCase& c : kCases) {
    int last = c.last_before;
    EXPECT_EQ(ClassifyRing(&last, *c.table, c.fallback, c.ring1, c.pause1, c.ring2), c.expected)
        << c.name;
    EXPECT_EQ(last, c.expected) << c.name << ": the result is remembered";
  }
}

TEST(ClassifyRing, TieBelowFallbackTwoUsesTheLastResult) {
  // With FALLBACK 2 the "others" are LL and SL.
  const RingTimingRows table{{{0.5, 1, 1, 4}, {4, 4, 4, 4}, {1, 0.5, 1, 4}}};
  // LL and SL both miss by 0.5, so only the memory can turn the answer from 3 to 1.
  int last = 3;
  EXPECT_EQ(ClassifyRing(&last, table, 2, 1, 1, 1), 3);
  last = 1;
  EXPECT_EQ(ClassifyRing(&last, table, 2, 1, 1, 1), 1);
}

// The pauses are the second and fourth values of a row: LL gives 4 + 0.5, and 6.0 with a delay of
// 1.5; SL gives 0.2 + 0.5.
TEST(EndOfCallWindow, LargerPauseOfTheHomePatternPlusHalfASecondAndDelay) {
  EXPECT_DOUBLE_EQ(EndOfCallWindow(kTrained, 1, 0), 4.5);
  EXPECT_DOUBLE_EQ(EndOfCallWindow(kTrained, 1, 1.5), 6.0);
  EXPECT_DOUBLE_EQ(EndOfCallWindow(kTrained, 3, 0), 0.7);
  EXPECT_DOUBLE_EQ(EndOfCallWindow(kUntrained, 2, 0), kU + 0.5);
}

TEST(PatternName, NamesAndRingsOfACadence) {
  EXPECT_EQ(PatternName(1), "LL");
  EXPECT_EQ(PatternName(2), "SS");
  EXPECT_EQ(PatternName(3), "SL");
  // An SS ring is two bursts, so two rings make four; an LL ring is one.
  EXPECT_EQ(BurstsOfRings(2, 2), 4);
  EXPECT_EQ(BurstsOfRings(1, 3), 3);
}

TEST(ModemTexts, OpenTextAndDialLetter) {
  EXPECT_EQ(PortOpenText(2), "COM2:1200,n,8,1,DS,CS,CD");
  EXPECT_EQ(DialLetter(1), 'T');
  EXPECT_EQ(DialLetter(2), 'P');
  EXPECT_DOUBLE_EQ(PulseAllowance(1, 8), 0);
  EXPECT_DOUBLE_EQ(PulseAllowance(2, 8), 8);
}

}  // namespace
}  // namespace tv::line
