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
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "buffer/edit_data.h"
#include "filesearch/engine/search_text_exception.h"
#include "filesearch/model/brontavel_action.h"
#include "flavors/flavor_catalogue.h"
#include "flavors/regex_options_flavored.h"

namespace vtq {

class TKVEditorDataBinary;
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
  // The subject of a running MatchTerm, for Abort.
  std::atomic<TKVEditorData*> Subject{nullptr};
  // The data the last MatchTerm searched (MatchStart and MatchEnd are in
  // it), for callers that need the found text after the call.
  TKVEditorData* LastSubject = nullptr;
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
  // The current match (byte offsets of the text buffer, or of the binary
  // view when the terms were searched as bytes) and its term.
  PosKVEdit MatchStart, MatchEnd;
  int32_t TermIndex = 0;
  // 0 while usable; set by Abort or by a regex matcher that stopped.
  std::atomic<uint8_t> Status{0};
  TBQMRegex* CurrentRegex = nullptr;
  TBQMRegex* ReplaceRegex = nullptr;

  void Compile(const TMatcherCompileOptions& CompileOptions);
  // A worker's own copy of a compiled matcher.
  std::unique_ptr<TBrontavelMatcher> Clone() const;
  // From any thread: every later MatchTerm fails, and a running one stops.
  void Abort();
  // Looks for the term (or, for a concurrent list, any term) from RangeStart
  // to RangeEnd (byte offsets); Binary is the same file seen as bytes, or
  // nil. Regexes see the subject from SubjectStart on.
  bool MatchTerm(TKVEditorData* Data, TKVEditorDataBinary* Binary, int32_t SubjectStart, int32_t RangeEnd,
                 int32_t RangeStart, int32_t Term);
  // The literal terms are searched as bytes in Data (the rest as text or
  // regex).
  bool SearchesBytes(const TKVEditorData* Data) const;
  // The same for data in Encoding.
  bool SearchesBytesIn(EncodingId Encoding) const;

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
  void TakePlainLiteral(uint8_t CaseMode, TBQMRegex& Term);
  bool MatchLiteral(TKVEditorData* Data, bool AsBytes, int32_t RangeStart, int32_t RangeEnd, int32_t Term);
  bool MatchRegex(TKVEditorData* Data, int32_t SubjectStart, int32_t RangeStart, int32_t RangeEnd, int32_t Term);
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
