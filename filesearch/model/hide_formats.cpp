/*
 * Decides which entries a listing leaves out, and carries the archive settings beside that. A
 * TConfigHideFormats is plain data: mask texts and switches, copied with Assign and compared with
 * SameAs. THideMasks compiles those texts once, then tests entries by the leading dot first and
 * the masks second. A later change to the configuration does not reach a THideMasks already built
 * from it.
 */
#include "filesearch/model/hide_formats.h"

#include "filesearch/model/messages.h"
#include "text/case_conversion.h"

namespace vtq {

namespace {

// Backup copies (".bak" and digits, ".~" and a run without dots, "Backup 12
// of"), working copies and the lock files of office documents.
constexpr char16_t kHiddenFileMasks[] =
    uR"(\.bak\d*$;\.~[^.]*$;^Backup [0-9]+ of)"
    u"\r\n"
    uR"(^Working copy of;^~\$.*\.(?:xls|doc|ppt)[xm]?)";
// The same backup names, and the folders of history, recovery and
// version control.
constexpr char16_t kHiddenFolderMasks[] =
    uR"(\.bak\d*$;\.~[^.]*$;^Backup [0-9]+ of;^__history$)"
    u"\r\n"
    uR"(^__recovery$)"
    u"\r\n"
    uR"(^\.svn$)";

}  // namespace

// RegexMasks has to be true together with these mask texts, or they would be read as wildcards.
TConfigHideFormats::TConfigHideFormats()
    : Description(std::u16string(msg::kHideBackupsDescription) + u"  " + msg::kHideVersionControlDescription),
      RegexMasks(true),
      FileMasks(kHiddenFileMasks),
      FolderMasks(kHiddenFolderMasks) {}

std::unique_ptr<TConfigHideFormats> TConfigHideFormats::CreateDefault() {
  auto config = std::make_unique<TConfigHideFormats>();
  config->HideHidden = true;
  config->HideSystem = true;
  config->Description += std::u16string(u"  ") + msg::kHideAttributesDescription;
  return config;
}

// Copies field by field, so a new field must be added here or Clone will lose it.
void TConfigHideFormats::Assign(const TConfigHideFormats& Other) {
  Description = Other.Description;
  HideHidden = Other.HideHidden;
  HideSystem = Other.HideSystem;
  RegexMasks = Other.RegexMasks;
  FileMasks = Other.FileMasks;
  FolderMasks = Other.FolderMasks;
}

std::unique_ptr<TConfigHideFormats> TConfigHideFormats::Clone(const TConfigHideFormats& Other) {
  // The empty constructor skips the default masks, which Assign would overwrite at once. It is
  // private, so make_unique cannot call it.
  std::unique_ptr<TConfigHideFormats> clone(new TConfigHideFormats(TEmpty{}));
  clone->Assign(Other);
  return clone;
}

// Masks are compared as text: "a;b" and "b;a" count as different.
bool TConfigHideFormats::SameAs(const TConfigHideFormats& Other) const {
  return HideHidden == Other.HideHidden && HideSystem == Other.HideSystem && RegexMasks == Other.RegexMasks &&
         UnicodeSameText(FileMasks, Other.FileMasks) && UnicodeSameText(FolderMasks, Other.FolderMasks);
}

THideMasks::THideMasks(const TConfigHideFormats& Config) : hide_hidden_(Config.HideHidden) {
  if (!Config.FileMasks.empty()) files_.SetMasks(Config.FileMasks, Config.RegexMasks);
  if (!Config.FolderMasks.empty()) folders_.SetMasks(Config.FolderMasks, Config.RegexMasks);
}

bool THideMasks::HidesFile(const std::u16string& FullPath, const std::u16string& Name) {
  if (hide_hidden_ && HasHiddenAttribute(Name)) return true;
  return files_.HasMasks() && files_.Matches(FullPath, Name);
}

bool THideMasks::HidesFileIn(const std::u16string& FolderPath, const std::u16string& Name) {
  if (hide_hidden_ && HasHiddenAttribute(Name)) return true;
  if (!files_.HasMasks()) return false;
  // Joining "/src/" and "a.txt" for each entry would cost a new string, so masks that look only at
  // the name get an empty path.
  return files_.Matches(files_.HasPathMasks() ? FolderPath + Name : std::u16string(), Name);
}

// Uses the folder masks alone: with the default texts a folder "__history" is hidden, but a file
// of that name is not.
bool THideMasks::HidesFolder(const std::u16string& FullPath, const std::u16string& Name) {
  if (hide_hidden_ && HasHiddenAttribute(Name)) return true;
  return folders_.HasMasks() && folders_.Matches(FullPath, Name);
}

TConfigArchiveFormats::TConfigArchiveFormats() {
  // Slot 0 gets index 1 and slot 26 gets index 27, which is why Formats subtracts 1.
  for (int i = 0; i < kFormatCount; ++i)
    formats_[static_cast<size_t>(i)] = std::make_unique<TConfigArchiveFormat>(static_cast<uint8_t>(i + 1));
}

std::unique_ptr<TConfigArchiveFormats> TConfigArchiveFormats::CreateDefault() {
  auto config = std::make_unique<TConfigArchiveFormats>();
  config->Description = msg::kArchiveFormatsDescription;
  config->RawArchives = true;
  return config;
}

void TConfigArchiveFormats::Assign(const TConfigArchiveFormats& Other) {
  if (&Other == this) return;
  Description = Other.Description;
  // Copied too, so that a copy treats archives as its source does.
  RawArchives = Other.RawArchives;
  // The entries are filled in place and not replaced, so references obtained from Formats stay
  // valid. Format is the same in both slots and needs no copy.
  for (size_t i = 0; i < formats_.size(); ++i) {
    formats_[i]->Masks = Other.formats_[i]->Masks;
    formats_[i]->Enabled = Other.formats_[i]->Enabled;
  }
}

std::unique_ptr<TConfigArchiveFormats> TConfigArchiveFormats::Clone(const TConfigArchiveFormats& Other) {
  // The constructor has to create the entries first, because Assign writes through each pointer.
  auto clone = std::make_unique<TConfigArchiveFormats>();
  clone->Assign(Other);
  return clone;
}

}  // namespace vtq
