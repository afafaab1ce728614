#pragma once
// The script and the style sheet, built into the program: nothing is
// fetched from anywhere else.

namespace tv::web {

extern const char* const kAppScript;
extern const char* const kAppStyle;

}  // namespace tv::web
