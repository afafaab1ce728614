// The device helpers both machines share: clock texts and calendar, music
// macros, port open texts and errno numbers.

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/ports.h"
#include "platform/speaker.h"
#include "tests/support/case_names.h"

namespace tv {
namespace {

// Checks the device helpers against worked-out values. Clock texts, calendar, port texts and error
// numbers are plain conversions, tested by direct calls or small tables. Music needs a listener:
// PlayMacro and Sound drive a speaker that writes down tones and rests in order, and the tests
// compare that list with the expected notes, so no time passes and nothing sounds.
TEST(ClockTexts, TimeAndDateAsDosShowsThem) {
  EXPECT_EQ(TimeText(0), "00:00:00");
  // 3661.9 s is 1 h, 1 min and 1.9 s: the fraction is cut, not rounded up to 02.
  EXPECT_EQ(TimeText(3661.9), "01:01:01");
  EXPECT_EQ(TimeText(86399), "23:59:59");
  EXPECT_EQ(TimeText(86400 + 5), "00:00:05");  // a continuing time wraps
  EXPECT_EQ(DateText(Date{1996, 7, 4, 5}), "07-04-1996");
}

// Weekdays count from 1 for Sunday, so Thursday 1996-07-04 has 5. The year 1900 has no 29 February
// but 2000 has one, and 366 days from 1980-01-01 span that leap year exactly.
TEST(Calendar, WeekdaysAndDaysAcrossMonthsYearsAndLeapDays) {
  struct Case {
    Date from;
    int days;
    Date to;
  } cases[] = {
      {{1996, 7, 4, 5}, 1, {1996, 7, 5, 6}},
      {{1996, 2, 28, 4}, 1, {1996, 2, 29, 5}},
      {{1996, 2, 28, 4}, 2, {1996, 3, 1, 6}},
      {{1900, 2, 28, 4}, 1, {1900, 3, 1, 5}},
      {{2000, 2, 28, 2}, 1, {2000, 2, 29, 3}},
      {{1996, 12, 31, 3}, 1, {1997, 1, 1, 4}},
      {{1997, 1, 1, 4}, -1, {1996, 12, 31, 3}},
      {{1980, 1, 1, 3}, 366, {1981, 1, 1, 5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WeekdayOf(c.from.year, c.from.month, c.from.day), c.from.weekday);
    const Date to = AddDays(c.from, c.days);
    EXPECT_EQ(to.year, c.to.year);
    EXPECT_EQ(to.month, c.to.month);
    EXPECT_EQ(to.day, c.to.day);
    EXPECT_EQ(to.weekday, c.to.weekday) << c.to.year << "-" << c.to.month << "-" << c.to.day;
  }
}

struct Sounded {
  double hertz;  // 0 for silence
  double seconds;
};

class RecordingSpeaker : public Speaker {
 public:
  void Tone(double hertz, double seconds) override { played.push_back({hertz, seconds}); }
  void Rest(double seconds) override { played.push_back({0, seconds}); }
  double Total() const {
    double sum = 0;
    for (const Sounded& s : played) sum += s.seconds;
    return sum;
  }
  std::vector<Sounded> played;
};

struct MacroCase {
  const char* macro;
  std::vector<Sounded> expected;
};

// GoogleTest finds this through the argument's namespace, so it must stay in the same one as
// MacroCase.
void PrintTo(const MacroCase& c, std::ostream* os) { *os << testing_names::CaseText(c.macro); }

class PlayMacros : public ::testing::TestWithParam<MacroCase> {};

TEST_P(PlayMacros, SoundTheNotesForTheirTimes) {
  const MacroCase& c = GetParam();
  RecordingSpeaker speaker;
  PlayMacro(speaker, c.macro);
  // Stops here on a wrong count, since the loop indexes the played list by the expected one's
  // size.
  ASSERT_EQ(speaker.played.size(), c.expected.size()) << c.macro;
  for (std::size_t i = 0; i < c.expected.size(); ++i) {
    EXPECT_NEAR(speaker.played[i].hertz, c.expected[i].hertz, 0.01) << c.macro << " #" << i;
    EXPECT_NEAR(speaker.played[i].seconds, c.expected[i].seconds, 1e-9) << c.macro << " #" << i;
  }
}

// A whole note lasts 240 / tempo seconds: 1.6 s at T150, so a 1/64 note takes 0.025 s, of which
// staccato sounds 3/4, 0.01875 s, and rests 0.00625 s. ML leaves no rest, and a dot adds half: A8.
// at tempo 120 is 0.25 * 1.5 = 0.375 s.
INSTANTIATE_TEST_SUITE_P(
    Table, PlayMacros,
    ::testing::Values(
        // The two button clicks: staccato 1/64 notes at tempo 150.
        MacroCase{"T150L64MSO3A", {{440, 0.01875}, {0, 0.00625}}},
        MacroCase{"T150L64MSO4C", {{523.25, 0.01875}, {0, 0.00625}}},
        // Defaults: tempo 120, quarter notes, octave 4, normal 7/8.
        MacroCase{"C", {{523.25, 0.4375}, {0, 0.0625}}},
        MacroCase{"MLO3A2", {{440, 1.0}}},
        MacroCase{"ML O2 A8.", {{220, 0.375}}},
        MacroCase{"MLO3C#D-", {{277.18, 0.5}, {277.18, 0.5}}},
        MacroCase{"MLO3B>C<<C", {{493.88, 0.5}, {523.25, 0.5}, {130.81, 0.5}}},
        MacroCase{"MLN46P8N0", {{440, 0.5}, {0, 0.25}, {0, 0.5}}},
        MacroCase{"T255L1ML", {}}),
    [](const auto& info) { return testing_names::CaseName(info.param.macro, info.index); });

// A clock tick is 1/18.2 s, so 18.2 ticks make one second.
TEST(PlayMacros, SoundCountsClockTicks) {
  RecordingSpeaker speaker;
  Sound(speaker, 800, 18.2);
  Sound(speaker, 200, 0.75);
  ASSERT_EQ(speaker.played.size(), 2u);
  EXPECT_DOUBLE_EQ(speaker.played[0].seconds, 1.0);
  EXPECT_NEAR(speaker.played[1].seconds, 0.75 / 18.2, 1e-12);
  EXPECT_DOUBLE_EQ(speaker.played[1].hertz, 200);
}

// The digit must end the name or stand before a colon: COM12 gives 0, not 1.
TEST(PortOpenText, NamesThePort) {
  EXPECT_EQ(PortNumberOfOpenText("COM2:1200,n,8,1,DS,CS,CD"), 2);
  EXPECT_EQ(PortNumberOfOpenText("com4:"), 4);
  EXPECT_EQ(PortNumberOfOpenText("COM1"), 1);
  EXPECT_EQ(PortNumberOfOpenText("COM5:1200"), 0);
  EXPECT_EQ(PortNumberOfOpenText("COM12:"), 0);
  EXPECT_EQ(PortNumberOfOpenText("LPT1:"), 0);
  EXPECT_EQ(PortNumberOfOpenText(""), 0);
}

TEST(DosErrors, FromErrno) {
  const std::pair<int, int> cases[] = {{ENOENT, 53}, {ENOSPC, 61}, {EACCES, 70}, {EPERM, 70}, {EROFS, 70},
                                       {ENOTDIR, 76}, {EIO, 57},   {ENXIO, 68},  {ENODEV, 68}, {EBUSY, 75}};
  for (const auto& [err, number] : cases) EXPECT_EQ(DosErrorFromErrno(err), number) << err;
}

}  // namespace
}  // namespace tv
