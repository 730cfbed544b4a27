#pragma once
// TBrontavelMatcher: the search terms of one action part compiled into what a
// worker searches with: literal terms as text (lower-cased without case) and,
// when every term is ASCII, as bytes; hex terms as bytes; regex terms as
// patterns with their replacements; literal lists as one automaton when the
// terms are searched concurrently; and a label per term for the results.
//
// Compile raises ESearchTextException for a faulty term, with the span at
// fault. Spans in a text are offsets of its UTF-16 text as bytes (two per
// unit), as the host's boxes select them; spans in hex terms are 1-based byte
// positions; a compiler's error keeps the compiler's span.
//
// Compiling runs on the main thread while the engine prepares a run, with the
// process-wide compilers of MatcherCompilers().
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filesearch/engine/search_text_exception.h"
#include "filesearch/model/brontavel_action.h"
#include "flavors/flavor_catalogue.h"
#include "flavors/regex_options_flavored.h"

namespace vtq {

class TPatternMatcher;
class TPatternReplacement;
class TPatternStrings;
class TPatternStringsHex;
class TRegexCompilerFlavored;
class TRegexReplaceCompilerFlavored;

// Which part of an action a matcher serves.
enum TBrontavelMatcherKind : uint8_t {
  bmkFileFilter = 0,
  bmkSection = 1,
  bmkSearch = 2,
  bmkExtra = 3,
  bmkContext = 4,
};

// What the engine hands every compile: the flavors and the regex options of
// the run.
struct TMatcherCompileOptions {
  TRegexFlavor RegexFlavor = TRegexFlavor(0);
  TRegexReplaceFlavor ReplaceFlavor = TRegexReplaceFlavor(0);
  TRegexOptionsFlavored RegexOptions;
};

// One compiled regex term: its matcher (owning the pattern) and its
// replacement, if any.
struct TBQMRegex {
  std::unique_ptr<TPatternMatcher> Matcher;
  std::unique_ptr<TPatternReplacement> Replacement;
  int32_t Index = 0;
  TBQMRegex();
  ~TBQMRegex();
};

class TBrontavelMatcher {
 public:
  TBrontavelMatcher(TBrontavelMatcherKind Kind, const TBrontavelActionPart& Part);
  ~TBrontavelMatcher();
  TBrontavelMatcher(const TBrontavelMatcher&) = delete;
  TBrontavelMatcher& operator=(const TBrontavelMatcher&) = delete;

  TBrontavelMatcherKind Kind;
  TBrontavelActionPartStorage Part;
  bool HasReplacement = false;
  int32_t TermCount = 0;
  int32_t PassCount = 0;
  std::vector<std::u16string> TermLabels;
  TRegexOptionsFlavored Options;
  std::vector<std::unique_ptr<TBQMRegex>> Regexes;
  std::vector<std::u16string> Texts;
  std::vector<std::u16string> TextReplacements;
  std::unique_ptr<TPatternStrings> LiteralList;
  std::unique_ptr<TPatternStringsHex> ByteLiteralList;
  std::vector<std::string> Bytes;
  std::vector<std::string> ByteReplacements;
  std::unique_ptr<TBQMRegex> CommonReplaceRegex;
  bool AsciiTerms = false;
  bool WholeSections = false;

  void Compile(const TMatcherCompileOptions& CompileOptions);

 private:
  bool CaseInsensitive() const { return !Part.CaseSensitive; }
  bool PerTermReplace() const { return Part.UsesReplace() && !Part.CommonReplace(); }
  void CompileLiteral();
  void CompileLiteralList();
  void CompileLiteralDelimited();
  void CompileRegex(const TMatcherCompileOptions& CompileOptions);
  void CompileHex();
  void CompileHexList();
  void CompileHexDelimited();
  void BuildLiteralLists();
  void BuildByteLiteralList();
  // Kinds 3 and 4: a section or context matcher whose term would be replaced
  // by a different text.
  void CheckReplacement(bool Differs, bool InReplacement, int32_t TermIndex, int32_t SelStart, int32_t SelEnd) const;
  [[noreturn]] void Fail(uint8_t ErrorKind, bool InReplacement, int32_t TermIndex, int32_t SelStart,
                         int32_t SelEnd) const;
};

// The process-wide compilers of the file search (main thread only).
TRegexCompilerFlavored& MatcherRegexCompiler();
TRegexReplaceCompilerFlavored& MatcherReplaceCompiler();

}  // namespace vtq
