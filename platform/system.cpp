/*
 * Picks the restart command; an unset or empty TELVIGIL_RESTART means systemctl reboot.
 */
#include "platform/system.h"

#include <cstdlib>

namespace tv {

std::string RestartCommandText() {
  const char* setting = std::getenv("TELVIGIL_RESTART");
  return setting != nullptr && setting[0] != '\0' ? setting : "systemctl reboot";
}

}  // namespace tv
