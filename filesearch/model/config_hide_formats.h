#pragma once
// TConfigHideFormats: the masks of the files and folders that file
// selections leave out (backup copies, working copies, version-control
// folders), and whether files and folders with the hidden or system
// attribute are left out too. The masks are file masks or regular
// expressions; a mask list may hold line breaks besides ";".
#include <string>

#include "platform/persistent.h"

namespace vtq {

class TConfigHideFormats : public TObject {
 public:
  // Hides hidden and system entries, with the default regex masks.
  TConfigHideFormats();
  std::u16string ClassName() const override { return u"TConfigHideFormats"; }

  std::u16string Description;
  bool HideHidden = true;
  bool HideSystem = true;
  bool UseRegex = true;  // the masks are regular expressions
  std::u16string FileMasks;
  std::u16string FolderMasks;

  void Assign(const TConfigHideFormats& Other);
  bool operator==(const TConfigHideFormats& Other) const {
    return Description == Other.Description && HideHidden == Other.HideHidden && HideSystem == Other.HideSystem &&
           UseRegex == Other.UseRegex && FileMasks == Other.FileMasks && FolderMasks == Other.FolderMasks;
  }

  // The default mask lists (lines joined by CR LF).
  static std::u16string DefaultFileMasks();
  static std::u16string DefaultFolderMasks();
};

}  // namespace vtq
