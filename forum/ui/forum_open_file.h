#pragma once
// Hands the forum's temporary attachment copies to the desktop: a file to
// its default application, a file that could run as a program shown in its
// folder instead.
namespace vtq {

// Installs the hook of the forum data (SetForumOpenFileHook) that uses
// QDesktopServices; the panel calls it once.
void InstallForumOpenFileHook();

}  // namespace vtq
