/*
 * Checks how the words after the program name become a number of minutes and a port. One table
 * sends whole command tails through ParseCommandLine, which gives either the first error or both
 * values. The other pins LeadingNumber, which reads one number from the front of a text and
 * ignores the rest. The tests share no state and run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "ringhold/ringhold.h"

namespace tv::ringhold {
namespace {

struct LineCase {
  const char* tail;
  ArgumentError error;
  int minutes;  // checked when error is kNone
  int port;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << '"' << c.tail << '"'; }

class CommandLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, ReadsMinutesThenPort) {
  const LineCase& c = GetParam();
  const CommandLine line = ParseCommandLine(c.tail);
  // Compared as integers so that a failure prints numbers; the text below names them.
  EXPECT_EQ(static_cast<int>(line.error), static_cast<int>(c.error))
      << "0 none, 1 empty, 2 minutes, 3 port";
  // In the error cases the zeros in the table are fillers and are not compared.
  if (c.error == ArgumentError::kNone) {
    EXPECT_EQ(line.minutes, c.minutes);
    EXPECT_EQ(line.port, c.port);
  }
}

using E = ArgumentError;
// Halves round up before the range check: 0.5 becomes 1 and passes, 59.5 becomes 60 and fails.
// Rounding halves to even would turn 0.5 into 0 and refuse it. The port is rounded too, so 2.4 is
// port 2 and 4.6 becomes 5, which is out of range.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    testing::Values(LineCase{"5 2", E::kNone, 5, 2}, LineCase{"   5 2", E::kNone, 5, 2},
                    LineCase{"5  2", E::kNone, 5, 2}, LineCase{"59 4", E::kNone, 59, 4},
                    LineCase{"1 1", E::kNone, 1, 1}, LineCase{"", E::kEmpty, 0, 0},
                    LineCase{"    ", E::kEmpty, 0, 0},
                    // minutes: a fraction is rounded, then checked
                    LineCase{"4.6 2", E::kNone, 5, 2}, LineCase{"0.5 2", E::kNone, 1, 2},
                    LineCase{"59.4 1", E::kNone, 59, 1}, LineCase{"0.4 2", E::kMinutes, 0, 0},
                    LineCase{"59.5 1", E::kMinutes, 0, 0}, LineCase{"60 1", E::kMinutes, 0, 0},
                    LineCase{"0 1", E::kMinutes, 0, 0}, LineCase{"-5 2", E::kMinutes, 0, 0},
                    LineCase{"+5 2", E::kNone, 5, 2}, LineCase{"x 2", E::kMinutes, 0, 0},
                    LineCase{"99999999999999999999 1", E::kMinutes, 0, 0},
                    LineCase{"1E999 1", E::kMinutes, 0, 0}, LineCase{"5e1 3", E::kNone, 50, 3},
                    LineCase{"5x 2", E::kNone, 5, 2},
                    // minutes are checked before the port
                    LineCase{"60 9", E::kMinutes, 0, 0},
                    // port: the number after the first blank
                    LineCase{"5", E::kPort, 0, 0}, LineCase{"5 ", E::kPort, 0, 0},
                    LineCase{"5,2", E::kPort, 0, 0}, LineCase{"5 x", E::kPort, 0, 0},
                    LineCase{"5 0", E::kPort, 0, 0}, LineCase{"5 5", E::kPort, 0, 0},
                    LineCase{"5 -1", E::kPort, 0, 0}, LineCase{"5 2.4", E::kNone, 5, 2},
                    LineCase{"5 4.6", E::kPort, 0, 0}, LineCase{"5 2 7", E::kNone, 5, 2},
                    LineCase{"5 com2", E::kPort, 0, 0}));

struct NumberCase {
  const char* text;
  double value;
};

TEST(LeadingNumberTest, ReadsUpToTheFirstCharacterOutsideANumber) {
  // D marks an exponent like E, so "2D1" is 20. An exponent without digits is dropped ("2E+" is
  // 2), one too small gives 0, and text without a number is 0 and not an error.
  const NumberCase cases[] = {
      {"12", 12},       {"  12", 12},     {"12 34", 12},    {"12x", 12},     {"1.25", 1.25},
      {".5", 0.5},      {"5.", 5},        {"-3", -3},       {"+3", 3},       {"2E1", 20},
      {"2D1", 20},      {"2E-1", 0.2},    {"2E", 2},        {"2E+", 2},      {"1E-999", 0},
      {"", 0},          {".", 0},         {"-", 0},         {"X", 0},        {"1.2.3", 1.2},
  };
  for (const NumberCase& c : cases) {
    EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.value) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace tv::ringhold
