#pragma once
// The hide and archive configurations that travel with every file selection.
//
// TConfigHideFormats says which files and folders never enter the
// file-system tree: names that match its masks (backup and working copies,
// version-control folders) and, with HideHidden, hidden entries. On Linux an
// entry is hidden when its name begins with "."; there is no system
// attribute, so HideSystem hides nothing here (it is kept and stored).
// THideMasks holds the compiled masks of one configuration for one thread.
//
// TConfigArchiveFormats carries the archive-format settings, which leave
// archive checking off.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "pattern/file_masks.h"
#include "pattern/pattern_token.h"

namespace vtq {

class TConfigHideFormats {
 public:
  // The masks of backup copies, working copies and version-control folders
  // (regular expressions), both attribute switches off.
  TConfigHideFormats();
  // What the settings object creates: the masks, and both switches on.
  static std::unique_ptr<TConfigHideFormats> CreateDefault();
  TConfigHideFormats(const TConfigHideFormats&) = delete;
  TConfigHideFormats& operator=(const TConfigHideFormats&) = delete;

  std::u16string Description;
  // Hidden entries are not listed.
  bool HideHidden = false;
  // Entries with the system attribute are not listed.
  bool HideSystem = false;
  // The mask texts are regular expressions (else wildcards).
  bool RegexMasks = false;
  // Lines separated by CR LF, masks within a line by ";".
  std::u16string FileMasks;
  std::u16string FolderMasks;

  void Assign(const TConfigHideFormats& Other);
  static std::unique_ptr<TConfigHideFormats> Clone(const TConfigHideFormats& Other);
  // Equal switches and mask texts equal ignoring case; the description is
  // not compared.
  bool SameAs(const TConfigHideFormats& Other) const;

 private:
  struct TEmpty {};
  explicit TConfigHideFormats(TEmpty) {}
};

// The compiled masks of a hide configuration. One object serves one thread.
class THideMasks {
 public:
  explicit THideMasks(const TConfigHideFormats& Config);

  // Whether a listing drops the entry: by its name's hidden mark (with
  // HideHidden) and then by the file or folder masks, tried on the name and
  // on the full path.
  bool HidesFile(const std::u16string& FullPath, const std::u16string& Name);
  bool HidesFolder(const std::u16string& FullPath, const std::u16string& Name);
  // HidesFile of the entry Name of the folder FolderPath (with its trailing
  // separator): the full path is made only for masks that read it.
  bool HidesFileIn(const std::u16string& FolderPath, const std::u16string& Name);
  // A name that the platform marks hidden: one that begins with ".".
  static bool HasHiddenAttribute(const std::u16string& Name) { return !Name.empty() && Name[0] == u'.'; }

 private:
  bool hide_hidden_;
  TFileMasks files_;
  TFileMasks folders_;
};

class TConfigArchiveFormat : public TPatternActionData {
 public:
  explicit TConfigArchiveFormat(uint8_t Format_) : Format(Format_) {}
  // The entry's index, 1 to 27.
  uint8_t Format;
  std::u16string Masks;
  bool Enabled = false;
};

class TConfigArchiveFormats {
 public:
  static constexpr int kFormatCount = 27;

  // The 27 entries with their indexes and empty settings.
  TConfigArchiveFormats();
  // What the file selection creates: archives are raw binary files.
  static std::unique_ptr<TConfigArchiveFormats> CreateDefault();
  TConfigArchiveFormats(const TConfigArchiveFormats&) = delete;
  TConfigArchiveFormats& operator=(const TConfigArchiveFormats&) = delete;

  // Every archive is a plain binary file; archive formats are not detected.
  bool RawArchives = false;
  std::u16string Description;

  // Description, RawArchives and each entry's Masks and Enabled.
  void Assign(const TConfigArchiveFormats& Other);
  static std::unique_ptr<TConfigArchiveFormats> Clone(const TConfigArchiveFormats& Other);
  // The entry of an index from 1 to 27.
  TConfigArchiveFormat& Formats(int Index) const { return *formats_.at(static_cast<size_t>(Index - 1)); }

 private:
  std::array<std::unique_ptr<TConfigArchiveFormat>, kFormatCount> formats_;
};

}  // namespace vtq
