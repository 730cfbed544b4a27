#pragma once
// TPathExtracter cuts one path into its parts (drive, folders, file name and
// the pieces of the name) and fills templates with them: a target or backup
// location such as D:\backup\%FOLDER\FILENAMENOGZ% names one file per path
// that is set. MakeAbsolute completes relative texts (leading "..", a text
// rooted without a drive, a bare relative path) against the path that was
// set.
//
// Paths come in two forms. A Windows path ("C:\dir\file",
// "\\server\share\file", "\dir\file", "file") is cut at backslashes, a "/"
// in it being part of a name. A POSIX path (one that begins with "/") is cut
// at "/", a "\" in it being part of a name; it has no drive, PATH begins
// with "/" and the folder parts are joined with "/". In templates and in the
// texts that MakeAbsolute completes, "\" and "/" both separate components.
//
// Setting the same path again keeps the parts: a path is split at most once,
// on the first read after it was set. One instance serves one thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vtq {

class TPathExtracter {
 public:
  static constexpr int32_t kMaxFolders = 99;

  TPathExtracter() = default;

  // Marks the parts stale when Path differs (exactly) from the current one.
  void SetPath(const std::u16string& Path);
  const std::u16string& Path() const { return path_; }

  // The template with its placeholders filled from the parts of Path; with
  // MakeAbsolute_, and a Path that has a drive or is a POSIX path, the
  // result is completed by MakeAbsolute.
  std::u16string ReplacePlaceholders(const std::u16string& Template, bool MakeAbsolute_, bool AllowRelative);
  // Completes Text against Path: leading ".." levels climb its folders, a
  // text rooted without a drive gets Path's drive, and with AllowRelative a
  // relative text is resolved in Path's folder. A leading double quote is
  // kept in front.
  std::u16string MakeAbsolute(const std::u16string& Text, bool AllowRelative);

  // --- The parts (split on first use) ---
  const std::u16string& Drive();
  const std::u16string& FileName();
  const std::u16string& FileNameNoExt();
  const std::u16string& FileNameNoDot();
  const std::u16string& FileNameNoGz();
  const std::u16string& FileExt();
  const std::u16string& FileLongExt();
  // Drive and folders without a trailing separator ("PATH").
  const std::u16string& FolderPath();
  // The folders alone ("FOLDER").
  const std::u16string& FolderRest();
  int32_t FolderCount();
  // 1-based; empty outside 1..FolderCount.
  std::u16string_view Folders(int32_t Index);
  // The Index-th folder counted from the file.
  std::u16string_view FoldersBack(int32_t Index);
  // The first Index folders joined.
  std::u16string_view Paths(int32_t Index);
  // The last Index folders joined.
  std::u16string_view PathsBack(int32_t Index);
  // The path is a POSIX path.
  bool IsPosix();

  // The value of one placeholder name (any case), or nothing when it names
  // no placeholder.
  std::optional<std::u16string> Lookup(std::u16string_view Name);

 private:
  friend class TPathExtracterProbe;

  void Split();
  void EnsureSplit() {
    if (!split_done_) Split();
  }
  void SplitName();
  std::u16string FillGroup(std::u16string_view Body, bool& Untouched, bool& Whole);
  bool IsPathSeparator(char16_t C) const { return C == separator_; }

  std::u16string path_;
  bool split_done_ = true;  // the empty path has empty parts
  bool posix_ = false;
  char16_t separator_ = u'\\';
  std::u16string drive_;
  std::u16string file_name_;
  std::u16string file_name_no_ext_;
  std::u16string file_name_no_dot_;
  std::u16string file_name_no_gz_;
  std::u16string file_ext_;
  std::u16string file_long_ext_;
  std::u16string folder_path_;
  std::u16string folder_rest_;
  int32_t folder_count_ = 0;
  std::array<std::u16string, kMaxFolders + 1> folders_;
  std::array<std::u16string, kMaxFolders + 1> paths_;
  std::array<std::u16string, kMaxFolders + 1> paths_back_;
  int64_t split_count_ = 0;  // splits so far, for tests
};

}  // namespace vtq
