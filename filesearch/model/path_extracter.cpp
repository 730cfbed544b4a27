/*
 * Cuts a path into drive, folders and name pieces and builds other paths from them. SetPath only
 * marks the parts stale; the next read runs Split, which ends the cutting of the name in SplitName
 * and fills the folder tables that later calls index. ReplacePlaceholders walks a template from
 * its end, gives each percent group to FillGroup, which asks Lookup for each component until one
 * is unknown, and can pass the result on to MakeAbsolute. The parts are shared mutable state, so
 * views and references taken from them hold only until the next split.
 */
#include "filesearch/model/path_extracter.h"

#include <limits>
#include <vector>

namespace vtq {

namespace {

bool IsTemplateSeparator(char16_t C) { return C == u'\\' || C == u'/'; }

bool IsAsciiLetter(char16_t C) { return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z'); }

char16_t AsciiUpper(char16_t C) { return C >= u'a' && C <= u'z' ? static_cast<char16_t>(C - 32) : C; }

bool SameAsciiText(std::u16string_view A, std::u16string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (AsciiUpper(A[i]) != AsciiUpper(B[i])) return false;
  return true;
}

// An optional sign and decimal digits that fit in 32 bits.
std::optional<int32_t> ParseIndex(std::u16string_view Text) {
  size_t i = 0;
  bool negative = false;
  if (i < Text.size() && (Text[i] == u'+' || Text[i] == u'-')) negative = Text[i++] == u'-';
  // Empty text or a lone sign is no number, so "PATH<" names no placeholder.
  if (i == Text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < Text.size(); ++i) {
    if (Text[i] < u'0' || Text[i] > u'9') return std::nullopt;
    value = value * 10 + (Text[i] - u'0');
    // One more than the 32-bit maximum is let through because a minus sign may still turn it into
    // the minimum; the check after the sign rejects it when positive. Stopping here also keeps a
    // long digit string from overflowing the 64-bit value.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace

void TPathExtracter::SetPath(const std::u16string& Path) {
  // Comparing first is what keeps the parts of an unchanged path; a new path costs nothing until a
  // part is read.
  if (Path == path_) return;
  path_ = Path;
  split_done_ = false;
}

// --- Splitting ---

void TPathExtracter::Split() {
  ++split_count_;
  const std::u16string& p = path_;
  posix_ = !p.empty() && p[0] == u'/';
  separator_ = posix_ ? u'/' : u'\\';
  // The folders start after the drive: "C:", or "\\server" of a network path.
  size_t n = 0;
  if (!posix_ && p.size() >= 2) {
    if (p[1] == u':' && IsAsciiLetter(p[0])) {
      n = 2;
    } else if (p[0] == u'\\' && p[1] == u'\\') {
      // The search starts behind the two leading backslashes. In "\\server\share\file" it stops at
      // index 8, so the drive is "\\server" and "share" becomes the first folder.
      const size_t next = p.find(u'\\', 2);
      n = next == std::u16string::npos ? p.size() : next;
    }
  }
  drive_ = p.substr(0, n);
  size_t start = n;
  // Skips one separator after the drive, which would otherwise produce an empty first folder.
  // "C:\a\b.txt" starts at 3, "C:b.txt" at 2.
  if (start < p.size() && p[start] == separator_) ++start;
  folder_count_ = 0;
  size_t pos = start;
  // Folders are stored from slot 1, so kMaxFolders is the last valid slot. When the limit ends the
  // loop, the rest of the path, separators included, becomes the file name.
  while (folder_count_ < kMaxFolders) {
    const size_t next = p.find(separator_, pos);
    if (next == std::u16string::npos) break;
    folders_[static_cast<size_t>(++folder_count_)] = p.substr(pos, next - pos);
    pos = next + 1;
  }
  file_name_ = p.substr(pos);
  SplitName();
  // Drive and folders: the path without the file name and the separator
  // before it (a separator that belongs to the drive stays).
  size_t end = p.size() - file_name_.size();
  if (end > n && p[end - 1] == separator_) --end;
  folder_path_ = p.substr(0, end);
  // For "/b.txt" the cut above leaves nothing, so the root is put back.
  if (posix_ && folder_path_.empty()) folder_path_ = u"/";
  // For "C:\b.txt" start is 3 and end is 2; without the test the unsigned length would wrap
  // around.
  folder_rest_ = start < end ? p.substr(start, end - start) : std::u16string();
  // Builds each joined path from the one before it. With folders a, b, c, paths_[2] is "a\b" and
  // paths_back_[2] is "b\c". Slots above the count keep texts of earlier paths, so a reader must
  // check the index against folder_count_ first.
  const auto count = static_cast<size_t>(folder_count_);
  if (count > 0) {
    paths_[1] = folders_[1];
    paths_back_[1] = folders_[count];
    for (size_t i = 2; i <= count; ++i) {
      paths_[i] = paths_[i - 1] + separator_ + folders_[i];
      paths_back_[i] = folders_[count - i + 1] + separator_ + paths_back_[i - 1];
    }
  }
  // Set last, so a split that ends in an exception is done again on the next read.
  split_done_ = true;
}

void TPathExtracter::SplitName() {
  const size_t first = file_name_.find(u'.');
  if (first == std::u16string::npos) {
    file_name_no_ext_ = file_name_;
    // The pieces still hold the values of the previous path and must be emptied. Without a dot
    // only the name without extension has a value here.
    file_name_no_dot_.clear();
    file_name_no_gz_.clear();
    file_ext_.clear();
    file_long_ext_.clear();
    return;
  }
  // The first dot bounds the long extension, the last dot the short one. "a.tar.gz" gives "a" and
  // "tar.gz" at the first, "a.tar" and "gz" at the last; as gz marks compression, the name without
  // it is "a.tar".
  const size_t last = file_name_.rfind(u'.');
  file_name_no_dot_ = file_name_.substr(0, first);
  file_long_ext_ = file_name_.substr(first + 1);
  file_name_no_ext_ = file_name_.substr(0, last);
  file_ext_ = file_name_.substr(last + 1);
  const bool compressed = SameAsciiText(file_ext_, u"gz") || SameAsciiText(file_ext_, u"bz2") ||
                          SameAsciiText(file_ext_, u"xz");
  file_name_no_gz_ = compressed ? file_name_no_ext_ : file_name_;
}

// In each of these getters the comma operator finishes the split before the member is returned.
const std::u16string& TPathExtracter::Drive() { return EnsureSplit(), drive_; }
const std::u16string& TPathExtracter::FileName() { return EnsureSplit(), file_name_; }
const std::u16string& TPathExtracter::FileNameNoExt() { return EnsureSplit(), file_name_no_ext_; }
const std::u16string& TPathExtracter::FileNameNoDot() { return EnsureSplit(), file_name_no_dot_; }
const std::u16string& TPathExtracter::FileNameNoGz() { return EnsureSplit(), file_name_no_gz_; }
const std::u16string& TPathExtracter::FileExt() { return EnsureSplit(), file_ext_; }
const std::u16string& TPathExtracter::FileLongExt() { return EnsureSplit(), file_long_ext_; }
const std::u16string& TPathExtracter::FolderPath() { return EnsureSplit(), folder_path_; }
const std::u16string& TPathExtracter::FolderRest() { return EnsureSplit(), folder_rest_; }
int32_t TPathExtracter::FolderCount() { return EnsureSplit(), folder_count_; }
bool TPathExtracter::IsPosix() { return EnsureSplit(), posix_; }

std::u16string_view TPathExtracter::Folders(int32_t Index) {
  EnsureSplit();
  return Index >= 1 && Index <= folder_count_ ? std::u16string_view(folders_[static_cast<size_t>(Index)])
                                              : std::u16string_view();
}

std::u16string_view TPathExtracter::FoldersBack(int32_t Index) {
  EnsureSplit();
  // Mirrors the index: with three folders, 1 becomes 3, the folder that holds the file.
  return Index >= 1 && Index <= folder_count_ ? Folders(folder_count_ - Index + 1) : std::u16string_view();
}

std::u16string_view TPathExtracter::Paths(int32_t Index) {
  EnsureSplit();
  return Index >= 1 && Index <= folder_count_ ? std::u16string_view(paths_[static_cast<size_t>(Index)])
                                              : std::u16string_view();
}

std::u16string_view TPathExtracter::PathsBack(int32_t Index) {
  EnsureSplit();
  return Index >= 1 && Index <= folder_count_ ? std::u16string_view(paths_back_[static_cast<size_t>(Index)])
                                              : std::u16string_view();
}

// --- Placeholders ---

std::optional<std::u16string> TPathExtracter::Lookup(std::u16string_view Name) {
  // The table below points at the members, so they must belong to the current path before a value
  // is read.
  EnsureSplit();
  std::u16string upper(Name);
  for (char16_t& c : upper) c = AsciiUpper(c);
  const std::pair<std::u16string_view, const std::u16string*> exact[] = {
      {u"FILE", &path_},
      {u"FILENAME", &file_name_},
      {u"PATH", &folder_path_},
      {u"FOLDER", &folder_rest_},
      {u"DRIVE", &drive_},
      {u"FILENAMENOEXT", &file_name_no_ext_},
      {u"FILENAMENODOT", &file_name_no_dot_},
      {u"FILENAMENOGZ", &file_name_no_gz_},
      {u"FILEEXT", &file_ext_},
      {u"FILELONGEXT", &file_long_ext_},
  };
  // Whole names are tried first, so a plain "PATH" or "FOLDER" never reaches the index parsing
  // below.
  for (const auto& [name, value] : exact)
    if (upper == name) return *value;
  const bool folder = upper.starts_with(u"FOLDER");
  const bool path = upper.starts_with(u"PATH");
  if (!folder && !path) return std::nullopt;
  std::u16string_view rest = std::u16string_view(upper).substr(folder ? 6 : 4);
  const bool back = !rest.empty() && rest[0] == u'<';
  if (back) rest.remove_prefix(1);
  const std::optional<int32_t> index = ParseIndex(rest);
  // Nothing means "not a placeholder" and makes FillGroup stop; a known name without a value
  // returns an empty text instead and is replaced.
  if (!index) return std::nullopt;
  const int32_t n = *index;
  const int32_t count = folder_count_;
  if (folder) return std::u16string(back ? FoldersBack(n) : Folders(n));
  if (count == 0) return std::u16string();
  if (n >= 1 && n <= count) return std::u16string(back ? PathsBack(n) : Paths(n));
  // An index beyond the count gives all folders, the same text from either side.
  if (n > count) return std::u16string(Paths(count));
  // A negative index drops folders. With a, b, c, "PATH-1" drops the first and gives "b\c", while
  // "PATH<-1" drops the last and gives "a\b". Zero, or dropping all folders, ends in the empty
  // text below.
  if (n <= -1 && n > -count) return std::u16string(back ? Paths(count + n) : PathsBack(count + n));
  return std::u16string();
}

// One group between two percent signs, components separated by "\" or "/",
// filled from right to left. Returns the text that replaces "%Body%";
// Untouched when the last component names no placeholder, Whole when every
// component was replaced (and both signs went with them).
std::u16string TPathExtracter::FillGroup(std::u16string_view Body, bool& Untouched, bool& Whole) {
  // Components and the separators around them: Seps[i] stands before
  // component i, Seps[m] after the last (0 where there is none).
  std::vector<std::u16string_view> comps;
  std::vector<char16_t> seps;
  size_t begin = 0;
  char16_t lead = 0;
  // The length tests here and for the trailing separator leave at least one character, so a body
  // that is just a separator is treated as components.
  if (Body.size() > 1 && IsTemplateSeparator(Body[0])) {
    lead = Body[0];
    begin = 1;
  }
  char16_t trail = 0;
  size_t end = Body.size();
  if (end > begin + 1 && IsTemplateSeparator(Body[end - 1])) {
    trail = Body[end - 1];
    --end;
  }
  seps.push_back(lead);
  size_t pos = begin;
  for (;;) {
    size_t next = pos;
    while (next < end && !IsTemplateSeparator(Body[next])) ++next;
    comps.push_back(Body.substr(pos, next - pos));
    if (next >= end) break;
    seps.push_back(Body[next]);
    pos = next + 1;
  }
  seps.push_back(trail);
  const size_t m = comps.size();
  // The loop above adds at least one component, so m - 1 is valid. A single component without
  // separators gives 0, and its value then keeps its own separators.
  const char16_t groupSep = trail ? trail : seps[m - 1];

  std::vector<std::u16string> values(m);
  size_t stop = m;  // the component that named no placeholder, m for none
  bool placed = false;
  for (size_t i = m; i-- > 0;) {
    std::optional<std::u16string> value = Lookup(comps[i]);
    if (!value) {
      // Components from here to the left stay literal, even where one of them would name a
      // placeholder.
      stop = i;
      break;
    }
    if (groupSep) {
      // In a POSIX path a backslash belongs to a name and must survive; "/" is replaced for both
      // forms.
      for (char16_t& c : *value)
        if (c == u'/' || (c == u'\\' && !posix_)) c = groupSep;
    }
    if (value->empty()) {
      // An empty value takes one separator along: the one after it while
      // there is one, else the one before it. The first component of a group
      // that ends in a separator and holds nothing so far takes the leading
      // separator too, so that no lone separator is left.
      if (seps[i + 1]) {
        // For "C:\b.txt" the group "FOLDER\FILENAME" has an empty folder, so its separator goes
        // and "b.txt" remains.
        seps[i + 1] = 0;
        if (i == 0 && trail && !placed) seps[0] = 0;
      } else if (seps[i]) {
        seps[i] = 0;
      }
    } else {
      placed = true;
    }
    values[i] = std::move(*value);
  }
  Untouched = stop == m - 1;
  Whole = stop == m;
  if (Untouched) return u"%" + std::u16string(Body) + u"%";
  std::u16string out;
  // The opening sign stays in a partly filled group, so the caller can use it as the closing sign
  // of a group further left.
  if (!Whole) out += u'%';
  if (seps[0]) out += seps[0];
  for (size_t i = 0; i < m; ++i) {
    if (Whole || i > stop) out += values[i];
    else out += comps[i];
    if (seps[i + 1]) out += seps[i + 1];
  }
  return out;
}

std::u16string TPathExtracter::ReplacePlaceholders(const std::u16string& Template, bool MakeAbsolute_,
                                                   bool AllowRelative) {
  EnsureSplit();
  std::u16string text = Template;
  // Closing signs are looked for before Limit.
  size_t limit = text.size();
  // Working from the end keeps filled-in text out of the search, so a percent sign inside a value
  // is not read as a placeholder. The limit shrinks on each pass, which ends the loop.
  while (limit > 0) {
    const size_t close = text.rfind(u'%', limit - 1);
    if (close == std::u16string::npos || close == 0) break;
    const size_t open = text.rfind(u'%', close - 1);
    if (open == std::u16string::npos) break;
    // The shortest names, FILE and PATH, have four characters. In "%FILE%x%" the pair around "x"
    // is refused, and its opening sign then closes "%FILE%".
    if (close - open - 1 < 4) {
      // No group: the opening sign closes the next attempt.
      limit = open + 1;
      continue;
    }
    bool untouched = false, whole = false;
    const std::u16string filled =
        FillGroup(std::u16string_view(text).substr(open + 1, close - open - 1), untouched, whole);
    if (untouched) {
      limit = open + 1;
      continue;
    }
    text.replace(open, close - open + 1, filled);
    limit = whole ? open : open + 1;
  }
  if (MakeAbsolute_ && (!drive_.empty() || posix_)) text = MakeAbsolute(text, AllowRelative);
  return text;
}

// --- Completing relative paths ---

std::u16string TPathExtracter::MakeAbsolute(const std::u16string& Text, bool AllowRelative) {
  EnsureSplit();
  // A lone quote would leave nothing behind it, and the code below reads the first character.
  if (Text.empty() || Text == u"\"") return Text;
  std::u16string quote;
  std::u16string_view t = Text;
  if (t[0] == u'"') {
    quote = u"\"";
    t.remove_prefix(1);
  }
  // Leading "..": each level takes the separator after it along.
  int32_t levels = 0;
  size_t pos = 0;
  // The two dots must end the text or stand before a separator, so a name such as "..x" is no
  // level. "..\..\x" counts two levels and leaves "x".
  while (t.substr(pos, 2) == u".." && (pos + 2 == t.size() || IsTemplateSeparator(t[pos + 2]))) {
    ++levels;
    pos = std::min(pos + 3, t.size());
  }
  const std::u16string separator(1, separator_);
  std::u16string result;
  if (levels > 0) {
    std::u16string rest(t.substr(pos));
    std::u16string sep = separator;
    if (!rest.empty()) {
      if (IsTemplateSeparator(rest[0])) sep = std::u16string(1, rest[0]);
      else rest = separator + rest;
    }
    // Levels count from the folder of the file. Against "C:\a\b\f.txt", "..\x" keeps one of two
    // folders and gives "C:\a\x"; "..\..\x" keeps none and gives "C:\x".
    if (levels < folder_count_)
      result = drive_ + sep + paths_[static_cast<size_t>(folder_count_ - levels)] + rest;
    else
      result = drive_ + rest;
    // Above the top of a POSIX path is its root.
    if (posix_ && result.empty()) result = u"/";
  } else if ((t[0] == u'\\' || (posix_ && t[0] == u'/')) && (t.size() == 1 || !IsTemplateSeparator(t[1]))) {
    // A second separator would mean a network path, which the condition excludes. A POSIX path has
    // an empty drive, so the text stays as it is.
    result = drive_ + std::u16string(t);
  } else if (AllowRelative && !(posix_ && t[0] == u'/') && !t.starts_with(u"\\\\") &&
             t.find(u':') == std::u16string_view::npos) {
    // Against "C:\a\b\f.txt", "x.txt" becomes "C:\a\b\x.txt". Texts with a colon are kept out
    // because they may name a drive of their own.
    result = drive_ + separator;
    if (folder_count_ > 0) result += paths_[static_cast<size_t>(folder_count_)] + separator;
    result += t;
  } else {
    result = std::u16string(t);
  }
  return quote + result;
}

}  // namespace vtq
