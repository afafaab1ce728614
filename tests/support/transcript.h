#pragma once
// Readers of the simulated machine's transcript and of other recorded
// lines: the lines of a text, those that hold a word or a part, the
// screens a transcript recorded, and lines stamped "HH:MM:SS.mmm what".

#include <string>
#include <vector>

namespace tv::test {

// The lines of a text, without their line ends (CR LF or LF).
std::vector<std::string> TextLines(const std::string& text);

// The lines that contain the part.
std::vector<std::string> LinesContaining(const std::string& text, const std::string& part);

// True when a line holds the word between blanks (or a line's ends).
bool HasWord(const std::string& text, const std::string& word);

// Every SCREEN of a transcript: 25 rows of 80 UTF-8 glyphs each (the "|"
// in front of each row dropped).
std::vector<std::vector<std::string>> TranscriptScreens(const std::string& transcript);

// Lines stamped with the time, "HH:MM:SS.mmm what": the stamp's width.
inline constexpr std::size_t kStampWidth = 13;

// Seconds of the day of a line stamped "HH:MM:SS.mmm ...".
double StampSeconds(const std::string& stamped);

// The stamped lines whose text after the stamp starts with the prefix.
std::vector<std::string> StampedStartingWith(const std::vector<std::string>& stamped,
                                             const std::string& prefix);

// The journal lines of a transcript as "HH:MM what": the minute each was
// reported, then the line (after the program's name, when one was set).
std::vector<std::string> JournalLines(const std::string& transcript);

// The texts after the stamps.
std::vector<std::string> WithoutStamps(const std::vector<std::string>& stamped);

}  // namespace tv::test
