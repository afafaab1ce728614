// Whole runs of DISKPREP on the simulated machine, one row per shape of
// machine and way through: which drive is formatted, where the start-up
// files come from and go, what is appended, and the exit code; and the
// disks that refuse a write (full, read-only, a folder in the file's
// place), where the file on the disk stays the old one, whole.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "diskprep/disk_ops.h"
#include "diskprep/diskprep.h"
#include "platform/drives.h"
#include "platform/sim/sim.h"
#include "tests/support/size_limit.h"

namespace tv::diskprep {
namespace {

struct HostFile {
  std::string path;                  // "IMAGE::/NAME": a file on an image
  std::optional<std::string> bytes;  // nullopt: no such file
};

// A shell command run after the run, and all it must print.
struct Check {
  std::string command;
  std::string output;
};

struct ShapeCase {
  const char* name;
  std::vector<std::string> folders;  // made empty before the run
  std::vector<HostFile> before;
  std::string scenario;              // after the start line
  std::string tail;
  int exit_code;
  std::vector<std::string> events;   // in this order in the transcript
  std::vector<std::string> absent;   // nowhere in the transcript
  std::vector<HostFile> after;
  std::string prepare = {};          // shell commands before the run (mtools)
  rlim_t size_limit = 0;             // a file size limit during the run
  std::vector<Check> checks = {};
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

const std::string kAutoexec = "PATH C:\\DOS\r\n";
const std::string kConfig = "FILES=20\r\n";
const std::string kCommand = "stand-in interpreter";
// Introduction and progress note, each left with Continue.
const std::string kPages = "at +1 key C\nat +1 key C\n";
// No format, COMMAND.COM found (3.5 s), and at the error line a key that
// tries again and then Esc.
const std::string kRetryThenEscape = "at +1 key N\nat +6 key X\nat +2 key ESC\n";

// A start-up file of one whole cluster of a 160 KB disk (512 bytes), so
// that the lines need a cluster more.
const std::string kCluster = [] {
  std::string text;
  while (text.size() < 512 - 14) text += "REM FILLS THE CLUSTER\r\n";
  text.resize(512 - 14);
  return text + "\r\nPATH C:\\DOS\r\n";
}();
// A start-up file of 4,090 bytes ended by Ctrl-Z.
const std::string kWithMark = [] {
  std::string text;
  while (text.size() + 14 < 4089) text += "REM A LONG START-UP FILE\r\n";
  text.resize(4089 - 14);
  return text + "\r\nPATH C:\\DOS\r\n\x1A";
}();
const std::string kBigConfig = [] {
  std::string text;
  while (text.size() < 32000) text += "DEVICE=C:\\DOS\\DRIVER.SYS\r\n";
  text.resize(32000);
  return text;
}();

// A 160 KB floppy image with the files of a system disk on it.
const std::string kImage =
    "mformat -C -f 160 -i boot.img :: && printf 'stand-in interpreter' >I.COM &&"
    " mcopy -i boot.img I.COM ::/COMMAND.COM && rm I.COM && ";
// Then filled to leave that many KB free.
std::string Filled(int kilobytes_left) {
  return "f=$(mdir -i boot.img :: | sed -n 's/ *\\([0-9 ]*\\) bytes free.*/\\1/p' | tr -d ' ') &&"
         " head -c $((f - " + std::to_string(kilobytes_left * 1024) + ")) /dev/zero >FILL.DAT &&"
         " mcopy -i boot.img FILL.DAT ::/FILL.DAT && rm FILL.DAT";
}
std::string Put(const std::string& name, const std::string& bytes) {
  std::string octal;
  for (const unsigned char c : bytes) {
    char code[8];
    std::snprintf(code, sizeof code, "\\%03o", c);
    octal += code;
  }
  return "printf '" + octal + "' >P.TMP && mcopy -i boot.img P.TMP ::/" + name + " && rm P.TMP && ";
}
const std::string kListing = "mdir -b -a -i boot.img ::/ | sort";

const ShapeCase kShapes[] = {
    {"HardDisk",
     {"a"},
     {{"AUTOEXEC.BAT", kAutoexec}, {"CONFIG.SYS", kConfig}, {"COMMAND.COM", kCommand}, {"a/OLD.TXT", "old"}},
     // No floppy question with a hard disk: the format question comes next.
     "drive A folder a\ncomspec COMMAND.COM\n" + kPages + "at +0.5 screen\nat +0.5 key A\nat +1 key C\n",
     "",
     0,
     {"* Format NEW disk or disk to RECYCLE in Drive A", "FORMAT A:", "COPY COMMAND.COM A:\\", "EXIT 0"},
     {"FORMAT B:", "SAME SIZE"},
     {{"a/AUTOEXEC.BAT", kAutoexec + "C:\r\nTV\r\n"},
      {"a/CONFIG.SYS", kConfig},
      {"a/COMMAND.COM", kCommand},
      {"a/OLD.TXT", std::nullopt}}},
    {"TwoFloppiesOfTheSameSize",
     {"a", "b"},
     {{"a/AUTOEXEC.BAT", kAutoexec}, {"a/CONFIG.SYS", kConfig}, {"COMMAND.COM", kCommand}},
     "drive C none\ndrive A folder a\ndrive B folder b\ncomspec COMMAND.COM\n" + kPages +
         "at +1 key S\nat +1 key B\nat +1 key C\n",
     "",
     0,
     {"FORMAT B:", "COPY COMMAND.COM B:\\", "EXIT 0"},
     {"FORMAT A:"},
     {{"b/AUTOEXEC.BAT", kAutoexec + "TV\r\n"},
      {"b/CONFIG.SYS", kConfig},
      {"b/COMMAND.COM", kCommand},
      {"a/AUTOEXEC.BAT", kAutoexec}}},
    {"OneFloppyFilesThroughMemory",
     {"new", "boot"},
     {{"boot/AUTOEXEC.BAT", kAutoexec}, {"boot/CONFIG.SYS", kConfig}, {"COMMAND.COM", kCommand}},
     // Format the new disk, then the old boot disk for its files, D with it
     // still in the drive (not the formatted disk: asked again), then the
     // formatted disk.
     "drive C none\ndrive A folder new\ncomspec COMMAND.COM\n" + kPages +
         "at +1 key A\nat +1 key C\nat +1 screen\nat +1 drive A folder boot\nat +1 key A\nat +1 key D\n"
         "at +1 drive A folder new\nat +1 key D\n",
     "",
     0,
     {"FORMAT A:", "COPY COMMAND.COM A:\\", "* Insert disk in Drive A: containing file(s)", "DRIVE A: folder boot",
      "KEY A", "KEY D", "DRIVE A: folder new", "KEY D", "EXIT 0"},
     {"FORMAT B:"},
     {{"new/AUTOEXEC.BAT", kAutoexec + "TV\r\n"},
      {"new/CONFIG.SYS", kConfig},
      {"boot/AUTOEXEC.BAT", kAutoexec},
      {"boot/autoexec.bat", std::nullopt}}},
    {"OneFloppyAlreadyASystemDisk",
     {"a"},
     {{"a/AUTOEXEC.BAT", kAutoexec}, {"a/CONFIG.SYS", kConfig}, {"a/COMMAND.COM", "system"}},
     "drive C none\ndrive A folder a\n" + kPages + "at +1 key N\nat +1 screen\nat +4 key D\n",
     "",
     0,
     {"A:\\COMMAND.COM found", "KEY D", "EXIT 0"},
     {"FORMAT", "COPY"},
     {{"a/AUTOEXEC.BAT", kAutoexec + "TV\r\n"}, {"a/CONFIG.SYS", kConfig}, {"a/COMMAND.COM", "system"}}},
    {"AutoOnTheCommandLine",
     {"a"},
     {{"AUTO.BAT", kAutoexec}, {"AUTOEXEC.BAT", "other"}, {"CONFIG.SYS", kConfig}, {"COMMAND.COM", kCommand}},
     "drive A folder a\ncomspec COMMAND.COM\n" + kPages + "at +1 key A\nat +1 key C\n",
     "/Auto",
     0,
     {"FORMAT A:", "EXIT 0"},
     {},
     {{"a/AUTO.BAT", kAutoexec + "C:\r\nTV\r\n"}, {"a/AUTOEXEC.BAT", std::nullopt}, {"a/CONFIG.SYS", kConfig}}},
    {"StartUpFileOnTheFloppyKept",
     // No format; a start-up file without its last CR LF keeps every byte
     // and still gets the lines, on lines of their own.
     {"a"},
     {{"AUTOEXEC.BAT", kAutoexec}, {"CONFIG.SYS", kConfig}, {"a/AUTOEXEC.BAT", "REM MINE"}, {"a/COMMAND.COM", "system"}},
     "drive A folder a\ncomspec COMMAND.COM\n" + kPages + "at +1 key N\nat +1 screen\n",
     "",
     0,
     // N at 14:00:03 and its press (0.1 s), then "found" for 3.5 s and the
     // closing page for 3 s.
     {"A:\\COMMAND.COM found", "14:00:09.600 EXIT 0"},
     {"FORMAT", "COPY"},
     {{"a/AUTOEXEC.BAT", "REM MINE\r\nC:\r\nTV\r\n"}, {"a/CONFIG.SYS", kConfig}, {"a/COMMAND.COM", "system"}}},
    {"DriveNotReadyTwice",
     {"a"},
     {{"AUTOEXEC.BAT", kAutoexec}, {"CONFIG.SYS", kConfig}},
     "drive A folder a\nnotready A 2\n" + kPages + "at +1 key A\nat +1 key C\nat +1 screen\nat +1 key R\n"
         "at +1 key R\nat +1 screen\n",
     "",
     0,
     {"DRIVE A: NOT READY", "TONE 50 0.275", "Drive A: Not Ready", "KEY R", "DRIVE A: NOT READY", "TONE 50 0.275",
      "KEY R", "FORMAT A:", "COMSPEC is not set:", "EXIT 0"},
     {"COPY"},
     {{"a/AUTOEXEC.BAT", kAutoexec + "C:\r\nTV\r\n"}}},
    {"QuitAtTheFloppyQuestion",
     {"a", "b"},
     {},
     "drive C none\ndrive A folder a\ndrive B folder b\n" + kPages + "at +1 key Q\n",
     "",
     0,
     {"KEY Q", "EXIT 0"},
     {"FORMAT"},
     {}},
    {"QuitAtTheFormatQuestion",
     {"a"},
     {{"AUTOEXEC.BAT", kAutoexec}},
     "drive A folder a\n" + kPages + "at +1 key Q\n",
     "",
     1,
     {"KEY Q", "EXIT 1"},
     {"FORMAT"},
     {{"a/AUTOEXEC.BAT", std::nullopt}}},
    {"QuitAtTheRequestForTheStartUpFiles",
     {"a"},
     {{"a/AUTOEXEC.BAT", kAutoexec}},
     "drive C none\ndrive A folder a\n" + kPages + "at +1 key N\nat +5 screen\nat +1 key Q\n",
     "",
     1,
     {"File a:\\config.sys NOT FOUND", "KEY Q", "EXIT 1"},
     {},
     {{"a/AUTOEXEC.BAT", kAutoexec}}},
    {"QuitAtTheRequestForTheFormattedDisk",
     {"a"},
     {{"a/AUTOEXEC.BAT", kAutoexec}, {"a/CONFIG.SYS", kConfig}},
     "drive C none\ndrive A folder a\n" + kPages + "at +1 key N\nat +5 screen\nat +1 key Q\n",
     "",
     1,
     {"* Insert Telvigil<tm> Formatted Disk", "KEY Q", "EXIT 1"},
     {},
     {{"a/AUTOEXEC.BAT", kAutoexec}}},
    {"FormatRefusedWritesNothing",
     // An image the size of no floppy is not formatted; the report waits
     // for a key below the format panel, and nothing is written to it.
     {},
     {{"AUTOEXEC.BAT", kAutoexec}, {"CONFIG.SYS", kConfig}, {"big.img", std::string(3 * 1024 * 1024, 'x')}},
     "drive A image big.img\n" + kPages + "at +1 key A\nat +1 key C\nat +1 screen\nat +1 key X\n",
     "",
     1,
     // The report is broken at a blank, not in a word at column 80.
     {"FORMAT A: FAILED -1", "SCREEN\n", "DOS Format", "|A: big.img is not the size of a floppy disk",
      "|formatted.", "|Nothing was written to drive A:.", "|Press any key to continue . . .", "KEY X", "EXIT 1"},
     {"COMMAND.COM", "error"},
     {{"big.img", std::string(3 * 1024 * 1024, 'x')}}},
    {"NoFloppyDriveMapped",
     {},
     {},
     "",
     "",
     1,
     {"DISKPREP: no floppy drive is mapped. Map drive A: to a floppy image", "TELVIGIL_DRIVE_A=boot.img diskprep",
      "EXIT 1"},
     {"Installation - Make Boot Disk"},
     {}},
    {"ErrorLineRetriedThenEscape",
     // The start-up file on the floppy is a directory: appending fails, a
     // key tries again, Esc ends with the error lines left on the screen
     // and the code of a disk not made.
     {"a", "a/AUTOEXEC.BAT"},
     {{"AUTOEXEC.BAT", kAutoexec}, {"CONFIG.SYS", kConfig}},
     "drive A folder a\n" + kPages + "at +1 key N\nat +5 key X\nat +1 key ESC\n",
     "",
     1,
     {"KEY X", "KEY ESC", "SCREEN\n", "|error 75      eradr 7112", "|error 75      eradr 7112", "EXIT 1"},
     {"done..."},
     {{"a/CONFIG.SYS", kConfig}}},
    {"FullImageKeepsTheStartUpFile",
     // The lines need a cluster more than a full disk has: the file on it
     // stays the old one, also after a second try.
     {},
     {{"AUTOEXEC.BAT", kAutoexec}, {"CONFIG.SYS", kConfig}},
     "drive A image boot.img\n" + kPages + kRetryThenEscape,
     "",
     1,
     {"KEY X", "|error 61      eradr 7112", "|error 61      eradr 7112", "EXIT 1"},
     {"done..."},
     {{"boot.img::/AUTOEXEC.BAT", kCluster}, {"boot.img::/CONFIG.SYS", kConfig}},
     kImage + Put("AUTOEXEC.BAT", kCluster) + Put("CONFIG.SYS", kConfig) + Filled(0),
     0,
     {{kListing, "::/AUTOEXEC.BAT\n::/COMMAND.COM\n::/CONFIG.SYS\n::/FILL.DAT\n"}}},
    {"FullImageKeepsAFileEndedByCtrlZ",
     {},
     {{"AUTOEXEC.BAT", kAutoexec}, {"CONFIG.SYS", kConfig}},
     "drive A image boot.img\n" + kPages + kRetryThenEscape,
     "",
     1,
     {"|error 61      eradr 7112", "EXIT 1"},
     {"done..."},
     {{"boot.img::/AUTOEXEC.BAT", kWithMark}},
     kImage + Put("AUTOEXEC.BAT", kWithMark) + Put("CONFIG.SYS", kConfig) + Filled(0)},
    {"ConfigTooBigForTheImageIsNotLeftInPart",
     // 32,000 bytes where 10 KB are free: a second try copies afresh and
     // fails again; no part of the file is on the disk.
     {},
     {{"AUTOEXEC.BAT", kAutoexec}, {"CONFIG.SYS", kBigConfig}},
     "drive A image boot.img\n" + kPages + kRetryThenEscape,
     "",
     1,
     {"KEY X", "|error 61      eradr 7106", "|error 61      eradr 7106", "EXIT 1"},
     {"done..."},
     {{"boot.img::/CONFIG.SYS", std::nullopt}},
     kImage + Filled(10),
     0,
     {{kListing, "::/AUTOEXEC.BAT\n::/COMMAND.COM\n::/FILL.DAT\n"}}},
    {"CommandInterpreterTooBigForTheImage",
     // COPY's failure shows the error line too: a disk without a whole
     // COMMAND.COM is no disk made.
     {},
     {{"AUTOEXEC.BAT", kAutoexec}, {"CONFIG.SYS", kConfig}, {"COMMAND.COM", kBigConfig}},
     "drive A image boot.img\ncomspec COMMAND.COM\n" + kPages + "at +1 key N\nat +3 key X\nat +2 key ESC\n",
     "",
     1,
     {"KEY X", "|error 61      eradr 7104", "|error 61      eradr 7104", "EXIT 1"},
     {"done..."},
     {{"boot.img::/COMMAND.COM", std::nullopt}},
     "mformat -C -f 160 -i boot.img :: && " + Filled(10),
     0,
     {{kListing, "::/FILL.DAT\n"}}},
    {"FullFolderKeepsAFileEndedByCtrlZ",
     // The new file would be one byte past the size limit: written in place
     // it would be cut, the Ctrl-Z gone.
     {"a"},
     {{"AUTOEXEC.BAT", kAutoexec}, {"CONFIG.SYS", kConfig}, {"a/AUTOEXEC.BAT", kWithMark}, {"a/COMMAND.COM", "system"}},
     "drive A folder a\n" + kPages + kRetryThenEscape,
     "",
     1,
     {"|error 61      eradr 7112", "|error 61      eradr 7112", "EXIT 1"},
     {"done..."},
     {{"a/AUTOEXEC.BAT", kWithMark}, {"a/CONFIG.SYS", kConfig}},
     "",
     4096,
     {{"ls -A a", "AUTOEXEC.BAT\nCOMMAND.COM\nCONFIG.SYS\n"}}},
    {"FullFolderGetsNoPartOfACopy",
     {"a"},
     {{"AUTOEXEC.BAT", kAutoexec}, {"CONFIG.SYS", kBigConfig}, {"a/COMMAND.COM", "system"}},
     "drive A folder a\n" + kPages + kRetryThenEscape,
     "",
     1,
     {"|error 61      eradr 7106", "|error 61      eradr 7106", "EXIT 1"},
     {"done..."},
     {{"a/CONFIG.SYS", std::nullopt}},
     "",
     20000,
     {{"ls -A a", "AUTOEXEC.BAT\nCOMMAND.COM\n"}}},
    {"FolderNamedLikeTheStartUpFileOnAnImage",
     {},
     {{"AUTOEXEC.BAT", kAutoexec}, {"CONFIG.SYS", kConfig}},
     "drive A image boot.img\n" + kPages + kRetryThenEscape,
     "",
     1,
     {"|error 75      eradr 7105", "|error 75      eradr 7105", "EXIT 1"},
     {"done..."},
     {},
     kImage + "mmd -i boot.img ::/AUTOEXEC.BAT",
     0,
     {{kListing, "::/AUTOEXEC.BAT/\n::/COMMAND.COM\n"}, {"mdir -b -a -i boot.img ::/AUTOEXEC.BAT", ""}}},
    {"ReadOnlyStartUpFileOnAnImage",
     // DOS does not write a file marked read-only; it keeps its mark.
     {},
     {{"AUTOEXEC.BAT", kAutoexec}, {"CONFIG.SYS", kConfig}},
     "drive A image boot.img\n" + kPages + kRetryThenEscape,
     "",
     1,
     {"|error 75      eradr 7112", "|error 75      eradr 7112", "EXIT 1"},
     {"done..."},
     {{"boot.img::/AUTOEXEC.BAT", kAutoexec}},
     kImage + Put("AUTOEXEC.BAT", kAutoexec) + Put("CONFIG.SYS", kConfig) + "mattrib -i boot.img +r ::/AUTOEXEC.BAT",
     0,
     {{"mattrib -i boot.img ::/AUTOEXEC.BAT", "  A    R     ::/AUTOEXEC.BAT\n"}}},
    {"ImageWithRoomGetsTheLines",
     // The same image with room: the old file is replaced whole, and no
     // temporary name is left.
     {},
     {{"AUTOEXEC.BAT", kAutoexec}, {"CONFIG.SYS", kConfig}},
     "drive A image boot.img\n" + kPages + "at +1 key N\n",
     "",
     0,
     {"EXIT 0"},
     {"error"},
     {{"boot.img::/AUTOEXEC.BAT", kWithMark.substr(0, kWithMark.size() - 1) + "C:\r\nTV\r\n"},
      {"boot.img::/CONFIG.SYS", kConfig}},
     kImage + Put("AUTOEXEC.BAT", kWithMark) + Filled(9),
     0,
     {{kListing, "::/AUTOEXEC.BAT\n::/COMMAND.COM\n::/CONFIG.SYS\n::/FILL.DAT\n"}}},
};

TEST(FormatReport, LinesBreakAtBlanks) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      // The second line fills all 20 columns.
      {"A: big.img is not the size of a floppy", {"A: big.img is not", "the size of a floppy"}},
      // A word longer than a line is cut where the line ends.
      {"at /a/very/long/path/name here", {"at", "/a/very/long/path/na", "me here"}},
      {"", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(BreakAtBlanks(c.text, 20), c.lines) << c.text;
}

class DiskprepShapes : public testing::TestWithParam<ShapeCase> {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tv-diskprep-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(::chdir("/"), 0);
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
  }
  std::string dir_;
};

// All a shell command prints.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(("export MTOOLS_SKIP_CHECK=1; " + command).c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

std::optional<std::string> Slurp(const std::string& path) {
  const std::size_t image = path.find("::");
  if (image != std::string::npos) {
    const std::string file = path.substr(0, image);
    const std::string name = path.substr(image);
    if (Output("mdir -b -i " + file + " " + name + " 2>/dev/null") != name + "\n") return std::nullopt;
    return Output("mtype -i " + file + " " + name);
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_P(DiskprepShapes, MakesTheDiskOnTheRightDrive) {
  const ShapeCase& c = GetParam();
  for (const std::string& folder : c.folders) ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  for (const HostFile& file : c.before) std::ofstream(file.path, std::ios::binary) << *file.bytes;
  if (!c.prepare.empty()) {
    if (!drives::OnPath("mformat")) GTEST_SKIP() << "mtools is not installed";
    ASSERT_EQ(std::system(("export MTOOLS_SKIP_CHECK=1; " + c.prepare).c_str()), 0) << c.prepare;
  }
  sim::SimMachine sim("start 1996-07-04 14:00:00\n" + c.scenario);
  {
    std::optional<test::SizeLimit> limit;
    if (c.size_limit > 0) limit.emplace(c.size_limit);
    EXPECT_EQ(sim::RunOnSim(sim, RunDiskprep, c.tail), c.exit_code);
  }
  const std::string& transcript = sim.transcript();
  std::size_t at = 0;
  for (const std::string& event : c.events) {
    const std::size_t found = transcript.find(event, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << event << "\n" << transcript;
    at = found + event.size();
  }
  for (const std::string& event : c.absent) EXPECT_EQ(transcript.find(event), std::string::npos) << event;
  for (const HostFile& file : c.after) EXPECT_EQ(Slurp(file.path), file.bytes) << file.path;
  for (const Check& check : c.checks) EXPECT_EQ(Output(check.command), check.output) << check.command;
}

INSTANTIATE_TEST_SUITE_P(Machines, DiskprepShapes, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tv::diskprep
