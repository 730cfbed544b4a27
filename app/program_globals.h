#pragma once
// The process-wide values the program block, the main window and the
// automation share: the forum link waiting to be opened, whether an
// automation client is connected, and the forum session.
#include <string>

namespace vtq {

class TForumLogin;

// The forum path of a link ("view/..." or "meta/..."), from the command line
// or from a second instance; empty when none waits.
std::u16string& PendingForumLink();
// An automation object exists: closing the main window only hides it.
bool& AutomationConnected();
// The forum session; nullptr while the forum client is not logged in.
TForumLogin*& CurrentForumLogin();

}  // namespace vtq
