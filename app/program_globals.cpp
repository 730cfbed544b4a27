/*
 * Each accessor hands out a reference to its own function-local static, made on first use.
 */
#include "app/program_globals.h"

namespace vtq {

std::u16string& PendingForumLink() {
  static std::u16string link;
  return link;
}

bool& AutomationConnected() {
  static bool connected = false;
  return connected;
}

}  // namespace vtq
