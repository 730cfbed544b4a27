/*
 * Keeps an ini file in memory as an ordered list of sections, each an ordered list of keys, with
 * an index from folded name to position beside each list. Loading goes from bytes through SetText
 * and SetStrings, which decode the values; UpdateFile goes back through GetText and GetStrings,
 * which encode them, so the stored values are always the plain ones. Changes reach the disk only
 * with UpdateFile. Erasing shifts positions, so the index concerned is then rebuilt. The damaged_
 * flag links the two directions: set while loading, it makes the next UpdateFile put the old file
 * aside first.
 */
#include "platform/mem_ini_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/file_messages.h"
#include "platform/file_state.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/locale.h"
#include "platform/utf.h"

namespace vtq {

namespace {

// Text that UTF-16 can hold: no NUL and no lone surrogate.
bool WellFormedText(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == 0) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

bool Blank(std::u16string_view text) {
  for (char16_t c : text)
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  return true;
}

// Only a to z are folded, so names that differ in the case of other letters, such as "Ä" and "ä",
// stay two different names.
std::u16string Fold(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return out;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The empty result stands for "not ASCII" as well as for empty input, so the number readers treat
// both as no number. Full-width digits are refused this way.
std::string Ascii(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char16_t c : s) {
    if (c > 0x7F) return std::string();
    out.push_back(static_cast<char>(c));
  }
  return out;
}

// Signed decimal with optional surrounding blanks; false for anything else.
bool ParseInt64(std::u16string_view text, int64_t& value) {
  const std::u16string_view t = Trim(text);
  const std::string s = Ascii(t);
  if (s.empty() || s.size() != t.size()) return false;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  // std::from_chars does not accept a plus sign, so it is skipped by hand; without the second test
  // "+-5" would pass as -5.
  if (*first == '+') {
    ++first;
    if (first == last || *first == '-') return false;
  }
  auto [ptr, ec] = std::from_chars(first, last, value);
  // The whole text must be used up, so "12abc" fails, and a number beyond 64 bits fails through
  // ec.
  return ec == std::errc() && ptr == last;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

// --- Quoted values ---

namespace {

// The quoted form of a value: in double quotes, with "\", the double quote,
// CR and LF escaped.
std::u16string QuotedValue(std::u16string_view Value) {
  std::u16string out = u"\"";
  for (char16_t c : Value) {
    switch (c) {
      case u'\\': out += u"\\\\"; break;
      case u'"': out += u"\\\""; break;
      case u'\r': out += u"\\r"; break;
      case u'\n': out += u"\\n"; break;
      default: out += c;
    }
  }
  out += u'"';
  return out;
}

}  // namespace

std::u16string TMemIniFile::EncodeValue(std::u16string_view Value) {
  // SetStrings trims values and DecodeValue strips a pair of outer quotes, so a value with outer
  // blanks or a leading quote survives only in quotes. A quote further in does no harm: say "hi"
  // is written as it is.
  bool quote = !Value.empty() && (Value.front() == u'"' || IsBlank(Value.front()) || IsBlank(Value.back()));
  // A line break would split the value over two lines of the file, so it forces the escaped form
  // too.
  for (char16_t c : Value)
    if (c == u'\r' || c == u'\n') quote = true;
  return quote ? QuotedValue(Value) : std::u16string(Value);
}

// Undoes QuotedValue. Text that QuotedValue could not have written, such as one with a bare quote
// inside or an unknown escape like \t, comes back unchanged, outer quotes included, so
// hand-written values are not mangled.
std::u16string TMemIniFile::DecodeValue(std::u16string_view Text) {
  if (Text.size() < 2 || Text.front() != u'"' || Text.back() != u'"') return std::u16string(Text);
  std::u16string out;
  // The loop stops before the closing quote, which the check above has already seen.
  for (size_t i = 1; i + 1 < Text.size(); ++i) {
    const char16_t c = Text[i];
    if (c == u'"') return std::u16string(Text);
    if (c != u'\\') {
      out += c;
      continue;
    }
    if (i + 2 >= Text.size()) return std::u16string(Text);  // a backslash escaping the closing quote
    switch (Text[++i]) {
      case u'\\': out += u'\\'; break;
      case u'"': out += u'"'; break;
      case u'r': out += u'\r'; break;
      case u'n': out += u'\n'; break;
      default: return std::u16string(Text);
    }
  }
  return out;
}

// --- Life ---

TMemIniFile::TMemIniFile(const std::u16string& FileName) : file_name_(FileName) { LoadFromFile(); }

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::LoadFromFile() {
  Clear();
  damaged_ = false;
  // With no name, no such file or a directory in its place, the content stays empty and does not
  // count as damaged.
  if (file_name_.empty()) return;
  struct stat st;
  if (::stat(Utf16ToUtf8(file_name_).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return;
  TFileStreamBeyondMaxPath in(file_name_, fmOpenRead | fmShareDenyWrite);
  const std::string bytes = ReadStreamToEnd(in);
  // The byte order mark is optional: without it the bytes are read as UTF-16 from the first one
  // on.
  const bool bom = bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE;
  const std::string_view payload = std::string_view(bytes).substr(bom ? 2 : 0);
  const std::u16string text = Utf16FromBytes(payload);
  SetText(text);
  // Three signs of damage: half a character at the end, text that UTF-16 cannot hold, and text
  // that is not blank yet yields no section. An empty file is therefore fine. What could be read
  // stays loaded.
  damaged_ = payload.size() % 2 != 0 || !WellFormedText(text) || (sections_.empty() && !Blank(text));
}

// Renames the damaged file to "<name>.damaged", the older copies moving on
// to ".damaged.1" and ".damaged.2" (the oldest goes).
void TMemIniFile::KeepDamagedFile() {
  const std::u16string kept = DamagedCopyName();
  // Runs from the oldest copy down, so ".damaged.1" has moved to ".damaged.2" before ".damaged"
  // takes its place; the other way round one file would be carried through all the names.
  for (int n = kKeptDamagedCopies - 1; n >= 1; --n) {
    const std::u16string older = kept + u"." + Utf8ToUtf16(std::to_string(n));
    const std::u16string newer = n == 1 ? kept : kept + u"." + Utf8ToUtf16(std::to_string(n - 1));
    if (FileExists(newer)) MoveFileReplacing(newer, older);
  }
  // When the file cannot be moved the exception leaves damaged_ set and stops UpdateFile before it
  // writes, so the unread content is not lost.
  if (FileExists(file_name_) && !MoveFileReplacing(file_name_, kept))
    throw EFCreateError(Format(msg::kCannotCreateFile, {kept, LastErrorText()}));
  damaged_ = false;
}

// Without Reload the content in memory stays and the next UpdateFile writes it under the new name.
void TMemIniFile::Rename(const std::u16string& FileName, bool Reload) {
  file_name_ = FileName;
  if (Reload) LoadFromFile();
}

void TMemIniFile::UpdateFile() {
  const std::u16string text = GetText();
  std::string bytes;
  bytes.reserve(2 + text.size() * 2);
  bytes += '\xFF';
  bytes += '\xFE';
  // The low byte goes first, matching the mark FF FE: "A" (0x0041) becomes 41 00.
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  // A file that could not be read is kept, not overwritten.
  if (damaged_) KeepDamagedFile();
  // Settings files hold logins (the proxy password): a new one is readable by its owner only.
  WriteFileReplacing(file_name_, bytes, 0600);
}

// --- Lookup ---

const TMemIniFile::TSection* TMemIniFile::FindSection(std::u16string_view Section) const {
  auto it = section_index_.find(Fold(Section));
  return it == section_index_.end() ? nullptr : sections_[it->second].get();
}

// Finds the section or appends it. The list holds pointers, so the reference stays good while more
// sections are added, which SetStrings relies on; it ends when the section is erased or the
// content cleared.
TMemIniFile::TSection& TMemIniFile::AddSection(std::u16string_view Section) {
  const std::u16string key = Fold(Section);
  auto it = section_index_.find(key);
  if (it != section_index_.end()) return *sections_[it->second];
  auto section = std::make_unique<TSection>();
  section->Name = std::u16string(Section);
  // The size before the append is the position the new section is about to get. Its name keeps the
  // spelling of the first use.
  section_index_.emplace(key, sections_.size());
  sections_.push_back(std::move(section));
  return *sections_.back();
}

// Returns nil for a missing section or key, which lets callers tell a missing value from an empty
// one. The pointer leads into the key list and must not be kept across a change to it.
const std::u16string* TMemIniFile::FindValue(std::u16string_view Section, std::u16string_view Ident) const {
  const TSection* s = FindSection(Section);
  if (!s) return nullptr;
  auto it = s->Index.find(Fold(Ident));
  return it == s->Index.end() ? nullptr : &s->Keys[it->second].Value;
}

// --- Reading values ---

std::u16string TMemIniFile::ReadString(std::u16string_view Section, std::u16string_view Ident,
                                       const std::u16string& Default) const {
  const std::u16string* v = FindValue(Section, Ident);
  return v ? *v : Default;
}

int64_t TMemIniFile::ReadInt64(std::u16string_view Section, std::u16string_view Ident, int64_t Default) const {
  const std::u16string* v = FindValue(Section, Ident);
  int64_t value = 0;
  return v && ParseInt64(*v, value) ? value : Default;
}

int32_t TMemIniFile::ReadInteger(std::u16string_view Section, std::u16string_view Ident, int32_t Default) const {
  const std::u16string* v = FindValue(Section, Ident);
  int64_t value = 0;
  // The text is read as 64 bits and then checked, so 3000000000 gives Default and is not cut down
  // to a wrong number.
  if (!v || !ParseInt64(*v, value) || value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max())
    return Default;
  return static_cast<int32_t>(value);
}

// Any integer but 0 is true. Text that is no integer, such as "true", gives Default.
bool TMemIniFile::ReadBool(std::u16string_view Section, std::u16string_view Ident, bool Default) const {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

double TMemIniFile::ReadFloat(std::u16string_view Section, std::u16string_view Ident, double Default) const {
  const std::u16string* v = FindValue(Section, Ident);
  if (!v) return Default;
  std::u16string_view t = Trim(*v);
  std::string s = Ascii(t);
  if (s.empty() || s.size() != t.size()) return Default;
  const char sep = static_cast<char>(DecimalSeparator() < 0x80 ? DecimalSeparator() : u'.');
  // The user's separator is accepted beside the point: with ',' set, both "1,5" and "1.5" give
  // 1.5. A separator outside ASCII could not occur in s, so the point stands in for it.
  for (char& c : s)
    if (c == sep) c = '.';
  const char* first = s.data() + (s[0] == '+' ? 1 : 0);
  double value = 0;
  auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), value, std::chars_format::general);
  // Trailing text, overflow, infinities and "nan" all give Default.
  if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(value)) return Default;
  return value;
}

int32_t TMemIniFile::ReadBinaryStream(std::u16string_view Section, std::u16string_view Ident, TStream& Value) const {
  const std::u16string* v = FindValue(Section, Ident);
  if (!v) return 0;
  std::string bytes;
  // Two digits make one byte, so "4A6F" gives 4A and 6F. A single digit left at the end is
  // ignored, and the first pair that is not hexadecimal ends the data; the bytes before it are
  // still written.
  for (size_t i = 0; i + 1 < v->size(); i += 2) {
    const int hi = HexDigit((*v)[i]);
    const int lo = HexDigit((*v)[i + 1]);
    if (hi < 0 || lo < 0) break;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return static_cast<int32_t>(Value.Write(bytes.data(), static_cast<int64_t>(bytes.size())));
}

// --- Writing values ---

void TMemIniFile::WriteString(std::u16string_view Section, std::u16string_view Ident, std::u16string_view Value) {
  TSection& s = AddSection(Section);
  const std::u16string key = Fold(Ident);
  auto it = s.Index.find(key);
  if (it != s.Index.end()) {
    // An existing key keeps its place and its spelling; only the value changes.
    s.Keys[it->second].Value = std::u16string(Value);
    return;
  }
  s.Index.emplace(key, s.Keys.size());
  s.Keys.push_back({std::u16string(Ident), std::u16string(Value)});
}

void TMemIniFile::WriteInt64(std::u16string_view Section, std::u16string_view Ident, int64_t Value) {
  WriteString(Section, Ident, Utf8ToUtf16(std::to_string(Value)));
}

void TMemIniFile::WriteInteger(std::u16string_view Section, std::u16string_view Ident, int32_t Value) {
  WriteInt64(Section, Ident, Value);
}

void TMemIniFile::WriteBool(std::u16string_view Section, std::u16string_view Ident, bool Value) {
  WriteString(Section, Ident, Value ? u"1" : u"0");
}

// std::to_chars writes the shortest text that reads back as the same number, with a point whatever
// the locale, and ReadFloat accepts that point under any separator.
void TMemIniFile::WriteFloat(std::u16string_view Section, std::u16string_view Ident, double Value) {
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, Value);
  WriteString(Section, Ident, Utf8ToUtf16(std::string_view(buf, ec == std::errc() ? ptr - buf : 0)));
}

void TMemIniFile::WriteBinaryStream(std::u16string_view Section, std::u16string_view Ident, TStream& Value) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string text;
  uint8_t buf[4096];
  for (;;) {
    // Reads from the stream's current position until nothing more comes, so a caller who wants the
    // whole stream must rewind it first.
    const int64_t n = Value.Read(buf, sizeof buf);
    if (n <= 0) break;
    for (int64_t i = 0; i < n; ++i) {
      text += kHex[buf[i] >> 4];
      text += kHex[buf[i] & 15];
    }
  }
  WriteString(Section, Ident, text);
}

// --- Sections and keys ---

bool TMemIniFile::SectionExists(std::u16string_view Section) const { return FindSection(Section) != nullptr; }

bool TMemIniFile::ValueExists(std::u16string_view Section, std::u16string_view Ident) const {
  return FindValue(Section, Ident) != nullptr;
}

std::vector<std::u16string> TMemIniFile::ReadSection(std::u16string_view Section) const {
  std::vector<std::u16string> out;
  if (const TSection* s = FindSection(Section))
    for (const TKey& k : s->Keys) out.push_back(k.Name);
  return out;
}

std::vector<std::u16string> TMemIniFile::ReadSections() const {
  std::vector<std::u16string> out;
  for (const auto& s : sections_) out.push_back(s->Name);
  return out;
}

// The values come as stored, without the quoting GetStrings adds for the file.
std::vector<std::u16string> TMemIniFile::ReadSectionValues(std::u16string_view Section) const {
  std::vector<std::u16string> out;
  if (const TSection* s = FindSection(Section))
    for (const TKey& k : s->Keys) out.push_back(k.Name + u"=" + k.Value);
  return out;
}

void TMemIniFile::EraseSection(std::u16string_view Section) {
  auto it = section_index_.find(Fold(Section));
  if (it == section_index_.end()) return;
  sections_.erase(sections_.begin() + static_cast<ptrdiff_t>(it->second));
  // The sections behind the erased one have moved up by one, so their old positions would name the
  // wrong section.
  section_index_.clear();
  for (size_t i = 0; i < sections_.size(); ++i) section_index_.emplace(Fold(sections_[i]->Name), i);
}

void TMemIniFile::DeleteKey(std::u16string_view Section, std::u16string_view Ident) {
  auto sit = section_index_.find(Fold(Section));
  if (sit == section_index_.end()) return;
  TSection& s = *sections_[sit->second];
  auto it = s.Index.find(Fold(Ident));
  if (it == s.Index.end()) return;
  // The section stays even when its last key goes, so SectionExists remains true.
  s.Keys.erase(s.Keys.begin() + static_cast<ptrdiff_t>(it->second));
  s.Index.clear();
  for (size_t i = 0; i < s.Keys.size(); ++i) s.Index.emplace(Fold(s.Keys[i].Name), i);
}

// damaged_ is left alone: new content set over a damaged file must still cause the old file to be
// kept when it is saved.
void TMemIniFile::Clear() {
  sections_.clear();
  section_index_.clear();
}

// --- Whole content ---

std::vector<std::u16string> TMemIniFile::GetStrings() const {
  std::vector<std::u16string> lines;
  for (size_t i = 0; i < sections_.size(); ++i) {
    const TSection& s = *sections_[i];
    lines.push_back(u"[" + s.Name + u"]");
    for (const TKey& k : s.Keys) {
      std::u16string value = EncodeValue(k.Value);
      // A key whose name begins with "[" and whose value ends with "]" would
      // read back as a section header: its value is written quoted.
      if (!k.Name.empty() && k.Name.front() == u'[' && !value.empty() && value.back() == u']')
        value = QuotedValue(k.Value);
      lines.push_back(k.Name + u"=" + value);
    }
    // A blank line separates sections, with none after the last; SetStrings skips it when reading.
    if (i + 1 < sections_.size()) lines.emplace_back();
  }
  return lines;
}

void TMemIniFile::SetStrings(const std::vector<std::u16string>& Lines) {
  Clear();
  TSection* current = nullptr;
  for (const std::u16string& raw : Lines) {
    const std::u16string_view line = Trim(raw);
    // Comments and blank lines are not stored, so a later UpdateFile writes the file without them.
    if (line.empty() || line.front() == u';') continue;
    if (line.front() == u'[' && line.back() == u']') {
      // A header that occurs again continues the first section of that name instead of opening
      // another.
      current = &AddSection(Trim(line.substr(1, line.size() - 2)));
      continue;
    }
    // Lines before the first header belong to no section and are dropped.
    if (!current) continue;
    // The first "=" divides the line, so "a=b=c" is the key "a" with the value "b=c".
    const size_t eq = line.find(u'=');
    if (eq == std::u16string_view::npos) continue;
    const std::u16string_view name = Trim(line.substr(0, eq));
    const std::u16string_view value = Trim(line.substr(eq + 1));
    const std::u16string key = Fold(name);
    // Of keys that occur twice in a section the first one counts.
    if (name.empty() || current->Index.count(key)) continue;
    current->Index.emplace(key, current->Keys.size());
    current->Keys.push_back({std::u16string(name), DecodeValue(value)});
  }
}

std::u16string TMemIniFile::GetText() const {
  std::u16string text;
  for (const std::u16string& line : GetStrings()) {
    text += line;
    text += u"\r\n";
  }
  return text;
}

void TMemIniFile::SetText(std::u16string_view Text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != u'\r' && Text[i] != u'\n') continue;
    lines.emplace_back(Text.substr(start, i - start));
    // CR LF is one line end; a CR or LF alone is one as well, so files with other line ends load
    // too.
    if (Text[i] == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < Text.size()) lines.emplace_back(Text.substr(start));
  SetStrings(lines);
}

namespace {

// The number N of Name = Prefix + N (N in decimal without leading zeros, the
// prefix in any case), or -1 for another name.
int64_t IndexAfterPrefix(std::u16string_view Name, std::u16string_view Prefix) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  // Ten digits are enough for INT32_MAX and cannot overflow the 64-bit sum; the limit itself is
  // checked at the end.
  if (Name.size() <= Prefix.size() || Name.size() - Prefix.size() > 10) return -1;
  for (size_t i = 0; i < Prefix.size(); ++i)
    if (lower(Name[i]) != lower(Prefix[i])) return -1;
  // With the prefix "Item", "item12" gives 12 and "Item0" gives 0, but "Item07" is refused, so
  // each number has one spelling.
  if (Name[Prefix.size()] == u'0' && Name.size() > Prefix.size() + 1) return -1;
  int64_t n = 0;
  for (size_t i = Prefix.size(); i < Name.size(); ++i) {
    if (Name[i] < u'0' || Name[i] > u'9') return -1;
    n = n * 10 + (Name[i] - u'0');
  }
  return n <= INT32_MAX ? n : -1;
}

std::vector<int32_t> IndexedNames(const std::vector<std::u16string>& Names, std::u16string_view Prefix, int64_t From,
                                  int64_t To) {
  std::vector<int32_t> found;
  for (const std::u16string& name : Names) {
    const int64_t n = IndexAfterPrefix(name, Prefix);
    // From is included and To is not: 0 and 3 select the numbers 0, 1 and 2.
    if (n >= 0 && n >= From && n < To) found.push_back(static_cast<int32_t>(n));
  }
  // Sorted as numbers, so 2 comes before 10 whatever the order in the file.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

}  // namespace

std::vector<int32_t> IndexedKeys(const TMemIniFile& Ini, std::u16string_view Section, std::u16string_view Prefix,
                                 int64_t From, int64_t To) {
  return IndexedNames(Ini.ReadSection(Section), Prefix, From, To);
}

std::vector<int32_t> IndexedSections(const TMemIniFile& Ini, std::u16string_view Prefix, int64_t From, int64_t To) {
  return IndexedNames(Ini.ReadSections(), Prefix, From, To);
}

}  // namespace vtq
