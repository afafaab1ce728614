// Whole runs of DISKPREP on the simulated machine, one row per shape of
// machine and way through: which drive is formatted, where the start-up
// files come from and go, what is appended, and the exit code.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "diskprep/diskprep.h"
#include "platform/sim/sim.h"

namespace tv::diskprep {
namespace {

struct HostFile {
  std::string path;
  std::optional<std::string> bytes;  // nullopt: no such file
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
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

const std::string kAutoexec = "PATH C:\\DOS\r\n";
const std::string kConfig = "FILES=20\r\n";
const std::string kCommand = "stand-in interpreter";
// Introduction and progress note, each left with Continue.
const std::string kPages = "at +1 key C\nat +1 key C\n";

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
     {{"a/autoexec.bat", kAutoexec + "C:\r\nTV\r\n"},
      {"a/config.sys", kConfig},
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
     {{"b/autoexec.bat", kAutoexec + "TV\r\n"},
      {"b/config.sys", kConfig},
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
     {{"new/autoexec.bat", kAutoexec + "TV\r\n"},
      {"new/config.sys", kConfig},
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
     {{"a/auto.bat", kAutoexec + "C:\r\nTV\r\n"}, {"a/autoexec.bat", std::nullopt}, {"a/config.sys", kConfig}}},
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
     {{"a/AUTOEXEC.BAT", "REM MINE\r\nC:\r\nTV\r\n"}, {"a/config.sys", kConfig}, {"a/COMMAND.COM", "system"}}},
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
     {{"a/autoexec.bat", kAutoexec + "C:\r\nTV\r\n"}}},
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
     {{"a/autoexec.bat", std::nullopt}}},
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
    {"FormatRefusedStaysUntilAKey",
     // An image the size of no floppy is not formatted; the report waits
     // for a key below the format panel, then the run goes on (and cannot
     // copy onto a disk that holds no file system).
     {},
     {{"AUTOEXEC.BAT", kAutoexec}, {"CONFIG.SYS", kConfig}, {"big.img", std::string(3 * 1024 * 1024, 'x')}},
     "drive A image big.img\n" + kPages + "at +1 key A\nat +1 key C\nat +1 screen\nat +1 key X\nat +10 key ESC\n",
     "",
     0,
     {"FORMAT A: FAILED -1", "SCREEN\n", "DOS Format", "|A: big.img is not the size of a floppy disk",
      "|Press any key to continue . . .", "KEY X", "KEY ESC", "|error 71      eradr 7105", "EXIT 0"},
     {},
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
     // key tries again, Esc ends with the error lines left on the screen.
     {"a", "a/AUTOEXEC.BAT"},
     {{"AUTOEXEC.BAT", kAutoexec}, {"CONFIG.SYS", kConfig}},
     "drive A folder a\n" + kPages + "at +1 key N\nat +5 key X\nat +1 key ESC\n",
     "",
     0,
     {"KEY X", "KEY ESC", "SCREEN\n", "|error 75      eradr 7112", "|error 75      eradr 7112", "EXIT 0"},
     {},
     {{"a/config.sys", kConfig}}},
};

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

std::optional<std::string> Slurp(const std::string& path) {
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
  sim::SimMachine sim("start 1996-07-04 14:00:00\n" + c.scenario);
  EXPECT_EQ(sim::RunOnSim(sim, RunDiskprep, c.tail), c.exit_code);
  const std::string& transcript = sim.transcript();
  std::size_t at = 0;
  for (const std::string& event : c.events) {
    const std::size_t found = transcript.find(event, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << event << "\n" << transcript;
    at = found + event.size();
  }
  for (const std::string& event : c.absent) EXPECT_EQ(transcript.find(event), std::string::npos) << event;
  for (const HostFile& file : c.after) EXPECT_EQ(Slurp(file.path), file.bytes) << file.path;
}

INSTANTIATE_TEST_SUITE_P(Machines, DiskprepShapes, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tv::diskprep
