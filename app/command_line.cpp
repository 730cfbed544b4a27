#include "app/command_line.h"

#include "app/program_globals.h"

namespace vtq {

TCommandLine& CommandLine() {
  static TCommandLine command_line;
  return command_line;
}

void ParseCommandLine() {}

void RegisterRunningObject() {}

std::unique_ptr<TVantoAction> ActionFromCommandLine() { return nullptr; }

// Without a link there is nothing to hand over; the sender side of the
// hand-off comes with the forum's links, so a link is opened here.
bool FindRunningInstance(const std::u16string& /*ClassName*/) { return false; }

}  // namespace vtq
