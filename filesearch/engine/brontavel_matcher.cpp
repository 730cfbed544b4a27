#include "filesearch/engine/brontavel_matcher.h"

#include <algorithm>

#include "flavors/regex_compiler_flavored.h"
#include "flavors/replace_compiler_flavored.h"
#include "pattern/literal_list.h"
#include "pattern/pattern.h"
#include "pattern/pattern_matcher.h"
#include "pattern/replacement.h"
#include "platform/format.h"
#include "text/case_conversion.h"
#include "text/codepages.h"
#include "text/encodings.h"
#include "text/string_tools.h"

namespace vtq {

namespace {

std::u16string Number(size_t N) {
  const std::string s = std::to_string(N);
  return std::u16string(s.begin(), s.end());
}

// Text through the system's ANSI code page, one byte a character.
std::string AnsiBytes(std::u16string_view Text) {
  const EncodingId enc = DefaultSingleByteEncoding();
  std::string out;
  out.reserve(Text.size());
  for (char16_t c : Text) out.push_back(char(SingleByteEncode(enc, c)));
  return out;
}

std::u16string AnsiText(std::string_view Bytes) {
  const EncodingId enc = DefaultSingleByteEncoding();
  std::u16string out;
  out.reserve(Bytes.size());
  for (char c : Bytes) out.push_back(SingleByteDecode(enc, uint8_t(c)));
  return out;
}

// The byte form of an ASCII term, A-Z upper-cased without case.
std::string ByteForm(std::u16string_view Text, bool CaseInsensitive) {
  std::string b = ByteStringFromString(Text);
  return CaseInsensitive ? ByteStringUpperCase(b) : b;
}

}  // namespace

TBQMRegex::TBQMRegex() = default;
TBQMRegex::~TBQMRegex() {
  Matcher.reset();
  Replacement.reset();
}

TRegexCompilerFlavored& MatcherRegexCompiler() {
  static TRegexCompilerFlavored* compiler = new TRegexCompilerFlavored(false);
  return *compiler;
}

TRegexReplaceCompilerFlavored& MatcherReplaceCompiler() {
  static TRegexReplaceCompilerFlavored* compiler = new TRegexReplaceCompilerFlavored(false);
  return *compiler;
}

TBrontavelMatcher::TBrontavelMatcher(TBrontavelMatcherKind Kind_, const TBrontavelActionPart& Source) : Kind(Kind_) {
  Part.Assign(Source);
  Part.SetUseReplace(Source.UsesReplace());
  Part.SetCommonReplace(Source.CommonReplace());
}

TBrontavelMatcher::~TBrontavelMatcher() = default;

void TBrontavelMatcher::Fail(uint8_t ErrorKind, bool InReplacement, int32_t TermIndex, int32_t SelStart,
                             int32_t SelEnd) const {
  throw ESearchTextException(ErrorKind, Kind, InReplacement, TermIndex, SelStart, SelEnd);
}

void TBrontavelMatcher::CheckReplacement(bool Differs, bool InReplacement, int32_t TermIndex, int32_t SelStart,
                                         int32_t SelEnd) const {
  if (!Differs) return;
  if (Kind == bmkSection) Fail(3, InReplacement, TermIndex, SelStart, SelEnd);
  if (Kind == bmkContext) Fail(4, InReplacement, TermIndex, SelStart, SelEnd);
}

void TBrontavelMatcher::Compile(const TMatcherCompileOptions& CompileOptions) {
  HasReplacement = false;
  switch (Part.SearchType) {
    case TSearchType::Literal: CompileLiteral(); break;
    case TSearchType::LiteralList: CompileLiteralList(); break;
    case TSearchType::LiteralDelimited: CompileLiteralDelimited(); break;
    case TSearchType::Regex:
    case TSearchType::RegexFree: CompileRegex(CompileOptions); break;
    case TSearchType::Hex: CompileHex(); break;
    case TSearchType::HexList: CompileHexList(); break;
    case TSearchType::HexDelimited: CompileHexDelimited(); break;
    default: {
      // Lists of regexes compile to no terms, which would find nothing in
      // silence: refused instead.
      const std::u16string_view id = ToIdentifier(Part.SearchType);
      throw ESearchTextException(Format(u"搜索类型\"%s\"不受支持。", {std::u16string(id)}), u"actionterms.html", Kind,
                                 false, -1, 0, 0);
    }
  }
  TermCount = int32_t(TermLabels.size());
  PassCount = Part.Concurrent ? 1 : TermCount;
}

void TBrontavelMatcher::CompileLiteral() {
  Part.Concurrent = false;
  const std::u16string& text = Part.SearchText;
  Texts = {CaseInsensitive() ? UnicodeLowerCase(text) : text};
  AsciiTerms = IsAsciiText(text);
  if (AsciiTerms) Bytes = {ByteForm(Texts[0], CaseInsensitive())};
  const std::u16string& r = Part.ReplacementText;
  if (Part.CommonReplace()) {
    HasReplacement = !r.empty();
  } else if (Part.UsesReplace()) {
    CheckReplacement(!r.empty() && r != text, true, -1, 0, int32_t(2 * r.size()));
    TextReplacements = {r};
    HasReplacement = !r.empty();
  }
  TermLabels = {u"1"};
}

void TBrontavelMatcher::CompileLiteralList() {
  AsciiTerms = true;
  if (Part.CommonReplace()) HasReplacement = !Part.ReplacementText.empty();
  for (size_t i = 0; i < Part.SearchTexts.size(); ++i) {
    if (!Part.SearchEnabledAt(i)) continue;
    const size_t k = Texts.size();
    const std::u16string& term = Part.SearchTexts[i];
    Texts.push_back(CaseInsensitive() ? UnicodeLowerCase(term) : term);
    AsciiTerms = AsciiTerms && IsAsciiText(term);
    if (PerTermReplace()) {
      const std::u16string r(Part.ReplacementTextAt(i));
      CheckReplacement(!r.empty() && r != term, true, int32_t(i), 0, int32_t(2 * Part.ReplacementText.size()));
      TextReplacements.push_back(r);
      HasReplacement = HasReplacement || !r.empty();
    }
    const std::u16string_view label = Part.SearchLabelAt(i);
    TermLabels.push_back(label.empty() ? Number(k) : std::u16string(label));
  }
  BuildLiteralLists();
}

// One item per delimited piece of the search text: [label prefix] term
// [replace delimiter replacement].
void TBrontavelMatcher::CompileLiteralDelimited() {
  if (Part.CommonReplace()) HasReplacement = !Part.ReplacementText.empty();
  if (Part.SearchDelimiter.empty()) Part.SearchDelimiter = u"\r\n";
  AsciiTerms = true;
  const std::u16string& text = Part.SearchText;
  const std::u16string& delimiter = Part.SearchDelimiter;
  const std::u16string& prefix = Part.PrefixDelimiter;
  const std::u16string& replaceDelimiter = Part.ReplaceDelimiter;
  auto bytes = [](size_t units) { return int32_t(2 * units); };
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t found = text.find(delimiter, pos);
    const size_t itemEnd = found == std::u16string::npos ? text.size() : found;
    const size_t next = found == std::u16string::npos ? text.size() : found + delimiter.size();
    const size_t itemStart = pos;
    size_t termStart = itemStart;
    std::u16string label;
    bool labelled = false;
    if (!prefix.empty() && itemEnd > itemStart) {
      const size_t p = text.find(prefix, itemStart);
      if (p != std::u16string::npos && p + prefix.size() <= itemEnd) {
        label = text.substr(itemStart, p - itemStart);
        labelled = true;
        termStart = p + prefix.size();
      }
    }
    if (termStart >= itemEnd) Fail(0, false, -1, bytes(itemStart), bytes(itemEnd));
    size_t termEnd = itemEnd;
    std::u16string replacement;
    if (PerTermReplace()) {
      const size_t r = replaceDelimiter.empty() ? std::u16string::npos : text.find(replaceDelimiter, termStart);
      if (r == std::u16string::npos || r + replaceDelimiter.size() > itemEnd)
        Fail(1, false, -1, bytes(itemStart), bytes(itemEnd));
      if (r == termStart) Fail(0, false, -1, bytes(itemStart), bytes(termStart));
      termEnd = r;
      replacement = text.substr(r + replaceDelimiter.size(), itemEnd - r - replaceDelimiter.size());
      TextReplacements.push_back(replacement);
      HasReplacement = HasReplacement || !replacement.empty();
    }
    const std::u16string term = text.substr(termStart, termEnd - termStart);
    Texts.push_back(CaseInsensitive() ? UnicodeLowerCase(term) : term);
    AsciiTerms = AsciiTerms && IsAsciiText(Texts.back());
    TermLabels.push_back(labelled && !label.empty() ? label : Number(TermLabels.size() + 1));
    if (PerTermReplace())
      CheckReplacement(!replacement.empty() && replacement != Texts.back(), false, -1, bytes(itemEnd), bytes(itemEnd));
    pos = next;
  }
  BuildLiteralLists();
}

void TBrontavelMatcher::BuildLiteralLists() {
  if (AsciiTerms) {
    Bytes.clear();
    for (const auto& t : Texts) Bytes.push_back(ByteForm(t, CaseInsensitive()));
  }
  if (Part.Concurrent && Texts.size() > 1) {
    LiteralList = std::make_unique<TPatternStrings>(Texts, int32_t(Texts.size()) - 1, CaseInsensitive(), false,
                                                    Part.WholeWords, WholeSections);
    if (AsciiTerms) BuildByteLiteralList();
  }
}

void TBrontavelMatcher::BuildByteLiteralList() {
  ByteLiteralList = std::make_unique<TPatternStringsHex>(Bytes, int32_t(Bytes.size()) - 1, CaseInsensitive(), false,
                                                         Part.WholeWords, WholeSections);
}

void TBrontavelMatcher::CompileRegex(const TMatcherCompileOptions& CompileOptions) {
  Part.Concurrent = false;
  TRegexCompilerFlavored& rc = MatcherRegexCompiler();
  rc.Flavor = CompileOptions.RegexFlavor;
  Options.Assign(CompileOptions.RegexOptions);
  std::unique_ptr<TPattern> pattern = rc.CompileWithOptions(Part.SearchText, Options);
  if (!pattern) throw ESearchTextException(rc.ErrorMessage(), rc.ErrorHelpTopic(), Kind, false, -1, rc.ErrorStart(), rc.ErrorEnd());
  if (WholeSections) pattern->AnchorWhole();
  auto regex = std::make_unique<TBQMRegex>();
  regex->Index = int32_t(Regexes.size());
  regex->Matcher = std::make_unique<TPatternMatcher>(std::move(pattern));
  TBQMRegex* term = regex.get();
  Regexes.push_back(std::move(regex));
  TermLabels = {u"1"};

  const std::u16string& text = Part.ReplacementText;
  if (!Part.UsesReplace() || text.empty()) return;
  TRegexReplaceCompilerFlavored& pc = MatcherReplaceCompiler();
  pc.ReplaceFlavor = CompileOptions.ReplaceFlavor;
  TBQMRegex* holder = term;
  if (Part.CommonReplace()) {
    std::unique_ptr<TPattern> empty = rc.CompileWithOptions(u"", Options);
    CommonReplaceRegex = std::make_unique<TBQMRegex>();
    CommonReplaceRegex->Matcher = std::make_unique<TPatternMatcher>(std::move(empty));
    holder = CommonReplaceRegex.get();
  }
  std::unique_ptr<TPatternReplacement> replacement =
      pc.CompileWithOptions(holder->Matcher->Pattern.get(), text, Options);
  if (!replacement)
    throw ESearchTextException(pc.ErrorMessage(), pc.ErrorHelpTopic(), Kind, Part.HasUndelimitedReplacement(), -1,
                               pc.ErrorStart(), pc.ErrorEnd());
  if (replacement->Count() == 0) return;
  replacement->Prepare();
  const bool oneGroup = replacement->Count() == 1 && replacement->First->Kind == rkGroup;
  holder->Replacement = std::move(replacement);
  HasReplacement = true;
  if (!oneGroup && (Kind == bmkSection || Kind == bmkContext))
    Fail(Kind == bmkSection ? 3 : 4, true, -1, 0, int32_t(2 * text.size()));
}

void TBrontavelMatcher::CompileHex() {
  Part.Concurrent = false;
  Bytes = {CaseInsensitive() ? ByteStringUpperCase(Part.SearchBytes) : Part.SearchBytes};
  const std::string& r = Part.ReplaceBytes;
  if (Part.CommonReplace()) {
    HasReplacement = !r.empty();
  } else if (Part.UsesReplace()) {
    CheckReplacement(!r.empty() && r != Part.SearchBytes, true, -1, 0, int32_t(r.size()));
    ByteReplacements = {r};
    HasReplacement = !r.empty();
  }
  TermLabels = {u"1"};
}

void TBrontavelMatcher::CompileHexList() {
  if (Part.CommonReplace()) HasReplacement = !Part.ReplaceBytes.empty();
  for (size_t i = 0; i < Part.SearchBytesList.size(); ++i) {
    if (!Part.SearchBytesEnabledAt(i)) continue;
    const size_t k = Bytes.size();
    const std::string& term = Part.SearchBytesList[i];
    Bytes.push_back(CaseInsensitive() ? ByteStringUpperCase(term) : term);
    if (PerTermReplace()) {
      const std::string r(Part.ReplaceBytesAt(i));
      CheckReplacement(!r.empty() && r != term, true, int32_t(i), 0, int32_t(Part.ReplaceBytes.size()));
      ByteReplacements.push_back(r);
      HasReplacement = HasReplacement || !r.empty();
    }
    const std::u16string_view label = Part.SearchBytesLabelAt(i);
    TermLabels.push_back(label.empty() ? Number(k) : std::u16string(label));
  }
  if (Part.Concurrent && Bytes.size() > 1) BuildByteLiteralList();
}

// As the text form over the bytes, with 1-based positions; the replacement
// is closed by a second replacement delimiter.
void TBrontavelMatcher::CompileHexDelimited() {
  if (Part.CommonReplace()) HasReplacement = !Part.ReplaceBytes.empty();
  const std::string& data = Part.SearchBytes;
  const std::string delimiter = AnsiBytes(Part.SearchDelimiter.empty() ? u"\r\n" : Part.SearchDelimiter);
  const std::string prefix = AnsiBytes(Part.PrefixDelimiter);
  const std::string replaceDelimiter = AnsiBytes(Part.ReplaceDelimiter);
  auto at = [](size_t index) { return int32_t(index + 1); };
  size_t pos = 0;
  while (pos < data.size()) {
    const size_t found = data.find(delimiter, pos);
    const size_t itemEnd = found == std::string::npos ? data.size() : found;
    const size_t next = found == std::string::npos ? data.size() : found + delimiter.size();
    const size_t itemStart = pos;
    size_t termStart = itemStart;
    std::string label;
    if (!prefix.empty() && itemEnd > itemStart) {
      // Only within the item: a label never comes from a later item.
      const size_t p = data.find(prefix, itemStart);
      if (p != std::string::npos && p + prefix.size() <= itemEnd) {
        label = data.substr(itemStart, p - itemStart);
        termStart = p + prefix.size();
      }
    }
    if (termStart >= itemEnd) Fail(0, false, -1, at(itemStart), at(itemEnd));
    size_t termEnd = itemEnd;
    if (PerTermReplace()) {
      const size_t r = replaceDelimiter.empty() ? std::string::npos : data.find(replaceDelimiter, termStart);
      if (r == std::string::npos || r + replaceDelimiter.size() > itemEnd) Fail(1, false, -1, at(itemStart), at(itemEnd));
      if (r == termStart) Fail(0, false, -1, at(itemStart), at(termStart));
      const size_t replStart = r + replaceDelimiter.size();
      const size_t close = data.find(replaceDelimiter, replStart);
      if (close == std::string::npos || close + replaceDelimiter.size() > itemEnd)
        Fail(2, false, -1, at(itemStart), at(itemEnd));
      termEnd = r;
      const std::string replacement = data.substr(replStart, close - replStart);
      const std::string own = data.substr(termStart, termEnd - termStart);
      CheckReplacement(!replacement.empty() && replacement != own, false, -1, at(replStart), at(close));
      ByteReplacements.push_back(replacement);
      HasReplacement = HasReplacement || !replacement.empty();
    }
    const std::string term = data.substr(termStart, termEnd - termStart);
    Bytes.push_back(CaseInsensitive() ? ByteStringUpperCase(term) : term);
    TermLabels.push_back(!label.empty() ? AnsiText(label) : Number(TermLabels.size() + 1));
    pos = next;
  }
  if (Part.Concurrent && Bytes.size() > 1) BuildByteLiteralList();
}

}  // namespace vtq
