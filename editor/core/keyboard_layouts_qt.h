#pragma once
// The keyboard layouts of the user's session, read from the X server's XKB
// settings (`setxkbmap -query`) or, without a display, from the system's
// keyboard settings (/etc/default/keyboard).
#include <string>

namespace vtq {

// The session's XKB layout names ("us,de"); empty when nothing says.
std::string SessionXkbLayoutNames();

// Makes the session's layouts the service every editor asks
// (SetKeyboardLayouts), once; later calls change nothing.
void InstallSessionKeyboardLayouts();

}  // namespace vtq
