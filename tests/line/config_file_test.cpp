// The configuration file: bytes against hand-written golden files, the
// number print form and scan, round trips and the positional reading rules.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/failure.h"
#include "line/config.h"
#include "platform/posix_files.h"
#include "tests/line/memory_files.h"

namespace tv {
namespace {

// Binary mode keeps each CR LF as it is stored. A file that cannot be opened is marked as a
// failure but still gives an empty string, so the calling test goes on.
std::string Golden(const std::string& name) {
  std::ifstream in(std::string(TELVIG_CONFIG_GOLDEN_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The record the sample golden file holds.
Configuration SampleConfiguration() {
  // Fields not set here keep their defaults, so sample.cfg must hold the default for them too.
  Configuration c;
  c.comport = 2;
  c.modem_init_string = "S0=0&C1";
  c.log_answering_machine_calls = -1;
  c.log_file_name = "CALLS.LOG";
  c.reset_log_file = 3;
  c.forwarding = -1;
  c.notify = -1;
  c.forward_schedule[1] = {480, 1020, "9,,555-1212"};
  c.forward_schedule[2] = {480, 1020, "555-1212"};
  c.forward_schedule[6] = {0, 1439, "1 800 555 0100"};
  c.notify_schedule[5] = {1320, 120, "W5551234"};
  c.answer_beep_hangup_schedule[6] = {0, 360, ""};
  c.wake_up_schedule[1] = {390, 400, "5550000"};
  c.abort_schedule[1] = {0, 1020, ""};
  c.wake_up = -1;
  c.abort = -1;
  c.foreground_color = 15;
  c.background_color = 1;
  c.delay_adjust = 1.5f;
  c.notify_message = "#,,,1234";
  c.ring_cadence = 2;
  c.ring_timing_table = {{{2.0f, 4.0f, 2.0f, 4.0f}, {0.8f, 0.4f, 0.8f, 4.0f}, {0.4f, 0.2f, 1.5f, 0.2f}}};
  c.maximum_notify_attempts = 5;
  c.minimum_notify_attempts = 2;
  c.type_of_dial = 2;
  c.fallback = 2;
  return c;
}

// Counts whole CR LF pairs, so a last line without its end is not counted.
int CountLines(const std::string& bytes) {
  int lines = 0;
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++lines;
  return lines;
}

TEST(ConfigurationFile, DefaultFileMatchesGoldenBytes) {
  Configuration c;
  // The port set here must give way to the default, because the golden file is the one a fresh
  // record is written as.
  c.comport = 3;
  SetConfigurationDefaults(c);
  const std::string bytes = FormatConfiguration(c);
  EXPECT_EQ(bytes, Golden("default.cfg"));
  EXPECT_EQ(CountLines(bytes), kConfigurationLines);
  EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1) << "lines end in CR LF";
}

TEST(ConfigurationFile, SampleFileReadsAndWritesItsGoldenBytes) {
  Configuration read;
  // The reader and the writer are each held against the golden bytes separately; a round trip
  // alone would pass if both made the same mistake.
  ParseConfiguration(Golden("sample.cfg"), read);
  EXPECT_EQ(read, SampleConfiguration());
  EXPECT_EQ(FormatConfiguration(SampleConfiguration()), Golden("sample.cfg"));
}

TEST(ConfigurationFile, WriteReadWriteGivesIdenticalBytes) {
  for (const Configuration& start : {Configuration{}, SampleConfiguration()}) {
    test::MemoryFiles files;
    WriteConfiguration(files, "LINEX.CFG", start);
    const std::string first = files.files.at("LINEX.CFG");
    Configuration read;
    read.comport = 4;  // must be overwritten by the file
    // The lower-case name has to find the file just written. A missing file is no error and leaves
    // the record alone, so port 4 would remain and the comparison would fail.
    ReadConfiguration(files, "linex.cfg", read);
    EXPECT_EQ(read, start);
    WriteConfiguration(files, "LINEX.CFG", read);
    EXPECT_EQ(files.files.at("LINEX.CFG"), first);
  }
}

// Only the first "=" ends a label, and a schedule number is written in quotes, so "=", commas and
// blanks inside a value survive the trip.
TEST(ConfigurationFile, ValuesWithSeparatorsReadBackWhole) {
  Configuration c;
  c.modem_init_string = "S0=0 S7=60&D2";  // a register setting holds "="
  c.notify_message = ",,#=1, 2";
  c.forward_schedule[0].number = "9,,,555-1212";
  c.wake_up_schedule[3].number = ",W,5 5";
  c.delay_adjust = 1.5f;
  c.ring_timing_table[1][2] = 1.5f;
  const std::string bytes = FormatConfiguration(c);
  EXPECT_NE(bytes.find("\r\nDELAY ADJUST= 1.5 \r\n"), std::string::npos);
  // Each number brings a blank for its sign and another after it, which is why neighbours stand
  // two blanks apart.
  EXPECT_NE(bytes.find("\r\n 86399  86399  1.5  86399 \r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\n 0  0 \"9,,,555-1212\"\r\n"), std::string::npos);
  Configuration read;
  ParseConfiguration(bytes, read);
  EXPECT_EQ(read.modem_init_string, "S0=0 S7=60&D2");
  EXPECT_EQ(read.notify_message, ",,#=1, 2");
  EXPECT_EQ(read.forward_schedule[0].number, "9,,,555-1212");
  EXPECT_EQ(read.wake_up_schedule[3].number, ",W,5 5");
  EXPECT_EQ(read.delay_adjust, 1.5f);
  EXPECT_EQ(read.ring_timing_table[1][2], 1.5f);
}

// A number has a blank or a minus in front, a blank behind, no zero before the point and at most
// seven digits. 1234567 still fits as it is; 12345678 does not and becomes 1.234568E+07, rounded
// in its last digit.
TEST(ConfigurationFile, NumberPrintForm) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, " 0 "},          {1, " 1 "},           {-1, "-1 "},           {0.1, " .1 "},
      {-0.5, "-.5 "},      {1.5, " 1.5 "},       {86399, " 86399 "},    {1439, " 1439 "},
      {2.25, " 2.25 "},    {1234567, " 1234567 "}, {12345678, " 1.234568E+07 "},
      {10000000, " 1E+07 "}, {0.4945055, " .4945055 "}, {0.001, " .001 "},
      {1e-9, " 1E-09 "},   {-3.0e20, "-3E+20 "},
  };
  for (const auto& c : cases) EXPECT_EQ(BasicNumberText(c.value), c.text) << c.value;
}

// The scan takes the longest number at the start and ignores the rest, so "12abc" is 12 and "2e"
// is 2. With no number there, as in " - 4" where a blank parts sign and digit, the value is 0. D
// works as an exponent letter, a value too large becomes the largest single, and one too small
// becomes 0.
TEST(ConfigurationFile, NumberScan) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {" 1 ", 1},      {"-1 ", -1},     {" .1 ", 0.1f},  {"12abc", 12},  {"abc", 0},    {"", 0},
      {"   ", 0},      {"+3", 3},       {"1.5.5", 1.5f}, {" - 4", 0},    {"1E+07", 1e7}, {"2e", 2},
      {"1,5", 1},      {" 480  1020", 480}, {"7D2", 700}, {"1e99", 3.4028234663852886e38}, {"1e-99", 0},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(static_cast<float>(BasicNumberValue(c.text)), static_cast<float>(c.value)) << c.text;
  }
  // Halves go to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4. Values beyond 16 bits
  // stop at the nearer limit instead of wrapping.
  EXPECT_EQ(BasicRoundToInteger(2.5), 2);
  EXPECT_EQ(BasicRoundToInteger(3.5), 4);
  EXPECT_EQ(BasicRoundToInteger(-1.5), -2);
  EXPECT_EQ(BasicRoundToInteger(1.4), 1);
  EXPECT_EQ(BasicRoundToInteger(99999), 32767);
  EXPECT_EQ(BasicRoundToInteger(-99999), -32768);
}

// Replaces line n (1-based) of the golden default file.
std::string WithLine(std::string bytes, int n, const std::string& text, bool remove = false) {
  std::size_t start = 0;
  for (int i = 1; i < n; ++i) start = bytes.find("\r\n", start) + 2;
  const std::size_t end = bytes.find("\r\n", start);
  // Removing takes the CR LF along, so later lines move up by one. Replacing keeps it, so a text
  // with a CR LF of its own adds a line.
  if (remove) return bytes.erase(start, end + 2 - start);
  return bytes.replace(start, end - start, text);
}

TEST(ConfigurationFile, PositionalReadingRules) {
  const std::string golden = Golden("default.cfg");
  Configuration c;

  // Labels are never compared; only the first "=" separates.
  ParseConfiguration(WithLine(WithLine(golden, 1, "PORT OF THE MODEM= 3 "), 2, "X=AT=Z"), c);
  EXPECT_EQ(c.comport, 3);
  EXPECT_EQ(c.modem_init_string, "AT=Z");

  // A line without "=" is a value as a whole: a number then reads from its
  // start, a text is the whole line.
  ParseConfiguration(WithLine(WithLine(golden, 3, "2 rings"), 6, "MY.LOG"), c);
  EXPECT_EQ(c.answering_machine_answers_on_ring_count, 2);
  EXPECT_EQ(c.log_file_name, "MY.LOG");
  ParseConfiguration(WithLine(golden, 3, "RINGS"), c);
  EXPECT_EQ(c.answering_machine_answers_on_ring_count, 0);

  // Integer fields round to nearest.
  ParseConfiguration(WithLine(golden, 65, "TYPE OF DIAL= 1.6 "), c);
  EXPECT_EQ(c.type_of_dial, 2);

  // A missing line shifts every later value: with line 2 gone and a line
  // put in after line 10, lines 3-10 land one field early.
  EXPECT_THROW(ParseConfiguration(WithLine(golden, 2, "", true), c), DosError);
  std::string sample = Golden("sample.cfg");
  sample = WithLine(sample, 10, "ANSWER, BEEP, HANGUP= 0 \r\nINSERTED= 7 ");
  ParseConfiguration(WithLine(sample, 2, "", true), c);
  EXPECT_EQ(c.comport, 2);
  EXPECT_EQ(c.modem_init_string, " 4 ");
  EXPECT_EQ(c.answering_machine_answers_on_ring_count, -1);
  EXPECT_EQ(c.log_all_calls, 0);
  EXPECT_EQ(c.log_file_name, " 3 ");
  EXPECT_EQ(c.answer_beep_hangup, 7);
  EXPECT_EQ(c.forward_schedule, SampleConfiguration().forward_schedule);
  EXPECT_EQ(c.fallback, 2);

  // Schedule items are comma-or-blank separated; a short schedule line takes
  // its missing item from the next line.
  ParseConfiguration(WithLine(golden, 12, "600,700,\"123\""), c);
  EXPECT_EQ(c.forward_schedule[0], (ScheduleDay{600, 700, "123"}));
  // A number without quotes runs to the end of the line, inner blanks included, and loses only the
  // blank at its end.
  ParseConfiguration(WithLine(golden, 12, "600 700 555 1212 "), c);
  EXPECT_EQ(c.forward_schedule[0], (ScheduleDay{600, 700, "555 1212"}));
  ParseConfiguration(WithLine(WithLine(golden, 12, " 600 "), 13, " 700 \"1\", 5 6 \"2\""), c);
  EXPECT_EQ(c.forward_schedule[0], (ScheduleDay{600, 700, "1"}));
  EXPECT_EQ(c.forward_schedule[1], (ScheduleDay{5, 6, "2"}));
}

TEST(ConfigurationFile, LineEndsAndEndOfFileMarker) {
  const std::string golden = Golden("default.cfg");
  std::string lf_only;
  for (char ch : WithLine(golden, 1, "COMPORT= 2 ")) {
    if (ch != '\r') lf_only += ch;
  }
  Configuration c;
  ParseConfiguration(lf_only, c);
  EXPECT_EQ(c.comport, 2);
  // The last cell of the timing table comes out right only if every bare LF before it counted as a
  // line end.
  EXPECT_EQ(c.ring_timing_table[2][3], kUntrainedTiming);

  c = Configuration{};
  ParseConfiguration(golden + "\x1a" "garbage", c);
  EXPECT_EQ(c, Configuration{});

  // The last line may lack its line end.
  ParseConfiguration(golden.substr(0, golden.size() - 2), c);
  EXPECT_EQ(c.fallback, 1);
}

// The record passed in differs from the defaults, so a field stored before the failure would show.
// The reader may change the caller's record only once the whole file has been read, even when just
// the last 14 bytes are missing.
TEST(ConfigurationFile, ShortFileIsInputPastEndAndLeavesTheRecord) {
  const std::string golden = Golden("default.cfg");
  const Configuration sample = SampleConfiguration();
  for (std::size_t cut : {std::size_t{0}, std::size_t{10}, golden.size() / 2, golden.size() - 14}) {
    Configuration c = sample;
    try {
      ParseConfiguration(golden.substr(0, cut), c);
      ADD_FAILURE() << "no failure for a file cut at " << cut;
    } catch (const DosError& e) {
      EXPECT_EQ(e.number(), kInputPastEnd);
      EXPECT_EQ(e.place(), kPlaceReadConfiguration);
    }
    EXPECT_EQ(c, sample) << "cut at " << cut;
  }
}

TEST(ConfigurationFile, MissingFileKeepsDefaultsAndWriteFailureIsReported) {
  test::MemoryFiles files;
  Configuration c;
  // A missing file is no error: the call returns and the record stays as it was passed in.
  ReadConfiguration(files, "LINEX.CFG", c);
  EXPECT_EQ(c, Configuration{});

  files.fail_writes_with = kDiskFull;
  try {
    WriteConfiguration(files, "LINEX.CFG", c);
    ADD_FAILURE() << "write failure not reported";
  } catch (const DosError& e) {
    EXPECT_EQ(e.number(), kDiskFull);
    EXPECT_EQ(e.place(), kPlaceWriteConfiguration);
  }
  // A failed first save must not leave an empty or partial file behind.
  EXPECT_FALSE(files.Exists("LINEX.CFG"));

  // A failed save of a changed record leaves the old file as it was.
  files.fail_writes_with = 0;
  WriteConfiguration(files, "LINEX.CFG", c);
  const std::string saved = files.files.at("LINEX.CFG");
  files.fail_writes_with = kDiskFull;
  Configuration changed = c;
  changed.comport = 3;
  EXPECT_THROW(WriteConfiguration(files, "LINEX.CFG", changed), DosError);
  EXPECT_EQ(files.files.at("LINEX.CFG"), saved);
}

// Every file the reader accepts reads back as the same record once saved:
// hand-edited values that the writer's form could not hold are read as the
// writer would give them back.
TEST(ConfigurationFile, ReadSaveReadGivesTheSameRecord) {
  const std::string golden = Golden("default.cfg");
  // The default file with one line (from 1) replaced.
  const auto edited = [&golden](int replaced, const std::string& text) {
    std::string out;
    std::istringstream in(golden);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      // getline drops only the LF, so untouched lines still carry their CR, while the new text
      // needs one added.
      out += (number == replaced ? text + "\r" : line) + "\n";
    }
    return out;
  };
  struct Case {
    const char* name;
    int line;
    const char* text;
  };
  // Most of these hold more than the writer can print. 1.00000012 comes out with seven digits as
  // 1, so the reader must already store 1, or the second record would differ from the first. The
  // port 2.5 is rounded to 2 on the first read.
  const Case cases[] = {
      {"a quote inside an unquoted number", 12, " 0  0 555\"0100"},
      {"a quote at the end of an unquoted number", 13, " 0  0 555-0100\""},
      {"blanks inside quotes", 14, " 0  0 \" 5 5 \""},
      {"more digits than single precision keeps", 55, "DELAY ADJUST= 1.00000012"},
      {"a tiny exponent", 55, "DELAY ADJUST= 1E-40"},
      {"a timing row of long fractions", 60, "1.23456789 0.333333333 1e38 -7.0000001"},
      {"an integer written as a fraction", 1, "COMPORT= 2.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Configuration first;
    ParseConfiguration(edited(c.line, c.text), first);
    Configuration again;
    ParseConfiguration(FormatConfiguration(first), again);
    EXPECT_EQ(again, first);
  }
  Configuration quoted;
  ParseConfiguration(edited(12, " 0  0 555\"0100"), quoted);
  // The round trip would also pass if the quote were lost on the first read, so the value itself
  // is checked: a quote that does not open the number is part of it.
  EXPECT_EQ(quoted.forward_schedule[0].number, "555\"0100");
}

// A name that is no configuration file (a device that never ends, a folder,
// a file far too long) is the error of a bad file, read no further.
TEST(ConfigurationFile, ANonFileOrAHugeFileIsABadConfigurationFile) {
  // mkdtemp writes the final name over the X letters, so this must be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/tv-config-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  // One byte over the limit is the smallest size that has to be refused.
  std::ofstream(dir + "/HUGE.CFG", std::ios::binary) << std::string(kMaxConfigurationBytes + 1, ' ');
  PosixFiles files("");
  // /dev/zero never reports an end, so a reader that looked for one before checking the size would
  // hang here.
  for (const std::string& name : {std::string("/dev/zero"), dir, dir + "/HUGE.CFG"}) {
    SCOPED_TRACE(name);
    Configuration c;
    try {
      ReadConfiguration(files, name, c);
      ADD_FAILURE() << "read as a configuration";
    } catch (const DosError& e) {
      EXPECT_EQ(e.number(), kInputPastEnd);
      EXPECT_EQ(e.place(), kPlaceReadConfiguration);
    }
    EXPECT_EQ(c, Configuration{});
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tv
