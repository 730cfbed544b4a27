#pragma once
// The process-wide values the program block, the main window and the
// automation share: the forum link waiting to be opened and whether an
// automation client is connected. The forum session is the forum client's
// CurrentForumLogin (forum/forum_threads.h).
#include <string>

namespace vtq {

// The forum path of a link ("view/..." or "meta/..."), from the command line
// or from a second instance; empty when none waits.
std::u16string& PendingForumLink();
// An automation object exists: closing the main window only hides it.
bool& AutomationConnected();

}  // namespace vtq
