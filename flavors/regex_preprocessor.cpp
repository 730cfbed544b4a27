/*
 * Applies the case-changing escapes of Perl regexes and replacements to the letters of a text. The
 * public entry points all lead to Process, which resets the case state, builds the grammar on
 * first use and runs the matcher over the range. Each match ends in an event that takes the text
 * since CopyPos, updates the state or converts letters, and appends the result to Out. The events
 * share the case flags, so they depend on being called in text order.
 */
#include "flavors/regex_preprocessor.h"

#include <algorithm>
#include <typeinfo>

#include "buffer/block_store.h"
#include "buffer/unicode_string_data.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/flavor_capabilities.h"
#include "regex/regex_grammar_build.h"
#include "text/unicode.h"

namespace vtq {

namespace {

// General categories as the character tables number them.
constexpr uint32_t kCasedLetters = 0x7;                       // Lu Ll Lt
constexpr uint32_t kNameStart = 0x1F;                         // Lu Ll Lt Lm Lo
constexpr uint32_t kNameChars = kNameStart | 0xE0 | 0x300 | 0x800;  // + Mn Mc Me, Nd Nl, Pc

// Bit number `category` of the mask answers: category 11 tests 0x800. The range test comes first
// because shifting a 32-bit value by 32 or more is undefined.
bool InMask(uint32_t mask, uint8_t category) { return category < 32 && ((mask >> category) & 1u) != 0; }

// The tables are indexed by UTF-16 code unit, so the two halves of a surrogate pair are looked up
// one by one.
uint8_t TableCategory(char16_t c) { return UnicodeCategoryTable()[c]; }
char16_t TableUpper(char16_t c) { return UnicodeUpperTable()[c]; }
char16_t TableLower(char16_t c) { return UnicodeLowerTable()[c]; }

}  // namespace

const TPreprocessorCharInfo& UnicodePreprocessorCharInfo() {
  static const TPreprocessorCharInfo info{TableCategory, TableUpper, TableLower};
  return info;
}

bool RegexFlavorNeedsPreprocessor(int flavor) { return RegexFlavorHas(flavor, faCaseConversionEscapes); }
bool ReplaceFlavorNeedsPreprocessor(int flavor) { return ReplaceFlavorHas(flavor, faReplaceCaseConversion); }

TRegexPreprocessor::TRegexPreprocessor(const TPreprocessorCharInfo& chars) : chars_(chars) {}

// Without a Category function the three tests are false for every character, so the grammar finds
// no letter runs and the text is copied unconverted.
bool TRegexPreprocessor::IsCasedLetter(char16_t c) const {
  return chars_.Category && InMask(kCasedLetters, chars_.Category(c));
}
bool TRegexPreprocessor::IsNameStart(char16_t c) const {
  return chars_.Category && InMask(kNameStart, chars_.Category(c));
}
bool TRegexPreprocessor::IsNameChar(char16_t c) const {
  return chars_.Category && InMask(kNameChars, chars_.Category(c));
}

void TRegexPreprocessor::ClearPending() {
  LowerNext = false;
  UpperNext = false;
  CaseJustStarted = false;
}

void TRegexPreprocessor::Escape(char16_t letter) {
  switch (letter) {
    case u'E':
      // While a \Q is open, \E closes just that and brings back the case modes saved for it; the
      // next \E ends the case mode itself.
      if (Quoting) {
        Quoting = false;
        LowerMode = SavedLower;
        UpperMode = SavedUpper;
      } else {
        LowerMode = UpperMode = NestedCase = false;
      }
      ClearPending();
      break;
    case u'L':
    case u'U':
      // Of two case modes in direct succession the first one holds: \L\UABC gives the letters abc.
      if (CaseJustStarted) break;
      NestedCase = LowerMode || UpperMode;
      UpperMode = letter == u'U';
      LowerMode = !UpperMode;
      // A \L or \U inside \Q discards what the \Q saved. After \LA\Q\UB\EC no mode is left, and
      // the C is copied as it is.
      SavedLower = SavedUpper = false;
      CaseJustStarted = true;
      break;
    case u'l':
    case u'u':
      if (LowerNext || UpperNext) break;
      if (!(LowerMode || UpperMode) || (CaseJustStarted && !NestedCase)) {
        if (letter == u'u') UpperNext = true;
        else LowerNext = true;
      }
      break;
    case u'Q':
      // A repeated \Q must not overwrite the modes saved by the one that is open.
      if (!Quoting) {
        Quoting = true;
        SavedLower = LowerMode;
        SavedUpper = UpperMode;
      }
      break;
    default:
      break;
  }
}

// The run must not be empty, because the pending escapes index its first letter; the grammar asks
// for at least one. The mode converts the whole run first and a pending escape of the other case
// then corrects letter one, so the order cannot be swapped. A pending escape of the same case is
// used up without effect.
std::u16string TRegexPreprocessor::Convert(std::u16string_view run) {
  std::u16string r(run);
  auto upper = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) r[i] = chars_.Upper ? chars_.Upper(r[i]) : r[i];
  };
  auto lower = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) r[i] = chars_.Lower ? chars_.Lower(r[i]) : r[i];
  };
  if (LowerMode) {
    lower(0, r.size());
    if (UpperNext) {
      upper(0, 1);
      UpperNext = false;
    } else {
      LowerNext = false;
    }
  } else if (UpperMode) {
    upper(0, r.size());
    if (LowerNext) {
      lower(0, 1);
      LowerNext = false;
    } else {
      UpperNext = false;
    }
  } else if (UpperNext) {
    upper(0, 1);
    UpperNext = false;
  } else if (LowerNext) {
    lower(0, 1);
    LowerNext = false;
  }
  CaseJustStarted = false;
  return r;
}

// Escapes before `from` are copied but not interpreted: a \U there does not reach into the range.
std::u16string TRegexPreprocessor::Execute(std::u16string_view source, size_t from, size_t to) {
  from = std::min(from, source.size());
  to = std::min(std::max(to, from), source.size());
  return std::u16string(source.substr(0, from)) + Process(source.substr(from, to - from));
}

void TRegexPreprocessor::Execute(TKVEditorData& source, TKVEditorData& target, int32_t from, int32_t to) {
  from = std::clamp(from, int32_t{0}, source.Size);
  to = std::clamp(to, from, source.Size);
  if (from > 0) target.AppendDataRange(source, 0, from);
  target.AppendString(Process(source.GetText(from, to)));
}

// ---- the grammar ----

TPatternChar* TRegexPreprocessor::CharsWhere(bool (TRegexPreprocessor::*Test)(char16_t) const) const {
  // The loop runs in ascending order because CreateFromSorted takes sorted members. The counter is
  // wider than char16_t, which would wrap at 0xFFFF and never end the loop.
  std::u16string members;
  for (uint32_t c = 0; c <= 0xFFFF; ++c)
    if ((this->*Test)(char16_t(c))) members += char16_t(c);
  return members.empty() ? TPatternChar::CreateEmpty() : TPatternChar::CreateFromSorted(members);
}

void TRegexPreprocessor::BuildGrammar() {
  using namespace grammar;
  Matcher = std::make_unique<TPatternMatcher>(std::make_unique<TPattern>());
  auto cased = [this]() { return Cls(CharsWhere(&TRegexPreprocessor::IsCasedLetter)); };
  auto nameStart = [this]() { return Cls(CharsWhere(&TRegexPreprocessor::IsNameStart)); };
  auto nameChars = [this]() { return Rep(Cls(CharsWhere(&TRegexPreprocessor::IsNameChar)), 0, -1); };
  // Used negated in the last alternative: cased letters, backslash and dollar end a plain run so
  // that the other alternatives can take them.
  TPatternChar* other = CharsWhere(&TRegexPreprocessor::IsCasedLetter);
  other->Include(u'\\');
  other->Include(u'$');
  TPatternChar* escapes = TPatternChar::CreateChars(u"ELQUlu");
  // The letters ELQUlu are cased letters too, so the escapes stand ahead of the escaped letters.
  // Each event sits on the last element of its sequence, where the offset covers the whole match.
  Matcher->Pattern->Start = Alt({
      Seq({Ch(u'\\'), OnEvent<&TRegexPreprocessor::OnEscape>(Cls(escapes), this)}),
      Seq({Ch(u'\\'), OnEvent<&TRegexPreprocessor::OnEscapedLetter>(cased(), this)}),
      Seq({Ch(u'\\'), OnEvent<&TRegexPreprocessor::OnPlainCopy>(T::CreateAnyChar(), this)}),
      OnEvent<&TRegexPreprocessor::OnLetterRun>(Rep(cased(), 1, -1), this),
      // Variable interpolations stay as they are.
      Seq({Ch(u'$'), Rep(Ch(u'+'), 0, 1), Ch(u'{'), nameStart(), nameChars(),
           OnEvent<&TRegexPreprocessor::OnPlainCopy>(Ch(u'}'), this)}),
      Seq({Ch(u'$'), Rep(Ch(u'+'), 0, 1), nameStart(), OnEvent<&TRegexPreprocessor::OnPlainCopy>(nameChars(), this)}),
      Seq({Ch(u'$'), OnEvent<&TRegexPreprocessor::OnPlainCopy>(Rep(Ch(u'+'), 0, 1), this)}),
      OnEvent<&TRegexPreprocessor::OnPlainCopy>(Rep(Cls(other, true), 1, -1), this),
  });
}

// Starts at CopyPos and not at the start of the match, so characters between two matches are
// written too. CopyPos does not move backwards.
std::u16string TRegexPreprocessor::ReadTo(int32_t End) {
  const std::u16string text = Buffer->GetText(CopyPos, End);
  CopyPos = std::max(CopyPos, End);
  return text;
}

TPatternTokenVerdict TRegexPreprocessor::OnEscape(TPatternMatcherState* State) {
  const std::u16string text = ReadTo(State->Position.Offset);
  if (Enabled && !text.empty()) Escape(text.back());
  Out += text;
  return ptvDefault;
}

TPatternTokenVerdict TRegexPreprocessor::OnEscapedLetter(TPatternMatcherState* State) {
  std::u16string text = ReadTo(State->Position.Offset);
  if (Enabled && text.size() == 2) {
    if (LowerMode && chars_.Lower)
      text[1] = chars_.Lower(text[1]);
    else if (UpperMode && chars_.Upper)
      text[1] = chars_.Upper(text[1]);
    ClearPending();
  }
  Out += text;
  return ptvDefault;
}

TPatternTokenVerdict TRegexPreprocessor::OnLetterRun(TPatternMatcherState* State) {
  const std::u16string text = ReadTo(State->Position.Offset);
  Out += Enabled ? Convert(text) : text;
  return ptvDefault;
}

// Variable names come through here as well, so ${name} keeps its case even under \U.
TPatternTokenVerdict TRegexPreprocessor::OnPlainCopy(TPatternMatcherState* State) {
  Out += ReadTo(State->Position.Offset);
  ClearPending();
  return ptvDefault;
}

std::u16string TRegexPreprocessor::Process(std::u16string_view source) {
  LowerMode = UpperMode = Quoting = CaseJustStarted = NestedCase = LowerNext = UpperNext = false;
  if (!Matcher) BuildGrammar();
  TKVEditorDataUnicodeString buffer{std::u16string(source)};
  Buffer = &buffer;
  CopyPos = 0;
  Out.clear();
  Out.reserve(source.size());
  // The matcher and Buffer refer to the local buffer and must let go of it before it is destroyed.
  // The guard is declared after the buffer, so it runs first, also when an exception leaves the
  // function.
  struct Done {
    TRegexPreprocessor& P;
    ~Done() {
      P.Matcher->Clear();
      P.Buffer = nullptr;
    }
  } done{*this};
  bool found = Matcher->FindInData(&buffer);
  while (found) found = Matcher->FindNext();
  // A backslash that ends the range escapes nothing: it is copied as it is.
  Out += ReadTo(buffer.Size);
  return std::move(Out);
}

std::unique_ptr<TKVEditorData> TRegexPreprocessor::ProcessedCopy(TKVEditorData& source, int32_t from, int32_t to) {
  // The exact type is compared, so a class derived from the string buffer takes the general path.
  // Offsets are in bytes and the string overload counts units of two bytes: offset 6 becomes index
  // 3.
  if (typeid(source) == typeid(TKVEditorDataUnicodeString)) {
    const std::u16string& text = static_cast<TKVEditorDataUnicodeString&>(source).Text;
    return std::make_unique<TKVEditorDataUnicodeString>(
        Execute(text, size_t(std::max(from, 0)) / 2, size_t(std::max(to, 0)) / 2));
  }
  std::unique_ptr<TKVEditorData> copy = TKVEditorDataBuffered::CreateFromString(u"", source.Encoding);
  Execute(source, *copy, from, to);
  return copy;
}

}  // namespace vtq
