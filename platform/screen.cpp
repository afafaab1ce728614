// The cell buffer, the toolkit's upper-case rule and the code page 437 table.

#include <array>
#include <cstdint>
#include <string>

#include "platform/screen.h"

namespace tv {
namespace {

// One glyph per code as the PC's character generator drew it; 0 shows as a
// blank, 255 (a non-breaking blank) as U+00A0.
constexpr std::array<const char*, 256> kGlyphs = {
    " ", "\xe2\x98\xba", "\xe2\x98\xbb", "\xe2\x99\xa5", "\xe2\x99\xa6", "\xe2\x99\xa3", "\xe2\x99\xa0", "\xe2\x80\xa2",  // 0-7:  ☺☻♥♦♣♠•
    "\xe2\x97\x98", "\xe2\x97\x8b", "\xe2\x97\x99", "\xe2\x99\x82", "\xe2\x99\x80", "\xe2\x99\xaa", "\xe2\x99\xab", "\xe2\x98\xbc",  // 8-15: ◘○◙♂♀♪♫☼
    "\xe2\x96\xba", "\xe2\x97\x84", "\xe2\x86\x95", "\xe2\x80\xbc", "\xc2\xb6", "\xc2\xa7", "\xe2\x96\xac", "\xe2\x86\xa8",  // 16-23: ►◄↕‼¶§▬↨
    "\xe2\x86\x91", "\xe2\x86\x93", "\xe2\x86\x92", "\xe2\x86\x90", "\xe2\x88\x9f", "\xe2\x86\x94", "\xe2\x96\xb2", "\xe2\x96\xbc",  // 24-31: ↑↓→←∟↔▲▼
    " ", "!", "\"", "#", "$", "%", "&", "'",  // 32-39:  !"#$%&'
    "(", ")", "*", "+", ",", "-", ".", "/",  // 40-47: ()*+,-./
    "0", "1", "2", "3", "4", "5", "6", "7",  // 48-55: 01234567
    "8", "9", ":", ";", "<", "=", ">", "?",  // 56-63: 89:;<=>?
    "@", "A", "B", "C", "D", "E", "F", "G",  // 64-71: @ABCDEFG
    "H", "I", "J", "K", "L", "M", "N", "O",  // 72-79: HIJKLMNO
    "P", "Q", "R", "S", "T", "U", "V", "W",  // 80-87: PQRSTUVW
    "X", "Y", "Z", "[", "\\", "]", "^", "_",  // 88-95: XYZ[\]^_
    "`", "a", "b", "c", "d", "e", "f", "g",  // 96-103: `abcdefg
    "h", "i", "j", "k", "l", "m", "n", "o",  // 104-111: hijklmno
    "p", "q", "r", "s", "t", "u", "v", "w",  // 112-119: pqrstuvw
    "x", "y", "z", "{", "|", "}", "~", "\xe2\x8c\x82",  // 120-127: xyz{|}~⌂
    "\xc3\x87", "\xc3\xbc", "\xc3\xa9", "\xc3\xa2", "\xc3\xa4", "\xc3\xa0", "\xc3\xa5", "\xc3\xa7",  // 128-135: Çüéâäàåç
    "\xc3\xaa", "\xc3\xab", "\xc3\xa8", "\xc3\xaf", "\xc3\xae", "\xc3\xac", "\xc3\x84", "\xc3\x85",  // 136-143: êëèïîìÄÅ
    "\xc3\x89", "\xc3\xa6", "\xc3\x86", "\xc3\xb4", "\xc3\xb6", "\xc3\xb2", "\xc3\xbb", "\xc3\xb9",  // 144-151: ÉæÆôöòûù
    "\xc3\xbf", "\xc3\x96", "\xc3\x9c", "\xc2\xa2", "\xc2\xa3", "\xc2\xa5", "\xe2\x82\xa7", "\xc6\x92",  // 152-159: ÿÖÜ¢£¥₧ƒ
    "\xc3\xa1", "\xc3\xad", "\xc3\xb3", "\xc3\xba", "\xc3\xb1", "\xc3\x91", "\xc2\xaa", "\xc2\xba",  // 160-167: áíóúñÑªº
    "\xc2\xbf", "\xe2\x8c\x90", "\xc2\xac", "\xc2\xbd", "\xc2\xbc", "\xc2\xa1", "\xc2\xab", "\xc2\xbb",  // 168-175: ¿⌐¬½¼¡«»
    "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x94\x82", "\xe2\x94\xa4", "\xe2\x95\xa1", "\xe2\x95\xa2", "\xe2\x95\x96",  // 176-183: ░▒▓│┤╡╢╖
    "\xe2\x95\x95", "\xe2\x95\xa3", "\xe2\x95\x91", "\xe2\x95\x97", "\xe2\x95\x9d", "\xe2\x95\x9c", "\xe2\x95\x9b", "\xe2\x94\x90",  // 184-191: ╕╣║╗╝╜╛┐
    "\xe2\x94\x94", "\xe2\x94\xb4", "\xe2\x94\xac", "\xe2\x94\x9c", "\xe2\x94\x80", "\xe2\x94\xbc", "\xe2\x95\x9e", "\xe2\x95\x9f",  // 192-199: └┴┬├─┼╞╟
    "\xe2\x95\x9a", "\xe2\x95\x94", "\xe2\x95\xa9", "\xe2\x95\xa6", "\xe2\x95\xa0", "\xe2\x95\x90", "\xe2\x95\xac", "\xe2\x95\xa7",  // 200-207: ╚╔╩╦╠═╬╧
    "\xe2\x95\xa8", "\xe2\x95\xa4", "\xe2\x95\xa5", "\xe2\x95\x99", "\xe2\x95\x98", "\xe2\x95\x92", "\xe2\x95\x93", "\xe2\x95\xab",  // 208-215: ╨╤╥╙╘╒╓╫
    "\xe2\x95\xaa", "\xe2\x94\x98", "\xe2\x94\x8c", "\xe2\x96\x88", "\xe2\x96\x84", "\xe2\x96\x8c", "\xe2\x96\x90", "\xe2\x96\x80",  // 216-223: ╪┘┌█▄▌▐▀
    "\xce\xb1", "\xc3\x9f", "\xce\x93", "\xcf\x80", "\xce\xa3", "\xcf\x83", "\xc2\xb5", "\xcf\x84",  // 224-231: αßΓπΣσµτ
    "\xce\xa6", "\xce\x98", "\xce\xa9", "\xce\xb4", "\xe2\x88\x9e", "\xcf\x86", "\xce\xb5", "\xe2\x88\xa9",  // 232-239: ΦΘΩδ∞φε∩
    "\xe2\x89\xa1", "\xc2\xb1", "\xe2\x89\xa5", "\xe2\x89\xa4", "\xe2\x8c\xa0", "\xe2\x8c\xa1", "\xc3\xb7", "\xe2\x89\x88",  // 240-247: ≡±≥≤⌠⌡÷≈
    "\xc2\xb0", "\xe2\x88\x99", "\xc2\xb7", "\xe2\x88\x9a", "\xe2\x81\xbf", "\xc2\xb2", "\xe2\x96\xa0", "\xc2\xa0",  // 248-255: °∙·√ⁿ²■ 
};

// Guards Index for the cell methods. Counting starts at 1, so row 0 and column 0 are outside too.
bool OnScreen(int row, int column) {
  return row >= 1 && row <= Screen::kRows && column >= 1 && column <= Screen::kColumns;
}

// Row by row from 0: (1, 1) gives 0, (2, 1) gives 80 and (25, 80) gives 1999, the last cell. Check
// OnScreen first: column 81 of row 1 would also give 80 and hit the next row.
int Index(int row, int column) { return (row - 1) * Screen::kColumns + (column - 1); }

// Decodes one UTF-8 sequence at text[i]; advances i. Malformed bytes give -1.
long DecodeUtf8(const std::string& text, std::size_t& i) {
  // Unsigned, because where char is signed a byte from 0x80 up would be negative and pass the
  // ASCII test below.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  // The caller keeps i inside the text. Each way out moves i on by at least one byte, which is
  // what lets the loop in Utf8ToCp437 end.
  const unsigned char lead = byte(i);
  int extra = 0;
  long value = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    // The high bits of the lead tell how many bytes follow, its low bits begin the value, and each
    // further byte adds six bits. E2 96 BA starts with 2, becomes 0x96 and ends as 0x25BA.
    extra = 1;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    value = lead & 0x07;
  } else {
    // A continuation byte without a lead, or a lead from 0xF8 up: only this byte is skipped.
    ++i;
    return -1;
  }
  std::size_t k = i + 1;
  for (int n = 0; n < extra; ++n, ++k) {
    if (k >= text.size() || (byte(k) & 0xC0) != 0x80) {
      // Stops on the byte that broke the sequence, not after it, so that it is read afresh: C3 41
      // gives -1 and then "A".
      i = k;
      return -1;
    }
    value = (value << 6) | (byte(k) & 0x3F);
  }
  i = k;
  return value;
}

}  // namespace

Cell Screen::Get(int row, int column) const {
  if (!OnScreen(row, column)) return Cell{};
  return cells_[Index(row, column)];
}

void Screen::Put(int row, int column, Cell cell) {
  if (OnScreen(row, column)) cells_[Index(row, column)] = cell;
}

// The attribute of the cell stays as it was; PutAttr is the counterpart that keeps the character.
void Screen::PutChar(int row, int column, std::uint8_t ch) {
  if (OnScreen(row, column)) cells_[Index(row, column)].ch = ch;
}

void Screen::PutAttr(int row, int column, std::uint8_t attr) {
  if (OnScreen(row, column)) cells_[Index(row, column)].attr = attr;
}

int UpperCase(int ch) {
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
  // The distance to the capital varies (132 to 142 is +10, 135 to 128 is -7), so each pair is
  // listed. A letter without a capital in the code page, such as 133 (à), comes back unchanged.
  switch (ch) {
    case 132: return 142;  // ä
    case 148: return 153;  // ö
    case 129: return 154;  // ü
    case 130: return 144;  // é
    case 164: return 165;  // ñ
    case 134: return 143;  // å
    case 135: return 128;  // ç
    default: return ch;
  }
}

// Works byte by byte, so the text must be code page 437. In UTF-8 the second byte of "ä" (C3 A4)
// is 164, which would become 165 and turn the letter into "å".
std::string UpperCase(const std::string& text) {
  std::string upper = text;
  // Without the unsigned cast, code 132 would arrive as -124 where char is signed and miss its
  // case.
  for (char& c : upper) c = static_cast<char>(UpperCase(static_cast<unsigned char>(c)));
  return upper;
}

// Points into the constant table: valid as long as the program runs, and not to be freed.
const char* Cp437Glyph(std::uint8_t code) { return kGlyphs[code]; }

// Decodes the glyph itself, so kGlyphs stays the one place that defines the mapping. Codes 0 and
// 32 both give U+0020.
char32_t Cp437CodePoint(std::uint8_t code) {
  const std::string glyph = kGlyphs[code];
  std::size_t i = 0;
  return static_cast<char32_t>(DecodeUtf8(glyph, i));
}

std::string Cp437ToUtf8(const std::string& cp437) {
  std::string utf8;
  // Only a first guess: a glyph takes one to three bytes, and the string grows when box drawing
  // needs more.
  utf8.reserve(cp437.size() * 2);
  // Control codes turn into pictures here as well: a line feed becomes "◙" and breaks no line.
  for (const char c : cp437) utf8 += kGlyphs[static_cast<unsigned char>(c)];
  return utf8;
}

std::string Cp437TextToUtf8(const std::string& cp437) {
  std::string utf8;
  utf8.reserve(cp437.size() * 2);
  for (const char c : cp437) {
    switch (c) {
      // Just these six pass through. Other control codes are still drawn, 11 as "♂" and 27 as "←",
      // so an escape sequence loses its effect.
      case '\a': case '\b': case '\t': case '\n': case '\f': case '\r':
        utf8 += c;
        break;
      default:
        utf8 += kGlyphs[static_cast<unsigned char>(c)];
    }
  }
  return utf8;
}

std::string Utf8ToCp437(const std::string& utf8) {
  // Reverse table built once: code point -> code. ASCII maps to itself (code 0
  // and the control glyphs only come back from their own pictures).
  struct Entry {
    long value;
    unsigned char code;
  };
  // Filled on the first call and kept; the language makes this initialisation safe when threads
  // meet in it.
  static const std::array<Entry, 256> reverse = [] {
    std::array<Entry, 256> table{};
    for (int code = 0; code < 256; ++code) {
      table[code] = {static_cast<long>(Cp437CodePoint(static_cast<std::uint8_t>(code))),
                     static_cast<unsigned char>(code)};
    }
    // DecodeUtf8 gives -1 or a value from 0 up, so -2 matches nothing. With -1 here, malformed
    // input would come back as code 0 instead of '?'.
    table[0] = {-2, 0};  // the blank of code 0 is a plain blank on the way back
    return table;
  }();
  std::string cp437;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const long value = DecodeUtf8(utf8, i);
    // Must come before the search: a typed carriage return stays 13, while the table knows code 13
    // only by its picture "♪".
    if (value >= 0 && value < 0x80) {
      cp437 += static_cast<char>(value);
      continue;
    }
    // Stands for malformed bytes and for characters outside the code page, one per decoded
    // sequence: "€" is three bytes but gives a single '?'. "é" (U+00E9) is found and gives 130.
    char out = '?';
    for (const Entry& e : reverse) {
      if (e.value == value) {
        out = static_cast<char>(e.code);
        break;
      }
    }
    cp437 += out;
  }
  return cp437;
}

}  // namespace tv
