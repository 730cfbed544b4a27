#pragma once
// File masks: a list such as '*.txt;*.htm?' decides which files a file
// search or a file-system tree takes.
//
// TFileMasks parses such a list, in wildcard syntax or as regular
// expressions, into two compiled patterns: one tried on the file name alone,
// one (for the masks that contain a path separator) tried on the full path.
// Every mask carries a match event and the caller's data, so an object that
// holds the lists of several formats learns from a match which list matched.
//
// Parsing uses one wildcard-mask parser and one regex-mask compiler per
// thread, created on first use and freed by FreeThreadMaskParsers. Between a
// Reset and BuildMatchers they hold the patterns being built, so these calls
// come from one thread without another mask list parsed in between.
//
// The regex-mask compiler stands on the regex compiler, which builds on this
// library; it is reached through TFileMaskRegexCompiler and a factory that
// the regex compiler's library installs (SetFileMaskRegexCompilerFactory).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "buffer/edit_data.h"
#include "pattern/pattern.h"
#include "pattern/pattern_matcher.h"
#include "pattern/wildcards.h"

namespace vtq {

// The wildcard parser of mask lists: masks separated by "," ";" ":" or line
// breaks, quoted parts with the double-quote character, "/" and "\" as path
// separators that make a mask a path mask. Name masks are the alternatives
// of the inherited Pattern, path masks those of PathPattern; both patterns
// must cover the whole subject.
class TWildcardParserMask : public TWildcardParserMulti {
 public:
  explicit TWildcardParserMask(bool Placeholders);
  ~TWildcardParserMask() override;

  bool HasSeparator = false;                // the current mask contains a path separator
  std::unique_ptr<TPattern> PathPattern;    // the path masks, beside the name masks of Pattern
  TPatternToken* NameLast = nullptr;        // first token of the last mask kept in Pattern
  TPatternToken* PathLast = nullptr;        // first token of the last mask moved to PathPattern
  bool InQuotes = false;

  TPatternTokenVerdict ParseLiteral(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseLineBreak(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseWhitespace(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseClassChar(TPatternMatcherState* State) override;
  void EndMask() override;
  // Also drops the path pattern and the links into both patterns.
  void Reset() override;

  // Adds the masks of Subject between the offsets, each bound to Event and
  // Data. Raises EWildcardParser on a syntax error, after dropping both
  // patterns.
  void Parse(TKVEditorData* Subject, int32_t StartOffset, int32_t EndOffset, TPatternTokenEvent Event,
             TPatternActionData* Data);
  void ParseString(const std::u16string& Text, TPatternTokenEvent Event, TPatternActionData* Data);
  // Hands both patterns over (nil where there is no mask of the kind).
  void TakePatterns(std::unique_ptr<TPattern>& NamePattern, std::unique_ptr<TPattern>& PathPatternOut);

 private:
  // A mask has tokens that EndMask has not closed yet.
  bool MaskOpen() const;
  // Unlinks the open mask (whose first token is MaskFirst) from the name
  // pattern; the caller frees or moves it.
  void UnlinkOpenMask();
};

// What TFileMasks needs of the regex-mask compiler: regex masks compiled as
// parts of one combined pattern, split into name and path masks.
class TFileMaskRegexCompiler {
 public:
  virtual ~TFileMaskRegexCompiler() = default;
  // Resets the compiler and starts a combined pattern (dropping any output
  // of an unfinished list).
  virtual void StartCombinedPattern() = 0;
  // Compiles Text as one more part of the combined pattern, each mask bound
  // to Event and Data. False on a syntax error: the whole combined output is
  // discarded and ErrorMessage, ErrorStart and ErrorEnd describe the first
  // error.
  virtual bool AddCombinedMasks(const std::u16string& Text, TPatternTokenEvent Event, TPatternActionData* Data) = 0;
  virtual std::u16string ErrorMessage() const = 0;
  virtual int32_t ErrorStart() const = 0;
  virtual int32_t ErrorEnd() const = 0;
  // Hands the optimized name and path patterns over (nil where empty).
  virtual void TakePatterns(std::unique_ptr<TPattern>& NamePattern, std::unique_ptr<TPattern>& PathPattern) = 0;
};

// The name/path split of a combined regex-mask pattern, for the regex-mask
// compiler. Every mask is compiled as top-level alternatives of the output
// pattern (a mask with its own top-level alternation gives several); when a
// mask is closed, a mask that held a path separator moves with all its
// alternatives to the path pattern.
class TFileMaskSplitter {
 public:
  bool HasSeparator = false;              // the mask being compiled holds a path separator
  std::unique_ptr<TPattern> PathPattern;  // the path masks
  TPatternToken* NameLast = nullptr;      // last alternative kept in the output pattern
  TPatternToken* PathLast = nullptr;      // last alternative of the path pattern

  // Drops the path pattern and the links.
  void Reset();
  // Closes the mask compiled since the last call: the alternatives after
  // NameLast (or from Output's first token when NameLast is nil). Returns
  // NameLast, where the compiler goes on.
  TPatternToken* CloseMask(TPattern& Output);
  // Hands over the output and path patterns, each optimized, or nil where
  // it holds no mask; the splitter is reset.
  void TakePatterns(std::unique_ptr<TPattern> Output, std::unique_ptr<TPattern>& NamePattern,
                    std::unique_ptr<TPattern>& PathPatternOut);
};

using TFileMaskRegexCompilerFactory = std::unique_ptr<TFileMaskRegexCompiler> (*)();
// Installs the factory of the threads' regex-mask compilers; nil removes it.
void SetFileMaskRegexCompilerFactory(TFileMaskRegexCompilerFactory Factory);

// A mask search that ended on a status (a step or stack limit, an abort)
// instead of an answer; the message is the matcher's status message.
VTQ_DECLARE_EXCEPTION(EFileMaskMatch, Exception);

// A literal of a mask pattern, as a search of that pattern reads it:
// exactly, or (Caseless: the token's case mode) unit by unit folded.
struct TMaskLiteral {
  std::u16string Text;  // folded where Caseless
  uint8_t Caseless = 0;
};

// The literals of one mask pattern, with what an ASCII subject must hold
// for any of them to be found in it: two units in a row (the last one and
// the closing 0) that a literal's reading may take for its first two units,
// or for its one unit and whatever follows. Made once when the matchers are
// built; a subject without such a pair is answered without searching for
// each literal.
struct TMaskLiteralSet {
  std::vector<TMaskLiteral> Items;
  uint64_t Pairs[256] = {};  // bit u * 128 + v: units u, v may begin a literal
  bool Unfiltered = false;   // an empty literal: every subject is searched
  void Prepare();
};

class TFileMasks {
 public:
  TFileMasks();
  TFileMasks(const std::u16string& Text, bool IsRegex);
  ~TFileMasks();
  TFileMasks(const TFileMasks&) = delete;
  TFileMasks& operator=(const TFileMasks&) = delete;

  TPatternActionData* MatchedData = nullptr;  // data of the mask list that matched last
  bool Valid = false;
  std::u16string ErrorText;
  // Where the faulty part of the last parsed text begins and ends, as byte
  // offsets in the UTF-16 text the parser reads (two per code unit).
  int32_t ErrorPos = 0;
  int32_t ErrorEnd = 0;
  bool IsRegex = false;
  std::unique_ptr<TPatternMatcher> NameMatcher;  // owns the pattern tried on the file name
  std::unique_ptr<TPatternMatcher> PathMatcher;  // owns the pattern tried on the full path
  // A name or path that holds none of the literals of which every match of
  // its pattern contains one (read from the pattern's tokens when the
  // matchers are built) is answered without a search. Results are the same
  // either way; the tests switch it off to compare.
  bool LiteralFilter = true;

  // Starts a new mask list in the thread's parser or compiler.
  void Reset(bool IsRegex_);
  // Adds the masks of Text, bound to Data. Valid tells whether it parsed.
  void Parse(const std::u16string& Text, TPatternActionData* Data);
  // Hands the thread's name and path patterns to the two matchers.
  void BuildMatchers();
  void SetMasks(const std::u16string& Text, bool IsRegex_);

  bool HasMasks() const;
  bool HasPathMasks() const;
  // The file name is tried first; the full path only when the name does not
  // match and there are path masks. Raises EFileMaskMatch when a search ends
  // on a status, which is no answer either way.
  bool Matches(const std::u16string& FullPath, const std::u16string& FileName);

  // Frees the calling thread's mask parser and compiler.
  static void FreeThreadMaskParsers();

 private:
  TPatternTokenVerdict MatchEvent(TPatternMatcherState* State);
  // The literals of each pattern, and the pattern they were read from (nil
  // when none is known: every subject is searched).
  TMaskLiteralSet name_literals_, path_literals_;
  const TPattern* name_literals_for_ = nullptr;
  const TPattern* path_literals_for_ = nullptr;
};

// A matcher that accepts well-formed Windows paths: a drive path ("C:\...",
// each part 1 to 260 characters that a file name may hold, at most 255
// folders, the name optional when NameOptional) or a network path
// ("\\server\share", anything after the share name) or an absolute POSIX
// path ("/", at most 255 folders, each part 1 to 255 characters without
// "/", NUL, CR, LF, '"', "*", "<", ">", "?" or "|", the name optional when
// NameOptional). The caller owns it.
std::unique_ptr<TPatternMatcher> CreatePathMatcher(bool NameOptional);

}  // namespace vtq
