/*
 * Reads, holds and writes source-code templates, which are UTF-16 text files with one value per
 * line in a fixed order. Loading splits the bytes into lines, and ReadLines walks them with a
 * position that the parameter and function constructors advance past their own records. Saving
 * builds the lines of the current layout and encodes them. Functions refer to parameters by index
 * into the sorted Params list, so adding or removing a parameter means renumbering the functions.
 * Values used before are kept outside the template, in ini sections named after the file and the
 * parameter.
 */
#include "codegen/vantorique_template.h"

#include <algorithm>
#include <filesystem>

#include "codegen/messages.h"
#include "data/vanto_action.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/mem_ini_file.h"
#include "platform/streams.h"
#include "platform/utf.h"
#include "text/case_conversion.h"
#include "text/string_tools.h"

namespace vtq {

namespace {

constexpr char16_t kHeadLine[] = u"Vantorique Source Code Template";
// 16 << 20 is 16,777,216 bytes; a file of exactly that size is still read.
constexpr int64_t kMaxTemplateFileSize = 16 << 20;
constexpr char16_t kEditLine[] =
    u"You can edit this template with the Vantorique Source Code Template Editor that is part of Vantorique itself";
constexpr char16_t kSeeLine[] = u"Please see https://www.kavrel.example/vantorique/ for more information";

// The mode texts in the order of a file's lines: the first four modes on,
// the same off, then the other six on and off.
constexpr TTemplateMode kFirstModes[] = {tmDotAll, tmCaseless, tmMultiLine, tmFreeSpacing};
// ReadLines and SaveToBytes both walk these two arrays, so their order is part of the file format.
// Swapping two entries would put the texts of existing files under the wrong modes.
constexpr TTemplateMode kLaterModes[] = {tmExplicitCapture, tmNamedDuplicate, tmUnGreedy,
                                         tmSkipZeroLength,  tmSplitCapture,   tmSplitEmpty};

// A decimal integer: an optional sign and digits, within 32 bits.
bool ParseDecimal(std::u16string_view Text, int32_t& Value) {
  size_t i = 0;
  bool negative = false;
  if (i < Text.size() && (Text[i] == u'-' || Text[i] == u'+')) negative = Text[i++] == u'-';
  // An empty text or a sign alone fails here. Value is written only on success, so the caller's
  // own default survives a failure.
  if (i == Text.size()) return false;
  int64_t v = 0;
  for (; i < Text.size(); ++i) {
    if (Text[i] < u'0' || Text[i] > u'9') return false;
    v = v * 10 + (Text[i] - u'0');
    // The bound is one above INT32_MAX so that -2147483648 gets through; without the minus sign
    // the same digits are turned down by the range check below. Testing after each digit also
    // keeps v from overflowing, however long the text is.
    if (v > int64_t(INT32_MAX) + 1) return false;
  }
  v = negative ? -v : v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  Value = static_cast<int32_t>(v);
  return true;
}

std::u16string Decimal(int32_t Value) { return Utf8ToUtf16(std::to_string(Value)); }

// A file that ends before its layout does, or holds a count that is not a
// number, is no template.
[[noreturn]] void NotATemplate(const std::u16string& Path) { throw Exception(Path + kTemplateNotValid); }

// Reads lines in order, failing at the end of the file.
class TLineReader {
 public:
  // All three arguments are kept as references and must outlive the reader. Because the position
  // is shared, a constructor can read its record and leave the caller's reader just behind it.
  TLineReader(const std::vector<std::u16string>& Lines, size_t& Position, const std::u16string& Path)
      : lines_(Lines), pos_(Position), path_(Path) {}
  const std::u16string& Next() {
    if (pos_ >= lines_.size()) NotATemplate(path_);
    return lines_[pos_++];
  }
  void Skip(size_t Count) {
    for (size_t i = 0; i < Count; ++i) Next();
  }
  // A negative number passes; the loops that use the result then run zero times, as for 0.
  int32_t Count() {
    int32_t value = 0;
    if (!ParseDecimal(Next(), value)) NotATemplate(path_);
    return value;
  }
  // Only a line that is exactly 1 counts as true. Other text, such as an empty line, is false and
  // raises no error.
  bool Flag() { return Next() == u"1"; }
  // The position can also be moved from outside the reader, so it is compared first: an unsigned
  // difference below zero would wrap to a huge count.
  size_t Left() const { return pos_ < lines_.size() ? lines_.size() - pos_ : 0; }

 private:
  const std::vector<std::u16string>& lines_;
  size_t& pos_;
  const std::u16string& path_;
};

// The order of Params. Names that differ only in case rank as equal, so a binary search lands on
// such a name if there is one.
bool LessName(const std::u16string& A, const std::u16string& B) { return UnicodeUpperCase(A) < UnicodeUpperCase(B); }

// The lines of a function's code: a final line break makes no extra line.
std::vector<std::u16string> CodeLines(const std::u16string& Code) {
  // CR, LF and CRLF each end one line. A, CRLF, CRLF, B gives three lines, the middle one empty,
  // while A, CRLF gives one.
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start < Code.size()) {
    size_t end = start;
    while (end < Code.size() && Code[end] != u'\r' && Code[end] != u'\n') ++end;
    lines.push_back(Code.substr(start, end - start));
    // Steps onto the LF of a CRLF pair, so that start lands behind both; otherwise each pair would
    // add an empty line.
    if (end < Code.size() && Code[end] == u'\r' && end + 1 < Code.size() && Code[end + 1] == u'\n') ++end;
    start = end + 1;
  }
  return lines;
}

}  // namespace

// Units are decoded low byte first, whether or not the FF FE mark is there, and a single byte left
// at the end is dropped. The bytes 41 00 0D 00 0A 00 give the one line A.
std::vector<std::u16string> TemplateFileLines(const std::string& Bytes) {
  size_t i = 0;
  if (Bytes.size() >= 2 && uint8_t(Bytes[0]) == 0xFF && uint8_t(Bytes[1]) == 0xFE) i = 2;
  std::u16string text;
  text.reserve(Bytes.size() / 2);
  for (; i + 1 < Bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(uint8_t(Bytes[i]) | (uint8_t(Bytes[i + 1]) << 8)));
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    lines.push_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
    start = end + 1;
  }
  return lines;
}

// --- Parameters ---

TVantoriqueParam::TVantoriqueParam(const std::vector<std::u16string>& Lines, size_t& Position) {
  // On entry Position is at the parameter's name, which the caller takes for itself. It moves on
  // by two lines even if the default value's line is not there, so the caller checks the length
  // beforehand.
  ++Position;
  if (Position < Lines.size()) DefaultValue = Lines[Position];
  ++Position;
}

// Overwrites Value with the latest entry of the history or, without one, the default. A value that
// was set but not committed is lost here.
const std::u16string& TVantoriqueParam::GetValue() {
  Value = History.empty() ? DefaultValue : History.front();
  return Value;
}

void TVantoriqueParam::CommitValue() {
  // An empty value stays out of the history; LoadFromIni would take it for the end of the list.
  if (Value.empty()) return;
  const auto found = std::find_if(History.begin(), History.end(),
                                  [this](const std::u16string& V) { return UnicodeSameText(V, Value); });
  if (found != History.end()) {
    // With a history of a, b, c and the value C this gives c, a, b: the stored spelling stays and
    // the others keep their order.
    std::rotate(History.begin(), found, found + 1);  // nothing changes at the top
    return;
  }
  History.insert(History.begin(), Value);
  // The new value went in at the front, so the cut drops the entry at the end.
  if (History.size() > kHistoryLimit) History.resize(kHistoryLimit);
}

void TVantoriqueParam::LoadFromIni(const TMemIniFile& Ini, std::u16string_view Section) {
  History.clear();
  // Without the section or its key the count is 0 and the history ends up empty.
  const int32_t count = Ini.ReadInteger(Section, u"Count", 0);
  // The keys the section holds below the count, never more than the history keeps.
  for (int32_t i = 0; i < count && History.size() < kHistoryLimit; ++i) {
    std::u16string value = Ini.ReadString(Section, Decimal(i), u"");
    if (value.empty()) break;
    History.push_back(std::move(value));
  }
}

void TVantoriqueParam::SaveToIni(TMemIniFile& Ini, std::u16string_view Section) const {
  // Clears the section first, since a shorter history would otherwise leave the higher-numbered
  // keys of a longer one behind.
  Ini.EraseSection(Section);
  Ini.WriteInteger(Section, u"Count", static_cast<int32_t>(History.size()));
  for (size_t i = 0; i < History.size(); ++i) Ini.WriteString(Section, Decimal(static_cast<int32_t>(i)), History[i]);
}

// --- Functions ---

TVantoriqueFunction::~TVantoriqueFunction() = default;

TVantoriqueFunction::TVantoriqueFunction(TVantoriqueLanguage* Template, const std::vector<std::u16string>& Lines,
                                         size_t& Position)
    : Template(Template) {
  // A named copy, because the reader below keeps a reference to it. It only serves the error
  // message and is empty without a template.
  const std::u16string path = Template ? Template->FileName : std::u16string();
  ++Position;  // past the description
  TLineReader read(Lines, Position, path);
  Purposes = 0;
  for (uint8_t bit = 0; bit < 3; ++bit)
    if (read.Flag()) Purposes |= static_cast<uint8_t>(1u << bit);
  // An index that is not a number becomes -1, no parameter, whereas a bad line count further down
  // rejects the whole file.
  for (int32_t& param : Param)
    if (!ParseDecimal(read.Next(), param)) param = -1;
  Modifiers = read.Flag();
  AnchorBegin = read.Flag();
  AnchorEnd = read.Flag();
  const int32_t count = read.Count();
  // Fails before any code is collected when the count exceeds the lines left. A negative count
  // passes and leaves the code empty.
  if (count > 0 && static_cast<size_t>(count) > read.Left()) NotATemplate(path);
  for (int32_t i = 0; i < count; ++i) {
    // Every line gets a CRLF, so code saved without a final break comes back with one, and a lone
    // CR or LF comes back as CRLF.
    Code += read.Next();
    Code += u"\r\n";
  }
}

// The copy still points to the same template until AddFunction gives it another. Its parameter
// indexes are copied as plain numbers, so they fit only a template with the same Params.
std::unique_ptr<TVantoriqueFunction> TVantoriqueFunction::Clone() const {
  auto copy = std::make_unique<TVantoriqueFunction>(Template);
  copy->Purposes = Purposes;
  std::copy(std::begin(Param), std::end(Param), copy->Param);
  copy->Modifiers = Modifiers;
  copy->AnchorBegin = AnchorBegin;
  copy->AnchorEnd = AnchorEnd;
  copy->Code = Code;
  return copy;
}

void TVantoriqueFunction::SaveToList(std::vector<std::u16string>& Lines) const {
  // Purposes of 0 is written as three lines of 1, so it is read back as 7.
  for (uint8_t bit = 0; bit < 3; ++bit) Lines.push_back(Purposes == 0 || (Purposes >> bit & 1) ? u"1" : u"0");
  for (const int32_t param : Param) Lines.push_back(Decimal(param));
  for (const bool flag : {Modifiers, AnchorBegin, AnchorEnd}) Lines.push_back(flag ? u"1" : u"0");
  const std::vector<std::u16string> code = CodeLines(Code);
  // The count goes ahead of the code, as the reader has no other mark for where the next record
  // begins.
  Lines.push_back(Decimal(static_cast<int32_t>(code.size())));
  Lines.insert(Lines.end(), code.begin(), code.end());
}

bool TVantoriqueFunction::UsesRegexTree() const {
  // Searching an upper-case copy finds the names in any case. The closing percent sign belongs to
  // each name, so %REGEXTREECOMMENT% is not found inside %REGEXTREECOMMENTXML% and both must be
  // listed.
  const std::u16string code = UnicodeUpperCase(Code);
  for (const char16_t* name : {u"%REGEXTREECOMMENT%", u"%REGEXTREESTRING%", u"%REGEXTREECOMMENTXML%"})
    if (code.find(name) != std::u16string::npos) return true;
  return false;
}

// --- Templates ---

TVantoriqueLanguage::~TVantoriqueLanguage() = default;

// Every member moves; the functions then belong to the new object.
TVantoriqueLanguage::TVantoriqueLanguage(TVantoriqueLanguage&& Other) noexcept
    : Params(std::move(Other.Params)),
      Functions(std::move(Other.Functions)),
      FileName(std::move(Other.FileName)),
      LoadedFunctionCount(Other.LoadedFunctionCount),
      Language(std::move(Other.Language)),
      StringStyle(Other.StringStyle),
      SchemeFile(std::move(Other.SchemeFile)),
      Comment(std::move(Other.Comment)),
      CommentStart(std::move(Other.CommentStart)),
      CommentStop(std::move(Other.CommentStop)),
      CommentXMLBegin(std::move(Other.CommentXMLBegin)),
      CommentXMLLine(std::move(Other.CommentXMLLine)),
      CommentXMLEnd(std::move(Other.CommentXMLEnd)),
      Author(std::move(Other.Author)),
      AuthorEmail(std::move(Other.AuthorEmail)),
      AuthorWeb(std::move(Other.AuthorWeb)),
      OptListBegin(std::move(Other.OptListBegin)),
      OptListEnd(std::move(Other.OptListEnd)),
      OptListDelimit(std::move(Other.OptListDelimit)),
      OptListBlank(std::move(Other.OptListBlank)),
      OptListBreak(Other.OptListBreak) {
  // A member added to the class must also be moved in this constructor, or the new object silently
  // keeps its initial value.
  for (int m = 0; m < kTemplateModeCount; ++m)
    for (const bool on : {true, false})
      ModeText(TTemplateMode(m), on) = std::move(Other.ModeText(TTemplateMode(m), on));
  for (int i = 0; i < kLineBreakTextCount; ++i) LineBreak[i] = std::move(Other.LineBreak[i]);
  for (int i = 0; i < kFlavorChoiceTextCount; ++i) FlavorChoice[i] = std::move(Other.FlavorChoice[i]);
  // Without this the functions would go on pointing to the object moved from.
  for (auto& function : Functions) function.second->Template = this;
}

std::u16string& TVantoriqueLanguage::ModeText(TTemplateMode Mode, bool On) {
  // The const overload does the lookup. Casting const away is valid because this overload is only
  // called on an object that is not const.
  return const_cast<std::u16string&>(static_cast<const TVantoriqueLanguage*>(this)->ModeText(Mode, On));
}

const std::u16string& TVantoriqueLanguage::ModeText(TTemplateMode Mode, bool On) const {
  using TText = std::u16string TVantoriqueLanguage::*;
  // The rows must follow the numbering of TTemplateMode, with Off before On, since the lookup
  // indexes the table directly and checks no range.
  static constexpr TText texts[kTemplateModeCount][2] = {
      {&TVantoriqueLanguage::DotAllOff, &TVantoriqueLanguage::DotAllOn},
      {&TVantoriqueLanguage::CaselessOff, &TVantoriqueLanguage::CaselessOn},
      {&TVantoriqueLanguage::MultiLineOff, &TVantoriqueLanguage::MultiLineOn},
      {&TVantoriqueLanguage::FreeSpacingOff, &TVantoriqueLanguage::FreeSpacingOn},
      {&TVantoriqueLanguage::ExplicitCaptureOff, &TVantoriqueLanguage::ExplicitCaptureOn},
      {&TVantoriqueLanguage::NamedDuplicateOff, &TVantoriqueLanguage::NamedDuplicateOn},
      {&TVantoriqueLanguage::UnGreedyOff, &TVantoriqueLanguage::UnGreedyOn},
      {&TVantoriqueLanguage::SkipZeroLengthOff, &TVantoriqueLanguage::SkipZeroLengthOn},
      {&TVantoriqueLanguage::SplitCaptureOff, &TVantoriqueLanguage::SplitCaptureOn},
      {&TVantoriqueLanguage::SplitEmptyOff, &TVantoriqueLanguage::SplitEmptyOn},
  };
  return this->*texts[Mode][On ? 1 : 0];
}

std::unique_ptr<TVantoriqueLanguage> TVantoriqueLanguage::LoadFromFile(const std::u16string& Path) {
  std::string bytes;
  {
    // The stream lives only in this block, so the file is closed again before its content is
    // parsed.
    TFileStream stream(Path, fmOpenRead | fmShareDenyWrite);
    // Templates are small; a huge file is none and is not read.
    if (stream.Size() > kMaxTemplateFileSize) NotATemplate(Path);
    bytes = ReadStreamToEnd(stream);
  }
  return LoadFromBytes(bytes, Path);
}

std::unique_ptr<TVantoriqueLanguage> TVantoriqueLanguage::LoadFromBytes(const std::string& Bytes,
                                                                        const std::u16string& Path) {
  // The lines go into a new object, so when ReadLines throws, the half-read template is destroyed
  // and the caller gets nothing.
  auto language = std::make_unique<TVantoriqueLanguage>();
  language->FileName = Path;  // for the messages of the functions' records
  language->ReadLines(TemplateFileLines(Bytes), Path);
  language->LoadedFunctionCount = language->FunctionCount();
  return language;
}

// Kept whole: one read per line of the file's layout, in file order.
void TVantoriqueLanguage::ReadLines(const std::vector<std::u16string>& Lines, const std::u16string& Path) {
  int32_t version = 0;
  if (Lines.size() < 4 || Lines[0] != kHeadLine || !ParseDecimal(Lines[3], version) || version < 1)
    NotATemplate(Path);
  // Checked before any further line is read, so a newer layout gets its own message instead of
  // being read out of step.
  if (version > kTemplateVersion) throw Exception(Path + kTemplateTooNew);
  size_t position = 4;
  TLineReader read(Lines, position, Path);
  Language = read.Next();
  // Versions 1 and 2 have two lines here that no member takes; skipping them keeps the lines that
  // follow in step.
  if (version <= 2) read.Skip(2);
  StringStyle = StringStyleFromName(read.Next());
  SchemeFile = read.Next();
  Comment = read.Next();
  CommentStart = read.Next();
  CommentStop = read.Next();
  if (version <= 2) {
    // The older layouts have two lines in the place of the three XML comment texts, which then
    // keep their initial values.
    read.Skip(2);
  } else {
    CommentXMLBegin = read.Next();
    CommentXMLLine = read.Next();
    CommentXMLEnd = read.Next();
  }
  Author = read.Next();
  AuthorEmail = read.Next();
  AuthorWeb = read.Next();
  for (const bool on : {true, false})
    for (const TTemplateMode mode : kFirstModes) ModeText(mode, on) = read.Next();
  // Version 3 brought twelve mode lines, six on and six off, and the line break texts; version 4
  // added the flavour choices. In older files the next line is already OptListBegin.
  if (version >= 3) {
    for (const bool on : {true, false})
      for (const TTemplateMode mode : kLaterModes) ModeText(mode, on) = read.Next();
    for (std::u16string& text : LineBreak) text = read.Next();
    if (version >= 4)
      for (std::u16string& text : FlavorChoice) text = read.Next();
  }
  OptListBegin = read.Next();
  OptListEnd = read.Next();
  OptListDelimit = read.Next();
  OptListBlank = read.Next();
  OptListBreak = read.Flag();
  if (version == 1) read.Skip(8);

  // The parameters, each name once; the file's order may differ from ours
  // (a hand-edited file), so the functions' indexes go through a map.
  const int32_t paramCount = read.Count();
  // A parameter takes two lines, its name and its default. The constructor does not fail when
  // lines run out, so the check has to happen here.
  if (paramCount > 0 && static_cast<size_t>(paramCount) * 2 > read.Left()) NotATemplate(Path);
  std::vector<std::u16string> fileOrder;
  for (int32_t i = 0; i < paramCount; ++i) {
    std::u16string name = read.Next();
    // Goes back to the name, because the constructor starts by stepping over it.
    --position;
    auto param = std::make_unique<TVantoriqueParam>(Lines, position);
    // One search gives both the place that keeps Params sorted and the only neighbour that could
    // bear the same name in another case.
    const auto at = std::lower_bound(Params.begin(), Params.end(), name,
                                     [](const TParamEntry& E, const std::u16string& N) { return LessName(E.first, N); });
    if (at != Params.end() && UnicodeSameText(at->first, name)) NotATemplate(Path);
    Params.emplace(at, name, std::move(param));
    fileOrder.push_back(std::move(name));
  }
  // Filled only after all parameters are in, since each insertion can shift earlier ones. A file
  // order of b, a gives Params a, b and the map 1, 0, so a function's index 0 becomes 1.
  std::vector<int32_t> sortedIndex(fileOrder.size());
  for (size_t i = 0; i < fileOrder.size(); ++i)
    for (size_t j = 0; j < Params.size(); ++j)
      if (Params[j].first == fileOrder[i]) sortedIndex[i] = static_cast<int32_t>(j);

  const int32_t functionCount = read.Count();
  // A record takes at least twelve lines with its description.
  if (functionCount > 0 && static_cast<size_t>(functionCount) * 12 > read.Left()) NotATemplate(Path);
  for (int32_t i = 0; i < functionCount; ++i) {
    std::u16string description = read.Next();
    --position;
    auto function = std::make_unique<TVantoriqueFunction>(this, Lines, position);
    // An index outside the file's parameters becomes -1, so after loading each index is either
    // valid in Params or -1.
    for (int32_t& param : function->Param)
      param = param >= 0 && param < paramCount ? sortedIndex[static_cast<size_t>(param)] : -1;
    Functions.emplace_back(std::move(description), std::move(function));
  }
}

// Writes the current layout whatever version was loaded, so the order here must match what
// ReadLines expects for kTemplateVersion. A string style out of range is written as the first one.
std::string TVantoriqueLanguage::SaveToBytes() const {
  std::vector<std::u16string> lines = {kHeadLine, kEditLine, kSeeLine, Decimal(kTemplateVersion), Language,
                                       StringStyleIds[StringStyle < kStringStyleCount ? StringStyle : 0],
                                       SchemeFile, Comment, CommentStart, CommentStop, CommentXMLBegin,
                                       CommentXMLLine, CommentXMLEnd, Author, AuthorEmail, AuthorWeb};
  for (const bool on : {true, false})
    for (const TTemplateMode mode : kFirstModes) lines.push_back(ModeText(mode, on));
  for (const bool on : {true, false})
    for (const TTemplateMode mode : kLaterModes) lines.push_back(ModeText(mode, on));
  lines.insert(lines.end(), std::begin(LineBreak), std::end(LineBreak));
  lines.insert(lines.end(), std::begin(FlavorChoice), std::end(FlavorChoice));
  for (const std::u16string* text : {&OptListBegin, &OptListEnd, &OptListDelimit, &OptListBlank})
    lines.push_back(*text);
  lines.push_back(OptListBreak ? u"1" : u"0");
  lines.push_back(Decimal(static_cast<int32_t>(Params.size())));
  // Params goes out in its sorted order, so the functions' indexes can be written as they are.
  for (const auto& [name, param] : Params) {
    lines.push_back(name);
    param->SaveToList(lines);
  }
  lines.push_back(Decimal(FunctionCount()));
  for (const auto& [description, function] : Functions) {
    lines.push_back(description);
    function->SaveToList(lines);
  }
  std::string bytes = "\xFF\xFE";
  // Low byte first, as the FF FE mark announces and TemplateFileLines decodes.
  auto put = [&bytes](char16_t C) {
    bytes.push_back(static_cast<char>(C & 0xFF));
    bytes.push_back(static_cast<char>(C >> 8));
  };
  for (const std::u16string& line : lines) {
    for (const char16_t c : line) put(c);
    put(u'\r');
    put(u'\n');
  }
  return bytes;
}

void TVantoriqueLanguage::SaveToFile(const std::u16string& Path) {
  // A path without a folder part gives an empty path here, and there is nothing to create.
  const std::filesystem::path folder = std::filesystem::path(Utf16ToUtf8(Path)).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder);
  WriteFileReplacing(Path, SaveToBytes());
  // Set last, so an exception from the steps above leaves the template under its former name.
  FileName = Path;
}

// Accepts both kinds of slash and cuts at the last dot: lib/a.b.txt gives a.b. A name without a
// dot stays whole.
std::u16string TVantoriqueLanguage::GetFileTitle() const {
  const size_t slash = FileName.find_last_of(u"/\\");
  std::u16string name = slash == std::u16string::npos ? FileName : FileName.substr(slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  return name;
}

// Answers the index of the parameter, new or already there. With a and c present, adding b gives 1
// and a function's index 1 becomes 2, while 0 and -1 stay. Indexes held outside the functions are
// not adjusted.
int32_t TVantoriqueLanguage::AddParam(const std::u16string& Name) {
  const auto at = std::lower_bound(Params.begin(), Params.end(), Name,
                                   [](const TParamEntry& E, const std::u16string& N) { return LessName(E.first, N); });
  const auto index = static_cast<int32_t>(at - Params.begin());
  if (at != Params.end() && UnicodeSameText(at->first, Name)) return index;
  Params.emplace(at, Name, std::make_unique<TVantoriqueParam>());
  for (auto& function : Functions)
    for (int32_t& param : function.second->Param)
      if (param >= index) ++param;
  return index;
}

void TVantoriqueLanguage::DeleteUnusedParams() {
  std::vector<bool> used(Params.size(), false);
  for (const auto& function : Functions)
    for (const int32_t param : function.second->Param)
      if (param >= 0 && static_cast<size_t>(param) < used.size()) used[static_cast<size_t>(param)] = true;
  // Runs from the end, so an erasure shifts only parameters already dealt with and the flags in
  // used still fit the rest. With three parameters and only index 2 in use, erasing 1 turns that
  // index into 1, and erasing 0 turns it into 0.
  for (auto i = static_cast<int32_t>(Params.size()) - 1; i >= 0; --i) {
    if (used[static_cast<size_t>(i)]) continue;
    Params.erase(Params.begin() + i);
    for (auto& function : Functions)
      for (int32_t& param : function.second->Param)
        if (param > i) --param;
  }
}

// The section depends on the file's title, so a template saved under another name uses other
// sections for its history.
std::u16string TVantoriqueLanguage::ParamSection(const std::u16string& Name) const {
  return GetFileTitle() + u"\\" + StripNonAlphanumeric(Name);
}

void TVantoriqueLanguage::LoadParamHistory(const TMemIniFile& Ini) {
  // Without a file name there is no title to build the sections from, so the histories stay as
  // they are.
  if (FileName.empty()) return;
  for (auto& [name, param] : Params) param->LoadFromIni(Ini, ParamSection(name));
}

void TVantoriqueLanguage::SaveParamHistory(TMemIniFile& Ini) const {
  if (FileName.empty()) return;
  for (const auto& [name, param] : Params) param->SaveToIni(Ini, ParamSection(name));
}

TVantoriqueFunction& TVantoriqueLanguage::AddFunction(std::u16string Description,
                                                      std::unique_ptr<TVantoriqueFunction> Function) {
  // Takes ownership and repoints the function, which may be a clone from another template. Its
  // parameter indexes are not converted, so the caller must make them fit this template's Params.
  Function->Template = this;
  Functions.emplace_back(std::move(Description), std::move(Function));
  return *Functions.back().second;
}

}  // namespace vtq
