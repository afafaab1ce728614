#pragma once
// The settings a test's program reads come from the test alone: whatever
// TELVIGIL_* variables the shell that ran the tests had (a build flag, a
// modem device) are taken out of this process's environment first.

namespace tv::test {

void ClearTelvigilSettings();

}  // namespace tv::test
