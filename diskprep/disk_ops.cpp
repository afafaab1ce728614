/*
 * Does the disk work behind the boot-disk pages: telling one floppy from another, copying a
 * start-up file without replacing one, and appending lines to it; two helpers break report text
 * and pick up the screen's colour. No state is kept between calls. Apart from an unreadable boot
 * sector, a DosError passes through to the caller, whose retry runs the whole operation again from
 * its first check.
 */
#include "diskprep/disk_ops.h"

#include <cstdio>
#include <vector>

#include "platform/failure.h"

namespace tv::diskprep {
namespace {

// The colon counts as a separator, so "c:config.sys" gives "config.sys" just as "c:\config.sys"
// does.
std::string LastPart(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\:/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

double BasicValue(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  double sign = 1;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') sign = -1;
    ++i;
  }
  double value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) value += (text[i] - '0') * scale;
  }
  return sign * value;
}

std::string DiskFingerprint(Disks& disks, char letter) {
  // The BIOS read fills a buffer that stays zero when the read fails.
  std::vector<std::uint8_t> sector(2048, 0);
  try {
    const std::vector<std::uint8_t> read = disks.ReadBootSector(letter);
    std::copy(read.begin(), read.begin() + static_cast<long>(std::min(read.size(), sector.size())), sector.begin());
  } catch (const DosError&) {
  }
  std::string fingerprint(sector.begin() + 3, sector.begin() + 11);
  // "MSDOS5.0" ends in "5.0", so bytes 39 to 43 add ten hex digits; "MSDOS3.3" stays at eight
  // characters.
  if (BasicValue(fingerprint.substr(5, 3)) > 3.99) {
    for (int i = 39; i <= 43; ++i) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", sector[static_cast<std::size_t>(i)]);
      fingerprint += hex;
    }
  }
  return fingerprint;
}

int CopyFile(Disks& disks, const std::string& source, std::string directory) {
  if (!directory.empty() && directory.back() == '\\') directory.pop_back();
  if (!disks.FileExists(source)) return kSourceMissing;
  // On DOS the NUL device shows up in every directory that exists, so finding it proves the
  // directory is there.
  if (!disks.FileExists(directory + "\\nul")) return kDestinationMissing;
  const std::string target = directory + "\\" + LastPart(source);
  if (disks.FileExists(target)) return kAlreadyThere;
  disks.WriteFile(target, disks.ReadFile(source));
  return kCopied;
}

void AppendLines(Disks& disks, const std::string& path, const std::string& lines) {
  std::string bytes = disks.FileExists(path) ? disks.ReadFile(path) : std::string();
  while (!bytes.empty() && bytes.back() == '\x1A') bytes.pop_back();
  // Tested after the Ctrl-Z is gone, or a file ending in CR LF and the mark would gain an empty
  // line.
  if (!bytes.empty() && bytes.back() != '\n') bytes += "\r\n";
  disks.WriteFile(path, bytes + lines);
}

std::vector<std::string> BreakAtBlanks(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (text.size() - pos > width) {
    // A blank just past the width still counts: "ab cd ef" at width 5 is cut at index 5, giving
    // "ab cd" and "ef".
    std::size_t cut = text.rfind(' ', pos + width);
    if (cut == std::string::npos || cut <= pos) {
      lines.push_back(text.substr(pos, width));
      pos += width;
      continue;
    }
    std::size_t end = cut;
    while (end > pos && text[end - 1] == ' ') --end;
    lines.push_back(text.substr(pos, end - pos));
    pos = cut + 1;
  }
  // The rest is added even when empty, so an empty text gives one empty line.
  lines.push_back(text.substr(pos));
  return lines;
}

DosColour DosAttribute(Screen& screen) {
  const int column = screen.cursor_column;
  const int row = screen.cursor_row;
  const Cell there = screen.Get(row, 1);
  screen.Put(row, 1, Cell{' ', there.attr});
  screen.cursor_column = column;
  screen.cursor_visible = true;
  DosColour colour;
  colour.attribute = there.attr;
  // For attribute 0x9E the foreground is 14 + 16 = 30 and the background 1.
  colour.foreground = there.attr % 16 + ((there.attr & 0x80) != 0 ? 16 : 0);
  colour.background = (there.attr & 0x7F) / 16;
  return colour;
}

}  // namespace tv::diskprep
