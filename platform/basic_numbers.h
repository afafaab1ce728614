#pragma once
// Numbers as BASIC wrote and read them in the programs' text files and
// screens: the print form (STR$ and PRINT #) and the number scan (VAL).

#include <string>

namespace tv {

// BASIC's print form of a single-precision number: sign place (blank or
// "-"), up to 7 significant digits, no leading zero before the point, no
// point for whole numbers, exponent form when fixed needs more than 7
// digits, and one trailing blank. 1 -> " 1 ", -1 -> "-1 ", 0.1 -> " .1 ".
std::string BasicNumberText(double value);

// BASIC's number scan (VAL): leading blanks skipped, a sign, digits, a point
// and an exponent (E or D) read, stopping at any other character; nothing
// readable gives 0. The result is limited to the single-precision range.
double BasicNumberValue(const std::string& text);

// Rounding to a 16-bit integer as BASIC stores it: to nearest, halves to the
// even neighbour, limited to -32768..32767.
int BasicRoundToInteger(double value);

// STR$ of a whole number: a blank for the sign of a non-negative one, no
// trailing blank. 5 -> " 5", -1 -> "-1".
std::string BasicIntegerText(int value);

}  // namespace tv
