#pragma once
// TBrontavelContexts: the match contexts of one worker. While a file is
// searched it cuts the data into the pieces the action's context part asks
// for (lines, records, split pieces, context-term matches or captures,
// sections), records as TResultsContext those the results need and links
// each recorded match to them: its own first and last context, the extra
// contexts before it (NextContext marks where its display begins) and after
// it (AfterContext marks where it ends).
//
// Two modes. Context mode ("line" contexts, or Extra "context"): the pieces
// are the contexts and the extra contexts are pieces too. Lines mode (Extra
// "lines" with any other type): the pieces only give the area shown around a
// match; the contexts recorded are the lines of that area with ExtraBefore
// lines before it and ExtraAfter lines after it.
//
// Positions handed in are byte offsets of the data; the contexts are stored
// with character positions (bytes when the source holds bytes), numbered by
// line, record, section or piece (Numbering), or 1, 2, 3 in recording order.
// Every scan of the context term advances: a term that matches an empty text
// where its search began is searched again one character further.
//
// Later passes over the same text (several search terms one after the other)
// read the pieces again from the start; the contexts they meet are found in
// the file's list within the current scope, so a context is recorded once,
// with its first number.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "filesearch/model/brontavel_action.h"

namespace vtq {

class TKVEditorDataWindowed;

class TBrontavelMatcher;
class TKVEditorDataBigBuffer;
class TKVEditorDataBinary;
class TResultsContext;
class TResultsFileSource;
class TResultsMatch;

class TBrontavelContexts {
 public:
  struct TOptions {
    TContextType ContextType = TContextType::None;
    TContextExtra Extra = TContextExtra::Context;
    int32_t RecordSize = 0;
    bool Numbering = false;
    int32_t ExtraBefore = 0;
    int32_t ExtraAfter = 0;
    // The longest line context in characters.
    int32_t ContextLimit = 10000;
    TSectionType SectionType = TSectionType::WholeFile;
    // Later passes search the same text: the pieces read by the first are
    // kept and taken again instead of searching the context term anew.
    bool ScopesByPass = false;
  };
  // The options of an action's context and section parts.
  static TOptions FromAction(const TBrontavelAction& Action, int32_t ContextLimit);
  // Whether later passes search the same text as the first (searching
  // types with several search or section passes and contexts).
  static bool ScopesByPass(const TBrontavelAction& Action, int32_t SearchPasses, int32_t SectionPasses);

  // InitContextBuffers: the options of the run and the worker's own context
  // matcher (nil when the type needs none).
  void Setup(const TOptions& Options, TBrontavelMatcher* ContextMatcher);
  // A new file: the data searched and the results the contexts go to.
  void StartFile(TKVEditorDataBinary* Data, TResultsFileSource* Source);
  // Full: a new scope (the pieces read are forgotten, the before ring too
  // when From is 0 or less). Not full: the next pass reads the pieces again.
  void ResetContexts(bool Full, int32_t From = 0);

  bool Active() const { return options_.ContextType != TContextType::None; }
  bool LinesMode() const {
    return options_.Extra == TContextExtra::Lines && options_.ContextType != TContextType::Line &&
           options_.ContextType != TContextType::None;
  }
  bool MatchesPending() const { return !pending_.empty(); }
  // Sections are themselves the contexts (and EndSectionContext acts).
  bool SectionIsContext() const;

  // The contexts of a recorded match from Start to End (byte offsets).
  void FindMatchContext(TResultsMatch* Match, int32_t Start, int32_t End);
  // A match recorded inside the section Start..End numbered Number.
  void SetSectionContext(TResultsMatch* Match, int32_t MatchStart, int32_t MatchEnd, int32_t Start, int32_t End,
                         int32_t Number);
  // A section without recorded matches, when extra contexts are wanted.
  void EndSectionContext(int32_t Start, int32_t End, int32_t Number);
  // Where the reading stands, to read a section again for a later pass.
  struct TMark {
    uint64_t Generation = 0;
    bool HasPiece = false;
    int32_t PieceStart = 0, PieceEnd = 0, Number = 0;
    TResultsContext* Current = nullptr;
    int32_t CurrentStart = -1, CurrentEnd = -1, CurrentNumber = 0;
    size_t KeptNext = 0, NextLine = 0;
    int32_t WalkStart = 0;
    std::vector<int32_t> Ring;  // start, end, number of each entry
    int32_t RingIndex = -1;
    bool RingWrapped = false;
  };
  TMark Mark() const;
  // The matches waiting for contexts after them get them from where the
  // reading stands; then the reading goes back to the mark. Sections that
  // are themselves the contexts need no going back.
  void Rewind(const TMark& Mark);
  // Renaming: the whole data is one context (text, never bytes), numbered
  // after the file's contexts; the match at MatchStart is set in it.
  void RecordWholeFileContext(TResultsMatch* Match, int32_t MatchStart);
  // After a pass: the contexts after the matches still waiting for them.
  void FinishContexts();
  // Matches about to be removed from the results wait for nothing more.
  void ForgetMatches(const std::vector<TResultsMatch*>& Matches);
  // The character position of a byte offset (the offset itself for bytes).
  int32_t CharPosition(int32_t Offset) { return CharAt(Offset); }
  // The characters from byte From to byte To of the current file, From <= To
  // (as the data's CountChars counts them, UTF-8 runs read in place).
  int32_t CharsBetween(int32_t From, int32_t To);
  // The text from byte From to byte To of the current file, From <= To, as
  // the data's GetText reads it (well-formed UTF-8 and single-byte code
  // pages decoded in place).
  std::u16string TextBetween(int32_t From, int32_t To);
  // TextBetween, with CharsBetween of the same range into Chars (read off
  // the text where it was decoded in place, counted otherwise).
  std::u16string TextAndChars(int32_t From, int32_t To, int32_t& Chars);
  // Raises the run's error when the context term stopped (too complex,
  // endless recursion).
  void CheckStatus() const;

  // ---- measuring ----
  // Whether the contexts of the current file's matches can be measured
  // instead of recorded: line contexts (or none) without extra contexts,
  // read in one pass over text held whole in memory whose ASCII bytes are
  // characters (UTF-8, ASCII-based single-byte code pages).
  bool CanMeasure() const;
  // From the file's start (right after StartFile): MeasureMatch walks the
  // pieces of a match as FindMatchContext does, and counts the contexts it
  // would record there with the UTF-16 units of their texts; nothing is
  // recorded and no character place is counted.
  void StartMeasuring();
  void MeasureMatch(int32_t Start, int32_t End);
  // Ends measuring: the reading begins again at the file's start.
  void StopMeasuring();
  bool Measuring() const { return measuring_; }
  int64_t MeasuredContexts() const { return measured_contexts_; }
  int64_t MeasuredUnits() const { return measured_units_; }
  // The size of the text TextBetween gives for From..To (From <= To), in
  // UTF-16 units, without making it.
  int64_t UnitsBetween(int32_t From, int32_t To);

 private:
  struct TPiece {
    int32_t Start, End, Number;
  };

  // ---- reading ----
  bool ReadPiece();
  void ReadLine();
  void ReadRecord();
  void ReadSplit();
  void ReadSearch();
  void ReadCollect();
  struct TTermHit {
    bool Found = false;
    int32_t Start = 0, End = 0;
    // -1: the term has no group 1; 0: it took no part; 1: it captured.
    int8_t Group = -1;
    int32_t CaptureStart = 0, CaptureEnd = 0;
  };
  bool FindTerm(int32_t From, TTermHit& Hit);
  int32_t NextCharOffset(int32_t Offset);
  int32_t SkipCharsFrom(int32_t Offset, int32_t Count);
  int32_t LineEndFrom(int32_t Offset, bool WithBreak, int32_t Limit);
  int32_t ByteLineEnd(int32_t Offset, bool WithBreak, int32_t Limit);
  // Line contexts, nothing kept before a match and nothing waiting for
  // contexts after one: the lines between are passed by their bytes.
  bool CanPassLines() const;
  // Passes the lines from where the reading stands that end at or before
  // Target, as ReadLine would read them one by one, found by their line
  // feeds in bulk; stops at any other break, a line as long as the context
  // limit, or a window's end (the reading goes on line by line there).
  // False when it passed none.
  bool PassLinesBefore(int32_t Target);
  // UTF-8: the byte At of Span (85, or the lead C2 or E2) breaks no line.
  bool Utf8NoBreakAt(const uint8_t* Bytes, int64_t At, int64_t First, int64_t End) const;

  // ---- recording ----
  TResultsContext* Record(int32_t Start, int32_t End, int32_t Number, bool Resolve);
  void RecordCurrent();
  void LinkMatchContext(bool QueueAfter);
  void Link(TResultsContext* Context, int32_t Start, int32_t End, bool QueueAfter);
  void AddPendingMatch(TResultsMatch* Match);
  void ResolveAfterContexts(TResultsContext* Context);
  void PushBefore(int32_t Start, int32_t End, int32_t Number);
  void FlushBeforeContexts();
  int32_t CharAt(int32_t Offset);
  // The character position Char of the byte offset Offset, known without
  // a count: kept as CharAt would keep it.
  int32_t NoteCharAt(int32_t Offset, int32_t Char);
  // TextBetween; InPlace tells whether the bytes were decoded in place
  // (well-formed UTF-8 or a single-byte code page).
  std::u16string TextBetween(int32_t From, int32_t To, bool& InPlace);
  // The bytes From..To (From < To) where TextBetween decodes them in place,
  // else nil.
  const uint8_t* BytesInPlace(int32_t From, int32_t To);
  int32_t CountUtf8Chars(int32_t From, int32_t To);
  int32_t CountBetween(int32_t From, int32_t To);
  int32_t ColumnIn(int32_t ContextStart, int32_t Offset);

  // ---- modes ----
  void FindInContextMode();
  void FindArea();
  void FindExtraContexts(int32_t AreaStart, int32_t AreaEnd);
  void EnsureLinesTo(int32_t Offset);
  void CompactLines();
  void SectionAsContext(int32_t Start, int32_t End, int32_t Number);

  TOptions options_;
  TBrontavelMatcher* matcher_ = nullptr;
  TKVEditorDataBinary* data_ = nullptr;
  // The data as a windowed store whose ASCII bytes are each that character
  // (UTF-8, ASCII-based single-byte code pages), read in runs; else nil.
  TKVEditorDataWindowed* ascii_bytes_ = nullptr;
  // With ascii_bytes_: the data is UTF-8 (its well-formed two- and
  // three-byte characters are read in the runs too), or the single-byte
  // code page's bytes from 0x80 on that break no line (plain_high_[b - 0x80]).
  bool utf8_runs_ = false;
  std::array<bool, 128> plain_high_{};
  // plain_high_ and breaks_low_or_85_ of the single-byte code page last met
  // (its table and mask; none yet when nil), kept from file to file.
  const char16_t* page_high_table_ = nullptr;
  uint8_t page_high_mask_ = 0;
  std::array<bool, 128> page_high_{};
  bool page_breaks_low_or_85_ = false;
  // The page's table gives each byte below 0x80 itself.
  bool page_ascii_same_ = false;
  // With ascii_bytes_: the data when all its bytes lie in memory at once (a
  // contiguous store), read without a cursor; else nil.
  const TKVEditorDataBigBuffer* whole_ = nullptr;
  // With ascii_bytes_ and a single-byte code page: its table and mask.
  const char16_t* byte_table_ = nullptr;
  uint8_t byte_mask_ = 0xFF;
  // The table gives each byte below 0x80 itself (its texts are widened a
  // block at a time, only the high bytes looked up).
  bool byte_table_ascii_ = false;
  // A single-byte code page whose only high byte that may break a line is
  // 0x85 (the breaks are then found among the bytes 0A-0D and 85).
  bool breaks_low_or_85_ = false;
  // Long stretches of UTF-8 are counted 32 bytes a step (AVX2, the level
  // bulk decoding uses).
  bool avx2_ = false;
  TResultsFileSource* source_ = nullptr;
  bool raw_ = false;

  // The match being linked.
  TResultsMatch* match_ = nullptr;
  int32_t match_start_ = 0, match_end_ = 0;

  // Context mode: the piece read last.
  bool has_piece_ = false;
  int32_t piece_start_ = 0, piece_end_ = 0, number_ = 0;
  TResultsContext* current_ = nullptr;  // the context recorded last
  int32_t current_start_ = -1, current_end_ = -1, current_number_ = 0;
  // The last search or collect read found a context-term match.
  bool term_found_ = true;

  // The before ring, oldest entry first once it has wrapped.
  std::vector<TPiece> ring_;
  int32_t ring_index_ = -1;
  bool ring_wrapped_ = false;

  // Matches waiting for contexts after them; waiting_[i] is how many more
  // contexts pending_[i] waits for.
  std::vector<TResultsMatch*> pending_;
  std::vector<int32_t> waiting_;

  // The pieces read so far (ScopesByPass): for "search" and "collect" the
  // start of the term match (or capture), the piece's start being worked
  // out again for each match; the next entry a restarted pass takes.
  struct TKeptPiece {
    int32_t Start, End, Number;
    bool Found;
  };
  std::vector<TKeptPiece> kept_;
  size_t kept_next_ = 0;
  int32_t term_start_ = 0;  // the start of the term match the last read took
  // The context-term searches made so far, by their start (ScopesByPass).
  std::unordered_map<int32_t, TTermHit> hits_;
  // The last search of the context term: its start (-1: none) and hit.
  int32_t last_from_ = -1;
  TTermHit last_hit_;

  // Lines mode: the lines read in this scope, the next one not yet handled,
  // and where the walk for the next match's area begins.
  std::vector<TPiece> lines_;
  size_t next_line_ = 0;
  int32_t walk_start_ = 0;
  int32_t area_start_ = 0, area_end_ = 0;

  // Grows with every full reset: a mark of another generation is stale.
  uint64_t generation_ = 0;

  // Measuring: the contexts that would have been recorded, and their units.
  bool measuring_ = false;
  int64_t measured_contexts_ = 0, measured_units_ = 0;

  // Character positions: the last converted offset, and the one before it
  // (a context's start, when its end was converted last).
  int32_t cache_byte_ = 0, cache_char_ = 0;
  int32_t prev_byte_ = 0, prev_char_ = 0;
  // The start of the context recorded last (its columns count from there).
  int32_t context_byte_ = 0, context_char_ = 0;
};

}  // namespace vtq
