#include "flavors/regex_preprocessor.h"

#include <algorithm>

#include "flavors/flavor_capabilities.h"
#include "text/unicode.h"

namespace vtq {

namespace {

// General categories as the character tables number them.
constexpr uint32_t kCasedLetters = 0x7;                       // Lu Ll Lt
constexpr uint32_t kNameStart = 0x1F;                         // Lu Ll Lt Lm Lo
constexpr uint32_t kNameChars = kNameStart | 0xE0 | 0x300 | 0x800;  // + Mn Mc Me, Nd Nl, Pc

bool InMask(uint32_t mask, uint8_t category) { return category < 32 && ((mask >> category) & 1u) != 0; }

uint8_t TableCategory(char16_t c) { return UnicodeCategoryTable()[c]; }
char16_t TableUpper(char16_t c) { return UnicodeUpperTable()[c]; }
char16_t TableLower(char16_t c) { return UnicodeLowerTable()[c]; }

}  // namespace

const TPreprocessorCharInfo& UnicodePreprocessorCharInfo() {
  static const TPreprocessorCharInfo info{TableCategory, TableUpper, TableLower};
  return info;
}

bool RegexFlavorNeedsPreprocessor(int flavor) { return RegexFlavorHas(flavor, 8, 5); }
bool ReplaceFlavorNeedsPreprocessor(int flavor) { return ReplaceFlavorHas(flavor, 120); }

TRegexPreprocessor::TRegexPreprocessor(const TPreprocessorCharInfo& chars) : chars_(chars) {}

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
      if (CaseJustStarted) break;
      NestedCase = LowerMode || UpperMode;
      UpperMode = letter == u'U';
      LowerMode = !UpperMode;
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

std::u16string TRegexPreprocessor::Process(std::u16string_view source) {
  LowerMode = UpperMode = Quoting = CaseJustStarted = NestedCase = LowerNext = UpperNext = false;
  const size_t to = source.size();
  std::u16string out;
  out.reserve(to);
  size_t i = 0;
  while (i < to) {
    const char16_t c = source[i];
    if (c == u'\\') {
      if (i + 1 >= to) {
        // A backslash that ends the range escapes nothing: copy it as it is.
        out += c;
        ++i;
        continue;
      }
      const char16_t next = source[i + 1];
      const bool escape = next == u'E' || next == u'L' || next == u'Q' || next == u'U' || next == u'l' ||
                          next == u'u';
      if (Enabled && escape) {
        Escape(next);
        out.append(source.substr(i, 2));
      } else if (Enabled && IsCasedLetter(next)) {
        char16_t converted = next;
        if (LowerMode && chars_.Lower) converted = chars_.Lower(next);
        else if (UpperMode && chars_.Upper) converted = chars_.Upper(next);
        out += c;
        out += converted;
        ClearPending();
      } else {
        out.append(source.substr(i, 2));
        ClearPending();
      }
      i += 2;
    } else if (IsCasedLetter(c)) {
      size_t end = i + 1;
      while (end < to && IsCasedLetter(source[end])) ++end;
      if (Enabled) out += Convert(source.substr(i, end - i));
      else out.append(source.substr(i, end - i));
      i = end;
    } else if (c == u'$') {
      // Variable interpolations ($name, ${name}, $+name) stay as they are.
      size_t p = i + 1;
      if (p < to && source[p] == u'+') ++p;
      size_t end = p;
      if (p + 1 < to && source[p] == u'{' && IsNameStart(source[p + 1])) {
        size_t k = p + 2;
        while (k < to && IsNameChar(source[k])) ++k;
        if (k < to && source[k] == u'}') end = k + 1;
      } else if (p < to && IsNameStart(source[p])) {
        size_t k = p + 1;
        while (k < to && IsNameChar(source[k])) ++k;
        end = k;
      }
      out.append(source.substr(i, end - i));
      ClearPending();
      i = end;
    } else {
      size_t end = i + 1;
      while (end < to && source[end] != u'\\' && source[end] != u'$' && !IsCasedLetter(source[end])) ++end;
      out.append(source.substr(i, end - i));
      ClearPending();
      i = end;
    }
  }
  return out;
}

}  // namespace vtq
