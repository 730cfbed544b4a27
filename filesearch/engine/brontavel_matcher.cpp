#include "filesearch/engine/brontavel_matcher.h"

#include <algorithm>
#include <array>

#include "filesearch/engine/file_required_literal.h"
#include "regex/shared_group_numbers.h"
#include "flavors/regex_compiler_flavored.h"
#include "flavors/replace_compiler_flavored.h"
#include "pattern/literal_list.h"
#include "pattern/pattern.h"
#include "pattern/pattern_matcher.h"
#include "pattern/pattern_replace.h"
#include "pattern/replacement.h"
#include "platform/format.h"
#include "text/case_conversion.h"
#include "text/codepages.h"
#include "text/encodings.h"
#include "text/string_tools.h"
#include "text/unicode.h"
#include "buffer/binary_store.h"
#include "buffer/byte_span.h"
#include "buffer/block_store.h"
#include "buffer/window_store.h"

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

// The case style of a matched text: all upper, all lower, a capital first
// and lower after it, or none of these.
TCaseConversion CaseStyleOf(const std::u16string& Text) {
  int upper = 0, lower = 0;
  bool firstUpper = false, seenCased = false;
  for (char16_t c : Text) {
    if (!IsCasedChar(c, cmUnicode)) continue;
    const bool isUpper = LowerCaseChar(c, cmUnicode) != c;
    if (!seenCased) firstUpper = isUpper;
    seenCased = true;
    (isUpper ? upper : lower)++;
  }
  if (!seenCased) return ccNone;
  if (lower == 0 && upper > 1) return ccUpper;
  if (upper == 0) return ccLower;
  if (firstUpper && upper == 1) return ccSentence;
  return ccNone;
}

// The byte form of an ASCII term, A-Z upper-cased without case.
std::string ByteForm(std::u16string_view Text, bool CaseInsensitive) {
  std::string b = ByteStringFromString(Text);
  return CaseInsensitive ? ByteStringUpperCase(b) : b;
}

// The ASCII units that some unit beyond ASCII folds to without case (the
// Kelvin sign to "k", say): text that does not hold them may still match.
const std::array<bool, 128>& AsciiFoldedFromBeyond() {
  static const std::array<bool, 128> table = [] {
    std::array<bool, 128> t{};
    for (uint32_t u = 0x80; u <= 0xFFFF; ++u) {
      const char16_t f = FoldCaseChar(char16_t(u), cmUnicode);
      if (f < 0x80) t[f] = true;
    }
    return t;
  }();
  return table;
}

// Whether Bytes has no border (no shorter prefix that is also a suffix):
// two places it lies at then never overlap.
bool HasNoBorder(std::string_view Bytes) {
  for (size_t k = 1; k < Bytes.size(); ++k)
    if (Bytes.substr(0, k) == Bytes.substr(Bytes.size() - k)) return false;
  return true;
}

// The longest prefix of Text (as the matcher holds it) that only the same
// ASCII units can match and that has no border, in its byte form; empty
// for Text of ASCII alone (searched as bytes whole) and when there is none.
// (Without a border, the places a search for it one after the other finds
// are every place it lies at: MatchLiteralRun takes them a stretch at a time.)
std::string LeadBytesOf(const std::u16string& Text, bool CaseInsensitive) {
  size_t n = 0;
  while (n < Text.size() && Text[n] < 0x80 && !(CaseInsensitive && AsciiFoldedFromBeyond()[Text[n]])) ++n;
  if (n == 0 || IsAsciiText(Text)) return {};
  std::string lead = ByteForm(std::u16string_view(Text).substr(0, n), CaseInsensitive);
  while (!HasNoBorder(lead)) lead.pop_back();
  return lead;
}

// Text read off the UTF-8 bytes of Span from byte From on, each character
// folded in Mode as MatchTextAt folds it: 1 when they read so (End then
// past them), 0 when a character differs, -1 when a character comes that is
// not read here (malformed, of four bytes, or not whole before Limit and the
// span's end): MatchTextAt decides then. Well-formed characters of up to
// three bytes are one unit each, as the reader decodes them.
int MatchUtf8TextAt(const TByteSpan& Span, int32_t From, int32_t Limit, const std::u16string& Text, TCaseMode Mode,
                    int32_t& End) {
  const int64_t first = Span.First;
  const int64_t stop = std::min<int64_t>(Limit, first + Span.Length);
  if (From < first) return -1;
  int64_t p = From;
  for (const char16_t want : Text) {
    if (p >= stop) return -1;
    const uint8_t* b = Span.Bytes + (p - first);
    char16_t c;
    if (b[0] < 0x80) {
      c = b[0];
      p += 1;
    } else if (b[0] >= 0xC2 && b[0] <= 0xDF) {
      if (p + 2 > stop || (b[1] & 0xC0) != 0x80) return -1;
      c = char16_t(((b[0] & 0x1F) << 6) | (b[1] & 0x3F));
      p += 2;
    } else if (b[0] >= 0xE0 && b[0] <= 0xEF) {
      if (p + 3 > stop) return -1;
      const uint8_t lo = b[0] == 0xE0 ? 0xA0 : 0x80, hi = b[0] == 0xED ? 0x9F : 0xBF;
      if (b[1] < lo || b[1] > hi || (b[2] & 0xC0) != 0x80) return -1;
      c = char16_t(((b[0] & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F));
      p += 3;
    } else {
      return -1;
    }
    if (FoldCaseChar(c, Mode) != want) return 0;
  }
  End = int32_t(p);
  return 1;
}

}  // namespace

TMatcherSharedGroups::~TMatcherSharedGroups() {
  if (Chain) Chain->FreeList();
}

std::unique_ptr<TMatcherSharedGroups> TMatcherSharedGroups::Copy() const {
  auto c = std::make_unique<TMatcherSharedGroups>();
  if (Chain) c->Chain = Chain->CloneList();
  return c;
}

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

void TBrontavelMatcher::Compile(const TMatcherCompileOptions& CompileOptions, TMatcherSharedGroups* Shared,
                                TMatcherSharedGroups* Names) {
  HasReplacement = false;
  switch (Part.SearchType) {
    case TSearchType::Literal: CompileLiteral(); break;
    case TSearchType::LiteralList: CompileLiteralList(); break;
    case TSearchType::LiteralDelimited: CompileLiteralDelimited(); break;
    case TSearchType::Regex:
    case TSearchType::RegexFree: CompileRegex(CompileOptions, Shared, Names); break;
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
  LeadBytes = LeadBytesOf(Texts[0], CaseInsensitive());
  TextAfterLead = Texts[0].substr(LeadBytes.size());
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

namespace {

// The compilers take the run's shared groups for one compile and hand the
// chain back, extended, whatever the outcome.
class TSharedGroupsLoan {
 public:
  TSharedGroupsLoan(TRegexCompilerFlavored& Regex, TRegexReplaceCompilerFlavored& Replace,
                    TMatcherSharedGroups* Shared)
      : regex_(Regex), replace_(Replace), shared_(Shared) {
    regex_.SharedGroupNames = Shared != nullptr;
    regex_.SharedGroups = Shared ? Shared->Chain : nullptr;
    replace_.NameGroups = nullptr;
  }
  ~TSharedGroupsLoan() {
    TakeBack();
    regex_.SharedGroupNames = false;
    replace_.NameGroups = nullptr;
  }
  TSharedGroupsLoan(const TSharedGroupsLoan&) = delete;
  TSharedGroupsLoan& operator=(const TSharedGroupsLoan&) = delete;
  // After the regex compile: the chain as the compiler extended it, which
  // the replacement compiler names groups along.
  void TakeBack() {
    if (taken_) return;
    taken_ = true;
    if (shared_ && regex_.SharedGroups) shared_->Chain = regex_.SharedGroups;
    regex_.SharedGroups = nullptr;
    regex_.SharedGroupNames = false;
    if (shared_) replace_.NameGroups = shared_->Chain;
  }

 private:
  TRegexCompilerFlavored& regex_;
  TRegexReplaceCompilerFlavored& replace_;
  TMatcherSharedGroups* shared_;
  bool taken_ = false;
};

}  // namespace

void TBrontavelMatcher::CompileRegex(const TMatcherCompileOptions& CompileOptions, TMatcherSharedGroups* Shared,
                                     TMatcherSharedGroups* Names) {
  Part.Concurrent = false;
  TRegexCompilerFlavored& rc = MatcherRegexCompiler();
  TRegexReplaceCompilerFlavored& pc = MatcherReplaceCompiler();
  rc.Flavor = CompileOptions.RegexFlavor;
  Options.Assign(CompileOptions.RegexOptions);
  TSharedGroupsLoan loan(rc, pc, Shared);
  std::unique_ptr<TPattern> pattern = rc.CompileWithOptions(Part.SearchText, Options);
  loan.TakeBack();
  if (!pattern) throw ESearchTextException(rc.ErrorMessage(), rc.ErrorHelpTopic(), Kind, false, -1, rc.ErrorStart(), rc.ErrorEnd());
  if (WholeSections) pattern->AnchorWhole();
  auto regex = std::make_unique<TBQMRegex>();
  regex->Index = int32_t(Regexes.size());
  regex->Group1 = pattern->Groups ? pattern->Groups->FindByNumber(1) : nullptr;
  // A named group 1 is shared: the pattern keeps its number.
  if (!regex->Group1) regex->Group1 = SharedGroupByNumber(*pattern, 1);
  // The names of this part's groups, for the replacements of this and later
  // parts compiled without sharing.
  if (!Shared && Names)
    for (TPatternGroup* g = pattern->Groups; g; g = g->Next)
      if (!g->Name.empty() && !(Names->Chain && Names->Chain->FindByName(g->Name))) {
        auto* name = new TPatternGroup(g->Name, g->Number);
        if (Names->Chain)
          Names->Chain->Append(name);
        else
          Names->Chain = name;
      }
  // The engine reads group 1 of section and context regexes: kept through
  // the optimiser.
  if (regex->Group1 && (Kind == bmkSection || Kind == bmkContext)) regex->Group1->Referenced = true;
  const TFileRequiredLiteral required = FileRequiredLiteralOf(*pattern);
  regex->RequiredText = required.Text;
  regex->RequiredCase = required.CaseMode;
  regex->RequiredBytes = ByteForm(required.Text, required.CaseMode != cmExact);
  regex->Matcher = std::make_unique<TPatternMatcher>(std::move(pattern));
  TBQMRegex* term = regex.get();
  Regexes.push_back(std::move(regex));
  CurrentRegex = ReplaceRegex = term;
  TermLabels = {u"1"};
  uint8_t caseMode = CaseInsensitive() ? 1 : 0;
  bool literal = term->Matcher->Pattern->IsLiteral(caseMode, true);

  const std::u16string& text = Part.ReplacementText;
  if (!Part.UsesReplace() || text.empty()) {
    if (literal) TakePlainLiteral(caseMode, *term);
    return;
  }
  pc.ReplaceFlavor = CompileOptions.ReplaceFlavor;
  TBQMRegex* holder = term;
  if (Part.CommonReplace()) {
    std::unique_ptr<TPattern> empty = rc.CompileWithOptions(u"", Options);
    CommonReplaceRegex = std::make_unique<TBQMRegex>();
    CommonReplaceRegex->Matcher = std::make_unique<TPatternMatcher>(std::move(empty));
    holder = CommonReplaceRegex.get();
  }
  if (!Shared && Names) {
    // Compiled on its own, a replacement that names a group of an earlier
    // part would read it as text: tried against the names of every part so
    // far, it tells whether the run must share them.
    pc.NameGroups = Names->Chain;
    std::unique_ptr<TPatternReplacement> probe = pc.CompileWithOptions(holder->Matcher->Pattern.get(), text, Options);
    pc.NameGroups = nullptr;
    for (const TReplaceToken* t = probe ? probe->First : nullptr; t; t = t->Next)
      if (t->Group && !t->Group->Name.empty() && !term->Matcher->Pattern->FindGroupByName(t->Group->Name))
        NamesMissingGroup = true;
  }
  std::unique_ptr<TPatternReplacement> replacement =
      pc.CompileWithOptions(holder->Matcher->Pattern.get(), text, Options);
  if (!replacement)
    throw ESearchTextException(pc.ErrorMessage(), pc.ErrorHelpTopic(), Kind, Part.HasUndelimitedReplacement(), -1,
                               pc.ErrorStart(), pc.ErrorEnd());
  if (replacement->Count() > 0) {
    replacement->Prepare();
    const bool oneGroup = replacement->Count() == 1 && replacement->First->Kind == rkGroup;
    literal = literal && replacement->IsLiteral();
    holder->Replacement = std::move(replacement);
    HasReplacement = true;
    if (!oneGroup && (Kind == bmkSection || Kind == bmkContext))
      Fail(Kind == bmkSection ? 3 : 4, true, -1, 0, int32_t(2 * text.size()));
  }
  if (literal) TakePlainLiteral(caseMode, *term);
}

// A regex that is a plain literal (with a literal replacement) is searched as
// a literal, in the case mode the regex itself set.
void TBrontavelMatcher::TakePlainLiteral(uint8_t CaseMode, TBQMRegex& Term) {
  Part.SearchType = TSearchType::Literal;
  Part.CaseSensitive = CaseMode == 0;
  const std::u16string literal = Term.Matcher->Pattern->LiteralText();
  Texts = {FoldCaseString(literal, TCaseMode(CaseMode))};
  AsciiTerms = IsAsciiText(Texts[0]);
  if (AsciiTerms) Bytes = {ByteForm(Texts[0], CaseMode != 0)};
  LeadBytes = LeadBytesOf(Texts[0], CaseMode != 0);
  TextAfterLead = Texts[0].substr(LeadBytes.size());
  if (Part.CommonReplace()) {
    if (CommonReplaceRegex && CommonReplaceRegex->Replacement) {
      HasReplacement = true;
      Part.ReplacementText = CommonReplaceRegex->Replacement->LiteralText();
      CommonReplaceRegex.reset();
    } else {
      HasReplacement = false;
    }
  } else if (Part.UsesReplace()) {
    const std::u16string r = Term.Replacement ? Term.Replacement->LiteralText() : std::u16string();
    CheckReplacement(!r.empty() && r != literal, true, -1, 0, int32_t(2 * Part.ReplacementText.size()));
    TextReplacements = {r};
    HasReplacement = !r.empty();
  }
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

// ---- matching ----

namespace {

// Word characters of a whole-word search: letters, Nd, Nl and Pc.
constexpr TUnicodeCategorySet kWordCategories = UnicodeGroupLetter | UnicodeCategoryBit(ugcNd) |
                                                UnicodeCategoryBit(ugcNl) | UnicodeCategoryBit(ugcPc);

bool IsTermWordChar(char16_t C) { return UnicodeCategoryIn(C, kWordCategories); }

// A byte of a file searched as bytes: ASCII letters, digits and "_" are word
// characters, and so is every byte above 127 (a letter of the code page or a
// piece of a multi-byte character).
bool IsTermWordByte(uint8_t B) {
  return B >= 0x80 || (B >= '0' && B <= '9') || (B >= 'A' && B <= 'Z') || (B >= 'a' && B <= 'z') || B == '_';
}

// One unit of the data at the cursor (a byte of a byte search, else a
// character), the cursor moved past it.
bool NextIsWord(TKVEditorData* Data, bool AsBytes, PosKVEdit& Cursor) {
  if (AsBytes) return IsTermWordByte(Data->NextByte(Cursor));
  return IsTermWordChar(Data->NextChar(Cursor));
}

}  // namespace

bool ByteSearchEncoding(EncodingId Encoding) {
  if (Encoding == encWin932 || Encoding == encWin949 || Encoding == encWin936 || Encoding == encWin950 ||
      Encoding == encMacChinesetrad || Encoding == encMacJapanese)
    return false;
  return StrictAsciiEncodings().Contains(Encoding);
}

bool TBrontavelMatcher::SearchesBytes(const TKVEditorData* Data) const { return SearchesBytesIn(Data->Encoding); }

bool TBrontavelMatcher::SearchesBytesIn(EncodingId Encoding) const {
  if (IsHexSearchType(Part.SearchType)) return true;
  return AsciiTerms && int(Part.SearchType) <= int(TSearchType::LiteralDelimited) && ByteSearchEncoding(Encoding);
}

void TBrontavelMatcher::Abort() {
  uint8_t expected = 0;
  Status.compare_exchange_strong(expected, 1);
  if (TKVEditorData* subject = Subject.load()) subject->AbortSearch();
  for (const auto& r : Regexes) r->Matcher->Abort();
}

bool TBrontavelMatcher::MatchTerm(TKVEditorData* Data, TKVEditorDataBinary* Binary, int32_t SubjectStart,
                                  int32_t RangeEnd, int32_t RangeStart, int32_t Term) {
  if (Status.load() != 0) return false;
  // The subject is published for Abort without a fence of its own (one per
  // match was a good part of a match's cost): an abort is always heard
  // through Status, looked at once the search ends; stopping the running
  // search early is only a shortcut, which an abort coming just as the search
  // begins could miss whatever the order here (Status is read first).
  Subject.store(Data, std::memory_order_release);
  bool found;
  LastSubject = Data;
  if (IsHexSearchType(Part.SearchType) || (Binary && SearchesBytes(Data))) {
    LastSubject = Binary;
    found = Binary && MatchLiteral(Binary, true, RangeStart, RangeEnd, Term);
  } else if (int(Part.SearchType) > int(TSearchType::LiteralDelimited)) {
    found = MatchRegex(Data, Binary, SubjectStart, RangeStart, RangeEnd, Term);
  } else if (!LeadBytes.empty() && Term == 0 && Texts.size() == 1 && !Part.WholeWords && !WholeSections && Binary &&
             static_cast<TKVEditorData*>(Binary) == Data && ByteSearchEncoding(Data->Encoding)) {
    // (ASCII bytes are those characters here, and never part of another.)
    found = MatchLiteralByLead(Binary, RangeStart, RangeEnd);
  } else {
    found = MatchLiteral(Data, false, RangeStart, RangeEnd, Term);
  }
  Subject.store(nullptr, std::memory_order_release);
  // An abort that came while searching fails the search.
  return found && Status.load() == 0;
}

int32_t TBrontavelMatcher::MatchRegexRun(TKVEditorDataWindowed& Data, int32_t& RangeStart, int32_t Term,
                                         int32_t* Starts, int32_t Max, bool& Ended) {
  Ended = false;
  TKVEditorData* data = &Data;
  if (IsHexSearchType(Part.SearchType) || SearchesBytes(data) ||
      int(Part.SearchType) <= int(TSearchType::LiteralDelimited))
    return -1;
  // (Published once for the stretch, as MatchTerm does for each search.)
  Subject.store(data, std::memory_order_release);
  LastSubject = data;
  int32_t found = 0;
  while (found < Max && RangeStart < Data.Size) {
    if (Status.load() != 0 || !MatchRegex(data, &Data, 0, RangeStart, Data.Size, Term) || Status.load() != 0) {
      Ended = true;
      break;
    }
    const int32_t start = MatchStart.Offset, end = MatchEnd.Offset;
    if (end == start) {
      PosKVEdit next = Data.PosAt(start);
      Data.NextChar(next);
      RangeStart = std::max(next.Offset, start + 1);
      continue;
    }
    Starts[found++] = start;
    RangeStart = end;
  }
  Subject.store(nullptr, std::memory_order_release);
  return found;
}

int32_t TBrontavelMatcher::MatchLiteralRun(TKVEditorDataWindowed& Data, int32_t& RangeStart, int32_t RangeEnd,
                                           int32_t Term, int32_t* Starts, int32_t* Ends, int32_t Max) {
  if (Status.load() != 0 || WholeSections || Part.WholeWords || Term < 0 || RangeStart >= RangeEnd) return -1;
  if (SearchesBytes(&Data)) {
    // The way MatchTerm and MatchLiteral take to FindBytes, and no other.
    if ((Part.Concurrent && Bytes.size() > 1) || size_t(Term) >= Bytes.size()) return -1;
    const std::string& needle = Bytes[size_t(Term)];
    PosKVEdit cursor = Data.PosAt(RangeStart);
    const int32_t found = Data.FindManyBytes(needle, cursor, RangeEnd, CaseInsensitive(), Starts, Max);
    if (found < 0) return -1;
    const int32_t length = int32_t(needle.size());
    if (Ends)
      for (int32_t i = 0; i < found; ++i) Ends[i] = Starts[i] + length;
    LastSubject = &Data;
    RangeStart = cursor.Offset;
    if (found > 0) {
      MatchStart = Data.PosAt(Starts[found - 1]);
      MatchEnd = Data.PosAt(Starts[found - 1] + length);
      TermIndex = Term;
    }
    return found;
  }
  // The way MatchTerm takes to MatchLiteralByLead: the lead's places a
  // stretch at a time (all of them: it has no border), each compared whole
  // unless the match before covers it.
  if (LeadBytes.empty() || Term != 0 || Texts.size() != 1 || int(Part.SearchType) > int(TSearchType::LiteralDelimited) ||
      !ByteSearchEncoding(Data.Encoding))
    return -1;
  PosKVEdit cursor = Data.PosAt(RangeStart);
  const int32_t places = Data.FindManyBytes(LeadBytes, cursor, RangeEnd, CaseInsensitive(), Starts, Max);
  if (places < 0) return -1;
  const TCaseMode mode = CaseInsensitive() ? cmUnicode : cmExact;
  // UTF-8 in memory: the text after the lead read off the bytes where they
  // are well-formed.
  TByteSpan span;
  const bool utf8 = places > 0 && Data.Encoding == encUtf8 && Data.SpanAt(Data.PosAt(Starts[0]), span);
  int32_t found = 0, after = RangeStart;
  for (int32_t i = 0; i < places; ++i) {
    const int32_t at = Starts[i];
    if (at < after) continue;
    const int32_t from = at + int32_t(LeadBytes.size());
    int32_t end = 0;
    int reads = utf8 ? MatchUtf8TextAt(span, from, RangeEnd, TextAfterLead, mode, end) : -1;
    if (reads < 0) {
      PosKVEdit q = Data.PosAt(from);
      reads = Data.MatchTextAt(TextAfterLead, q, RangeEnd, mode) ? 1 : 0;
      end = q.Offset;
    }
    if (reads == 0) continue;
    if (Ends) Ends[found] = end;
    Starts[found++] = at;
    after = end;
  }
  LastSubject = &Data;
  RangeStart = std::max(cursor.Offset, after);
  if (found > 0) {
    MatchStart = Data.PosAt(Starts[found - 1]);
    MatchEnd = Data.PosAt(after);
    TermIndex = Term;
  }
  return found;
}

const std::string* TBrontavelMatcher::RunNeedle(const TKVEditorDataWindowed& Data, int32_t& LeastBytes) const {
  if (WholeSections || Part.WholeWords) return nullptr;
  if (SearchesBytes(&Data)) {
    if (Bytes.size() != 1 || Bytes[0].empty()) return nullptr;
    LeastBytes = int32_t(Bytes[0].size());
    return &Bytes[0];
  }
  if (LeadBytes.empty() || Texts.size() != 1 || int(Part.SearchType) > int(TSearchType::LiteralDelimited) ||
      !ByteSearchEncoding(Data.Encoding))
    return nullptr;
  // (Every unit of the text takes a byte at least.)
  LeastBytes = int32_t(Texts[0].size());
  return &LeadBytes;
}

// Kept whole: the three ways of a literal search share the cursors.
bool TBrontavelMatcher::MatchLiteral(TKVEditorData* Data, bool AsBytes, int32_t RangeStart, int32_t RangeEnd,
                                     int32_t Term) {
  if (RangeStart >= RangeEnd) return false;
  auto* binary = AsBytes ? static_cast<TKVEditorDataBinary*>(Data) : nullptr;
  const TCaseMode mode = CaseInsensitive() ? cmUnicode : cmExact;
  MatchStart = MatchEnd = Data->PosAt(RangeStart);
  const size_t terms = AsBytes ? Bytes.size() : Texts.size();
  if (Part.Concurrent && terms > 1) {
    int32_t index;
    if (AsBytes)
      index = ByteLiteralList ? ByteLiteralList->FindFirst(MatchEnd, RangeEnd, binary) : -1;
    else
      index = LiteralList ? LiteralList->FindFirst(MatchEnd, RangeEnd, Data) : -1;
    if (index < 0) return false;
    TermIndex = index;
    MatchStart = AsBytes ? ByteLiteralList->MatchStart : LiteralList->MatchStart;
    MatchEnd = AsBytes ? ByteLiteralList->MatchEnd : LiteralList->MatchEnd;
    return true;
  }
  if (Term < 0 || size_t(Term) >= terms) return false;
  auto matchAt = [&](PosKVEdit& cursor) {
    if (AsBytes)
      return CaseInsensitive() ? binary->MatchBytesAtNoCase(Bytes[size_t(Term)], cursor, RangeEnd)
                               : binary->MatchBytesAt(Bytes[size_t(Term)], cursor, RangeEnd);
    return Data->MatchTextAt(Texts[size_t(Term)], cursor, RangeEnd, mode);
  };
  if (WholeSections) {
    if (AsBytes && RangeEnd - RangeStart != int32_t(Bytes[size_t(Term)].size())) return false;
    if (!AsBytes && Data->HasFixedUnits() &&
        RangeEnd - RangeStart != int32_t(Texts[size_t(Term)].size()) * Data->FixedCharBytes)
      return false;
    PosKVEdit cursor = MatchEnd;
    if (!matchAt(cursor) || cursor.Offset != RangeEnd) return false;
    MatchEnd = cursor;
    TermIndex = Term;
    return true;
  }
  if (Part.WholeWords) {
    PosKVEdit cursor = MatchStart;
    // To the first word character.
    for (;;) {
      if (cursor.Offset >= RangeEnd) return false;
      PosKVEdit before = cursor;
      if (NextIsWord(Data, AsBytes, cursor)) {
        cursor = before;
        break;
      }
    }
    for (;;) {
      PosKVEdit wordStart = cursor;
      PosKVEdit end = cursor;
      if (matchAt(end)) {
        TermIndex = Term;
        PosKVEdit after = end;
        if (end.Offset >= RangeEnd || !NextIsWord(Data, AsBytes, after)) {
          MatchStart = wordStart;
          MatchEnd = end;
          return true;
        }
      }
      // Past the rest of the word and the non-word characters after it.
      cursor = wordStart;
      while (cursor.Offset < RangeEnd) {
        PosKVEdit before = cursor;
        if (!NextIsWord(Data, AsBytes, cursor)) {
          cursor = before;
          break;
        }
      }
      for (;;) {
        if (cursor.Offset >= RangeEnd) return false;
        PosKVEdit before = cursor;
        if (NextIsWord(Data, AsBytes, cursor)) {
          cursor = before;
          break;
        }
      }
    }
  }
  PosKVEdit cursor = MatchEnd;
  int32_t start;
  if (AsBytes)
    start = CaseInsensitive() ? binary->FindBytesNoCase(Bytes[size_t(Term)], cursor, RangeEnd)
                              : binary->FindBytes(Bytes[size_t(Term)], cursor, RangeEnd);
  else
    start = Data->FindText(Texts[size_t(Term)], cursor, RangeEnd, mode);
  if (start < 0) return false;
  MatchStart = Data->PosAt(start);
  MatchEnd = cursor;
  TermIndex = Term;
  return true;
}

bool TBrontavelMatcher::MatchLiteralByLead(TKVEditorDataBinary* Data, int32_t RangeStart, int32_t RangeEnd) {
  MatchStart = MatchEnd = Data->PosAt(RangeStart);
  if (RangeStart >= RangeEnd) return false;
  const TCaseMode mode = CaseInsensitive() ? cmUnicode : cmExact;
  PosKVEdit cursor = MatchStart;
  for (;;) {
    // The next place the lead's bytes lie (each begins a character, and
    // each compares as its character would), then the rest of the text
    // compared after them as MatchLiteral compares it.
    const int32_t at = CaseInsensitive() ? Data->FindBytesNoCase(LeadBytes, cursor, RangeEnd)
                                         : Data->FindBytes(LeadBytes, cursor, RangeEnd);
    if (at < 0) return false;
    PosKVEdit end = Data->PosAt(at + int32_t(LeadBytes.size()));
    if (Data->MatchTextAt(TextAfterLead, end, RangeEnd, mode)) {
      MatchStart = Data->PosAt(at);
      MatchEnd = end;
      TermIndex = 0;
      return true;
    }
    cursor = Data->PosAt(at + 1);
  }
}

bool TBrontavelMatcher::LacksRequiredLiteral(const TBQMRegex& Regex, TKVEditorData* Data,
                                             TKVEditorDataBinary* Binary, int32_t RangeStart,
                                             int32_t RangeEnd) const {
  if (Regex.RequiredText.empty()) return false;
  // Every character takes at least a byte.
  if (RangeEnd - RangeStart < int32_t(Regex.RequiredText.size())) return true;
  PosKVEdit cursor = Data->PosAt(RangeStart);
  if (Binary && static_cast<TKVEditorData*>(Binary) == Data && ByteSearchEncoding(Data->Encoding))
    return (Regex.RequiredCase != cmExact ? Binary->FindBytesNoCase(Regex.RequiredBytes, cursor, RangeEnd)
                                          : Binary->FindBytes(Regex.RequiredBytes, cursor, RangeEnd)) < 0;
  return Data->FindText(Regex.RequiredText, cursor, RangeEnd, TCaseMode(Regex.RequiredCase)) < 0;
}

bool TBrontavelMatcher::MatchRegex(TKVEditorData* Data, TKVEditorDataBinary* Binary, int32_t SubjectStart,
                                   int32_t RangeStart, int32_t RangeEnd, int32_t Term) {
  TermIndex = Term;
  if (Term < 0 || size_t(Term) >= Regexes.size()) return false;
  CurrentRegex = Regexes[size_t(Term)].get();
  TPatternMatcher& m = *CurrentRegex->Matcher;
  // The search goes on right after its last (non-empty) match over the same
  // subject: the next match is the matcher's next one, found with what it
  // learned of the pattern and the subject so far (a new search forgets it).
  const bool goesOn = m.Found && m.Subject == Data && m.SubjectStart == SubjectStart &&
                      m.SubjectEnd == RangeEnd && m.SearchEnd.Offset == RangeEnd && m.MatchEnd.Offset == RangeStart &&
                      m.MatchStart.Offset < m.MatchEnd.Offset && RangeStart > SubjectStart;
  bool found;
  if (goesOn) {
    found = m.FindNext();
  } else {
    // A new search first makes sure the range holds the literal every match
    // needs (once per range: a search that goes on has found it already).
    if (LacksRequiredLiteral(*CurrentRegex, Data, Binary, RangeStart, RangeEnd)) return false;
    const PosKVEdit start = Data->PosAt(RangeStart), end = Data->PosAt(RangeEnd);
    found = m.FindInRange(start, end, SubjectStart, RangeEnd, Data, SubjectStart < RangeStart, false);
  }
  if (found) {
    MatchStart = m.MatchStart;
    MatchEnd = m.MatchEnd;
    if (!Part.Concurrent) ReplaceRegex = CurrentRegex;
    return true;
  }
  uint8_t expected = 0;
  Status.compare_exchange_strong(expected, uint8_t(m.Status.load()));
  return false;
}

std::u16string TBrontavelMatcher::ReplacementOfMatch(const std::u16string* CaseOf) const {
  std::u16string text;
  if (Texts.empty() && CurrentRegex) {
    TPatternMatcher& found = *CurrentRegex->Matcher;
    if (CommonReplaceRegex) {
      // The common replacement belongs to an empty pattern of its own: its
      // matcher takes the match found, so that "$0" is that match (and the
      // shared groups what they captured).
      if (CommonReplaceRegex->Replacement && found.Subject) {
        TPatternMatcher& common = *CommonReplaceRegex->Matcher;
        common.SetMatch(found.Subject, found.MatchStart, found.MatchEnd, found.SubjectStart, found.SubjectEnd);
        text = ReplacementText(common, CommonReplaceRegex->Replacement.get());
      }
    } else if (CurrentRegex->Replacement) {
      text = ReplacementText(found, CurrentRegex->Replacement.get());
    }
  } else if (Part.CommonReplace()) {
    text = Part.ReplacementText;
  } else if (size_t(TermIndex) < TextReplacements.size()) {
    text = TextReplacements[size_t(TermIndex)];
  }
  if (CaseOf && !CaseOf->empty() && !text.empty()) {
    const TCaseConversion style = CaseStyleOf(*CaseOf);
    if (style != ccNone) text = ConvertCase(text, style, cmUnicode);
  }
  return text;
}

std::string TBrontavelMatcher::ReplacementBytesOfMatch() const {
  if (Part.CommonReplace()) return Part.ReplaceBytes;
  if (size_t(TermIndex) < ByteReplacements.size()) return ByteReplacements[size_t(TermIndex)];
  return {};
}

void TBrontavelMatcher::AppendReplacement(TKVEditorDataBuffered& Output) const {
  if (IsHexSearchType(Part.SearchType)) {
    const std::string bytes = ReplacementBytesOfMatch();
    if (!bytes.empty()) Output.AppendAnsiString(bytes, Output.Encoding);
    return;
  }
  const std::u16string text = ReplacementOfMatch(nullptr);
  if (!text.empty()) Output.AppendString(text);
}

void TBrontavelMatcher::AppendCasedReplacement(TKVEditorData& Source, TKVEditorDataBuffered& Output) const {
  const int32_t start = MatchStart.Offset, end = std::max(MatchStart.Offset, MatchEnd.Offset);
  if (IsHexSearchType(Part.SearchType)) {
    std::string bytes = ReplacementBytesOfMatch();
    if (bytes.empty()) return;
    const TBytes matched = Source.GetBytes(start, end);
    bytes = CopyCaseStyleByteString(std::string_view(reinterpret_cast<const char*>(matched.data()), matched.size()),
                                    bytes);
    Output.AppendAnsiString(bytes, Output.Encoding);
    return;
  }
  const std::u16string matched = Source.GetText(start, end);
  const std::u16string text = ReplacementOfMatch(&matched);
  if (!text.empty()) Output.AppendString(text);
}

void TBrontavelMatcher::Optimize() {
  for (auto r = Regexes.rbegin(); r != Regexes.rend(); ++r) (*r)->Matcher->Pattern->OptimizeUnusedCapture();
}

std::unique_ptr<TBrontavelMatcher> TBrontavelMatcher::Clone(const TMatcherSharedGroups* Shared,
                                                            const TMatcherSharedGroups* WorkerShared) const {
  auto c = std::make_unique<TBrontavelMatcher>(Kind, Part);
  c->Part.Assign(Part);
  c->Part.SetUseReplace(Part.UsesReplace());
  c->Part.SetCommonReplace(Part.CommonReplace());
  c->Options.Assign(Options);
  c->HasReplacement = HasReplacement;
  c->TermCount = TermCount;
  c->PassCount = PassCount;
  c->MatchStart = MatchStart;
  c->MatchEnd = MatchEnd;
  c->TermIndex = TermIndex;
  c->TermLabels = TermLabels;
  c->Texts = Texts;
  c->TextReplacements = TextReplacements;
  c->Bytes = Bytes;
  c->ByteReplacements = ByteReplacements;
  c->AsciiTerms = AsciiTerms;
  c->LeadBytes = LeadBytes;
  c->TextAfterLead = TextAfterLead;
  c->WholeSections = WholeSections;
  if (LiteralList) c->LiteralList = TPatternStrings::CreateCopy(*LiteralList);
  if (ByteLiteralList) c->ByteLiteralList = TPatternStringsHex::CreateCopy(*ByteLiteralList);
  // Shared groups are remapped from the chain the matcher was compiled with
  // to the worker's copy, place by place.
  TPatternGroup* from = Shared && WorkerShared ? Shared->Chain : nullptr;
  TPatternGroup* to = Shared && WorkerShared ? WorkerShared->Chain : nullptr;
  auto cloneRegex = [&](const TBQMRegex& Source) {
    auto r = std::make_unique<TBQMRegex>();
    r->Index = Source.Index;
    r->RequiredText = Source.RequiredText;
    r->RequiredBytes = Source.RequiredBytes;
    r->RequiredCase = Source.RequiredCase;
    TPattern* source = Source.Matcher->Pattern.get();
    std::unique_ptr<TPattern> pattern(source->Clone(from, to));
    if (Source.Replacement)
      r->Replacement.reset(Source.Replacement->Clone(source->Groups, pattern->Groups, from, to));
    if (Source.Group1) {
      r->Group1 = from ? from->Corresponding(Source.Group1, to) : nullptr;
      if (!r->Group1 && pattern->Groups) r->Group1 = pattern->Groups->FindByNumber(Source.Group1->Number);
    }
    r->Matcher = std::make_unique<TPatternMatcher>(std::move(pattern));
    // A worker searches file after file with this pattern as it is: what
    // the matcher makes from it is made once, not for every file.
    r->Matcher->FixedPattern = true;
    return r;
  };
  for (const auto& r : Regexes) c->Regexes.push_back(cloneRegex(*r));
  // Its own holder of the common replacement, like the other regexes.
  if (CommonReplaceRegex) c->CommonReplaceRegex = cloneRegex(*CommonReplaceRegex);
  return c;
}

}  // namespace vtq
