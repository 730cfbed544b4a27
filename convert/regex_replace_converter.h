#pragma once
// TRegexReplaceConverter rewrites a replacement text written for one
// replacement flavor (the source) in the syntax of another (the target),
// right after TRegexConverter converted the regex of the same action. It
// parses the text with the source flavor, writes every token again through a
// TRegexReplaceGenerator set to the target flavor, and resolves references
// through the group list the regex conversion filled, so that a rewritten
// reference names the group as the target regex numbers and names it.
// What is wrong in the source, what the target lacks and where the two
// replace differently goes into three sorted message lists.
//
// Token positions are byte offsets into UTF-16 buffers: twice the unit index.
#include <cstdint>
#include <memory>
#include <string>

#include "buffer/unicode_string_data.h"
#include "convert/regex_converter.h"
#include "convert/regex_replace_generator.h"
#include "flavors/flavor_catalogue.h"
#include "flavors/regex_options_flavored.h"
#include "flavors/regex_preprocessor.h"
#include "flavors/regex_tree_flavored.h"
#include "flavors/replace_parser_flavored.h"

namespace vtq {

class TRegexReplaceConverter {
 public:
  TRegexReplaceConverter();
  ~TRegexReplaceConverter();
  TRegexReplaceConverter(const TRegexReplaceConverter&) = delete;
  TRegexReplaceConverter& operator=(const TRegexReplaceConverter&) = delete;

  // The flavor setters also set the side's name to the flavor's display name.
  void SetSourceFlavor(TRegexReplaceFlavor Flavor);
  void SetSourceName(const std::u16string& Name);
  void SetTargetFlavor(TRegexReplaceFlavor Flavor);

  // The converted replacement text; empty when the text is too long. The
  // source options are restricted to the source flavor in place. Groups is
  // the list the regex conversion of the same action filled; RegexConverter
  // (may be nil) answers whether the regex can match empty or looks before
  // the match attempt, and receives the comparisons of regex flavor bits.
  std::u16string Convert(const std::u16string& Text, TRegexOptionsFlavored& SourceOpts,
                         TRegexOptionsFlavored& TargetOpts, TRegexConverterGroupList& AGroups,
                         TRegexConverter* RegexConverter);

  TRegexReplaceGenerator Generator;
  std::unique_ptr<TRegexPreprocessor> Preprocessor;  // created on first need
  TKVEditorDataUnicodeString SourceText;
  // The text parsed and copied from: SourceText or PreprocessedText.
  TKVEditorData* ParseText = nullptr;
  std::unique_ptr<TKVEditorDataUnicodeString> PreprocessedText;
  TRegexReplaceParserFlavored Parser{false};
  TRegexTreeReplaceFlavored Tree;
  TRegexReplaceFlavor SourceFlavor = TRegexReplaceFlavor(0);
  TRegexReplaceFlavor TargetFlavor = TRegexReplaceFlavor(0);
  std::u16string SourceName, TargetName;
  TRegexConverterErrorList Errors, Unsupported, Differences;
  TRegexConverterGroupList* Groups = nullptr;  // the caller's
  // A "\L" or "\U" this converter wrote is still in force.
  bool LowerOpen = false, UpperOpen = false;
  TRegexOptionsFlavored SourceOptions, TargetOptions;
  bool Helpful = false;

  // ---- the walk ----
  void ConvertTokens(TRegexTreeToken* First);
  void ConvertToken(TRegexTreeToken* Token);
  void ConvertEscapedChar(const TRegexTreeToken* Token, int Aspect, char16_t Ch);
  void ConvertCodePointEscape(const TRegexTreeToken* Token, int Form);
  bool ShortEscapeIsSafe(const TRegexTreeToken* Token);
  void ConvertWholeMatch(const TRegexTreeToken* Token);
  void WriteWholeMatch(bool PreferBackslash);
  void ConvertGroupReference(const TRegexTreeToken* Token);
  // Digit: the literal digit written right after the reference, 0 when none.
  void WriteNumberedReference(int32_t N, char16_t Digit, bool PreferBackslash, uint8_t Mode);
  // The highest group: the one that took part in the match, or the
  // regex's highest; Token: the source token.
  void WriteHighestGroup(bool Participated, bool RegexHighest, bool PreferBackslash, const TRegexTreeToken* Token,
                         uint8_t Mode);
  // Reports a reference to a group that may not take part, for flavors of
  // which one fails the replacement there.
  void CheckOptionalGroup(const TRegexConverterGroup* G);
  void WriteSubject(bool PreferBackslash);
  void WriteSubjectBefore(bool PreferBackslash);
  void WriteSubjectAfter(bool PreferBackslash);
  void CloseCase();
  void OpenCase(uint8_t Mode);
  void ReportCaseMode(uint8_t Mode);
  // The two meanings of "\F": SourceFirstLetter when the source's is the
  // first letter (even when it is not the first character).
  void AddCasePair(int32_t N, bool SourceFirstLetter, const std::u16string& TargetToken);

  // ---- comparisons (True when the bit differs) ----
  bool CompareFlavorBehavior(int Bit, const std::u16string& HasText, const std::u16string& HasNotText);
  bool CompareFlavorBehaviorWithIntro(int Bit, const std::u16string& Intro, const std::u16string& HasText,
                                      const std::u16string& HasNotText);

  // ---- helpers ----
  bool S(int Index) const { return ReplaceFlavorHas(SourceFlavor, Index); }
  bool T(int Index) const { return ReplaceFlavorHas(TargetFlavor, Index); }
  bool TAny(std::initializer_list<int> Indices) const;
  std::u16string SourceRange(int32_t From, int32_t To) const;
  void CopyToken(const TRegexTreeToken* Token);
  // The digit written right after the token; 0 when none.
  char16_t DigitAfter(const TRegexTreeToken* Token) const;
  // The character after the token: the text at its end when literal text
  // follows, else the next token's character.
  bool NextChar(const TRegexTreeToken* Token, char16_t& Ch) const;
  void AddUnsupported(const std::u16string& Text) { Unsupported.Add(FormatMessage(Text, TargetName)); }
};

}  // namespace vtq
