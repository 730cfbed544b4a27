/*
 * Changes and compares letter case for the ASCII letters only, leaving other units as they are, in
 * UTF-16 strings and in byte strings. Small per-character templates do the mapping, and the public
 * functions apply them to a copy of the input, so lengths never change. Byte versions go through
 * U8 so that bytes from 0x80 up are handled as positive values. ConvertCaseAscii and the
 * ApplyCaseStyle functions choose a mapping by enum value. The comparisons at the end share one
 * template and supply the order used by the byte-string lists.
 */
#include "text/case_conversion.h"

#include "text/case_detection.h"

namespace vtq {

namespace {

template <typename C>
bool IsUpperAscii(C c) {
  return c >= 0x41 && c <= 0x5A;
}
template <typename C>
bool IsLowerAscii(C c) {
  return c >= 0x61 && c <= 0x7A;
}
template <typename C>
C ToUpperAscii(C c) {
  // Upper and lower case lie 0x20 apart in ASCII: 0x61 (a) becomes 0x41 (A).
  return IsLowerAscii(c) ? static_cast<C>(c - 0x20) : c;
}
template <typename C>
C ToLowerAscii(C c) {
  return IsUpperAscii(c) ? static_cast<C>(c + 0x20) : c;
}
template <typename C>
C InvertAscii(C c) {
  return IsUpperAscii(c) ? static_cast<C>(c + 0x20) : IsLowerAscii(c) ? static_cast<C>(c - 0x20) : c;
}

// Works on bytes as unsigned values.
inline uint8_t U8(char c) { return static_cast<uint8_t>(c); }

// Takes the string by value and rewrites that copy, so the caller's text is untouched.
template <typename S, typename F>
S MapEach(S s, F f) {
  for (auto& c : s) c = f(c);
  return s;
}

// Word separators of the ASCII and byte title case; nothing above U+00B7.
bool IsTitleSeparator(uint32_t c) {
  // The apostrophe, 0x27, is left out on purpose of the ranges around it, so it does not end a
  // word. Digits are not separators either.
  return c <= 0x26 || (c >= 0x28 && c <= 0x2E) || c == 0x3C || c == 0x3F || c == 0x5B || c == 0x7B ||
         c == 0xB7;
}

// Lowers each unit, then raises a letter that begins a word. An apostrophe at a word start leaves
// the start pending, while one inside a word changes nothing: "'TIS o'clock" becomes "'Tis
// O'clock". A digit uses up the start, so "3RD day" becomes "3rd Day". The value callback supplies
// an unsigned number, since a negative char would miss the test for 0xB7.
template <typename S, typename ToUnsigned>
S TitleCaseAsciiImpl(S s, ToUnsigned value) {
  bool at_word_start = true;
  for (auto& c : s) {
    c = ToLowerAscii(c);
    const uint32_t v = value(c);
    if (IsTitleSeparator(v)) {
      at_word_start = true;
    } else if (at_word_start && v != 0x27) {
      if (v >= 0x61 && v <= 0x7A) c = static_cast<typename S::value_type>(c - 0x20);
      at_word_start = false;
    }
  }
  return s;
}

}  // namespace

// --- ASCII mapping of UTF-16 strings ---

std::u16string AsciiUpperCase(std::u16string_view s) {
  return MapEach(std::u16string(s), ToUpperAscii<char16_t>);
}

std::u16string AsciiLowerCase(std::u16string_view s) {
  return MapEach(std::u16string(s), ToLowerAscii<char16_t>);
}

std::u16string TitleCaseAscii(std::u16string_view s) {
  return TitleCaseAsciiImpl(std::u16string(s), [](char16_t c) { return static_cast<uint32_t>(c); });
}

// Raises only the very first unit: "(ABC" becomes "(abc", as the bracket takes the place of the
// letter.
std::u16string SentenceCaseAscii(std::u16string_view s) {
  std::u16string out = AsciiLowerCase(s);
  if (!out.empty()) out[0] = ToUpperAscii(out[0]);
  return out;
}

// Searches for the first ASCII letter instead, so "(ABC" becomes "(Abc". Testing for lower case is
// enough because the text has just been lowered.
std::u16string SentenceCaseFirstLetterAscii(std::u16string_view s) {
  std::u16string out = AsciiLowerCase(s);
  for (char16_t& c : out) {
    if (IsLowerAscii(c)) {
      c = ToUpperAscii(c);
      break;
    }
  }
  return out;
}

std::u16string InvertCaseAscii(std::u16string_view s) {
  return MapEach(std::u16string(s), InvertAscii<char16_t>);
}

std::u16string UpperCaseLowerFirstAscii(std::u16string_view s) {
  std::u16string out = AsciiUpperCase(s);
  if (!out.empty()) out[0] = ToLowerAscii(out[0]);
  return out;
}

std::u16string CapitalizeFirstAscii(std::u16string_view s) {
  // The rest keeps its case, unlike in SentenceCaseAscii: "fooBar" becomes "FooBar", not "Foobar".
  std::u16string out(s);
  if (!out.empty()) out[0] = ToUpperAscii(out[0]);
  return out;
}

std::u16string LowerFirstAscii(std::u16string_view s) {
  std::u16string out(s);
  if (!out.empty()) out[0] = ToLowerAscii(out[0]);
  return out;
}

std::u16string ConvertCaseAscii(std::u16string_view s, TCaseConversion conversion) {
  switch (conversion) {
    case ccUpper: return AsciiUpperCase(s);
    case ccLower: return AsciiLowerCase(s);
    case ccTitle: return TitleCaseAscii(s);
    case ccSentenceFirstLetter: return SentenceCaseFirstLetterAscii(s);
    case ccInvert: return InvertCaseAscii(s);
    case ccSentence: return SentenceCaseAscii(s);
    case ccUpperLowerFirst: return UpperCaseLowerFirstAscii(s);
    case ccCapitalizeFirst: return CapitalizeFirstAscii(s);
    case ccLowerFirst: return LowerFirstAscii(s);
    // A value without a case of its own returns the text unchanged.
    default: return std::u16string(s);
  }
}

std::u16string ApplyCaseStyleAscii(std::u16string_view s, TCaseStyle style) {
  switch (style) {
    case csUpper: return AsciiUpperCase(s);
    case csLower: return AsciiLowerCase(s);
    case csTitle: return TitleCaseAscii(s);
    case csSentence: return SentenceCaseAscii(s);
    default: return std::u16string(s);
  }
}

// --- Byte strings ---

std::string ByteStringUpperCase(std::string_view s) {
  return MapEach(std::string(s), [](char c) { return static_cast<char>(ToUpperAscii(U8(c))); });
}

std::string ByteStringLowerCase(std::string_view s) {
  return MapEach(std::string(s), [](char c) { return static_cast<char>(ToLowerAscii(U8(c))); });
}

std::string TitleCaseByteString(std::string_view s) {
  return TitleCaseAsciiImpl(std::string(s), [](char c) { return static_cast<uint32_t>(U8(c)); });
}

std::string SentenceCaseByteString(std::string_view s) {
  std::string out = ByteStringLowerCase(s);
  if (!out.empty()) out[0] = static_cast<char>(ToUpperAscii(U8(out[0])));
  return out;
}

std::string InvertCaseByteString(std::string_view s) {
  return MapEach(std::string(s), [](char c) { return static_cast<char>(InvertAscii(U8(c))); });
}

std::string ApplyCaseStyleByteString(std::string_view s, TCaseStyle style) {
  switch (style) {
    case csUpper: return ByteStringUpperCase(s);
    case csLower: return ByteStringLowerCase(s);
    case csTitle: return TitleCaseByteString(s);
    case csSentence: return SentenceCaseByteString(s);
    default: return std::string(s);
  }
}

// Sorts each byte into a kind and feeds it to the detector, stopping as soon as Feed returns
// false. The underscore continues a word and the apostrophe is neutral; everything else that is
// not an ASCII letter, digits and bytes from 0x80 up included, counts as a separator.
TCaseStyle DetectCaseStyleByteString(std::string_view s) {
  CaseStyleDetector detector;
  for (char ch : s) {
    const uint8_t c = U8(ch);
    CaseUnitKind kind;
    if (IsUpperAscii(c))
      kind = CaseUnitKind::kUpper;
    else if (IsLowerAscii(c))
      kind = CaseUnitKind::kLower;
    else if (c == 0x5F)
      kind = CaseUnitKind::kContinuesWord;
    else if (c == 0x27)
      kind = CaseUnitKind::kNeutral;
    else
      kind = CaseUnitKind::kSeparator;
    if (!detector.Feed(kind)) break;
  }
  return detector.Result();
}

// Only the style is taken from the model. If the detected style is none of the four that
// ApplyCaseStyleByteString handles, the target comes back unchanged.
std::string CopyCaseStyleByteString(std::string_view model, std::string_view target) {
  return ApplyCaseStyleByteString(target, DetectCaseStyleByteString(model));
}

namespace {

// The first differing byte decides, and if there is none, the length: "a" against "abc" gives -2.
// Callers should use the sign, not the size, of the result.
template <bool kFold>
int32_t CompareBytes(std::string_view a, std::string_view b) {
  // An empty string sorts after every non-empty one, though otherwise a shorter prefix comes
  // first. Sorting and Find in the lists both inherit this rule.
  if (a.empty()) return b.empty() ? 0 : 1;
  if (b.empty()) return -1;
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = U8(a[i]);
    uint8_t y = U8(b[i]);
    if (kFold) {
      // Folding to upper case also fixes where the characters between the two alphabets go: "_"
      // (0x5F) against "a" gives 0x5F - 0x41 = 30, so it sorts after the letter, while without
      // folding 0x5F - 0x61 = -2 puts it before.
      x = ToUpperAscii(x);
      y = ToUpperAscii(y);
    }
    if (x != y) return static_cast<int32_t>(x) - static_cast<int32_t>(y);
  }
  // Lengths of byte strings in memory fit the result in every practical case;
  // clamp so that the sign stays right for any length.
  const int64_t d = static_cast<int64_t>(a.size()) - static_cast<int64_t>(b.size());
  return d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : static_cast<int32_t>(d);
}

}  // namespace

int32_t ByteStringCompare(std::string_view a, std::string_view b) { return CompareBytes<false>(a, b); }

int32_t ByteStringCompareText(std::string_view a, std::string_view b) { return CompareBytes<true>(a, b); }

}  // namespace vtq
