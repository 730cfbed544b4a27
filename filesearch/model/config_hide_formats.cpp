/*
 * Supplies the default description and masks for hiding backup and version control items, and
 * copies such settings between objects.
 */
#include "filesearch/model/config_hide_formats.h"

#include "filesearch/model/messages.h"

namespace vtq {

// The masks are regular expressions, separated by semicolons or line breaks: the first fits
// plan.bak2, the last ~$plan.xlsx.
std::u16string TConfigHideFormats::DefaultFileMasks() {
  return u"\\.bak\\d*$;\\.~[^.]*$;^Backup [0-9]+ of\r\n^Working copy of;^~\\$.*\\.(?:xls|doc|ppt)[xm]?";
}

std::u16string TConfigHideFormats::DefaultFolderMasks() {
  return u"\\.bak\\d*$;\\.~[^.]*$;^Backup [0-9]+ of;^__history$\r\n^__recovery$\r\n^\\.svn$";
}

TConfigHideFormats::TConfigHideFormats()
    : Description(std::u16string(msg::kHideBackupsDescription) + u"  " + msg::kHideVersionControlDescription + u"  " +
                  msg::kHideAttributesDescription),
      FileMasks(DefaultFileMasks()),
      FolderMasks(DefaultFolderMasks()) {}

// Copies field by field, so a new setting must be added here too.
void TConfigHideFormats::Assign(const TConfigHideFormats& Other) {
  if (&Other == this) return;
  Description = Other.Description;
  HideHidden = Other.HideHidden;
  HideSystem = Other.HideSystem;
  UseRegex = Other.UseRegex;
  FileMasks = Other.FileMasks;
  FolderMasks = Other.FolderMasks;
}

}  // namespace vtq
