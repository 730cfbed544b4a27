/*
 * Fetches the list of colouring schemes over HTTP, parses it into entries, and saves or removes
 * scheme files in the user folder. Show resets the flags and goes through FetchList, Request,
 * SchemeReplyLines and ParseSchemeList to fill Entries and States, two vectors that share one row
 * index. ButtonsFor derives from a row's state what is allowed, and Install, Update and Uninstall
 * ask it before acting. Uninstall merely marks a file name; Hide deletes the marked files and
 * refreshes the catalogue, so changes reach the catalogue only once Hide has run.
 */
#include "settings/ui/scheme_download.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "forum/net/proxy_settings.h"
#include "platform/file_replace.h"
#include "platform/streams.h"
#include "platform/utf.h"
#include "settings/ui/cscs_list.h"
#include "settings/ui/messages.h"
#include "text/codepages.h"
#include "text/encoding_id.h"

namespace vtq {

namespace {

constexpr char16_t kCRLF[] = u"\r\n";
// The characters of an unexpected reply shown to the user.
constexpr size_t kUnexpectedShown = 500;
// Lines of one scheme in a list reply.
constexpr size_t kLinesPerScheme = 11;

std::u16string Decimal(int32_t n) { return Utf8ToUtf16(std::to_string(n)); }

// A whole line as a decimal integer, else ESchemeReplyError.
int32_t ListNumber(const std::u16string& Line) {
  const std::string text = Utf16ToUtf8(Line);
  size_t used = 0;
  long long n = 0;
  // An empty line, a line without a number and a number beyond long long all make stoll throw;
  // callers see them as the one ESchemeReplyError.
  try {
    n = std::stoll(text, &used);
  } catch (...) {
    throw ESchemeReplyError(msg::kSchemeBadList);
  }
  // stoll stops at the first character it cannot take: "12x" gives 12 with used 2 against a size
  // of 3 and is refused. The range check must precede the cast, which would turn 4294967297 into
  // 1.
  if (used != text.size() || n < INT32_MIN || n > INT32_MAX) throw ESchemeReplyError(msg::kSchemeBadList);
  return static_cast<int32_t>(n);
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. from must not be empty, or the loop would find a match at every position
// without end.
std::u16string ReplaceAll(std::u16string s, std::u16string_view from, std::u16string_view to) {
  for (size_t at = s.find(from); at != std::u16string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// The author line is written even when the name is empty; the other three appear only when filled.
// A blank line separates them from the text, in which "§§§" stands for a line break: "a§§§b"
// becomes two lines.
std::u16string ComposeDescription(const TSchemeListEntry& E, const std::u16string& Text) {
  std::u16string d = std::u16string(msg::kSchemeAuthor) + u" " + E.Author + kCRLF;
  if (!E.AuthorWeb.empty()) d += std::u16string(msg::kSchemeAuthorWeb) + u" " + E.AuthorWeb + kCRLF;
  if (!E.AuthorEmail.empty()) d += std::u16string(msg::kSchemeAuthorEmail) + u" " + E.AuthorEmail + kCRLF;
  if (!E.FileTypeWeb.empty()) d += std::u16string(msg::kSchemeFileTypeWeb) + u" " + E.FileTypeWeb + kCRLF;
  return d + kCRLF + ReplaceAll(Text, u"§§§", kCRLF);
}

std::u16string JoinLines(const std::vector<std::u16string>& Lines, size_t From) {
  std::u16string text;
  for (size_t i = From; i < Lines.size(); ++i) {
    if (i > From) text += kCRLF;
    text += Lines[i];
  }
  return text;
}

// Only A to Z of s are folded, and head is compared as it is, so head must be given in lower case.
bool StartsWithCaseless(std::u16string_view s, std::u16string_view head) {
  if (s.size() < head.size()) return false;
  for (size_t i = 0; i < head.size(); ++i) {
    char16_t c = s[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != head[i]) return false;
  }
  return true;
}

}  // namespace

// For the numbers 3 and 7, installing scheme 12 gives the address followed by "?3+7+1+12".
std::u16string SchemeRequestUrl(const std::u16string& Address, int32_t First, int32_t Second, int32_t Operation,
                                int32_t SchemeId) {
  return Address + u"?" + Decimal(First) + u"+" + Decimal(Second) + u"+" + Decimal(Operation) + u"+" +
         Decimal(SchemeId);
}

// Blank lines inside the reply are kept, because ParseSchemeList finds its fields by position. A
// line end at the very end adds no empty line: "a\r\n\r\nb\r\n" gives "a", "" and "b".
std::vector<std::u16string> SchemeReplyLines(const std::string& Bytes) {
  std::string_view bytes = Bytes;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const std::u16string text = Utf8ToUtf16(bytes);
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.push_back(text.substr(start, i - start));
    // Steps over the LF of a CR LF pair, which would otherwise count as a second, empty line.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::vector<TSchemeListEntry> ParseSchemeList(const std::vector<std::u16string>& Lines) {
  auto line = [&](size_t i) -> const std::u16string& {
    if (i >= Lines.size()) throw ESchemeReplyError(msg::kSchemeBadList);
    return Lines[i];
  };
  const int32_t skipped = ListNumber(line(1));
  if (skipped < 0) throw ESchemeReplyError(msg::kSchemeBadList);
  size_t at = 2 + static_cast<size_t>(skipped);
  const int32_t count = ListNumber(line(at++));
  // The count never reaches past the lines the reply holds.
  if (count < 0 || static_cast<size_t>(count) > (Lines.size() - std::min(at, Lines.size())) / kLinesPerScheme)
    throw ESchemeReplyError(msg::kSchemeBadList);
  std::vector<TSchemeListEntry> entries;
  for (int32_t k = 0; k < count; ++k) {
    TSchemeListEntry e;
    e.Id = ListNumber(line(at));
    e.Name = line(at + 1);
    e.Masks = line(at + 2);
    e.Author = line(at + 3);
    e.AuthorWeb = line(at + 4);
    e.AuthorEmail = line(at + 5);
    e.FileTypeWeb = line(at + 6);
    e.FileName = line(at + 7);
    e.Added = line(at + 8);
    e.Updated = line(at + 9);
    // Must follow the assignments above, since the description is composed from the author and web
    // fields of e.
    e.Description = ComposeDescription(e, line(at + 10));
    at += kLinesPerScheme;
    entries.push_back(std::move(e));
  }
  return entries;
}

// The extension is compared with case, and a name consisting of the extension alone is refused.
// ButtonsFor, InstalledState and Hide all rely on this check before a name is used with the user
// folder.
bool IsPlainSchemeFileName(const std::u16string& Name) {
  constexpr std::u16string_view kExtension = u".kvcscs";
  if (Name.size() <= kExtension.size() || Name.find(u"..") != std::u16string::npos) return false;
  for (char16_t c : Name)
    if (c < 0x20 || c == u'/' || c == u'\\' || c == u':' || c == 0x7F) return false;
  return std::u16string_view(Name).substr(Name.size() - kExtension.size()) == kExtension;
}

// The "KVCSCS" line of the reply is written too, as Request leaves it in Lines.
std::string SchemeFileBytes(const std::vector<std::u16string>& Lines, bool Ansi) {
  std::string bytes = Ansi ? "" : "\xEF\xBB\xBF";
  for (const std::u16string& line : Lines) {
    if (Ansi) {
      for (char16_t c : line) bytes += static_cast<char>(SingleByteEncode(encWin1252, c));
    } else {
      bytes += Utf16ToUtf8(line);
    }
    bytes += "\r\n";
  }
  return bytes;
}

std::u16string OpenableSchemeAddress(std::u16string Address) {
  while (Address.size() >= 2 && (Address.front() == u'"' || Address.front() == u'\'') && Address.back() == Address.front())
    Address = Address.substr(1, Address.size() - 2);
  if (StartsWithCaseless(Address, u"www.")) Address = u"http://" + Address;
  for (std::u16string_view scheme : {u"http://", u"https://", u"ftp://", u"mailto:"})
    if (StartsWithCaseless(Address, scheme) && Address.size() > scheme.size()) return Address;
  return {};
}

// --- The form's state ---

TSchemeDownload::TSchemeDownload(TCSCSList& List) : list_(List) {}

TSchemeDownload::~TSchemeDownload() = default;

bool TSchemeDownload::IsMarked(const std::u16string& FileName) const {
  return std::find(Marked.begin(), Marked.end(), FileName) != Marked.end();
}

// Yields only installed or not installed; the updated state is set by SaveScheme alone. A marked
// file counts as not installed although it stays on disk until Hide.
std::u16string TSchemeDownload::InstalledState(const TSchemeListEntry& Entry) const {
  const bool installed =
      IsPlainSchemeFileName(Entry.FileName) && list_.IndexOfFile(Entry.FileName) >= 0 && !IsMarked(Entry.FileName);
  return installed ? msg::kSchemeInstalled : msg::kSchemeNotInstalled;
}

// Lines tells the callers whether the request succeeded: it is left empty on every failure and
// otherwise still starts with the "LIST" or "KVCSCS" line. The message cannot serve for that,
// because an "ERROR" reply without further lines gives an empty one.
TSchemeDownload::TOutcome TSchemeDownload::Request(int32_t Operation, int32_t SchemeId,
                                                   std::vector<std::u16string>& Lines) {
  Lines.clear();
  TMemoryStream reply;
  try {
    if (Proxy) Proxy->ApplyTo(HTTP);
    HTTP.Get(SchemeRequestUrl(Address, Request1, Request2, Operation, SchemeId), reply);
  } catch (const Exception& E) {
    return {std::u16string(msg::kSchemeNoConnection) + kCRLF + kCRLF + E.Message(), true};
  }
  const std::string bytes = reply.DataString();
  Lines = SchemeReplyLines(bytes);
  if (Lines.empty()) return {msg::kSchemeNoAnswer};
  if (Lines[0] == u"ERROR") {
    const std::u16string message = JoinLines(Lines, 1);
    Lines.clear();
    return {message};
  }
  const std::u16string_view expected = Operation == soList ? u"LIST" : u"KVCSCS";
  if (Lines[0] != expected) {
    std::u16string text = Utf8ToUtf16(bytes);
    if (text.size() > kUnexpectedShown) {
      // If unit 499 is the first half of a surrogate pair, the text is cut to 499 units instead of
      // 500.
      size_t cut = kUnexpectedShown;
      if (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;  // no half of a pair
      text.resize(cut);
    }
    Lines.clear();
    return {std::u16string(msg::kSchemeUnexpectedAnswer) + kCRLF + kCRLF + text};
  }
  return {};
}

TSchemeDownload::TOutcome TSchemeDownload::Show() {
  SomethingInstalled = SomethingUpdated = SomethingUninstalled = false;
  ListReceived = false;
  return FetchList();
}

// Both vectors are emptied first and Entries is assigned only after the whole list has parsed, so
// after a failure there are no rows and ButtonsFor allows nothing.
TSchemeDownload::TOutcome TSchemeDownload::FetchList() {
  Entries.clear();
  States.clear();
  std::vector<std::u16string> lines;
  TOutcome outcome = Request(soList, 0, lines);
  if (lines.empty()) return outcome;
  try {
    Entries = ParseSchemeList(lines);
  } catch (const ESchemeReplyError& E) {
    return {E.Message()};
  }
  ListReceived = true;
  for (const TSchemeListEntry& e : Entries) States.push_back(InstalledState(e));
  return {};
}

// A row outside the list, such as -1 for no selection, allows nothing. An updated scheme can only
// be uninstalled, so it is not fetched a second time in the same showing.
TSchemeDownload::TButtons TSchemeDownload::ButtonsFor(int32_t Row) const {
  if (Row < 0 || static_cast<size_t>(Row) >= Entries.size()) return {};
  const TSchemeListEntry& e = Entries[static_cast<size_t>(Row)];
  // A reply may not name files outside the user folder.
  if (!IsPlainSchemeFileName(e.FileName)) return {};
  const std::u16string& state = States[static_cast<size_t>(Row)];
  if (state == msg::kSchemeInstalled) {
    // A scheme installed in this showing is not in list_ until Hide refreshes it; the index is
    // then negative, and uninstalling is allowed because the file was just written to the user
    // folder.
    const int32_t index = list_.IndexOfFile(e.FileName);
    return {false, true, index < 0 || list_.IsUserScheme(index)};
  }
  if (state == msg::kSchemeUpdated) return {false, false, true};
  return {true, false, false};
}

// Row must already have passed ButtonsFor: neither the index nor the file name is checked here.
// State and flag change only after the file is written, so a failure leaves the row as it was.
TSchemeDownload::TOutcome TSchemeDownload::SaveScheme(int32_t Row, int32_t Operation) {
  const TSchemeListEntry& e = Entries[static_cast<size_t>(Row)];
  std::vector<std::u16string> lines;
  TOutcome outcome = Request(Operation, e.Id, lines);
  if (lines.empty()) return outcome;
  bool ansi = false;
  if (Operation == soUpdate) {
    int32_t version = 0;
    try {
      version = lines.size() > 1 ? ListNumber(lines[1]) : 0;
    } catch (const ESchemeReplyError&) {
    }
    ansi = version < 5;
  }
  const std::u16string folder = list_.UserFolder();
  try {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(folder), ec);
    const std::string bytes = SchemeFileBytes(lines, ansi);
    // Folder and name are joined without a separator, so UserFolder has to end with one.
    ReplaceFileContent(folder + e.FileName,
                       [&](TStream& out) { out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size())); });
  } catch (const Exception& E) {
    return {E.Message()};
  }
  if (Operation == soUpdate) {
    States[static_cast<size_t>(Row)] = msg::kSchemeUpdated;
    SomethingUpdated = true;
  } else {
    States[static_cast<size_t>(Row)] = msg::kSchemeInstalled;
    SomethingInstalled = true;
  }
  return {};
}

// Taking back a mark needs no request and sets no flag, since nothing on disk has changed.
TSchemeDownload::TOutcome TSchemeDownload::Install(int32_t Row) {
  if (!ButtonsFor(Row).Install) return {};
  const std::u16string& name = Entries[static_cast<size_t>(Row)].FileName;
  if (IsMarked(name)) {
    // Uninstalled in this showing: the file is still there.
    Marked.erase(std::find(Marked.begin(), Marked.end(), name));
    States[static_cast<size_t>(Row)] = msg::kSchemeInstalled;
    return {};
  }
  return SaveScheme(Row, soInstall);
}

TSchemeDownload::TOutcome TSchemeDownload::Update(int32_t Row) {
  if (!ButtonsFor(Row).Update) return {};
  return SaveScheme(Row, soUpdate);
}

void TSchemeDownload::Uninstall(int32_t Row) {
  if (!ButtonsFor(Row).Uninstall) return;
  const std::u16string& name = Entries[static_cast<size_t>(Row)].FileName;
  // Two rows may name the same file. Keeping one mark per name lets the single erase in Install
  // remove it completely.
  if (!IsMarked(name)) Marked.push_back(name);
  States[static_cast<size_t>(Row)] = msg::kSchemeNotInstalled;
}

// The flags stay set for the opener to read and are cleared by the next Show. SomethingUninstalled
// is set even if a deletion fails, as the error code is ignored.
void TSchemeDownload::Hide() {
  if (!Marked.empty()) {
    SomethingUninstalled = true;
    for (const std::u16string& name : Marked) {
      std::error_code ec;
      if (IsPlainSchemeFileName(name)) std::filesystem::remove(std::filesystem::path(list_.UserFolder() + name), ec);
    }
    Marked.clear();
  }
  // Comes after the deletions, so that the catalogue is read without the removed files.
  if (SomethingInstalled || SomethingUpdated || SomethingUninstalled) list_.Refresh();
}

}  // namespace vtq
