#pragma once
// The special folders of the desktop. Every path ends in "/"; a folder that
// has no counterpart on this desktop is the empty string.
//
//   MyDocuments, Desktop     the XDG user folders (user-dirs.dirs), else
//                            $HOME/ and $HOME/Desktop/
//   AppData                  $XDG_CONFIG_HOME, else ~/.config/
//   StartMenu, Programs      $XDG_DATA_HOME/applications/
//   StartUp                  $XDG_CONFIG_HOME/autostart/
//   CommonAppData            the first of $XDG_CONFIG_DIRS (/etc/xdg/)
//   CommonStartMenu,
//   CommonPrograms           /usr/share/applications/ (the last of $XDG_DATA_DIRS)
//   CommonStartup            /etc/xdg/autostart/ (the first of $XDG_CONFIG_DIRS)
//   Temp                     $TMPDIR, else /tmp/
//   SendTo, QuickLaunch, CommonDocuments, CommonDesktop, Windows, System: none
#include <string>

#include "platform/persistent.h"

namespace vtq {

class TSystemFolders : public TObject {
 public:
  // Fills every folder from the environment as it is now.
  TSystemFolders();
  std::u16string ClassName() const override { return u"TSystemFolders"; }

  std::u16string MyDocuments, AppData, Desktop, StartMenu, Programs, StartUp, SendTo, QuickLaunch,
      CommonDocuments, CommonAppData, CommonDesktop, CommonStartMenu, CommonPrograms, CommonStartup, Windows,
      System, Temp;
};

// The shared instance, created on first use and kept for the rest of the
// process.
const TSystemFolders& SystemFolders();

}  // namespace vtq
