// TELVIG: watches the telephone line through the modem's ring indicator.

#include "platform/machine.h"
#include "telvig/shell/startup.h"

int main(int argc, char** argv) {
  return tv::RunProgram(argc, argv, [](tv::Machine& m, const std::string& command_tail) {
    tv::TelvigScreens screens;
    return tv::RunTelvig(m, command_tail, screens);
  });
}
