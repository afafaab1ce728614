// SETUPWZ: builds a first configuration for TELVIG from everyday questions.

#include "platform/machine.h"
#include "setupwz/text_store.h"
#include "setupwz/wizard.h"

int main(int argc, char** argv) {
  return tv::RunProgram(argc, argv, [](tv::Machine& m, const std::string&) {
    return tv::setupwz::RunSetupwz(m, tv::setupwz::SetupwzTextItems());
  });
}
