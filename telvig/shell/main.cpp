// TELVIG: watches the telephone line through the modem's ring indicator.

#include "platform/machine.h"
#include "telvig/shell/port_message.h"
#include "telvig/shell/introduction.h"
#include "telvig/shell/main_menu.h"
#include "telvig/shell/startup.h"

int main(int argc, char** argv) {
  return tv::RunProgram(argc, argv, [](tv::Machine& m, const std::string& command_tail) {
    tv::TelvigScreens screens;
    screens.introduction = tv::ShowIntroduction;
    screens.main_menu = tv::ShowMainMenu;
    screens.port_not_found = [](tv::Machine& machine, tv::TelvigState& state, int port) {
      tv::shell::ShowPortNotFound(machine, port, state.config.background_color);
    };
    return tv::RunTelvig(m, command_tail, screens);
  });
}
