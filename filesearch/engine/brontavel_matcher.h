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
class TKVEditorDataBuffered;
class TKVEditorDataWindowed;
class TPatternGroup;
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

// The named groups that every regex of a run shares (a section regex
// captures a name, the search's replacement inserts it): one chain that the
// compilers extend matcher by matcher, owned here. Each worker searches with
// a copy of its own; it must outlive the matchers whose patterns use it.
class TMatcherSharedGroups {
 public:
  TMatcherSharedGroups() = default;
  ~TMatcherSharedGroups();
  TMatcherSharedGroups(const TMatcherSharedGroups&) = delete;
  TMatcherSharedGroups& operator=(const TMatcherSharedGroups&) = delete;
  TPatternGroup* Chain = nullptr;
  std::unique_ptr<TMatcherSharedGroups> Copy() const;
};

// One compiled regex term: its matcher (owning the pattern) and its
// replacement, if any.
struct TBQMRegex {
  std::unique_ptr<TPatternMatcher> Matcher;
  std::unique_ptr<TPatternReplacement> Replacement;
  int32_t Index = 0;
  // The group the regex text numbers 1: one of the pattern's, or a shared
  // one when that group has a name (named groups are shared and have no
  // number of their own); nil when the regex has no group. Section and
  // context regexes take their pieces from it.
  TPatternGroup* Group1 = nullptr;
  // A literal every match consumes (FileRequiredLiteralOf), folded in its case
  // mode, and its byte form (upper-cased without case); empty when none. A
  // range without it holds no match and is not searched.
  std::u16string RequiredText;
  std::string RequiredBytes;
  uint8_t RequiredCase = 0;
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
  // A single literal with characters beyond ASCII: the bytes of its longest
  // ASCII prefix that only ASCII text can match and that has no border (the
  // form Bytes would have), looked for first in text whose ASCII bytes are
  // those characters; every match begins with them. Empty when there is none.
  std::string LeadBytes;
  // The text after the lead's characters (each a byte that only it can be):
  // a place where the lead lies matches when this follows it.
  std::u16string TextAfterLead;
  std::vector<std::string> ByteReplacements;
  std::unique_ptr<TBQMRegex> CommonReplaceRegex;
  bool AsciiTerms = false;
  bool WholeSections = false;
  // Compiled without shared groups, a replacement names a group of another
  // part: the run shares its named groups.
  bool NamesMissingGroup = false;
  // The current match (byte offsets of the text buffer, or of the binary
  // view when the terms were searched as bytes) and its term.
  PosKVEdit MatchStart, MatchEnd;
  int32_t TermIndex = 0;
  // 0 while usable; set by Abort or by a regex matcher that stopped.
  std::atomic<uint8_t> Status{0};
  TBQMRegex* CurrentRegex = nullptr;
  TBQMRegex* ReplaceRegex = nullptr;

  // Compiles the terms; named groups go into Shared (extended), and
  // replacements may name any group of it. Without Shared, Names collects
  // the names of the groups of the parts compiled so far, and
  // NamesMissingGroup tells whether a replacement names one of another part.
  void Compile(const TMatcherCompileOptions& CompileOptions, TMatcherSharedGroups* Shared = nullptr,
               TMatcherSharedGroups* Names = nullptr);
  // Drops the captures nothing reads, once every matcher of the run is
  // compiled (a later replacement may name a group of an earlier regex).
  // Group 1 of the section and context regexes is read by the engine.
  void Optimize();
  // A worker's own copy of a compiled matcher, its shared groups those of
  // WorkerShared (a copy of Shared, the chain the matcher was compiled with).
  std::unique_ptr<TBrontavelMatcher> Clone(const TMatcherSharedGroups* Shared = nullptr,
                                           const TMatcherSharedGroups* WorkerShared = nullptr) const;
  // From any thread: every later MatchTerm fails, and a running one stops.
  void Abort();
  // Looks for the term (or, for a concurrent list, any term) from RangeStart
  // to RangeEnd (byte offsets); Binary is the same file seen as bytes, or
  // nil. Regexes see the subject from SubjectStart on.
  bool MatchTerm(TKVEditorData* Data, TKVEditorDataBinary* Binary, int32_t SubjectStart, int32_t RangeEnd,
                 int32_t RangeStart, int32_t Term);
  // The matches of a plain literal (one term per pass, neither whole words
  // nor whole sections) in data held in memory that MatchTerm searches as
  // bytes, or by its LeadBytes, from RangeStart on: as MatchTerm would find
  // them one after the other, each from the end of the one before, a
  // stretch at a time (TKVEditorDataWindowed::FindManyBytes), their starts
  // into Starts, their ends into Ends (Max of each; nil: not wanted), and
  // RangeStart moved on.
  // -1 for any other term or data, RangeStart unmoved: the caller calls
  // MatchTerm. The current match becomes the last one given.
  int32_t MatchLiteralRun(TKVEditorDataWindowed& Data, int32_t& RangeStart, int32_t RangeEnd, int32_t Term,
                          int32_t* Starts, int32_t* Ends, int32_t Max);
  // The non-empty matches of a regex term in Data (the whole data the
  // subject) from RangeStart on, as MatchTerm would find them one after the
  // other, each from the end of the one before and an empty match passed
  // over by one character: their starts into Starts (Max at most) and
  // RangeStart moved on past the last. Ended tells that the search found no
  // more (or Status was set: the caller reads it as after MatchTerm).
  // -1 when MatchTerm would not take the term as a regex, RangeStart unmoved.
  // The current match becomes the last one the searches found (an empty
  // one too).
  int32_t MatchRegexRun(TKVEditorDataWindowed& Data, int32_t& RangeStart, int32_t Term, int32_t* Starts,
                        int32_t Max, bool& Ended);
  // The bytes MatchLiteralRun looks for in Data with one term (the term's,
  // or its lead), each match beginning with them, and the fewest bytes a
  // match takes into LeastBytes; nil when it looks for none.
  const std::string* RunNeedle(const TKVEditorDataWindowed& Data, int32_t& LeastBytes) const;
  // The replacement of the current match as its term defines it (empty
  // when it has none): the common one, the term's own, or the regex's
  // produced for its match; with CaseOf, in the case style of that matched
  // text.
  std::u16string ReplacementOfMatch(const std::u16string* CaseOf) const;
  // The same for a hex term, as bytes.
  std::string ReplacementBytesOfMatch() const;
  // Appends the current match's replacement to Output: a hex term's bytes as
  // they are, text otherwise.
  void AppendReplacement(TKVEditorDataBuffered& Output) const;
  // The same in the case style of the match as it stands in Source.
  void AppendCasedReplacement(TKVEditorData& Source, TKVEditorDataBuffered& Output) const;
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
  void CompileRegex(const TMatcherCompileOptions& CompileOptions, TMatcherSharedGroups* Shared,
                    TMatcherSharedGroups* Names);
  void CompileHex();
  void CompileHexList();
  void CompileHexDelimited();
  void TakePlainLiteral(uint8_t CaseMode, TBQMRegex& Term);
  bool MatchLiteral(TKVEditorData* Data, bool AsBytes, int32_t RangeStart, int32_t RangeEnd, int32_t Term);
  // MatchLiteral of the text, its candidates found by LeadBytes.
  bool MatchLiteralByLead(TKVEditorDataBinary* Data, int32_t RangeStart, int32_t RangeEnd);
  bool MatchRegex(TKVEditorData* Data, TKVEditorDataBinary* Binary, int32_t SubjectStart, int32_t RangeStart,
                  int32_t RangeEnd, int32_t Term);
  // Whether the range lacks the regex's required literal (searched as bytes
  // where Binary is Data and the encoding allows it).
  bool LacksRequiredLiteral(const TBQMRegex& Regex, TKVEditorData* Data, TKVEditorDataBinary* Binary,
                            int32_t RangeStart, int32_t RangeEnd) const;
  void BuildLiteralLists();
  void BuildByteLiteralList();
  // Kinds 3 and 4: a section or context matcher whose term would be replaced
  // by a different text.
  void CheckReplacement(bool Differs, bool InReplacement, int32_t TermIndex, int32_t SelStart, int32_t SelEnd) const;
  [[noreturn]] void Fail(uint8_t ErrorKind, bool InReplacement, int32_t TermIndex, int32_t SelStart,
                         int32_t SelEnd) const;
};

// The process-wide compilers of the file search (main thread only).
// The encodings whose ASCII bytes always stand for ASCII characters: the
// double-byte code pages whose second bytes can be ASCII are left out.
bool ByteSearchEncoding(EncodingId Encoding);

TRegexCompilerFlavored& MatcherRegexCompiler();
TRegexReplaceCompilerFlavored& MatcherReplaceCompiler();

}  // namespace vtq
