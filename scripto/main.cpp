// SCRIPTO: writes TV.BAT, tv.sh and the instructions for a shared line.

#include "platform/machine.h"
#include "scripto/scripto.h"

int main(int argc, char** argv) {
  return tv::RunProgram(argc, argv,
                        [](tv::Machine& m, const std::string& tail) { return tv::scripto::RunScripto(m, tail); });
}
