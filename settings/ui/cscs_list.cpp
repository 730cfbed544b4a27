/*
 * Builds a name-sorted list of colouring schemes from two folders and loads a scheme's parser on
 * demand. Refresh collects file names with SchemeFiles and passes the paths to ReadHeader, which
 * checks the first lines of a file and inserts an entry. Indexes refer to the current order, so a
 * Refresh or a further ReadHeader can make them point at another scheme. Parsers belong to their
 * entries and die with them on Refresh.
 */
#include "settings/ui/cscs_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "syntax/cscs_parser.h"

namespace vtq {

namespace {

// Only A to Z are folded; other letters compare by their code units.
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool LessCaseless(const std::u16string& a, const std::u16string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char16_t x, char16_t y) { return FoldAscii(x) < FoldAscii(y); });
}

bool EndsWithCaseless(const std::u16string& s, std::u16string_view tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i)
    if (FoldAscii(s[s.size() - tail.size() + i]) != FoldAscii(tail[i])) return false;
  return true;
}

}  // namespace

TCSCSList::TCSCSList(std::u16string UserFolder, std::u16string ProgramFolder)
    : user_folder_(std::move(UserFolder)), program_folder_(std::move(ProgramFolder)) {
  Refresh();
}

TCSCSList::~TCSCSList() = default;

std::vector<std::u16string> TCSCSList::SchemeFiles(const std::u16string& Folder) {
  std::vector<std::u16string> names;
  std::error_code ec;
  // The error_code overloads do not throw for a missing or unreadable folder; the loop ends and
  // the names found so far are returned.
  for (std::filesystem::directory_iterator it(std::filesystem::path(Folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::u16string name = it->path().filename().u16string();
    if (EndsWithCaseless(name, u".kvcscs")) names.push_back(std::move(name));
  }
  // Directory order is unspecified, so sorting makes the reading order repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

void TCSCSList::Refresh() {
  entries_.clear();
  std::vector<std::u16string> user_names;
  for (const std::u16string& name : SchemeFiles(user_folder_)) {
    // ReadHeader reports nothing, so a grown count is the sign that the file was accepted. A
    // rejected user file therefore does not hide the program's file.
    const int32_t before = GetCount();
    ReadHeader(user_folder_ + name);
    if (GetCount() > before) user_names.push_back(name);
  }
  // With one folder given twice, a second pass would list its schemes again.
  if (program_folder_.empty() || program_folder_ == user_folder_) return;
  for (const std::u16string& name : SchemeFiles(program_folder_))
    if (std::find(user_names.begin(), user_names.end(), name) == user_names.end()) ReadHeader(program_folder_ + name);
}

void TCSCSList::ReadHeader(const std::u16string& Path) {
  try {
    const std::vector<std::u16string> lines = TCSCSFile::ReadFileLines(Path);
    // The four lines are the signature, the version, the scheme name and the masks.
    if (lines.size() < 4 || lines[0] != u"KVCSCS") return;  // the header is missing
    int32_t version = 0;
    try {
      size_t used = 0;
      version = std::stoi(std::string(lines[1].begin(), lines[1].end()), &used);
      // stoi stops at the first non-digit, so this refuses a version such as "3x". Text without a
      // number, or one out of range, throws and is refused below.
      if (used != lines[1].size()) return;
    } catch (...) {
      return;
    }
    if (version < 1 || version > 5) return;  // unsupported version
    std::u16string masks = lines[3];
    if (!masks.empty() && masks.back() != u';') masks += u';';
    TEntry entry{Path, lines[2], std::move(masks), nullptr};
    // upper_bound places a new entry after those with an equal name, so user schemes come before
    // program schemes of the same name.
    const auto at = std::upper_bound(entries_.begin(), entries_.end(), entry.Name,
                                     [](const std::u16string& name, const TEntry& e) { return LessCaseless(name, e.Name); });
    entries_.insert(at, std::move(entry));
  } catch (...) {
    // A file that cannot be read is left out.
  }
}

void TCSCSList::GetNames(std::vector<std::u16string>& Names) const {
  Names.clear();
  for (const TEntry& e : entries_) Names.push_back(e.Name);
}

std::u16string TCSCSList::GetFilename(int32_t Index) const {
  const std::u16string& path = GetPath(Index);
  const size_t slash = path.find_last_of(u'/');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

bool TCSCSList::IsUserScheme(int32_t Index) const {
  // The empty test is needed because an empty prefix matches every path, which would make no
  // scheme a user scheme.
  return program_folder_.empty() || GetPath(Index).compare(0, program_folder_.size(), program_folder_) != 0;
}

int32_t TCSCSList::IndexOfFile(const std::u16string& FileName) const {
  // The order of this list is the order of preference; an empty candidate is skipped.
  for (const std::u16string& path :
       {FileName, program_folder_.empty() ? std::u16string() : program_folder_ + FileName, user_folder_ + FileName}) {
    if (path.empty()) continue;
    for (int32_t i = 0; i < GetCount(); ++i)
      if (entries_[static_cast<size_t>(i)].Path == path) return i;
  }
  return -1;
}

TCSCSParser* TCSCSList::GetParser(int32_t Index) {
  TEntry& entry = entries_.at(static_cast<size_t>(Index));
  if (entry.Parser) return entry.Parser.get();
  auto parser = std::make_unique<TCSCSParser>();
  try {
    parser->LoadScheme(entry.Path);
  } catch (...) {
    return nullptr;
  }
  // The parser is stored only once loaded, so a half-loaded one is not handed out. It lives on the
  // heap, so the returned pointer survives entries moving in the vector.
  entry.Parser = std::move(parser);
  return entry.Parser.get();
}

}  // namespace vtq
