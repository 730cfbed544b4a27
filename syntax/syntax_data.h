#pragma once
// The colour runs of one editor view. A run starts at a text position (a byte
// offset into the text buffer) and carries a colour index of its parser; it
// lasts until the next run starts. Edits are recorded in a pending-edit
// window; the next colouring pass (BeginParse, AddSyntax..., EndParse)
// re-colours what the edit touched, merges its runs into the old ones and
// reports the range whose colours really changed.
//
// While an edit is pending the stored run starts are positions of the text
// before the edits (old positions): a current position p is the old position
// p when p <= EditFrom, else max(EditFrom, p - EditDelta); an old position o at
// or after EditFrom is the current position max(EditFrom, o + EditDelta).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vtq {

class TSyntaxParser;

struct TSyntax {
  int32_t Start = 0;       // where the run begins
  int32_t ColorIndex = 0;  // the parser's colour index
  bool operator==(const TSyntax&) const = default;
};
using TSyntaxArray = std::vector<TSyntax>;

// Reports a finished pass: changed from, changed to, the pass argument and a
// status (0 completed, 1 stopped early, 2 failed with an exception).
using TSyntaxParsedEvent = std::function<void(int32_t, int32_t, int32_t, uint8_t)>;

// Run arrays grow in steps of this many entries.
inline constexpr int32_t kSyntaxRunBlock = 4096;

class TSyntaxData {
 public:
  // No runs, parsed range [0, 0], no pending edit.
  TSyntaxData() = default;
  virtual ~TSyntaxData() = default;
  TSyntaxData(const TSyntaxData&) = delete;
  TSyntaxData& operator=(const TSyntaxData&) = delete;

  // --- Edits of the text, recorded in the pending-edit window ---
  void TextInserted(int32_t Position, int32_t Count);
  void TextDeleted(int32_t Position, int32_t Count, int32_t Length);
  void TextReplaced(int32_t Position, int32_t OldCount, int32_t NewCount, int32_t Delta, int32_t Length);

  // --- Virtual operations ---
  // Forgets the colouring at and after a position.
  virtual void InvalidateFrom(int32_t Position);
  virtual std::unique_ptr<TSyntaxData> Clone() const;
  // The runs and the pending-edit window of another data (not the parsed
  // range, the text bounds or the pass state).
  virtual void Assign(const TSyntaxData& Source);
  // True when no edit is pending and [From, To] lies in the parsed range.
  virtual bool IsRangeParsed(int32_t From, int32_t To) const;
  // With -1: the single run (0, 0), nothing parsed, no pending edit. Other
  // values are for the derived data.
  virtual void Reset(int32_t Value);
  // Starts a pass over [TextStart, TextEnd): the parsed range moves into
  // current positions; the pending edit stays for EndParse.
  virtual void BeginParse(int32_t ATextStart, int32_t ATextEnd, TSyntaxParsedEvent Callback, int32_t Argument);
  // Merges the pass over [From, To] into the runs and answers the range whose
  // colours changed.
  virtual void EndParse(int32_t From, int32_t To, int32_t& ChangedFrom, int32_t& ChangedTo);
  // Re-entrant lock around the runs; nothing here, a critical section in the
  // threaded data.
  virtual void Lock() const {}
  virtual void Unlock() const {}

  // --- Runs ---
  // Appends a run to the pass (parsers add runs in increasing order of start,
  // only where the colour changes; LastColor serves that test).
  virtual void AddSyntax(int32_t ColorIndex, int32_t Start);
  // Appends all committed runs of another data to the pass.
  void AddSyntaxArray(const TSyntaxData& Other);
  // The stored run at an index below RunCount (no bounds check).
  const TSyntax& GetSyntax(int32_t Index) const { return runs_[Index]; }
  // The last run whose stored start is <= Position; 0 before the second run.
  int32_t FindRun(int32_t Position) const;
  // The colour at a current position and the current start of its run.
  int32_t GetColorAt(int32_t Position, int32_t& RunStart) const;
  // The colour of a run starting exactly at a current position, else -1.
  int32_t ColorStartingAt(int32_t Position) const;
  // The run after the one holding Position - EditDelta: its colour and its
  // start + EditDelta; -1 when there is none or it starts at or after TextEnd.
  int32_t NextRunStart(int32_t Position, int32_t& Color) const;
  // The runs covering [From, To), the first at 0, the others relative to From.
  TSyntaxArray ExtractSyntax(int32_t From, int32_t To) const;
  // Narrows a requested range to what a line-based parser must colour, or
  // widens it back to a run boundary before a pending edit.
  void AdjustParseRange(int32_t& From, int32_t& To);

  // --- State ---
  bool InPass() const { return in_pass_; }
  int32_t RunCount() const { return run_count_; }
  int32_t RunCapacity() const { return static_cast<int32_t>(runs_.size()); }
  int32_t PassCount() const { return pass_count_; }
  // A run of the pass in progress, below PassCount (no bounds check).
  const TSyntax& PassRun(int32_t Index) const { return pass_runs_[Index]; }
  int32_t LastColor() const { return last_color_; }
  int32_t ParsedFrom() const { return parsed_from_; }
  int32_t ParsedTo() const { return parsed_to_; }
  int32_t EditFrom() const { return edit_from_; }
  int32_t EditTo() const { return edit_to_; }
  int32_t EditDelta() const { return edit_delta_; }
  bool EditPending() const { return edit_from_ != -1; }
  int32_t TextStart() const { return text_start_; }
  int32_t TextEnd() const { return text_end_; }
  // Takes over another data's pending-edit window (a composite's layers).
  void CopyEditWindow(const TSyntaxData& Source) {
    edit_from_ = Source.edit_from_;
    edit_to_ = Source.edit_to_;
    edit_delta_ = Source.edit_delta_;
  }
  void DiscardEditWindow() { ClearEdit(); }
  // The text bounds of the pass follow a change the pass itself colours.
  void SetTextStart(int32_t Value) { text_start_ = Value; }
  void SetTextEnd(int32_t Value) { text_end_ = Value; }
  const TSyntaxParsedEvent& OnParsed() const { return on_parsed_; }
  int32_t ParsedArg() const { return parsed_arg_; }

 protected:
  // The runs in index order.
  TSyntaxArray& Runs() { return runs_; }
  void SetRunCount(int32_t Count) { run_count_ = Count; }
  // Makes room for Count runs (in whole blocks).
  void ReserveRuns(int32_t Count);
  void SetParsedRange(int32_t From, int32_t To) {
    parsed_from_ = From;
    parsed_to_ = To;
  }
  void ClearEdit();
  void SetPassState(bool InPass, int32_t LastColor) {
    in_pass_ = InPass;
    last_color_ = LastColor;
  }

 private:
  void AppendPassRun(const TSyntax& Run);
  // The first run from index First on whose stored start is >= Position.
  int32_t FirstRunAtOrAfter(int32_t First, int32_t Position) const;
  void ReplaceRuns();
  void TrimUnchanged(int32_t From, int32_t To, int32_t& ChangedFrom, int32_t& ChangedTo) const;
  void MergePass(int32_t From, int32_t To);
  void ApplyPendingEdit(int32_t From);
  // Position translations across the pending-edit window.
  int32_t OldPosition(int32_t Position) const;
  int32_t CurrentPosition(int32_t Old) const;

  bool in_pass_ = false;
  TSyntaxArray runs_;
  TSyntaxArray pass_runs_;
  int32_t run_count_ = 0;
  int32_t pass_count_ = 0;
  int32_t last_color_ = -1;
  int32_t parsed_from_ = 0;
  int32_t parsed_to_ = 0;
  int32_t edit_from_ = -1;
  int32_t edit_to_ = 0;
  int32_t edit_delta_ = 0;
  int32_t text_start_ = 0;
  int32_t text_end_ = 0;
  TSyntaxParsedEvent on_parsed_;
  int32_t parsed_arg_ = 0;
};

// Holds the data's lock for a scope.
class TSyntaxDataLock {
 public:
  explicit TSyntaxDataLock(const TSyntaxData& Data) : data_(Data) { data_.Lock(); }
  ~TSyntaxDataLock() { data_.Unlock(); }
  TSyntaxDataLock(const TSyntaxDataLock&) = delete;
  TSyntaxDataLock& operator=(const TSyntaxDataLock&) = delete;

 private:
  const TSyntaxData& data_;
};

// The syntax data of an editor's two views: the main view's, and the
// alternate view's own or, when it shares it, the main view's.
struct TViewSyntaxData {
  std::unique_ptr<TSyntaxData> Main;
  std::unique_ptr<TSyntaxData> Alternate;  // the alternate view's own data
  bool AlternateShared = false;

  TSyntaxData* Of(bool AlternateView, bool HasAlternateView) const {
    if (!AlternateView) return Main.get();
    if (!HasAlternateView) return nullptr;
    if (Alternate) return Alternate.get();
    return AlternateShared ? Main.get() : nullptr;
  }
  void Clear() {
    Alternate.reset();
    Main.reset();
    AlternateShared = false;
  }
  // Takes Data as the main view's data; an alternate view, when there is one,
  // shares it. Handing back the main view's own data changes nothing.
  void Replace(std::unique_ptr<TSyntaxData> Data, bool HasAlternateView);
  // The main view's data: made by the parser when there is none, else reset
  // from Position when Reset is set.
  void RestartMain(TSyntaxParser& Parser, bool Reset, int32_t Position);
  // The alternate view's data after the main view's: none without an
  // alternate view; a copy of its own (made once, reset from Position with
  // Reset) when the parser works line by line (LineBased); else the main
  // view's, shared.
  void RestartAlternate(bool HasAlternateView, bool LineBased, bool Reset, int32_t Position);
  // Drops the editor's parser: Parser is cleared first, the parser's thread,
  // which may still read the data, ends, and then the data goes.
  void DropParser(TSyntaxParser*& Parser);
  // Both views' data follow an edit of the text (Size: the text's size after
  // it), unless Parser's pass is busy with them. False when the edit wrote
  // the whole text anew or emptied it: the data must be coloured again from
  // the start (the editor's RestartSyntax) instead.
  bool FollowInsert(TSyntaxParser& Parser, int32_t Offset, int32_t Count, int32_t Size);
  bool FollowDelete(TSyntaxParser& Parser, int32_t Offset, int32_t Count, int32_t Size);
  bool FollowReplace(TSyntaxParser& Parser, int32_t Offset, int32_t Removed, int32_t Inserted, int32_t Size);
};

// Runs written directly by the producer of a text while it builds the text
// (the file-search results view, the test-result pane).
class TSyntaxDataStatic : public TSyntaxData {
 public:
  // Appends straight to the committed runs.
  void AddSyntax(int32_t ColorIndex, int32_t Start) override;
  // Takes [From, To] as parsed and changed; ensures the run (0, 0) when there
  // are no runs; clears the pending edit.
  void EndParse(int32_t From, int32_t To, int32_t& ChangedFrom, int32_t& ChangedTo) override;
  // The producer owns the runs: nothing to do.
  void Reset(int32_t Value) override;
  std::unique_ptr<TSyntaxData> Clone() const override;
  // No runs at all.
  virtual void Clear();
  // Appends the runs [First, End) of another data; when NewStart differs from
  // the first appended run's start, the appended runs move by the difference.
  void AppendRuns(const TSyntaxData& Source, int32_t First, int32_t End, int32_t NewStart);
  // Adds Delta to the start of every run from an index on.
  void ShiftRuns(int32_t First, int32_t Delta);
};

}  // namespace vtq
