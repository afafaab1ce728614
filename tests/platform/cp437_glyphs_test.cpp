// The code page 437 table: the glyphs the programs draw, the way back from
// UTF-8 typing, and the toolkit's upper-case rule.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/screen.h"

namespace tv {
namespace {

struct GlyphCase {
  int code;
  const char* utf8;
};

TEST(Cp437Glyphs, CodesTheProgramsDraw) {
  const GlyphCase cases[] = {
      // single and double frames
      {218, "┌"}, {196, "─"}, {191, "┐"}, {179, "│"}, {192, "└"}, {217, "┘"},
      {201, "╔"}, {205, "═"}, {187, "╗"}, {186, "║"}, {200, "╚"}, {188, "╝"},
      {214, "╓"}, {183, "╖"}, {211, "╙"}, {189, "╜"}, {213, "╒"}, {184, "╕"}, {212, "╘"}, {190, "╛"},
      // shades and blocks
      {176, "░"}, {177, "▒"}, {178, "▓"}, {219, "█"}, {220, "▄"}, {221, "▌"}, {222, "▐"}, {223, "▀"},
      // the control-code pictures
      {16, "►"}, {17, "◄"}, {25, "↓"}, {30, "▲"}, {31, "▼"}, {254, "■"}, {1, "☺"}, {22, "▬"}, {127, "⌂"},
      // accented letters in both cases, and a few signs
      {132, "ä"}, {148, "ö"}, {129, "ü"}, {130, "é"}, {164, "ñ"}, {134, "å"}, {135, "ç"},
      {142, "Ä"}, {153, "Ö"}, {154, "Ü"}, {144, "É"}, {165, "Ñ"}, {143, "Å"}, {128, "Ç"},
      {155, "¢"}, {168, "¿"}, {225, "ß"}, {248, "°"},
      // plain ASCII and the blank of code 0
      {'A', "A"}, {'\\', "\\"}, {'~', "~"}, {0, " "},
  };
  for (const GlyphCase& c : cases) {
    EXPECT_EQ(std::string(Cp437Glyph(static_cast<std::uint8_t>(c.code))), c.utf8) << "code " << c.code;
  }
}

TEST(Cp437Glyphs, CodePointsOfTheGlyphs) {
  // One, two and three bytes of UTF-8, the blank of code 0 and the
  // non-breaking blank of 255: what the terminal hands to curses.
  const std::pair<int, char32_t> cases[] = {
      {'A', U'A'}, {0, U' '}, {132, U'ä'}, {159, U'ƒ'}, {16, U'►'}, {201, U'╔'}, {254, U'■'}, {255, U'\u00A0'},
  };
  for (const auto& [code, point] : cases) {
    EXPECT_EQ(Cp437CodePoint(static_cast<std::uint8_t>(code)), point) << "code " << code;
  }
}

TEST(Cp437Glyphs, EveryCodeHasOneDistinctGlyph) {
  for (int a = 1; a < 256; ++a) {
    ASSERT_FALSE(std::string(Cp437Glyph(static_cast<std::uint8_t>(a))).empty()) << a;
    for (int b = a + 1; b < 256; ++b) {
      EXPECT_NE(std::string(Cp437Glyph(static_cast<std::uint8_t>(a))),
                std::string(Cp437Glyph(static_cast<std::uint8_t>(b))))
          << a << " and " << b;
    }
  }
}

TEST(Cp437Glyphs, TextRoundTripsThroughUtf8) {
  std::string all;
  for (int code = 1; code < 256; ++code) all += static_cast<char>(code);
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all)), all);
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB Gr\x81\xE1" "e \x10"), "╔═╗ Grüße ►");
  // Characters the code page lacks, and broken UTF-8, become '?'.
  EXPECT_EQ(Utf8ToCp437("a€b"), "a?b");
  EXPECT_EQ(Utf8ToCp437("x\xC3"), "x?");
  EXPECT_EQ(Utf8ToCp437("\xFF" "z"), "?z");
}

TEST(Cp437Glyphs, UpperCaseRule) {
  EXPECT_EQ(UpperCase("abc xyz 09/!"), "ABC XYZ 09/!");
  // The seven letters of the code page and nothing else above 127.
  EXPECT_EQ(UpperCase("\x84\x94\x81\x82\xA4\x86\x87"), "\x8E\x99\x9A\x90\xA5\x8F\x80");
  EXPECT_EQ(UpperCase(std::string("\x85\xA0\xE1")), "\x85\xA0\xE1");  // à á ß stay
  EXPECT_EQ(UpperCase('q'), 'Q');
  EXPECT_EQ(UpperCase(200), 200);
}

TEST(ScreenCells, OutsideReadsBlankAndWritesAreDropped) {
  struct Bare : Screen {
    void Present() override {}
    void RestoreDosScreen() override {}
    void DosPrint(const std::string&, int) override {}
    void DosClear(int) override {}
  } screen;
  screen.Put(1, 1, Cell{'A', 0x1F});
  screen.PutChar(25, 80, 'Z');
  screen.PutAttr(25, 80, 0x4E);
  screen.Put(0, 1, Cell{'X', 1});
  screen.Put(26, 1, Cell{'X', 1});
  screen.Put(1, 81, Cell{'X', 1});
  EXPECT_EQ(screen.Get(1, 1), (Cell{'A', 0x1F}));
  EXPECT_EQ(screen.Get(25, 80), (Cell{'Z', 0x4E}));
  EXPECT_EQ(screen.Get(0, 1), Cell{});
  EXPECT_EQ(screen.Get(1, 81), Cell{});
  EXPECT_EQ(screen.Get(2, 1), Cell{});  // the row below is untouched
}

}  // namespace
}  // namespace tv
