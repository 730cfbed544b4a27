#pragma once
// The interpolation step of the Perl flavors: \L, \U, \l, \u and \Q...\E
// change the case of the letters they govern before the regex engine sees
// the text (\Uabc is the pattern ABC). The preprocessor copies a range of a
// text and converts the case of those letters; the escapes and every other
// character are copied unchanged, so the output has as many characters as
// the input and every position in it is a position in the source.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "buffer/edit_data.h"
#include "pattern/pattern_matcher.h"
#include "flavors/flavor_catalogue.h"

namespace vtq {

// True when a regex (replacement) flavor interpolates case-conversion escapes.
bool RegexFlavorNeedsPreprocessor(int flavor);
bool ReplaceFlavorNeedsPreprocessor(int flavor);

// What the preprocessor needs to know about characters: the Unicode general
// category (0 Lu, 1 Ll, 2 Lt, 3 Lm, 4 Lo, 5 Mn, 6 Mc, 7 Me, 8 Nd, 9 Nl,
// 11 Pc, ... as the character tables number them) and the simple one-to-one
// case mappings of a UTF-16 code unit.
struct TPreprocessorCharInfo {
  uint8_t (*Category)(char16_t c) = nullptr;
  char16_t (*Upper)(char16_t c) = nullptr;
  char16_t (*Lower)(char16_t c) = nullptr;
};

// The character tables' categories and case mappings.
const TPreprocessorCharInfo& UnicodePreprocessorCharInfo();

class TRegexPreprocessor {
 public:
  TRegexPreprocessor() : TRegexPreprocessor(UnicodePreprocessorCharInfo()) {}
  explicit TRegexPreprocessor(const TPreprocessorCharInfo& chars);

  // When false every part of the text is copied unchanged.
  bool Enabled = false;

  void SetRegexFlavor(int flavor) { Enabled = RegexFlavorNeedsPreprocessor(flavor); }
  void SetReplaceFlavor(int flavor) { Enabled = ReplaceFlavorNeedsPreprocessor(flavor); }

  // Returns the characters of `source` before `from` unchanged, followed by
  // the processed range from..to (character indices, clamped to the text;
  // `to` below `from` processes nothing). A backslash that ends the range is
  // copied as it is, so the output always covers the whole range.
  std::u16string Execute(std::u16string_view source, size_t from, size_t to);
  // The same over text buffers: appends to `target` the bytes of `source`
  // before the byte offset `from` unchanged, then the processed range
  // from..to (offsets clamped to the source). The caller then parses the
  // target over the same range.
  void Execute(TKVEditorData& source, TKVEditorData& target, int32_t from, int32_t to);
  // A processed copy of `source` to parse over the same range: a string's
  // copy is a string too (the same offsets, two bytes a unit), which the
  // parser reads in place; a block store's first block alone would cost more
  // than a short regex's whole compile. Other sources get a block store.
  std::unique_ptr<TKVEditorData> ProcessedCopy(TKVEditorData& source, int32_t from, int32_t to);

 private:
  bool IsCasedLetter(char16_t c) const;   // Lu, Ll, Lt
  bool IsNameStart(char16_t c) const;     // Lu, Ll, Lt, Lm, Lo
  bool IsNameChar(char16_t c) const;      // letters, marks, Nd, Nl, Pc
  std::u16string Convert(std::u16string_view run);
  // The grammar: escapes, escaped letters, other escaped characters, runs
  // of cased letters, variable interpolations and everything else, each
  // with the event that writes it.
  void BuildGrammar();
  TPatternChar* CharsWhere(bool (TRegexPreprocessor::*Test)(char16_t) const) const;
  // The text from the copy position to End; the copy position moves there.
  std::u16string ReadTo(int32_t End);
  TPatternTokenVerdict OnEscape(TPatternMatcherState* State);
  TPatternTokenVerdict OnEscapedLetter(TPatternMatcherState* State);
  TPatternTokenVerdict OnLetterRun(TPatternMatcherState* State);
  TPatternTokenVerdict OnPlainCopy(TPatternMatcherState* State);
  // Resets the case state and returns the processed characters of a range.
  std::u16string Process(std::u16string_view range);
  void Escape(char16_t letter);
  void ClearPending();

  TPreprocessorCharInfo chars_;
  std::unique_ptr<TPatternMatcher> Matcher;  // built on first use
  TKVEditorData* Buffer = nullptr;           // the range being processed
  int32_t CopyPos = 0;                       // offset in Buffer up to which Out holds the text
  std::u16string Out;
  bool LowerMode = false;       // a \L is in effect
  bool UpperMode = false;       // a \U is in effect
  bool LowerNext = false;       // a \l waits for the next letter
  bool UpperNext = false;       // a \u waits for the next letter
  bool Quoting = false;         // a \Q is open
  bool SavedLower = false;      // LowerMode when the open \Q began
  bool SavedUpper = false;      // UpperMode when the open \Q began
  bool NestedCase = false;      // the last \L or \U started inside another
  bool CaseJustStarted = false; // a \L or \U was the last thing seen
};

}  // namespace vtq
